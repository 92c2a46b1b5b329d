#pragma once
// The value of a usage-reporting property: empty, signed or unsigned 64-bit integer, double,
// UTF-8 text, array or text-keyed map, in this order (the variant's index tells which).
#include <map>
#include <string>
#include <vector>

#include <boost/blank.hpp>
#include <boost/variant.hpp>

namespace zt::uret {

using Value = boost::make_recursive_variant<boost::blank, long long, unsigned long long, double, std::string,
                                            std::vector<boost::recursive_variant_>,
                                            std::map<std::string, boost::recursive_variant_>>::type;
using ValueArray = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

}  // namespace zt::uret
