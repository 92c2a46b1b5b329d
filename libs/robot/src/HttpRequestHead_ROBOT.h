#pragma once
// The header block of one HTTP request to the server: only POST with a Content-Length is taken,
// and only as a local client sends it. A browser's request (an Origin header, a Host other than
// the loopback address or localhost with the served port, any Content-Type but text/xml) is
// refused with 403, so that no web page can reach the server.
#include <cstddef>
#include <string>
#include <string_view>

namespace zt::robot::detail {

struct http_request_head {
    int status = 0;  // 0: acceptable; otherwise the HTTP status to refuse it with
    size_t content_length = 0;
    bool keep_alive = false;
    bool expect_continue = false;

    // The block up to, not including, the blank line that ends it (lines end in CRLF).
    // Bodies above max_body are refused with 413 before any of the body is read; port is the
    // one the server listens on.
    static http_request_head parse(std::string_view head, size_t max_body, int port);
};

// A complete response; with close, the peer is told that the connection ends after it.
std::string make_http_response(int status, std::string_view body, bool close);
const char* http_reason(int status);

}  // namespace zt::robot::detail
