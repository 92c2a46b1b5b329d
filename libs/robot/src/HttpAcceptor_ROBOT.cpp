#include "HttpAcceptor_ROBOT.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "HttpRequestHead_ROBOT.h"
#include "StartError_ROBOT.h"

namespace zt::robot::detail {

namespace {

constexpr size_t kReadChunk = 64 * 1024;
// What one read of a connection takes at most: a peer that streams without end costs each pass
// of the owner's thread this much copying, and a body arrives over a few passes.
constexpr size_t kMaxReadPerPass = 4 * kReadChunk;
// What a refused or finished connection may still send before it is dropped.
constexpr size_t kMaxDrain = 16 * 1024 * 1024;
constexpr int kMaxAcceptsPerPass = 64;

// A line feed not preceded by a carriage return.
bool hasBareLineFeed(std::string_view text) {
    for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
        if (i == 0 || text[i - 1] != '\r') return true;
    return false;
}

// Bytes that have arrived on the socket and not been read yet.
size_t bytesQueued(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct http_acceptor::connection {
    enum eState { eHead, eBody, eWrite, eDrain, eClosed };

    int fd = -1;
    eState state = eHead;
    eState next = eHead;       // where a finished write leads
    std::string in;
    std::string out;
    size_t outPos = 0;
    http_request_head head;
    bool closeAfter = false;   // after the response: shut the sending side, drain, close
    bool peerClosed = false;
    size_t drained = 0;
    clock::time_point lastActivity;
    clock::time_point since;         // began waiting for its current request (accept, or last answer)
    clock::time_point requestStart;  // first byte of the request under way (the accept for the first)
    clock::time_point bodyStart;     // end of the head of the body being read
    bool started = false;            // requestStart holds: a request is under way
    bool needsPlace = false;         // its body had not arrived whole when its head was read
    clock::time_point deadline;      // of the answer being written, or of the draining
    uint64_t acceptedPass = 0;

    bool closing() const { return closeAfter || state == eDrain; }
    bool open() const { return state != eClosed; }
    // A request is arriving or its answer is being written.
    bool busy() const {
        return (state == eHead && !in.empty()) || state == eBody || (state == eWrite && !closeAfter);
    }
    // A complete request is buffered (left over from a call whose budget ran out).
    bool hasRequest() const {
        if (state == eBody) return in.size() >= head.content_length;
        return state == eHead && in.find("\r\n\r\n") != std::string::npos;
    }
    // Holds a place without a request head to show for it.
    bool waiting() const { return state == eHead && !closing() && !hasRequest(); }
    // Holds a body place: a body arriving, not yet whole.
    bool readingBody() const { return state == eBody && !closing() && in.size() < head.content_length; }

    ~connection() { closeFd(fd); }
};

http_acceptor::http_acceptor(handler h) : http_acceptor(std::move(h), limits()) {}

http_acceptor::http_acceptor(handler h, limits l) : m_handler(std::move(h)), m_limits(l) {}

http_acceptor::~http_acceptor() {
    m_connections.clear();
    closeFd(m_iListenFd);
}

void http_acceptor::listen(const std::string& address, int port, int backlog) {
    auto fail = [&](int err) {
        closeFd(m_iListenFd);
        throw start_error(address, port, std::error_code(err, std::generic_category()));
    };
    if (m_iListenFd >= 0) fail(EALREADY);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) fail(EINVAL);
    m_iListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_iListenFd < 0) fail(errno);
    // Lets a restarted instance take its port back while old connections are in TIME_WAIT; a
    // port with a live listener still fails to bind.
    const int one = 1;
    ::setsockopt(m_iListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_iListenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) fail(errno);
    if (::listen(m_iListenFd, backlog) != 0) fail(errno);
    socklen_t len = sizeof sa;
    if (::getsockname(m_iListenFd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) fail(errno);
    m_iPort = ntohs(sa.sin_port);
}

void http_acceptor::process(std::chrono::milliseconds budget) {
    const clock::time_point deadline = clock::now() + std::max(budget, std::chrono::milliseconds(0));
    m_deadline = deadline;
    m_iAnswered = 0;
    // Requests left buffered by the last call (its budget ran out) come first, starting with a
    // different connection each call so that none is always last.
    if (const size_t n = m_connections.size()) {
        const size_t first = m_iRotate++ % n;
        for (size_t k = 0; k < n; ++k) {
            connection& c = *m_connections[(first + k) % n];
            if (c.hasRequest()) advance(c);
        }
    }
    std::vector<pollfd> fds;
    clock::duration waited(0);
    const clock::duration maxWait = std::max(m_limits.max_wait, std::chrono::milliseconds(0));
    for (;;) {
        ++m_iPass;
        fds.clear();
        if (m_iListenFd >= 0) fds.push_back({m_iListenFd, POLLIN, 0});
        for (const auto& c : m_connections)
            fds.push_back({c->fd, short(c->state == connection::eWrite ? POLLOUT : POLLIN), 0});
        if (fds.empty()) break;  // nothing to serve: no reason to hold the caller
        // Waiting holds the owner's thread: only worth it while a request is on its way, and
        // never for long, however many clients keep a request on its way.
        const bool wait = waited < maxWait && pending();
        clock::time_point now = clock::now();
        const auto left = wait ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::clamp(deadline - now, clock::duration(0), maxWait - waited))
                               : std::chrono::nanoseconds(0);
        timespec ts{time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
        const int ready = ::ppoll(fds.data(), nfds_t(fds.size()), &ts, nullptr);
        if (ready < 0 && errno != EINTR) break;
        const clock::time_point polled = clock::now();
        if (wait) waited += polled - now;
        now = polled;
        if (ready > 0) {
            size_t k = 0;
            const bool canAccept = m_iListenFd >= 0 && (fds[k++].revents & POLLIN);
            // Connections accepted below are not in fds; they are served from the next pass.
            const size_t known = m_connections.size();
            for (size_t i = 0; i < known; ++i, ++k) {
                connection& c = *m_connections[i];
                const short ev = fds[k].revents;
                if (ev == 0) continue;
                if (ev & POLLOUT) writeTo(c);
                if (ev & (POLLIN | POLLHUP | POLLERR)) readFrom(c);
                advance(c);
            }
            if (canAccept) acceptPending(now);
            now = clock::now();
        }
        limitDraining();
        expire(now);
        std::erase_if(m_connections, [](const auto& c) { return c->state == connection::eClosed; });
        if (now >= deadline || (ready <= 0 && !wait)) break;
    }
}

bool http_acceptor::pending() const {
    if (m_iAnswered > 0) return true;  // the client's next request is likely on its way
    return std::any_of(m_connections.begin(), m_connections.end(), [](const auto& c) { return c->busy(); });
}

void http_acceptor::acceptPending(clock::time_point now) {
    for (int n = 0; n < kMaxAcceptsPerPass; ++n) {
        bool full = countOpen(false) >= m_limits.max_connections;
        if (full) {
            // Connections accepted in this pass have had no chance to send yet: newcomers wait in
            // the backlog until they have.
            if (std::any_of(m_connections.begin(), m_connections.end(),
                            [this](const auto& c) { return c->waiting() && c->acceptedPass == m_iPass; }))
                return;
            full = !displaceWaiting(now);
        }
        // With no room even to refuse, a client waits in the backlog rather than being reset.
        if (full && countOpen(true) >= m_limits.max_closing) return;
        const int fd = ::accept4(m_iListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN, or an aborted connection: nothing more now
        auto c = std::make_unique<connection>();
        c->fd = fd;
        c->acceptedPass = m_iPass;
        awaitRequest(*c, now);
        c->started = true;  // a new connection's head is timed from the accept
        connection& added = *c;
        m_connections.push_back(std::move(c));
        if (full) refuse(added, 503);
    }
}

size_t http_acceptor::countOpen(bool closing) const {
    return size_t(std::count_if(m_connections.begin(), m_connections.end(),
                                [closing](const auto& c) { return c->open() && c->closing() == closing; }));
}

bool http_acceptor::displaceWaiting(clock::time_point now) {
    connection* oldest = nullptr;
    for (const auto& c : m_connections)
        if (c->waiting() && c->acceptedPass != m_iPass && (!oldest || c->since < oldest->since)) oldest = c.get();
    if (!oldest) {
        // A body that keeps its connection waiting is as good as no request.
        connection* slowest = slowestBody(now, false);
        if (!slowest) return false;
        refuse(*slowest, 408);
        return true;
    }
    if (oldest->in.empty() || countOpen(true) >= m_limits.max_closing) oldest->state = connection::eClosed;
    else refuse(*oldest, 503);
    return true;
}

bool http_acceptor::holdsBodyPlace(const connection& c) const { return c.readingBody() && c.needsPlace; }

http_acceptor::connection* http_acceptor::slowestBody(clock::time_point now, bool placesOnly) const {
    // What is still missing times the time taken per byte so far: the longest wait goes first.
    auto timeToGo = [now](const connection& c) {
        const double elapsed = std::chrono::duration<double>(now - c.bodyStart).count();
        const size_t have = std::min(c.in.size(), c.head.content_length);
        return double(c.head.content_length - have) * elapsed / double(std::max<size_t>(have, 1));
    };
    connection* slowest = nullptr;
    double slowestToGo = 0;
    for (const auto& c : m_connections) {
        if (!(placesOnly ? holdsBodyPlace(*c) : c->readingBody()) || now - c->bodyStart < m_limits.body_grace)
            continue;
        const double toGo = timeToGo(*c);
        if (!slowest || toGo > slowestToGo) slowest = c.get(), slowestToGo = toGo;
    }
    return slowest;
}

bool http_acceptor::displaceBody(clock::time_point now) {
    connection* slowest = slowestBody(now, true);
    if (!slowest) return false;
    refuse(*slowest, 408);
    return true;
}

void http_acceptor::awaitRequest(connection& c, clock::time_point now) {
    c.lastActivity = now;
    c.since = now;
    c.requestStart = now;
    // Bytes of the next request already buffered start its time now.
    c.started = !c.in.empty();
}

void http_acceptor::readFrom(connection& c) {
    char buffer[kReadChunk];
    for (size_t taken = 0; taken < kMaxReadPerPass;) {
        if (c.state == connection::eClosed || c.state == connection::eWrite) return;
        // Never buffer more than the request in hand (and the head of the next) can need.
        size_t room = kMaxReadPerPass - taken;
        if (c.state == connection::eHead) {
            const size_t cap = m_limits.max_header + 4;
            room = cap > c.in.size() ? std::min(room, cap - c.in.size()) : 0;
        } else if (c.state == connection::eBody) {
            const size_t cap = c.head.content_length + m_limits.max_header;
            room = cap > c.in.size() ? std::min(room, cap - c.in.size()) : 0;
        }
        if (room == 0) return;
        const ssize_t n = ::recv(c.fd, buffer, std::min(room, sizeof buffer), 0);
        if (n > 0) {
            taken += size_t(n);
            c.lastActivity = clock::now();
            if (c.state == connection::eDrain) {
                // Past its limit the connection is dropped where it stands (the loop ends on it).
                c.drained += size_t(n);
                if (c.drained > kMaxDrain) c.state = connection::eClosed;
                continue;
            }
            if (c.state == connection::eHead && !c.started) {
                c.started = true;
                c.requestStart = c.lastActivity;
            }
            c.in.append(buffer, size_t(n));
            continue;
        }
        if (n == 0) {
            c.peerClosed = true;
            // A complete request still in the buffer is answered; anything else ends here.
            if (c.state == connection::eDrain) c.state = connection::eClosed;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) c.state = connection::eClosed;
        return;
    }
}

void http_acceptor::writeTo(connection& c) {
    while (c.state == connection::eWrite && c.outPos < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += size_t(n);
            c.lastActivity = clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.state = connection::eClosed;
        return;
    }
    if (c.state != connection::eWrite) return;
    c.out.clear();
    c.outPos = 0;
    if (c.closeAfter) {
        // The peer reads the whole answer before the connection goes: our side is shut, what it
        // still sends is read and dropped until it closes or the linger time is over, so that
        // the close is not a reset.
        ::shutdown(c.fd, SHUT_WR);
        c.state = connection::eDrain;
        c.in.clear();
        c.deadline = clock::now() + m_limits.linger;
        return;
    }
    c.state = c.next;
    // The next request's time starts once this answer is out (not after an interim answer).
    if (c.state == connection::eHead) awaitRequest(c, clock::now());
}

void http_acceptor::refuse(connection& c, int status) {
    c.out = make_http_response(status, http_reason(status), true);
    // A refusal is short: it has the linger time to go out, not what is left of the request's.
    c.deadline = clock::now() + m_limits.linger;
    closeAfterWrite(c);
}

void http_acceptor::closeAfterWrite(connection& c) {
    c.closeAfter = true;
    c.outPos = 0;
    c.state = connection::eWrite;
    writeTo(c);
}

void http_acceptor::advance(connection& c) {
    // Requests pipelined behind the first wait for the next call once the budget is spent.
    for (bool first = true;; first = false) {
        if (!first && clock::now() >= m_deadline) return;
        if (c.state == connection::eHead) {
            const size_t end = c.in.find("\r\n\r\n");
            // Lines end in CRLF: a head of bare line feeds would never be seen to end.
            if (hasBareLineFeed(std::string_view(c.in).substr(0, end))) return refuse(c, 400);
            if (end == std::string::npos || end + 4 > m_limits.max_header) {
                if (c.in.size() > m_limits.max_header || (end != std::string::npos)) return refuse(c, 431);
                if (c.peerClosed) c.state = connection::eClosed;
                return;
            }
            c.head = http_request_head::parse(std::string_view(c.in).substr(0, end), m_limits.max_body, m_iPort);
            c.in.erase(0, end + 4);
            if (c.head.status != 0) return refuse(c, c.head.status);
            const clock::time_point now = clock::now();
            // A body that has arrived whole takes no place among those arriving, nor does one no
            // larger than a head (its buffer is no larger than a head's).
            c.needsPlace = c.head.content_length > m_limits.max_header &&
                           c.in.size() + bytesQueued(c.fd) < c.head.content_length;
            if (c.needsPlace) {
                const bool bodiesFull =
                    size_t(std::count_if(m_connections.begin(), m_connections.end(),
                                         [this](const auto& o) { return holdsBodyPlace(*o); })) >= m_limits.max_bodies;
                if (bodiesFull && !displaceBody(now)) return refuse(c, 503);
            }
            // Room for the whole body and the next head at once: no regrowth while it arrives.
            if (c.in.size() < c.head.content_length) c.in.reserve(c.head.content_length + m_limits.max_header);
            c.bodyStart = now;
            c.state = connection::eBody;
            if (c.head.expect_continue && c.in.size() < c.head.content_length) {
                c.out = "HTTP/1.1 100 Continue\r\n\r\n";
                c.outPos = 0;
                c.next = connection::eBody;
                c.state = connection::eWrite;
                writeTo(c);
                // writeTo returns to eBody once the interim answer is out.
                if (c.state != connection::eBody) return;
            }
        }
        if (c.state != connection::eBody) return;
        if (c.in.size() < c.head.content_length) {
            if (c.peerClosed) c.state = connection::eClosed;
            return;
        }
        // Once the budget is spent no further request is started; the first of a call always is.
        if (m_iAnswered > 0 && clock::now() >= m_deadline) return;
        ++m_iAnswered;
        std::string answer;
        try {
            answer = m_handler(std::string_view(c.in).substr(0, c.head.content_length));
        } catch (...) {
            return refuse(c, 500);
        }
        // The buffer keeps its size for the connection's next body (an idle connection goes).
        c.in.erase(0, c.head.content_length);
        // A peer that closed its sending side is answered every complete request it sent before
        // (an incomplete one closes the connection once the answers are out).
        const bool keepAlive = c.head.keep_alive && (!c.peerClosed || !c.in.empty());
        c.out = make_http_response(200, answer, !keepAlive);
        c.head = http_request_head();
        // The answer has its own time to be taken, however long the keyword ran.
        c.deadline = clock::now() + m_limits.request;
        if (!keepAlive) return closeAfterWrite(c);
        c.outPos = 0;
        c.next = connection::eHead;
        c.state = connection::eWrite;
        writeTo(c);
        if (c.state != connection::eHead) return;
    }
}

void http_acceptor::limitDraining() {
    // Draining only spares a finished peer a reset; a client that leaves closed connections open
    // must not pile up sockets for the linger time, so past the limit the longest drained goes.
    for (size_t closing = countOpen(true); closing > m_limits.max_closing; --closing) {
        connection* oldest = nullptr;
        for (const auto& c : m_connections)
            if (c->state == connection::eDrain && (!oldest || c->deadline < oldest->deadline)) oldest = c.get();
        if (!oldest) return;
        oldest->state = connection::eClosed;
    }
}

void http_acceptor::expire(clock::time_point now) {
    for (auto& cp : m_connections) {
        connection& c = *cp;
        if (!c.open()) continue;
        if (c.state == connection::eWrite || c.state == connection::eDrain) {
            if (now >= c.deadline || (!c.closing() && now - c.lastActivity >= m_limits.idle))
                c.state = connection::eClosed;
            continue;
        }
        // A request that trickles in is cut off even while bytes keep arriving; one that stalls
        // is told so. A connection that sent nothing is closed without an answer.
        const bool head = c.state == connection::eHead;
        const bool late = (c.started && now - c.requestStart >= (head ? m_limits.head : m_limits.request)) ||
                          (c.readingBody() && now - c.bodyStart >= m_limits.body);
        if (!late && now - c.lastActivity < m_limits.idle) continue;
        if (head && c.in.empty()) c.state = connection::eClosed;
        else refuse(c, 408);
    }
}

}  // namespace zt::robot::detail
