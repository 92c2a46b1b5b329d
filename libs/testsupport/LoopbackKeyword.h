#pragma once
// Remote keywords from a test, over a plain socket to an instance's server on the loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ZT::TEST {

// A port the system had free a moment ago (the server under test binds it next).
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// One run_keyword call with string arguments over a fresh connection; the whole HTTP response,
// or "" when refused or when nothing came within `timeoutSeconds`.
inline std::string runKeywordOnLoopback(int port, const std::string& keyword,
                                        const std::vector<std::string>& arguments, int timeoutSeconds) {
    std::string values;
    for (const std::string& a : arguments) values += "<value><string>" + a + "</string></value>";
    const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params>"
                             "<param><value><string>" + keyword + "</string></value></param>"
                             "<param><value><array><data>" + values + "</data></array></value></param></params></methodCall>";
    const std::string request = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) response.append(buf, size_t(n));
    }
    ::close(fd);
    return response;
}

}  // namespace ZT::TEST
