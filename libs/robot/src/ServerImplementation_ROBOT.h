#pragma once
// What the remote-library server holds: the introduction, the table of the methods it answers
// (the keyword protocol and the introspection of that table), the keyword table (ordered
// byte-wise) and the HTTP acceptor. xmlrpc-c only holds values and writes responses: none of its
// own methods (several calls in one, shutdown, signatures) is reachable.
#include <array>
#include <string>
#include <string_view>

#include <boost/container/flat_map.hpp>
#include <xmlrpc-c/base.h>

#include "HttpAcceptor_ROBOT.h"
#include "Keyword_ROBOT.h"
#include "RpcFault_ROBOT.h"
#include "Server_ROBOT.h"

namespace zt::robot {

class server::implementation {
public:
    static constexpr int kDefaultPort = 8271;
    // The most of any fault or failure text that goes back to a client, which may hold the
    // client's own text.
    static constexpr size_t kMaxEchoBytes = 200;

    implementation();
    ~implementation();
    implementation(const implementation&) = delete;
    implementation& operator=(const implementation&) = delete;

    // The library's initialisation text, naming the port listened on.
    std::string init_documentation() const;
    void add_keyword(std::string name, detail::keyword k);
    std::string handle_call(std::string_view body);

    xmlrpc_c::value get_keyword_names(detail::argument_array& params);
    xmlrpc_c::value run_keyword(detail::argument_array& params);
    xmlrpc_c::value get_keyword_documentation(detail::argument_array& params);
    xmlrpc_c::value get_keyword_arguments(detail::argument_array& params);
    xmlrpc_c::value stop_remote_server(detail::argument_array& params);
    xmlrpc_c::value list_methods(detail::argument_array& params);
    xmlrpc_c::value method_help(detail::argument_array& params);

    std::string documentation;
    boost::container::flat_map<std::string, detail::keyword> keywords;
    detail::http_acceptor acceptor;
    int port = kDefaultPort;

    struct method_entry {
        const char* name;
        const char* help;
        xmlrpc_c::value (implementation::*handler)(detail::argument_array&);
    };

private:
    // The call's result, or the fault it is answered with (text already clipped).
    xmlrpc_c::value dispatch(std::string_view method, detail::argument_array& params);

    static const std::array<method_entry, 7> s_methods;
};

}  // namespace zt::robot
