#pragma once
// One value formatted with a printf-like pattern ("%5.1f dB", "%g") into a new string. The
// pattern is applied with Boost.Format, whose errors (a broken directive, more directives than
// the one value) are thrown to the caller as boost::io::format_error.
#include <string>

namespace ZT::GP::DETAIL {

template <class T>
std::string BasicFormat(const std::string& format, T value);

extern template std::string BasicFormat<float>(const std::string&, float);
extern template std::string BasicFormat<double>(const std::string&, double);
extern template std::string BasicFormat<int>(const std::string&, int);

}  // namespace ZT::GP::DETAIL
