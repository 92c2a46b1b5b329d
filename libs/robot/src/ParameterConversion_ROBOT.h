#pragma once
// Conversions between the XML-RPC values of a call and the typed parameters and results of a
// keyword's callable.
//
// bool and int arguments that do not fit, and double arguments or results that are not finite,
// throw std::runtime_error (a "FAIL" result of the keyword); double and string arguments of
// another type throw xmlrpc-c's own value-access error (girerr::error), which the server
// answers as the library's type fault.
#include <string>

#include "Keyword_ROBOT.h"

namespace zt::robot::detail {

struct xmlrpc_parameter {
    // Argument idx of the array, converted; the array grows when idx is past its end.
    template <class T>
    static T as(argument_array& args, size_t idx);
};

template <>
bool xmlrpc_parameter::as<bool>(argument_array& args, size_t idx);
template <>
int xmlrpc_parameter::as<int>(argument_array& args, size_t idx);
template <>
double xmlrpc_parameter::as<double>(argument_array& args, size_t idx);
template <>
std::string xmlrpc_parameter::as<std::string>(argument_array& args, size_t idx);

template <class R>
struct to_xmlrpc_value;

template <>
struct to_xmlrpc_value<void> {
    static xmlrpc_c::value get() { return xmlrpc_c::value(); }
};
template <>
struct to_xmlrpc_value<bool> {
    static xmlrpc_c::value get(bool v) { return xmlrpc_c::value_boolean(v); }
};
template <>
struct to_xmlrpc_value<int> {
    static xmlrpc_c::value get(int v) { return xmlrpc_c::value_int(v); }
};
template <>
struct to_xmlrpc_value<double> {
    static xmlrpc_c::value get(double v);
};
template <>
struct to_xmlrpc_value<std::string> {
    // Text the library cannot hold (outside the Basic Multilingual Plane) fails the keyword.
    static xmlrpc_c::value get(const std::string& v);
};

// The name a parameter type has in a keyword's documentation.
template <class T>
struct type_name;
template <>
struct type_name<std::string> {
    static constexpr const char* value = "string";
};
template <>
struct type_name<double> {
    static constexpr const char* value = "double";
};
template <>
struct type_name<bool> {
    static constexpr const char* value = "bool";
};
template <>
struct type_name<int> {
    static constexpr const char* value = "int";
};

}  // namespace zt::robot::detail
