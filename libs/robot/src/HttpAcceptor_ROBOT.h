#pragma once
// The server's own HTTP transport: one listening socket and at most a few connections, all
// non-blocking, served only inside process() on the owner's thread. Every request body is
// handed to the handler, whose text is the 200 response. Input is bounded: header blocks,
// body sizes, idle time, request time and the number of connections.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zt::robot::detail {

class http_acceptor {
public:
    using handler = std::function<std::string(std::string_view body)>;
    using clock = std::chrono::steady_clock;

    struct limits {
        size_t max_body = size_t(1) << 20;    // larger bodies get 413 and are never read
        size_t max_header = size_t(16) << 10;  // larger header blocks get 431
        std::chrono::milliseconds idle{2000};  // no byte in or out for this long: closed
        std::chrono::milliseconds request{10000};  // a request not complete by then: 408
        size_t max_connections = 8;            // more are closed as soon as they are accepted
    };

    explicit http_acceptor(handler h);
    http_acceptor(handler h, limits l);
    ~http_acceptor();  // closes every socket
    http_acceptor(const http_acceptor&) = delete;
    http_acceptor& operator=(const http_acceptor&) = delete;

    // Binds and listens; throws start_error. Port 0 takes a free port (see port()).
    void listen(const std::string& address, int port, int backlog);
    bool listening() const { return m_iListenFd >= 0; }
    int port() const { return m_iPort; }

    // Accepts, reads, answers and writes for at most `budget`, waiting for network activity
    // while there is time left; a zero budget makes one pass without waiting.
    void process(std::chrono::milliseconds budget);

    size_t connection_count() const { return m_connections.size(); }

private:
    struct connection;

    void acceptPending();
    void readFrom(connection& c);
    void writeTo(connection& c);
    void advance(connection& c);
    void refuse(connection& c, int status);
    void closeAfterWrite(connection& c);
    void expire(clock::time_point now);

    handler m_handler;
    limits m_limits;
    clock::time_point m_deadline;  // of the process() call under way
    int m_iListenFd = -1;
    int m_iPort = 0;
    std::vector<std::unique_ptr<connection>> m_connections;
};

}  // namespace zt::robot::detail
