#include "Utf_GP.h"

#include <stdexcept>

namespace ZT::GP {

namespace DETAIL {

std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) noexcept {
    const unsigned char b = p[i];
    std::size_t len;
    char32_t v;
    if (b < 0x80) { c = b; return 1; }
    if ((b & 0xE0) == 0xC0) { v = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { v = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { v = b & 0x07; len = 4; }
    else return 0;
    if (len > n - i) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i + k] & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    c = v;
    return len;
}

std::size_t decodeUtf8Strict(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) {
    const std::size_t len = decodeUtf8(p, n, i, c);
    if (len == 0) throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
    return len;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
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
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace DETAIL

std::u16string utf_to_utf<char16_t, char, true>::apply(const char* pText, std::size_t nBytes) {
    std::u16string out;
    if (!pText) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    out.reserve(nBytes);
    for (std::size_t i = 0; i < nBytes;) {
        char32_t c;
        const std::size_t len = DETAIL::decodeUtf8(p, nBytes, i, c);
        if (len == 0) {
            ++i;  // drop one byte and resynchronise
            continue;
        }
        DETAIL::appendUtf16(out, c);
        i += len;
    }
    return out;
}

std::string utf_to_utf<char, char, true>::apply(const char* pText, std::size_t nBytes) {
    std::string out;
    if (!pText) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    out.reserve(nBytes);
    for (std::size_t i = 0; i < nBytes;) {
        char32_t c;
        const std::size_t len = DETAIL::decodeUtf8(p, nBytes, i, c);
        if (len == 0) {
            ++i;
            continue;
        }
        out.append(pText + i, len);
        i += len;
    }
    return out;
}

std::string utf_to_utf<char, char16_t, true>::apply(const char16_t* pUnits, std::size_t nUnits) {
    std::string out;
    if (!pUnits) return out;
    out.reserve(nUnits);
    for (std::size_t i = 0; i < nUnits; ++i) {
        char32_t c = pUnits[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < nUnits && pUnits[i + 1] >= 0xDC00 && pUnits[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (pUnits[i + 1] - 0xDC00);
                ++i;
            } else {
                continue;  // unpaired lead surrogate
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            continue;  // unpaired trail surrogate
        }
        DETAIL::appendUtf8(out, c);
    }
    return out;
}

}  // namespace ZT::GP
