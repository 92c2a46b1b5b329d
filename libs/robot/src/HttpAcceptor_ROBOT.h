#pragma once
// The server's own HTTP transport: one listening socket and a bounded number of connections,
// all non-blocking, served only inside process() on the owner's thread. Every request body is
// handed to the handler, whose text is the 200 response. Input is bounded: header blocks, body
// sizes, the time of a request head and of a whole request (which arriving bytes do not
// extend), idle time, the time and the bytes a closing connection is drained, what one pass
// reads of a connection, and the number of connections and of bodies being read. Connections that hold a place without sending a request give it up
// to newcomers, so that clients which keep reconnecting cannot lock others out. A request whose
// body has arrived whole needs no body place; bodies still arriving have a deadline and the
// slowest of them gives its place up first.
#include <chrono>
#include <cstddef>
#include <cstdint>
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
        // From a request's first byte (from the accept for a connection's first request) its head
        // must be complete within this, arriving bytes or not: else 408 (a connection that sent
        // nothing is closed without an answer).
        std::chrono::milliseconds head{1000};
        // No byte for this long: a connection between requests is closed, one within a request
        // (a body shorter than its Content-Length) gets 408.
        std::chrono::milliseconds idle{2000};
        // From a request's first byte: a request not complete by then gets 408. An answer has as
        // long again to be taken, or it is dropped.
        std::chrono::milliseconds request{5000};
        // From a head's end its body must be whole within this, arriving bytes or not: else 408.
        std::chrono::milliseconds body{2000};
        // A body younger than this keeps its place: a client sending its body just behind its
        // head is never taken for a slow one.
        std::chrono::milliseconds body_grace{200};
        // A refused or finished connection is drained (what the peer still sends is read and
        // dropped) this long at most, so that it closes without a reset.
        std::chrono::milliseconds linger{2000};
        // The most one process() call spends waiting for the network, whatever its budget.
        std::chrono::milliseconds max_wait{2};
        // Open at once. A newcomer beyond it takes the place of the connection that has waited
        // longest without sending a request head, else of the slowest body past its grace time;
        // else it gets 503.
        size_t max_connections = 32;
        // Bodies larger than a header block being read at once (one that had arrived whole when
        // its head was read takes no place). A head completed beyond it takes the place of the
        // slowest body past its grace time, or gets 503.
        size_t max_bodies = 8;
        // Being closed at once: beyond it, newcomers that would be refused wait in the backlog and
        // the connection drained longest is dropped.
        size_t max_closing = 16;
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
    // only while a request is under way or one was answered in this call, and for max_wait at
    // most; with nothing pending it polls once without waiting and returns. After the budget no
    // further request is started (the first one of a call always is); what is left waits for
    // the next call.
    void process(std::chrono::milliseconds budget);

    size_t connection_count() const { return m_connections.size(); }

private:
    struct connection;

    void acceptPending(clock::time_point now);
    // Makes room for one more connection (true), closing the one that has waited longest
    // without a request head, or else refusing the slowest body past its grace time.
    bool displaceWaiting(clock::time_point now);
    // Makes room for one more body (true), refusing the body past its grace time that would
    // take longest to arrive whole at the pace it has kept.
    bool displaceBody(clock::time_point now);
    // The body past its grace time that would take longest to arrive whole at the pace it has
    // kept, of those holding a body place or (placesOnly false) of all still arriving.
    connection* slowestBody(clock::time_point now, bool placesOnly) const;
    bool holdsBodyPlace(const connection& c) const;
    size_t countOpen(bool closing) const;
    void readFrom(connection& c);
    void writeTo(connection& c);
    void advance(connection& c);
    void refuse(connection& c, int status);
    void closeAfterWrite(connection& c);
    void awaitRequest(connection& c, clock::time_point now);
    // Closes the connections drained longest while more than max_closing are being closed.
    void limitDraining();
    void expire(clock::time_point now);
    bool pending() const;

    handler m_handler;
    limits m_limits;
    clock::time_point m_deadline;  // of the process() call under way
    size_t m_iAnswered = 0;        // requests answered by the process() call under way
    size_t m_iRotate = 0;          // where the next call starts serving left-over requests
    uint64_t m_iPass = 0;          // of network polls; connections accepted in this one stay
    int m_iListenFd = -1;
    int m_iPort = 0;
    std::vector<std::unique_ptr<connection>> m_connections;
};

}  // namespace zt::robot::detail
