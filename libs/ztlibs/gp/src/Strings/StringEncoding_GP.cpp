/*
 * Turns encoded bytes into UTF-8 and UTF-8 back into encoded bytes. The 8-bit encodings and plain
 * UTF-8 pass through a temporary platform string, which both directions create, read with getBytes
 * and release; the filtered and percent-encoded forms skip it on the way to UTF-8. On that
 * platform route, input is cut at its first NUL before the conversion to UTF-8, but encoded output
 * only after its conversion.
 */
#include "StringEncoding_GP.h"

#include <cstring>

#include "CFString_LINUX.h"
#include "StringUtil_GP.h"

namespace ZT::GP {

namespace {

using ZT::MACOS::CFStringObject;
using ZT::MACOS::eCFStringEncoding;

eCFStringEncoding platformEncoding(int encoding) {
    switch (encoding) {
        case StringEncoding::eMacRoman:
        case StringEncoding::eMacRoman2: return ZT::MACOS::eCFEncodingMacRoman;
        case StringEncoding::eSystem: return ZT::MACOS::CFStringGetSystemEncoding();
        case StringEncoding::eWindowsLatin1: return ZT::MACOS::eCFEncodingWindowsLatin1;
        // eUTF8, ePercentEncodedUTF8 and unknown values end up here.
        default: return ZT::MACOS::eCFEncodingUTF8;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string untilNul(const char* p, std::size_t n) {
    const void* pNul = std::memchr(p, 0, n);
    return std::string(p, pNul ? static_cast<const char*>(pNul) - p : n);
}

}  // namespace

StringEncoding::StringEncoding(CharSequence<char> text, int encoding) {
    if (!text.data() || text.empty()) return;
    if (encoding == eUTF8Filtered) {
        StringUtil::appendUTF8String(*this, text.data(), text.size());
        return;
    }
    if (encoding == ePercentEncodedUTF8) {
        std::string decoded;
        decoded.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A '%' without two hex digits after it stays as text: "%4" is kept, while "%41" gives
            // 4 * 16 + 1 = 65, 'A'. The bound is tested first, so neither digit is read past the
            // end.
            if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
                decoded.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
                i += 2;
            } else {
                decoded.push_back(text[i]);
            }
        }
        StringUtil::appendUTF8String(*this, decoded.data(), decoded.size());
        return;
    }
    const std::string bytes = untilNul(text.data(), text.size());
    CFStringObject* pString = CFStringObject::createWithBytes(bytes.data(), bytes.size(), platformEncoding(encoding));
    if (!pString) return;
    pString->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', *this);
    pString->release();
}

std::string wstrToEncoded(CharSequence<char> text, int encoding, bool* pLoss) {
    if (pLoss) *pLoss = false;
    if (encoding == StringEncoding::eUTF8Filtered) return text.str();
    const std::u16string units = utf_to_utf<char16_t, char, true>::apply(text.data(), text.size());
    CFStringObject* pString = CFStringObject::createWithCharacters(units.data(), units.size());
    const eCFStringEncoding target = platformEncoding(encoding);
    std::string converted;
    pString->getBytes(target, '?', converted);
    // A genuine '?' in the text looks like a replacement, so loss is found by converting again
    // with 0 in place of '?' and comparing lengths. Both lengths are taken before the cut at NUL,
    // and invalid UTF-8 dropped on the way in does not count.
    if (pLoss) {
        std::string strict;
        pString->getBytes(target, 0, strict);
        *pLoss = strict.size() != converted.size();
    }
    pString->release();
    return untilNul(converted.data(), converted.size());
}

}  // namespace ZT::GP
