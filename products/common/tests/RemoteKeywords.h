#pragma once
// A remote-automation client of an instance in this process: one keyword call over a real
// loopback connection to the instance's server, answered while the test drives the instance's
// main loop (the server is served from the instance's timer).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "LoopbackKeyword.h"
#include "RobotTestSupport.h"

namespace ZT::EFK::TEST {

// What run_keyword answered: "PASS" or "FAIL" with the error text; another status says what
// went wrong on the way.
struct KeywordAnswer {
    std::string status;
    std::string error;
};

template <class Drive>
KeywordAnswer runKeyword(int port, const std::string& name, const std::vector<std::string>& args, Drive drive) {
    xmlrpc_c::paramList params;
    params.add(xmlrpc_c::value_string(name));
    std::vector<xmlrpc_c::value> values;
    for (const std::string& a : args) values.push_back(xmlrpc_c::value_string(a));
    params.add(xmlrpc_c::value_array(values));
    std::string xml;
    xmlrpc_c::xml::generateCall("run_keyword", params, &xml);
    zt::robot::test::RawClient client(port);
    if (!client.connected() || !client.sendAll(zt::robot::test::httpPost(port, xml))) return {"no connection", ""};
    const std::string response = client.response(drive, std::chrono::milliseconds(20000));
    const size_t body = response.find("\r\n\r\n");
    if (body == std::string::npos) return {"no answer", ""};
    xmlrpc_c::rpcOutcome outcome;
    try {
        xmlrpc_c::xml::parseResponse(response.substr(body + 4), &outcome);
        if (!outcome.succeeded()) return {"fault", outcome.getFault().getDescription()};
        const xmlrpc_c::value status = zt::robot::test::member(outcome.getResult(), "status");
        const xmlrpc_c::value error = zt::robot::test::member(outcome.getResult(), "error");
        return {status.isInstantiated() ? zt::robot::test::str(status) : "no status",
                error.isInstantiated() ? zt::robot::test::str(error) : ""};
    } catch (const std::exception& e) {
        return {"bad answer", e.what()};
    }
}

}  // namespace ZT::EFK::TEST
