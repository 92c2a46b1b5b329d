#pragma once
// Thrown by server::start when the listening socket cannot be made. what() is the server's fixed
// text; the address, port and cause are kept for the owner's own report.
#include <stdexcept>
#include <string>
#include <system_error>

namespace zt::robot {

class start_error : public std::runtime_error {
public:
    start_error(std::string address, int port, std::error_code cause)
        : std::runtime_error("can't bind to port for robotframework"),
          m_address(std::move(address)),
          m_iPort(port),
          m_cause(cause) {}

    const std::string& address() const { return m_address; }
    int port() const { return m_iPort; }
    std::error_code cause() const { return m_cause; }

private:
    std::string m_address;
    int m_iPort;
    std::error_code m_cause;
};

}  // namespace zt::robot
