#pragma once
// Calls to a server, either as call texts answered directly or as HTTP over a real loopback
// connection; the test's own thread drives process() while it waits for the answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/xml.hpp>

#include "Server_ROBOT.h"

namespace zt::robot::test {

// How many times its release cost a call that allocates per value may take under the
// sanitizers, whose allocator hands out fresh, poisoned memory for every block.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerFactor = 4;
#else
inline constexpr int kSanitizerFactor = 1;
#endif

inline xmlrpc_c::rpcOutcome call(server& s, const std::string& method, const xmlrpc_c::paramList& params) {
    std::string xml;
    xmlrpc_c::xml::generateCall(method, params, &xml);
    xmlrpc_c::rpcOutcome outcome;
    xmlrpc_c::xml::parseResponse(s.answer(xml), &outcome);
    return outcome;
}

// Faults as (code, text); a successful outcome gives code 1.
inline std::pair<int, std::string> fault(const xmlrpc_c::rpcOutcome& o) {
    if (o.succeeded()) return {1, ""};
    return {int(o.getFault().getCode()), o.getFault().getDescription()};
}

inline xmlrpc_c::value member(const xmlrpc_c::value& structValue, const std::string& key) {
    const std::map<std::string, xmlrpc_c::value> m = xmlrpc_c::value_struct(structValue);
    const auto it = m.find(key);
    return it == m.end() ? xmlrpc_c::value() : it->second;
}

inline std::string str(const xmlrpc_c::value& v) { return xmlrpc_c::value_string(v).cvalue(); }

// The calling thread's CPU time: what the server's work costs, whatever else the machine runs.
inline std::chrono::nanoseconds threadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

// A socket whose connect is under way, not waited for: a full backlog holds the caller's place too.
inline int connectWithoutWaiting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_in sa = loopbackAddress(port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    return fd;
}

class RawClient {
public:
    explicit RawClient(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // A connect to a full backlog gives up rather than hold the test.
        const timeval limit{3, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        const sockaddr_in sa = loopbackAddress(port);
        m_bConnected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_bConnected; }
    // Closes the sending side: the server sees the end of what was sent.
    void shutdownSending() { ::shutdown(m_fd, SHUT_WR); }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    bool send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    // Sends everything, waiting while the socket's buffer is full (another thread drives the
    // server); false when the connection fails or the time runs out.
    bool sendAll(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (std::chrono::steady_clock::now() >= end) return false;
            ::usleep(500);
        }
        return true;
    }
    // One look, without waiting: true once the server closed (or reset) the connection.
    bool closedNow() { return !pull(); }
    // Drives the server until one whole response (head and Content-Length body) arrived, the
    // peer closed, or the time ran out. Leaves bytes of later responses in the buffer.
    std::string response(server& s, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        return response([&s] { s.process(std::chrono::milliseconds(2)); }, limit);
    }
    template <class Drive>
    std::string response(Drive drive, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            drive();
            if (!pull()) break;
            if (std::string r; takeResponse(r)) return r;
        }
        std::string r;
        takeResponse(r);
        return r;
    }
    // True when the server closed (or reset) the connection, driving it for up to limit.
    bool closedByPeer(server& s, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        return closedByPeer([&s] { s.process(std::chrono::milliseconds(2)); }, limit);
    }
    template <class Drive>
    bool closedByPeer(Drive drive, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            drive();
            if (!pull()) return true;
        }
        return false;
    }
    // The close was a reset, not an orderly end.
    bool wasReset() const { return m_bReset; }
    const std::string& buffered() const { return m_in; }

private:
    // False once the peer closed.
    bool pull() {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                m_in.append(buf, size_t(n));
                continue;
            }
            if (n == 0) return false;
            if (errno == ECONNRESET) m_bReset = true;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
    bool takeResponse(std::string& out) {
        const size_t head = m_in.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        size_t length = 0;
        const size_t cl = m_in.find("Content-Length: ");
        if (cl != std::string::npos && cl < head) length = std::stoul(m_in.substr(cl + 16));
        if (m_in.size() < head + 4 + length) return false;
        out = m_in.substr(0, head + 4 + length);
        m_in.erase(0, head + 4 + length);
        return true;
    }

    int m_fd = -1;
    bool m_bConnected = false;
    bool m_bReset = false;
    std::string m_in;
};

// The fields a local client sends to the server on port.
inline std::string localFields(int port) {
    return "Host: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Type: text/xml\r\n";
}

inline std::string httpPost(int port, const std::string& body, const std::string& extraHeaders = "") {
    return "POST /RPC2 HTTP/1.1\r\n" + localFields(port) + extraHeaders + "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string callXml(const std::string& method, const xmlrpc_c::paramList& params) {
    std::string xml;
    xmlrpc_c::xml::generateCall(method, params, &xml);
    return xml;
}

// A run_keyword call of the keyword with one string argument.
inline std::string keywordCallXml(const std::string& keyword, const std::string& argument) {
    return callXml("run_keyword", xmlrpc_c::paramList()
                                      .add(xmlrpc_c::value_string(keyword))
                                      .add(xmlrpc_c::value_array(std::vector<xmlrpc_c::value>{xmlrpc_c::value_string(argument)})));
}

inline int statusOf(const std::string& response) {
    return response.size() > 12 && response.starts_with("HTTP/1.1 ") ? std::stoi(response.substr(9, 3)) : 0;
}

inline std::string bodyOf(const std::string& response) {
    const size_t head = response.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : response.substr(head + 4);
}

}  // namespace zt::robot::test
