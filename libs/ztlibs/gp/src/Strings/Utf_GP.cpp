#include "Utf_GP.h"

#include "Utf_LINUX.h"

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

// Calls visit(code point, offset, length) for each valid sequence; an invalid byte is dropped
// and decoding resynchronises at the next one.
template <class Visit>
void forEachValidSequence(const unsigned char* p, std::size_t nBytes, Visit visit) {
    for (std::size_t i = 0; i < nBytes;) {
        char32_t c;
        const std::size_t len = DETAIL::decodeUtf8(p, nBytes, i, c);
        if (len == 0) {
            ++i;
            continue;
        }
        visit(c, i, len);
        i += len;
    }
}

}  // namespace

std::u16string utf_to_utf<char16_t, char, true>::apply(const char* pText, std::size_t nBytes) {
    std::u16string out;
    if (!pText) return out;
    out.reserve(nBytes);
    forEachValidSequence(reinterpret_cast<const unsigned char*>(pText), nBytes,
                         [&](char32_t c, std::size_t, std::size_t) { DETAIL::appendUtf16(out, c); });
    return out;
}

std::string utf_to_utf<char, char, true>::apply(const char* pText, std::size_t nBytes) {
    std::string out;
    if (!pText) return out;
    out.reserve(nBytes);
    forEachValidSequence(reinterpret_cast<const unsigned char*>(pText), nBytes,
                         [&](char32_t, std::size_t i, std::size_t len) { out.append(pText + i, len); });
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
