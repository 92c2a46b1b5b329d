// Which request heads the server takes, and what it refuses them with.
#include <gtest/gtest.h>

#include <string>

#include "HttpRequestHead_ROBOT.h"

namespace zt::robot::detail {
namespace {

// No socket is opened in these tests: this number is only handed to parse as the served port. The
// literal 8271 in kLocal and in the Host rows below must change with it, and 8272 must stay a port
// that differs.
constexpr int kPort = 8271;
// The fields every local client's request carries; the cases below put theirs after them.
constexpr const char* kLocal = "\r\nHost: 127.0.0.1:8271\r\nContent-Type: text/xml";

// Puts kLocal directly behind the request line, so a head "POST / HTTP/1.1\r\nContent-Length: 5"
// becomes request line, Host, Content-Type, Content-Length. Without these fields the rows would be
// refused with 403 before showing what they are about.
std::string withLocalFields(const std::string& head) {
    const size_t eol = head.find("\r\n");
    // A head of one line, as in the plain 411 row, gets the fields appended. Otherwise substr(eol)
    // keeps its leading line break, which kLocal lacks at its end and which separates Content-Type
    // from the row's first field.
    return eol == std::string::npos ? head + kLocal : head.substr(0, eol) + kLocal + head.substr(eol);
}

TEST(HttpRequestHead, TakesOnlyPostWithAKnownBodyLength) {
    // The limit is inclusive: 1048576 is taken and 1048577 gets 413. A length of twenty nines does
    // not fit a 64-bit size_t and gets 400, as a malformed number does.
    const size_t max = 1 << 20;
    const struct {
        const char* head;
        // 0 means the head is accepted; any other value is the HTTP status of the refusal.
        int status;
        size_t length;
        // HTTP/1.1 keeps the connection unless the head says close; HTTP/1.0 closes it unless the
        // head says Keep-Alive, in any letter case.
        bool keepAlive;
        bool expect;
    } cases[] = {
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 12", 0, 12, true, false},
        {"POST / HTTP/1.1\r\ncontent-length:  5 \r\nConnection: close", 0, 5, false, false},
        {"POST / HTTP/1.0\r\nContent-Length: 5", 0, 5, false, false},
        {"POST / HTTP/1.0\r\nContent-Length: 5\r\nConnection: Keep-Alive", 0, 5, true, false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue", 0, 5, true, true},
        {"POST / HTTP/1.1\r\nContent-Length: 1048576", 0, 1048576, true, false},
        {"POST / HTTP/1.1\r\nContent-Length: 1048577", 413, 0, false, false},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999", 400, 0, false, false},
        {"POST / HTTP/1.1\r\nContent-Length: -1", 400, 0, false, false},
        {"POST / HTTP/1.1\r\nContent-Length: 0x10", 400, 0, false, false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6", 400, 0, false, false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5", 0, 5, true, false},
        {"POST / HTTP/1.1", 411, 0, false, false},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked", 411, 0, false, false},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5", 400, 0, false, false},
        {"GET / HTTP/1.1\r\nContent-Length: 0", 405, 0, false, false},
        {"PUT / HTTP/1.1\r\nContent-Length: 0", 405, 0, false, false},
        {"POST / HTTP/2.0\r\nContent-Length: 0", 400, 0, false, false},
        {"POST /\r\nContent-Length: 0", 400, 0, false, false},
        {"POST  / HTTP/1.1\r\nContent-Length: 0", 400, 0, false, false},
        {"POST / HTTP/1.1\r\n folded: value\r\nContent-Length: 0", 400, 0, false, false},
        {"POST / HTTP/1.1\r\nNoColon\r\nContent-Length: 0", 400, 0, false, false},
        {"POST / HTTP/1.1\r\nExpect: something\r\nContent-Length: 0", 417, 0, false, false},
    };
    for (const auto& c : cases) {
        const std::string head = withLocalFields(c.head);
        const http_request_head h = http_request_head::parse(head, max, kPort);
        EXPECT_EQ(h.status, c.status) << head;
        // The length and the two flags are compared for accepted heads only, so in refused rows
        // their values carry no meaning.
        if (c.status != 0) continue;
        EXPECT_EQ(h.content_length, c.length) << head;
        EXPECT_EQ(h.keep_alive, c.keepAlive) << head;
        EXPECT_EQ(h.expect_continue, c.expect) << head;
    }
    // Passed without withLocalFields, which would make the empty head non-empty.
    EXPECT_EQ(http_request_head::parse("", max, kPort).status, 400);
}

// What a web page in the user's browser can send (a simple cross-site POST, a page on a rebound
// host name) is refused; only a local client's request naming the served port is taken.
TEST(HttpRequestHead, RefusesWhatABrowserSendsFromAWebPage) {
    // These rows bring their own Host and Content-Type, so withLocalFields is not used. A repeated
    // Host is malformed (400) even when the first one is right, while a second, different
    // Content-Type gets 403.
    const struct {
        const char* fields;
        int status;
    } cases[] = {
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/xml", 0},
        {"Host: localhost:8271\r\nContent-Type: text/xml", 0},
        {"Host: LocalHost:8271\r\nContent-Type: TEXT/XML; charset=utf-8", 0},
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/plain\r\nOrigin: http://example.com", 403},
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/xml\r\nOrigin: null", 403},
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/xml\r\nOrigin: http://127.0.0.1:8271", 403},
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/plain", 403},
        {"Host: 127.0.0.1:8271\r\nContent-Type: application/x-www-form-urlencoded", 403},
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/xmlx", 403},
        {"Host: 127.0.0.1:8271\r\nContent-Type: text/xml\r\nContent-Type: text/plain", 403},
        {"Host: 127.0.0.1:8271", 403},
        {"Host: attacker.example:8271\r\nContent-Type: text/xml", 403},
        {"Host: 127.0.0.1.attacker.example:8271\r\nContent-Type: text/xml", 403},
        {"Host: 127.0.0.1:8272\r\nContent-Type: text/xml", 403},
        {"Host: 127.0.0.1\r\nContent-Type: text/xml", 403},
        {"Host: localhost\r\nContent-Type: text/xml", 403},
        {"Host: [::1]:8271\r\nContent-Type: text/xml", 403},
        {"Content-Type: text/xml", 403},
        {"Host: 127.0.0.1:8271\r\nHost: attacker.example\r\nContent-Type: text/xml", 400},
    };
    for (const auto& c : cases) {
        // The request line and length are valid in every row, so only the fields under test can
        // cause a refusal; without the length, accepted rows would end in 411.
        const std::string head = std::string("POST /RPC2 HTTP/1.1\r\n") + c.fields + "\r\nContent-Length: 5";
        EXPECT_EQ(http_request_head::parse(head, 1 << 20, kPort).status, c.status) << c.fields;
    }
}

// The whole response is compared as text, so field order, spelling and line breaks all count. The
// last argument decides whether Connection: close is added.
TEST(HttpRequestHead, ResponsesCarryLengthAndClose) {
    EXPECT_EQ(make_http_response(200, "<x/>", false),
              "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 4\r\n\r\n<x/>");
    // An empty body still states Content-Length: 0, which tells the client where the answer ends.
    EXPECT_EQ(make_http_response(413, "", true),
              "HTTP/1.1 413 Content Too Large\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace zt::robot::detail
