#pragma once
// One keyword of the remote library: what the server lists, documents and runs.
#include <functional>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>

namespace zt::robot::detail {

// The positional arguments of a run_keyword call. A callable may read past the end: the array
// is extended with absent (uninstantiated) values, which no conversion accepts.
using argument_array = std::vector<xmlrpc_c::value>;

// The keyword's result; an absent (uninstantiated) value for keywords that return nothing.
using raw_callable = std::function<xmlrpc_c::value(argument_array&)>;

struct keyword {
    std::string documentation;
    std::vector<std::string> parameter_types;  // "string", "double", "bool", "int"
    std::vector<std::string> argument_names;   // as declared; may differ in count from the types
    raw_callable callable;                     // may be empty: runs and returns nothing
};

}  // namespace zt::robot::detail
