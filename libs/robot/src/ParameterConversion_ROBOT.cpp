/*
 * Converts XML-RPC arguments to C++ values and results back, throwing where a value does not fit.
 * Argument conversions fetch their value through one helper that pads the array, so a missing
 * argument fails in the same way as one of the wrong type.
 */
#include "ParameterConversion_ROBOT.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "XmlGuard_ROBOT.h"

namespace zt::robot::detail {

namespace {

// With one argument and idx 2 the array grows to three, the new ones uninstantiated. Growing may
// reallocate, so references obtained earlier must not be kept across calls.
xmlrpc_c::value& element(argument_array& args, size_t idx) {
    if (idx >= args.size()) args.resize(idx + 1);
    return args[idx];
}

bool isType(const xmlrpc_c::value& v, xmlrpc_c::value::type_t t) {
    // The instantiation test comes first so that type() is asked only of a value that exists.
    return v.isInstantiated() && v.type() == t;
}

}  // namespace

template <>
bool xmlrpc_parameter::as<bool>(argument_array& args, size_t idx) {
    const xmlrpc_c::value& v = element(args, idx);
    if (!isType(v, xmlrpc_c::value::TYPE_BOOLEAN))
        throw std::runtime_error("Parameter conversion error: not a bool at idx=" + std::to_string(idx));
    return xmlrpc_c::value_boolean(v).cvalue();
}

template <>
int xmlrpc_parameter::as<int>(argument_array& args, size_t idx) {
    const xmlrpc_c::value& v = element(args, idx);
    if (isType(v, xmlrpc_c::value::TYPE_INT)) return xmlrpc_c::value_int(v).cvalue();
    if (isType(v, xmlrpc_c::value::TYPE_I8)) {
        const xmlrpc_int64 wide = xmlrpc_c::value_i8(v).cvalue();
        // A 64-bit integer is taken only if int can hold it: 2147483647 passes where int has 32
        // bits, while 2147483648 falls through to the throw.
        if (wide >= INT_MIN && wide <= INT_MAX) return int(wide);
    }
    throw std::runtime_error("Parameter conversion error: not an int at idx=" + std::to_string(idx));
}

template <>
double xmlrpc_parameter::as<double>(argument_array& args, size_t idx) {
    const xmlrpc_c::value& v = element(args, idx);
    if (isType(v, xmlrpc_c::value::TYPE_INT)) return double(xmlrpc_c::value_int(v).cvalue());
    // Integers beyond 2^53 in magnitude may be rounded here, as a double cannot hold them all
    // exactly.
    if (isType(v, xmlrpc_c::value::TYPE_I8)) return double(xmlrpc_c::value_i8(v).cvalue());
    // Anything else fails inside the library's own access.
    const double d = xmlrpc_c::value_double(v).cvalue();
    if (!std::isfinite(d))
        throw std::runtime_error("Parameter conversion error: not a finite number at idx=" + std::to_string(idx));
    return d;
}

xmlrpc_c::value to_xmlrpc_value<double>::get(double v) {
    // The library cannot write an infinite or NaN double; such a result fails the keyword.
    if (!std::isfinite(v)) throw std::runtime_error("Result conversion error: not a finite number");
    return xmlrpc_c::value_double(v);
}

xmlrpc_c::value to_xmlrpc_value<std::string>::get(const std::string& v) {
    // Checked before the library value is built, so unsupported text surfaces as a runtime_error.
    if (has_non_bmp(v)) throw std::runtime_error(kNonBmpText);
    return xmlrpc_c::value_string(v);
}

template <>
std::string xmlrpc_parameter::as<std::string>(argument_array& args, size_t idx) {
    return xmlrpc_c::value_string(element(args, idx)).cvalue();
}

}  // namespace zt::robot::detail
