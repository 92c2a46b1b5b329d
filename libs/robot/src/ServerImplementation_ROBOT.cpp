/*
 * Turns the text of one XML-RPC call into the text of its answer. handle_call has the body parsed,
 * dispatch finds the method in s_methods and calls its handler through a member pointer, and
 * responseXml writes out the returned value. Handlers refuse a call by throwing rpc_fault, which
 * handle_call turns into fault XML. A keyword that throws a standard exception is instead a normal
 * answer with status FAIL. The handlers share the keyword table, which add_keyword fills, with the
 * introduction text and the port.
 */
#include "ServerImplementation_ROBOT.h"

#include <algorithm>
#include <stdexcept>

#include <xmlrpc-c/girerr.hpp>

#include "CallParser_ROBOT.h"

namespace zt::robot {

namespace {

using detail::argument_array;
using detail::rpc_fault;

// The connection to the test framework's remote library, explained for its users. %PORT% is
// replaced by the port listened on.
constexpr std::string_view kInitDocumentation =
    "Connects to a remote server at ``uri``.\n\n"
    "``uri`` is the address of the server, given with its scheme, host and port, for example "
    "``http://127.0.0.1:%PORT%``.\n\n"
    "The optional ``timeout`` is used when the connection is made and when it is closed. It is "
    "given in seconds, for example ``60``, or in the test framework's time format, for example "
    "``60s`` or ``2 minutes 10 seconds``. Without it the operating system's default applies, "
    "which is typically several minutes and differs from system to system. A timeout shorter "
    "than the time a keyword takes to run interrupts that keyword.\n\n"
    "_Example:_\n"
    "| Library | Remote | http://127.0.0.1:%PORT% | timeout=60s |";

// Used only in fault texts. A value object may hold nothing at all, so that is tested before its
// type is asked for.
const char* typeName(const xmlrpc_c::value& v) {
    if (!v.isInstantiated()) return "nothing";
    switch (v.type()) {
        case xmlrpc_c::value::TYPE_INT: return "int";
        case xmlrpc_c::value::TYPE_BOOLEAN: return "boolean";
        case xmlrpc_c::value::TYPE_DOUBLE: return "double";
        case xmlrpc_c::value::TYPE_DATETIME: return "dateTime.iso8601";
        case xmlrpc_c::value::TYPE_STRING: return "string";
        case xmlrpc_c::value::TYPE_BYTESTRING: return "base64";
        case xmlrpc_c::value::TYPE_ARRAY: return "array";
        case xmlrpc_c::value::TYPE_STRUCT: return "struct";
        case xmlrpc_c::value::TYPE_NIL: return "nil";
        case xmlrpc_c::value::TYPE_I8: return "i8";
        default: return "unknown";
    }
}

// The tests run from left to right: the index must be in range before the element is touched, and
// the element must hold a value before its type is read.
bool isString(const argument_array& params, size_t i) {
    return i < params.size() && params[i].isInstantiated() && params[i].type() == xmlrpc_c::value::TYPE_STRING;
}

// The name (of a keyword or method) a call is about, or the -32602 fault that begins with `prefix`.
std::string keywordName(const argument_array& params, const char* prefix) {
    // With no parameters the text ends in "nothing"; with an integer first it ends in "int". The
    // prefix is the caller's, so each method keeps its own wording.
    if (!isString(params, 0))
        throw rpc_fault{-32602, std::string(prefix) + (params.empty() ? "nothing" : typeName(params[0]))};
    return xmlrpc_c::value_string(params[0]).cvalue();
}

// The fault is copied out before the environment is cleaned, because cleaning frees its string.
// The cleaning has to precede the throw, since a C environment has no destructor. Without a fault
// env is left as it is, ready for further use.
void throwIfFault(xmlrpc_env& env) {
    if (!env.fault_occurred) return;
    rpc_fault f{env.fault_code, env.fault_string ? env.fault_string : ""};
    xmlrpc_env_clean(&env);
    throw f;
}

// The client's text as far as it may be echoed: at most kMaxEchoBytes, cut on a character
// boundary, "..." marking a cut.
std::string clipped(std::string_view text) {
    constexpr size_t max = server::implementation::kMaxEchoBytes;
    if (text.size() <= max) return std::string(text);
    // text[n] is the first byte to be dropped. While it is a continuation byte the cut moves back,
    // so no character is split. With a two-byte character at offsets 199 and 200, n goes from 200
    // to 199 and the result is 199 bytes plus "...".
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
    return std::string(text.substr(0, n)) + "...";
}

// The result struct of run_keyword, members in protocol order.
xmlrpc_c::value resultStruct(bool pass, const xmlrpc_c::value& ret, const std::string& error) {
    xmlrpc_env env;
    xmlrpc_env_init(&env);
    xmlrpc_value* s = xmlrpc_struct_new(&env);
    throwIfFault(env);
    // Takes over the caller's reference to v: the struct holds its own once the member is set, so
    // this one is released either way. After a fault nothing more is stored, but v is still
    // released.
    auto set = [&](const char* key, xmlrpc_value* v) {
        if (!env.fault_occurred && v) xmlrpc_struct_set_value(&env, s, key, v);
        if (v) xmlrpc_DECREF(v);
    };
    set("status", xmlrpc_string_new(&env, pass ? "PASS" : "FAIL"));
    // The "error" member exists only in a failed result. Its text is clipped because it can come
    // from the exception a keyword threw.
    if (!pass) {
        const std::string text = clipped(error);
        set("error", xmlrpc_string_new_lp(&env, text.size(), text.c_str()));
    }
    set("return", ret.isInstantiated() ? ret.cValue() : xmlrpc_string_new(&env, ""));
    if (env.fault_occurred) {
        // The struct is a counted C value that no destructor releases, so its reference must be
        // dropped before the throw.
        xmlrpc_DECREF(s);
        throwIfFault(env);
    }
    // The C++ value takes a reference of its own, so the one from xmlrpc_struct_new is dropped
    // right after.
    xmlrpc_c::value result(s);
    xmlrpc_DECREF(s);
    return result;
}

// What serialize writes into a memory block of the library, as a string; "" with env's fault set
// when it fails.
template <class Serialize>
std::string serialized(xmlrpc_env& env, Serialize serialize) {
    std::string xml;
    // When the block cannot be made there is nothing to free, hence the early return. After that
    // the block is freed whether or not serialize set a fault.
    xmlrpc_mem_block* out = xmlrpc_mem_block_new(&env, 0);
    if (env.fault_occurred) return xml;
    serialize(out);
    if (!env.fault_occurred)
        xml.assign(static_cast<const char*>(xmlrpc_mem_block_contents(out)), xmlrpc_mem_block_size(out));
    xmlrpc_mem_block_free(out);
    return xml;
}

std::string faultXml(int code, std::string_view text) {
    // Two environments with different roles: fault is the data to be written, env reports trouble
    // while writing it. Such trouble gives an empty string instead of an rpc_fault, because the
    // calls come from handle_call's catch clauses, where a new rpc_fault would not be caught
    // again.
    xmlrpc_env env, fault;
    xmlrpc_env_init(&env);
    xmlrpc_env_init(&fault);
    xmlrpc_env_set_fault(&fault, code, clipped(text).c_str());
    const std::string xml = serialized(env, [&](xmlrpc_mem_block* out) { xmlrpc_serialize_fault(&env, out, &fault); });
    xmlrpc_env_clean(&fault);
    xmlrpc_env_clean(&env);
    return xml;
}

std::string responseXml(const xmlrpc_c::value& result) {
    xmlrpc_env env;
    xmlrpc_env_init(&env);
    const std::string xml = serialized(env, [&](xmlrpc_mem_block* out) {
        // cValue hands out a counted reference, which is released here once the response is
        // written.
        xmlrpc_value* v = result.cValue();
        xmlrpc_serialize_response(&env, out, v);
        xmlrpc_DECREF(v);
    });
    if (env.fault_occurred) {
        rpc_fault f{env.fault_code, env.fault_string ? env.fault_string : ""};
        xmlrpc_env_clean(&env);
        throw f;
    }
    xmlrpc_env_clean(&env);
    return xml;
}

}  // namespace

// The one list behind dispatch, system.listMethods and system.methodHelp: an entry added here is
// served, listed and explained at once. The size in the type must grow with it; a larger size
// without an entry would leave a null name for the searches to compare with.
const std::array<server::implementation::method_entry, 7> server::implementation::s_methods{{
    {"get_keyword_names", "List all keywords available", &implementation::get_keyword_names},
    {"run_keyword", "Run a keyword", &implementation::run_keyword},
    {"get_keyword_documentation", "get keyword documentation", &implementation::get_keyword_documentation},
    {"get_keyword_arguments", "get list of arguments for keyword", &implementation::get_keyword_arguments},
    {"stop_remote_server", "Refuses to stop: the server lives as long as its plug-in instance",
     &implementation::stop_remote_server},
    {"system.listMethods", "List the names of the methods this server answers", &implementation::list_methods},
    {"system.methodHelp", "Help text of the method of the given name", &implementation::method_help},
}};

// The callback keeps this object's address, so the object must stay where it is. The acceptor is
// declared after the keyword table and is therefore destroyed before it.
server::implementation::implementation()
    : acceptor([this](std::string_view body) { return handle_call(body); }) {}

server::implementation::~implementation() = default;

std::string server::implementation::init_documentation() const {
    std::string text(kInitDocumentation);
    const std::string p = std::to_string(port);
    // Replaces each placeholder, 6 being the length of "%PORT%". The loop ends because the digits
    // put in never form a new placeholder.
    for (size_t at; (at = text.find("%PORT%")) != std::string::npos;) text.replace(at, 6, p);
    return text;
}

void server::implementation::add_keyword(std::string name, detail::keyword k) {
    // Checked first because emplace would silently keep the old keyword. On a throw the table is
    // unchanged.
    if (keywords.contains(name)) throw std::runtime_error("Redefining keyword \"" + name + "\"!");
    keywords.emplace(std::move(name), std::move(k));
}

std::string server::implementation::handle_call(std::string_view body) {
    // The order of the clauses matters: girerr::error derives from std::exception, so it must be
    // caught before it to get the type error code. rpc_fault derives from nothing and needs its
    // own clause.
    try {
        detail::parsed_call call = detail::parse_call(body);
        return responseXml(dispatch(call.method, call.params));
    } catch (const rpc_fault& f) {
        return faultXml(f.code, f.text);
    } catch (const girerr::error& e) {
        // The library's own value-access errors: a string or number read from another type.
        return faultXml(XMLRPC_TYPE_ERROR, e.what());
    } catch (const std::exception& e) {
        return faultXml(XMLRPC_INTERNAL_ERROR, e.what());
    } catch (...) {
        return faultXml(XMLRPC_INTERNAL_ERROR, "Unexpected error");
    }
}

xmlrpc_c::value server::implementation::dispatch(std::string_view name, argument_array& args) {
    const auto entry = std::find_if(s_methods.begin(), s_methods.end(),
                                    [name](const method_entry& m) { return name == m.name; });
    // faultXml clips the whole message again. For a name of 300 bytes the answer is "Method '",
    // the first 192 bytes of the name and "...".
    if (entry == s_methods.end())
        throw rpc_fault{XMLRPC_NO_SUCH_METHOD_ERROR, "Method '" + clipped(name) + "' is not served"};
    return (this->*(entry->handler))(args);
}

xmlrpc_c::value server::implementation::get_keyword_names(argument_array&) {
    std::vector<xmlrpc_c::value> names;
    names.reserve(keywords.size());
    // The names come in table order, so "Zoom" stands before "add".
    for (const auto& [name, k] : keywords) names.push_back(xmlrpc_c::value_string(name));
    return xmlrpc_c::value_array(names);
}

xmlrpc_c::value server::implementation::run_keyword(argument_array& params) {
    const std::string name = keywordName(params, "Invalid argument type. Keyword name must be a string: ");
    // An empty list of arguments must still be sent as an array; leaving it out is a fault.
    if (params.size() < 2 || !params[1].isInstantiated() || params[1].type() != xmlrpc_c::value::TYPE_ARRAY)
        throw rpc_fault{-32602, "Invalid argument type. Parameters are not an array!"};
    const auto it = keywords.find(name);
    if (it == keywords.end()) throw rpc_fault{-32601, "Unknown method name: " + clipped(name)};
    // A keyword may declare further keywords while it runs: run a copy of its callable.
    const detail::raw_callable callable = it->second.callable;
    argument_array args = xmlrpc_c::value_array(params[1]).vectorValueValue();
    try {
        // A keyword without a callable passes. Its result holds nothing, which resultStruct sends
        // as an empty string.
        const xmlrpc_c::value result = callable ? callable(args) : xmlrpc_c::value();
        return resultStruct(true, result, std::string());
    } catch (const girerr::error&) {
        // Without this clause the next one would report a FAIL result; rethrown, the error reaches
        // handle_call. An rpc_fault from the keyword passes both clauses, as it is no
        // std::exception.
        throw;  // the library's fault, not a failed keyword
    } catch (const std::exception& e) {
        return resultStruct(false, xmlrpc_c::value(), e.what());
    }
}

xmlrpc_c::value server::implementation::get_keyword_documentation(argument_array& params) {
    const std::string name = keywordName(params, "Invalid argument type. Keyword name must be a string: ");
    // The two reserved names are answered before the table is searched, so a keyword declared
    // under either name would not be found here.
    if (name == "__init__") return xmlrpc_c::value_string(init_documentation());
    if (name == "__intro__") return xmlrpc_c::value_string(documentation);
    const auto it = keywords.find(name);
    if (it == keywords.end()) throw rpc_fault{-32601, "Unknown keyword name: " + clipped(name)};
    std::string text = "Arguments: ";
    // Types A and B with the documentation "Adds" give "Arguments: A B", an empty line and "Adds".
    for (size_t i = 0; i < it->second.parameter_types.size(); ++i) {
        if (i) text += ' ';
        text += it->second.parameter_types[i];
    }
    text += "\n\n";
    text += it->second.documentation;
    return xmlrpc_c::value_string(text);
}

xmlrpc_c::value server::implementation::get_keyword_arguments(argument_array& params) {
    const std::string name = keywordName(params, "Invalid argument type. Keyword name must a string: ");
    const auto it = keywords.find(name);
    if (it == keywords.end()) throw rpc_fault{-32601, "Unknown keyword name: " + clipped(name)};
    const detail::keyword& k = it->second;
    std::vector<xmlrpc_c::value> names;
    // The types decide how many names are sent. With three types and the single name "x" the
    // answer is x, arg2, arg3; surplus names are ignored.
    for (size_t i = 0; i < k.parameter_types.size(); ++i)
        names.push_back(xmlrpc_c::value_string(i < k.argument_names.size() ? k.argument_names[i]
                                                                           : "arg" + std::to_string(i + 1)));
    return xmlrpc_c::value_array(names);
}

xmlrpc_c::value server::implementation::stop_remote_server(argument_array&) {
    // The refusal is an ordinary boolean answer, not a fault, and changes no state.
    return xmlrpc_c::value_boolean(false);
}

xmlrpc_c::value server::implementation::list_methods(argument_array&) {
    std::vector<xmlrpc_c::value> names;
    names.reserve(s_methods.size());
    for (const method_entry& m : s_methods) names.push_back(xmlrpc_c::value_string(m.name));
    return xmlrpc_c::value_array(names);
}

xmlrpc_c::value server::implementation::method_help(argument_array& params) {
    const std::string name = keywordName(params, "Invalid argument type. Method name must be a string: ");
    const auto entry = std::find_if(s_methods.begin(), s_methods.end(),
                                    [&name](const method_entry& m) { return name == m.name; });
    if (entry == s_methods.end())
        throw rpc_fault{XMLRPC_NO_SUCH_METHOD_ERROR, "Method '" + clipped(name) + "' is not served"};
    return xmlrpc_c::value_string(entry->help);
}

}  // namespace zt::robot
