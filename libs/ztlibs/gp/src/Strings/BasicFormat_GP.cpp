#include "BasicFormat_GP.h"

// Boost.Format stays out of the header: it is heavy and only this file needs it.
#include <boost/format.hpp>

namespace ZT::GP::DETAIL {

template <class T>
std::string BasicFormat(const std::string& format, T value)
{
    boost::format f(format);
    f % value;
    return f.str();
}

template std::string BasicFormat<float>(const std::string&, float);
template std::string BasicFormat<double>(const std::string&, double);
template std::string BasicFormat<int>(const std::string&, int);

}  // namespace ZT::GP::DETAIL
