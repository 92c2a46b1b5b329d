/*
 * Searches, splits, edits and parses byte strings that hold UTF-8. The case-blind search and the
 * prefix count decode code points strictly and can fold them through toUpperCodePoint, while plain
 * search, splitting and replacing work on raw bytes. Float and unsigned parsing share one template
 * over LexicalCastHelper; hexadecimal goes to strtoll and reports its result differently. Nothing
 * is kept between calls except the locale that toUpperCodePoint loads on first use.
 */
#include "StringUtil_GP.h"

#include <unicode/uchar.h>

#include <cerrno>
#include <cstdlib>
#include <locale>
#include <optional>

#include "LexicalCastHelper_GP.h"

namespace ZT::GP {

namespace DETAIL {

namespace {
// Tries to load the locale; a null pFacet tells toUpperCodePoint to use ICU instead. The locale
// must stay a member because the facet is valid only while some locale object holds it.
struct UpperCaseLocale {
    std::optional<std::locale> locale;
    const std::ctype<wchar_t>* pFacet = nullptr;
    UpperCaseLocale() {
        try {
            locale.emplace("en_US.UTF-8");
            pFacet = &std::use_facet<std::ctype<wchar_t>>(*locale);
        } catch (const std::exception&) {
            locale.reset();
        }
    }
};
}  // namespace

char32_t toUpperCodePoint(char32_t c) {
    static const UpperCaseLocale s_locale;
    if (s_locale.pFacet) return static_cast<char32_t>(s_locale.pFacet->toupper(static_cast<wchar_t>(c)));
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

}  // namespace DETAIL

namespace {
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

char32_t fold(char32_t c, bool caseSensitive) { return caseSensitive ? c : DETAIL::toUpperCodePoint(c); }
}  // namespace

std::size_t StringUtil::findPosOfSubString(const std::string& text, const std::string& pattern, std::size_t start) {
    if (start > text.size()) return npos;
    return text.find(pattern, start);
}

std::size_t StringUtil::findPosOfSubStringNoCase(const std::string& text, const std::string& pattern,
                                                 std::size_t start) {
    if (start >= text.size()) return npos;
    if (pattern.empty()) return start;
    const std::size_t n = text.size(), m = pattern.size();
    std::size_t p = start;
    while (p < n) {
        std::size_t i = p, j = 0;
        std::size_t firstLen = 0;
        for (;;) {
            if (j == m) return p;
            // The text ran out with the pattern unfinished. Later starts leave even fewer code
            // points, so the search can end here. The finished-pattern test must come first, or a
            // match at the very end would be missed.
            if (i == n) return npos;
            char32_t a, b;
            const std::size_t la = DETAIL::decodeUtf8Strict(bytes(text), n, i, a);
            const std::size_t lb = DETAIL::decodeUtf8Strict(bytes(pattern), m, j, b);
            if (i == p) firstLen = la;
            if (DETAIL::toUpperCodePoint(a) != DETAIL::toUpperCodePoint(b)) break;
            i += la;
            j += lb;
        }
        // Steps over one whole code point; a step of one byte could land inside a sequence and
        // make the strict decoder throw.
        p += firstLen;
    }
    return npos;
}

std::size_t StringUtil::countMatchingCharacters(const std::string& a, const std::string& b, std::size_t start,
                                                bool caseSensitive) {
    if (start >= a.size()) return 0;
    std::size_t i = start, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca, cb;
        const std::size_t la = DETAIL::decodeUtf8Strict(bytes(a), a.size(), i, ca);
        const std::size_t lb = DETAIL::decodeUtf8Strict(bytes(b), b.size(), j, cb);
        if (fold(ca, caseSensitive) != fold(cb, caseSensitive)) break;
        i += la;
        j += lb;
    }
    // Counts bytes of a only; the matched part of b may have another length when folding pairs
    // code points of different size.
    return i - start;
}

std::size_t StringUtil::findNextToken(const std::string& text, const std::string& separators, std::string& token,
                                      std::size_t start, bool skipEmpty) {
    for (;;) {
        token.clear();
        if (start >= text.size()) return npos;
        const std::size_t p = text.find_first_of(separators, start);
        // With separator ',' and text "a,,b", start 2 meets the second comma: skipEmpty false
        // returns 2 with an empty token, true goes on to "b" and returns npos. To continue after a
        // token, pass the returned position plus one.
        if (p == start) {
            if (!skipEmpty) return p;
            start = p + 1;
            continue;
        }
        token.assign(text, start, p == npos ? npos : p - start);
        return p;
    }
}

void StringUtil::replaceSubstring(std::string& text, const std::string& what, const std::string& replacement) {
    // An empty pattern is found at every position, so the loop below would never end.
    if (what.empty()) return;
    std::size_t p = text.find(what);
    while (p != npos) {
        text.replace(p, what.size(), replacement);
        p = text.find(what, p + replacement.size());
    }
}

std::string StringUtil::substrFirst(const std::string& text, std::size_t n) { return text.substr(0, n); }

bool StringUtil::isAscii(const std::string& text) {
    if (text.empty()) return false;
    for (const unsigned char c : text)
        if (c < 1 || c > 127) return false;
    return true;
}

std::string StringUtil::toAscii(const std::string& text) { return isAscii(text) ? text : std::string(); }

std::string StringUtil::fromAscii(const std::string& text) { return isAscii(text) ? text : std::string(); }

namespace {

// A number of type T read at start: the index after it, with value set; npos (value unchanged)
// when there is none.
template <class T>
std::size_t parseNumber(const std::string& text, T& value, std::size_t start) {
    // Reads into a local because LexicalCastHelper sets its target to 0 even when it fails.
    T v = 0;
    bool ok = false;
    std::size_t end = StringUtil::npos;
    DETAIL::LexicalCastHelper(text, v, &ok, &end, start, false);
    if (!ok) return StringUtil::npos;
    value = v;
    return end;
}

}  // namespace

std::size_t StringUtil::getFloat(const std::string& text, float& value, std::size_t start) {
    return parseNumber(text, value, start);
}

std::size_t StringUtil::getUnsigned(const std::string& text, unsigned int& value, std::size_t start) {
    return parseNumber(text, value, start);
}

std::size_t StringUtil::getHex(const std::string& text, std::uint32_t& value, std::size_t start) {
    if (start >= text.size()) return npos;
    const char* pBegin = text.c_str() + start;
    char* pEnd = nullptr;
    // strtoll does not reset errno on success, so an old ERANGE would look like an overflow.
    errno = 0;
    const long long v = std::strtoll(pBegin, &pEnd, 16);
    if (pEnd == pBegin || errno == ERANGE) return npos;
    // Negative input wraps: "-1" stores 0xFFFFFFFF. "1FFFFFFFF" fits in 64 bits, so it is no
    // overflow and stores 0xFFFFFFFF too.
    value = static_cast<std::uint32_t>(static_cast<unsigned long long>(v));
    // Skipped white space, a sign and "0x" count as well: " 0x1F" gives 5.
    return static_cast<std::size_t>(pEnd - pBegin);
}

void StringUtil::appendUTF8String(std::string& text, const char* pBytes, std::size_t length) {
    if (!pBytes || length == 0) return;
    if (length == npos) {
        text.append(pBytes);
        return;
    }
    text += utf_to_utf<char, char, true>::apply(pBytes, length);
}

}  // namespace ZT::GP
