#pragma once
// The server's own HTTP transport: one listening socket and at most a few connections, all
// non-blocking, served only inside process() on the owner's thread. Every request body is
// handed to the handler, whose text is the 200 response. Input is bounded: header blocks,
// body sizes, idle time, the time of a whole request (which arriving bytes do not extend), the
// time a closing connection is drained, and the number of connections.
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
        // From the moment a connection waits for a request, arriving bytes or not: a request not
        // complete by then gets 408. An answer has as long again to be taken, or it is dropped.
        std::chrono::milliseconds request{5000};
        // A refused or finished connection is drained (what the peer still sends is read and
        // dropped) this long at most, so that it closes without a reset.
        std::chrono::milliseconds linger{2000};
        size_t max_connections = 8;   // served at once; one more gets 503 and is closed
        size_t max_closing = 16;      // being closed at once; beyond both, new ones wait in the backlog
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

    // Accepts, reads, answers and writes for at most `budget`. It waits for network activity
    // only while a request is under way or one was answered in this call; with nothing pending
    // it polls once without waiting and returns. After the budget no further request is
    // started (the first one of a call always is); what is left waits for the next call.
    void process(std::chrono::milliseconds budget);

    size_t connection_count() const { return m_connections.size(); }

private:
    struct connection;

    void acceptPending(clock::time_point now);
    void readFrom(connection& c);
    void writeTo(connection& c);
    void advance(connection& c);
    void refuse(connection& c, int status);
    void closeAfterWrite(connection& c);
    void awaitRequest(connection& c, clock::time_point now);
    void expire(clock::time_point now);
    bool pending() const;

    handler m_handler;
    limits m_limits;
    clock::time_point m_deadline;  // of the process() call under way
    size_t m_iAnswered = 0;        // requests answered by the process() call under way
    size_t m_iRotate = 0;          // where the next call starts serving left-over requests
    int m_iListenFd = -1;
    int m_iPort = 0;
    std::vector<std::unique_ptr<connection>> m_connections;
};

}  // namespace zt::robot::detail
