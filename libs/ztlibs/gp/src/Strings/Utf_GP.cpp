#include "Utf_GP.h"

#include "Utf_LINUX.h"

#include <memory>
#include <stdexcept>

namespace ZT::GP {

namespace DETAIL {

std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) noexcept {
    return MACOS::decodeUtf8(p, n, i, c);
}

std::size_t decodeUtf8Strict(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) {
    const std::size_t len = decodeUtf8(p, n, i, c);
    if (len == 0) throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
    return len;
}

void appendUtf8(std::string& out, char32_t c) { MACOS::appendUtf8(out, c); }

void appendUtf16(std::u16string& out, char32_t c) { MACOS::appendUtf16(out, c); }

}  // namespace DETAIL

namespace {

// Walks UTF-8 text: each ASCII byte goes to `ascii`, each valid sequence to `other` (the
// character, its first byte's index and its length); an invalid byte is dropped.
template <typename Ascii, typename Other>
inline void forEachUtf8(const char* pText, std::size_t nBytes, Ascii ascii, Other other) {
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    for (std::size_t i = 0; i < nBytes;) {
        if (p[i] < 0x80) {
            ascii(p[i++]);
            continue;
        }
        char32_t c;
        const std::size_t len = DETAIL::decodeUtf8(p, nBytes, i, c);
        if (len == 0) {
            ++i;
            continue;
        }
        other(c, i, len);
        i += len;
    }
}

}  // namespace

// The conversions write through a pointer into a buffer sized for the worst case and copy runs
// of ASCII as they are: a megabyte pasted or dropped converts in a few passes of plain loops.

std::u16string utf_to_utf<char16_t, char, true>::apply(const char* pText, std::size_t nBytes) {
    if (!pText || nBytes == 0) return std::u16string();
    // A sequence of n bytes gives at most n units. The buffer is not filled first: a u16string
    // would fill it unit by unit.
    const std::unique_ptr<char16_t[]> buffer(new char16_t[nBytes]);
    char16_t* w = buffer.get();
    forEachUtf8(
        pText, nBytes, [&](unsigned char ascii) { *w++ = char16_t(ascii); },
        [&](char32_t c, std::size_t, std::size_t) {
            if (c >= 0x10000) {
                *w++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
                *w++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                *w++ = char16_t(c);
            }
        });
    return std::u16string(buffer.get(), std::size_t(w - buffer.get()));
}

std::string utf_to_utf<char, char, true>::apply(const char* pText, std::size_t nBytes) {
    std::string out;
    if (!pText) return out;
    out.resize(nBytes);
    char* w = out.data();
    forEachUtf8(
        pText, nBytes, [&](unsigned char ascii) { *w++ = char(ascii); },
        [&](char32_t, std::size_t at, std::size_t len) {
            for (std::size_t k = 0; k < len; ++k) *w++ = pText[at + k];
        });
    out.resize(std::size_t(w - out.data()));
    return out;
}

std::string utf_to_utf<char, char16_t, true>::apply(const char16_t* pUnits, std::size_t nUnits) {
    std::string out;
    if (!pUnits) return out;
    // A unit gives at most 3 bytes, a surrogate pair 4.
    out.resize(nUnits * 3);
    auto* w = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t i = 0; i < nUnits; ++i) {
        char32_t c = pUnits[i];
        if (c < 0x80) {
            *w++ = static_cast<unsigned char>(c);
            continue;
        }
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
        if (c < 0x800) {
            *w++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *w++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *w++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *w++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *w++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *w++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        }
        *w++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    out.resize(std::size_t(w - reinterpret_cast<unsigned char*>(out.data())));
    return out;
}

}  // namespace ZT::GP
