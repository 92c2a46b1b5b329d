#pragma once
// The string toolbox. Text is UTF-8; positions and lengths are byte offsets; "not found" is npos.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Utf_GP.h"

namespace ZT::GP {

namespace DETAIL {
// Upper case of a code point in "en_US.UTF-8", or by the locale-independent Unicode mapping
// when that locale is not installed.
char32_t toUpperCodePoint(char32_t c);
}  // namespace DETAIL

class StringUtil {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    static std::size_t findPosOfSubString(const std::string& text, const std::string& pattern, std::size_t start);
    // Compares upper-cased code points; throws std::out_of_range on invalid UTF-8.
    static std::size_t findPosOfSubStringNoCase(const std::string& text, const std::string& pattern,
                                                std::size_t start);
    // Bytes of a, from start, whose code points equal b's leading ones; throws on invalid UTF-8.
    static std::size_t countMatchingCharacters(const std::string& a, const std::string& b, std::size_t start,
                                               bool caseSensitive);
    // Next token before a separator byte; returns the separator's position, or npos when the
    // token runs to the end (or nothing is left).
    static std::size_t findNextToken(const std::string& text, const std::string& separators, std::string& token,
                                     std::size_t start, bool skipEmpty);
    // Replaces every occurrence; inserted text is never searched again.
    static void replaceSubstring(std::string& text, const std::string& what, const std::string& replacement);
    static std::string substrFirst(const std::string& text, std::size_t n);

    static bool isAscii(const std::string& text);
    // A copy when every byte lies in 1..127, else the empty string.
    static std::string toAscii(const std::string& text);
    static std::string fromAscii(const std::string& text);

    // Return the position after the number (the length when it ends the text), or npos with
    // the value unchanged.
    static std::size_t getFloat(const std::string& text, float& value, std::size_t start);
    static std::size_t getUnsigned(const std::string& text, unsigned int& value, std::size_t start);
    // Hexadecimal as strtoll reads it; returns the characters read from start (not a position),
    // or npos on overflow or when no digit is read. Stores the low 32 bits.
    static std::size_t getHex(const std::string& text, std::uint32_t& value, std::size_t start);

    // Appends UTF-8, dropping invalid sequences. length npos appends a C string unchecked.
    static void appendUTF8String(std::string& text, const char* pBytes, std::size_t length);

    template <typename C>
    static std::string fromUTF_filter(const std::basic_string<C>& text) {
        return utf_to_utf<char, C, true>::apply(text.data(), text.size());
    }
    template <typename C>
    static std::string fromUTF(const C* pUnits, std::size_t nUnits) {
        return utf_to_utf<char, C, true>::apply(pUnits, nUnits);
    }
};

}  // namespace ZT::GP
