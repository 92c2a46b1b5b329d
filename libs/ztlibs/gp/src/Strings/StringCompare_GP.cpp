/*
 * Orders two UTF-8 texts by stepping through both in parallel, one decoded code point at a time,
 * until a difference or an end decides. Once either side fails to decode, strcmp settles the order
 * of the remaining bytes.
 */
#include "StringCompare_GP.h"

#include "StringUtil_GP.h"
#include "Utf_GP.h"

namespace ZT::GP {

namespace {

int compareBytes(const unsigned char* a, const unsigned char* b) {
    const int r = std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

template <>
int wstrcmpc<char>(const char* a, const char* b, bool caseSensitive) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    const std::size_t na = std::strlen(reinterpret_cast<const char*>(pa));
    const std::size_t nb = std::strlen(reinterpret_cast<const char*>(pb));
    std::size_t ia = 0;
    std::size_t ib = 0;
    for (;;) {
        char32_t ca = 0;
        char32_t cb = 0;
        // Length 1 with code point 0 marks an exhausted text, since length 0 means a failed
        // decode.
        const std::size_t la = ia < na ? DETAIL::decodeUtf8(pa, na, ia, ca) : 1;
        const std::size_t lb = ib < nb ? DETAIL::decodeUtf8(pb, nb, ib, cb) : 1;
        if (la == 0 || lb == 0) return compareBytes(pa + ia, pb + ib);
        if (ca == 0 || cb == 0) return ca != 0 ? 1 : (cb != 0 ? -1 : 0);
        // '_' (0x5F) sorts before 'a' (0x61) but after its upper case 'A' (0x41), so the flag also
        // changes the order of unequal texts.
        if (ca != cb && !caseSensitive) {
            ca = DETAIL::toUpperCodePoint(ca);
            cb = DETAIL::toUpperCodePoint(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        ia += la;
        ib += lb;
    }
}

}  // namespace ZT::GP
