/*
 * Wraps a reference-counted platform URL and turns it into path text. Both path methods ask the
 * URL for a file system path and normalise it through toNfcUtf8; getFileNameString first decodes
 * the URL's own text, merely to refuse names that are not UTF-8. decodeURI works on strings alone
 * and needs no URI object.
 */
#include "URI_GP.h"

#include <fmt/format.h>
#include <unicode/unorm2.h>

#include "CFString_GP.h"
#include "DebugTrace_GP.h"
#include "Utf_GP.h"

namespace ZT::GP {

namespace {

using ZT::MACOS::CFStringRef;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lead bytes followed by the right number of continuation bytes; no further checks.
bool isWellFormedUtf8(const std::string& s) {
    // For E2 82 AC, extra is 2, both following bytes must have the form 10xxxxxx, and i moves on
    // by 3.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        if (b < 0x80) extra = 0;
        else if ((b & 0xE0) == 0xC0) extra = 1;
        else if ((b & 0xF0) == 0xE0) extra = 2;
        else if ((b & 0xF8) == 0xF0) extra = 3;
        else return false;
        // A sequence cut off by the end fails here, before the loop below would read past it: a
        // final C3 has extra 1 and only 1 byte left.
        if (extra >= s.size() - i) {
            if (extra > 0) return false;
        }
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// UTF-8 of the string in Unicode composed form; the lenient UTF-8 when normalising fails.
std::string toNfcUtf8(CFStringRef string) {
    const std::u16string& units = string->characters();
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* pNfc = unorm2_getNFCInstance(&status);
    if (U_SUCCESS(status) && units.size() < 0x3FFFFFFF) {
        const auto n = static_cast<int32_t>(units.size());
        // Composed UTF-16 takes at most three times the units of its source, so 10 units get 31;
        // the extra one leaves room for ICU's terminator. len, not the buffer size, then bounds
        // the result.
        std::u16string out(units.size() * 3 + 1, u'\0');
        const int32_t len = unorm2_normalize(pNfc, reinterpret_cast<const UChar*>(units.data()), n,
                                             reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                             &status);
        if (U_SUCCESS(status)) return utf_to_utf<char, char16_t, true>::apply(out.data(), static_cast<std::size_t>(len));
    }
    return utf_to_utf<char, char16_t, true>::apply(units);
}

}  // namespace

URI::URI(ZT::MACOS::CFURLRef url) : m_pUrl(url) {
    if (m_pUrl) m_pUrl->retain();
}

URI::URI(const URI& other) : URI(other.m_pUrl) {}

URI& URI::operator=(const URI& other) {
    // Retaining before releasing matters on self-assignment, where releasing first could free the
    // URL that is about to be kept.
    if (other.m_pUrl) other.m_pUrl->retain();
    if (m_pUrl) m_pUrl->release();
    m_pUrl = other.m_pUrl;
    return *this;
}

URI::~URI() {
    if (m_pUrl) m_pUrl->release();
}

bool URI::getFileNameString(std::string& path) {
    if (!m_pUrl) return false;
    // decoded serves the check alone; the path itself comes from copyFileSystemPath.
    const std::string decoded = util::decodeURI(zt::corefoundation::utf8String(m_pUrl->getString()));
    if (!isWellFormedUtf8(decoded)) {
        path.clear();
        return false;
    }
    zt::corefoundation::detail::ScopedCFTypeRef<CFStringRef> hfs(
        m_pUrl->copyFileSystemPath(ZT::MACOS::eCFURLHFSPathStyle));
    if (!hfs.get()) return false;
    path = toNfcUtf8(hfs.get());
    return true;
}

std::string URI::getAsPath() const {
    if (!m_pUrl) return std::string();
    zt::corefoundation::detail::ScopedCFTypeRef<CFStringRef> posix(
        m_pUrl->copyFileSystemPath(ZT::MACOS::eCFURLPOSIXPathStyle));
    if (!posix.get()) return std::string();
    return toNfcUtf8(posix.get());
}

namespace util {

std::string decodeURI(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // The length test comes first and guards both digit reads: "%2" at the end leaves 2
            // characters and fails.
            if (text.size() - i < 3 || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) {
                if (DebugTrace::isGroupEnabled("decodeURI"))
                    DebugTrace::printLine("decodeURI", fmt::format("Warning: could not decode URI {}", text));
                return std::string();
            }
            // "%2B" gives 2 * 16 + 11 = 43, a '+' that stays, as only a bare '+' in the input
            // becomes a blank.
            out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace util

}  // namespace ZT::GP
