#include "XmlGuard_ROBOT.h"

#include <cstdint>
#include <cstring>

namespace zt::robot::detail {

namespace {

// The code point at p[i] and its length in bytes; length 0 for anything but well-formed UTF-8.
size_t decode(const unsigned char* p, size_t n, size_t i, uint32_t& cp) {
    const unsigned char c = p[i];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07u;
    else return 0;
    if (n - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Eight bytes of printable ASCII (0x20..0x7F; DEL is allowed text too).
bool allPrintableAscii(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr uint64_t high = 0x8080808080808080u, space = 0x2020202020202020u;
    // No byte at or above 0x80, and none below 0x20 (subtracting 0x20 borrows into its top bit).
    return (w & high) == 0 && ((w - space) & ~w & high) == 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    uint32_t cp = 0;
    for (size_t i = 0, len = 0; i < text.size(); i += len)
        if ((len = decode(p, text.size(), i, cp)) == 0) return false;
    return true;
}

xml_text classify_xml_text(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    bool nonBmp = false;
    uint32_t cp = 0;
    for (size_t i = 0, len = 0; i < text.size(); i += len) {
        // Printable ASCII, nearly all of a call, eight bytes at a time, else in one comparison.
        if (text.size() - i >= 8 && allPrintableAscii(p + i)) {
            len = 8;
            continue;
        }
        if (p[i] >= 0x20 && p[i] < 0x80) {
            len = 1;
            continue;
        }
        if ((len = decode(p, text.size(), i, cp)) == 0) return xml_text::not_utf8;
        if ((cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD) || cp == 0xFFFE || cp == 0xFFFF)
            return xml_text::not_utf8;
        nonBmp = nonBmp || cp > 0xFFFF;
    }
    return nonBmp ? xml_text::non_bmp : xml_text::ok;
}

bool has_non_bmp(std::string_view utf8) {
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0xF0) return true;
    return false;
}

}  // namespace zt::robot::detail
