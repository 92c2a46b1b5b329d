/*
 * Converts single code points: the decoder checks one UTF-8 sequence strictly, and the two append
 * functions encode a code point at the end of a string.
 */
#include "Utf_LINUX.h"

namespace ZT::MACOS {

std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) noexcept {
    const unsigned char b = p[i];
    std::size_t len;
    char32_t v;
    if (b < 0x80) { c = b; return 1; }
    if ((b & 0xE0) == 0xC0) { v = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { v = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { v = b & 0x07; len = 4; }
    else return 0;
    // With i below n the subtraction cannot wrap, and the check keeps the loop below inside the
    // buffer.
    if (len > n - i) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i + k] & 0x3F);
    }
    // Smallest value allowed for each length, indexed by len. The bytes C0 80 decode to 0, which
    // is below 0x80, so this overlong form is refused.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    c = v;
    return len;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // For example 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // The offset leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, which gives
        // D83D and DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace ZT::MACOS
