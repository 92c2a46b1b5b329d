#pragma once
// A protocol error of the remote-library server, answered as an XML-RPC fault.
#include <string>

namespace zt::robot::detail {

struct rpc_fault {
    int code;
    std::string text;
};

}  // namespace zt::robot::detail
