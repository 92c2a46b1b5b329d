/*
 * Turns a request's header block into either a refusal status or what is needed to read its body,
 * and builds the text of responses. The parser walks the block once through string views, the
 * request line first and then field by field, gathering flags as it goes. Malformed lines end it
 * at once, while the verdict on host, origin, content type and body length waits until the fields
 * have been read, so their order does not matter there.
 */
#include "HttpRequestHead_ROBOT.h"

#include <cctype>

namespace zt::robot::detail {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative arguments other than EOF, so the chars go through unsigned
    // char first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// True when the comma-separated list holds the token (case-insensitive).
bool hasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (iequals(trim(list.substr(0, comma)), token)) return true;
        // Without this break the last item would be tested forever, as there is no comma left to
        // advance past.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Where char is signed, bytes from 0x80 up are negative and fail the c <= ' ' test; where it is
// unsigned, c >= 0x7F stops them. Spaces fail too, so "Content-Length :" is no valid name.
bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c <= ' ' || c >= 0x7F || c == ':' || c == '(' || c == ')' || c == ',' || c == '"') return false;
    return true;
}

// True for "127.0.0.1:<port>" and "localhost:<port>" (the name in any letter case).
bool isServedHost(std::string_view host, int port) {
    // The port is compared as text and is mandatory: with port 8270, "localhost:8270" passes, but
    // "localhost" and "localhost:08270" do not.
    const size_t colon = host.rfind(':');
    if (colon == std::string_view::npos || host.substr(colon + 1) != std::to_string(port)) return false;
    const std::string_view name = host.substr(0, colon);
    return name == "127.0.0.1" || iequals(name, "localhost");
}

// Parameters are cut off before comparing: "text/xml; charset=utf-8" becomes "text/xml". Without a
// semicolon find gives npos and substr keeps the whole value.
bool isXmlContentType(std::string_view value) {
    return iequals(trim(value.substr(0, value.find(';'))), "text/xml");
}

}  // namespace

http_request_head http_request_head::parse(std::string_view head, size_t max_body, int port) {
    http_request_head r;
    auto refuse = [&r](int status) {
        r.status = status;
        r.keep_alive = false;
        return r;
    };
    size_t eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    // The last line has no CRLF behind it, so npos must empty the view here; adding 2 to npos
    // would wrap around.
    head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);

    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces are required, so "POST /  HTTP/1.1" with a doubled space gets 400.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return refuse(400);
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!isToken(method) || target.empty()) return refuse(400);
    bool http11 = false;
    if (version == "HTTP/1.1") http11 = true;
    else if (version != "HTTP/1.0") return refuse(400);
    if (method != "POST") return refuse(405);

    bool haveLength = false, chunked = false, close = false, keepAlive = false;
    bool origin = false, servedHost = false, xml = false;
    int hosts = 0, contentTypes = 0;
    while (!head.empty()) {
        eol = head.find("\r\n");
        const std::string_view field = head.substr(0, eol);
        head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
        const size_t colon = field.find(':');
        // Folded continuation lines and nameless fields are not taken.
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) return refuse(400);
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = trim(field.substr(colon + 1));
        if (iequals(name, "Content-Length")) {
            // At most 18 digits keep the sum below 10^18, which a 64-bit size_t holds without
            // wrapping. Leading zeros count towards the limit.
            if (value.empty() || value.size() > 18) return refuse(400);
            size_t n = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') return refuse(400);
                n = n * 10 + size_t(c - '0');
            }
            // Repeated lengths are tolerated only when they agree; two different ones would leave
            // the body's end ambiguous.
            if (haveLength && n != r.content_length) return refuse(400);
            haveLength = true;
            r.content_length = n;
        } else if (iequals(name, "Transfer-Encoding")) {
            chunked = true;
        } else if (iequals(name, "Connection")) {
            close = close || hasToken(value, "close");
            keepAlive = keepAlive || hasToken(value, "keep-alive");
        } else if (iequals(name, "Host")) {
            ++hosts;
            servedHost = isServedHost(value, port);
        } else if (iequals(name, "Origin")) {
            origin = true;
        } else if (iequals(name, "Content-Type")) {
            // Only a first Content-Type can set the flag; a second one clears it, even if it is
            // also text/xml, and the request ends in 403.
            xml = contentTypes++ == 0 && isXmlContentType(value);
        } else if (iequals(name, "Expect")) {
            if (!iequals(value, "100-continue")) return refuse(417);
            r.expect_continue = http11;
        }
    }
    if (hosts > 1) return refuse(400);
    if (origin || !servedHost || !xml) return refuse(403);
    // A body of unknown or ambiguous length is never read.
    if (chunked) return refuse(haveLength ? 400 : 411);
    if (!haveLength) return refuse(411);
    if (r.content_length > max_body) return refuse(413);
    // HTTP/1.1 connections persist unless "close" is given, HTTP/1.0 ones only with "keep-alive".
    // When both tokens appear, "close" wins.
    r.keep_alive = http11 ? !close : keepAlive && !close;
    return r;
}

const char* http_reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Internal Server Error";
    }
}

std::string make_http_response(int status, std::string_view body, bool close) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + http_reason(status) + "\r\n";
    if (status == 200) r += "Content-Type: text/xml\r\n";
    else r += "Content-Type: text/plain\r\n";
    if (status == 405) r += "Allow: POST\r\n";
    // The length counts bytes, not characters, and tells the peer where the body ends on a
    // connection that stays open.
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (close) r += "Connection: close\r\n";
    r += "\r\n";
    r.append(body);
    return r;
}

}  // namespace zt::robot::detail
