#pragma once
// UTF-8, UTF-16 and UTF-32 conversions. Lenient decoding drops invalid and incomplete sequences
// (and unpaired surrogates) and goes on; strict decoding throws std::out_of_range.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ZT::GP {

namespace DETAIL {
constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the code point at p[i] (i < n). On success stores it and returns its byte count;
// on an invalid or incomplete sequence returns 0. Never reads at or beyond p[n].
std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) noexcept;
// As decodeUtf8, but throws std::out_of_range("Invalid UTF-8 sequence encountered while trying to
// encode UTF-32 character") on an invalid sequence.
std::size_t decodeUtf8Strict(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c);

void appendUtf8(std::string& out, char32_t c);
void appendUtf16(std::u16string& out, char32_t c);
}  // namespace DETAIL

template <typename To, typename From, bool Lenient>
struct utf_to_utf;

template <>
struct utf_to_utf<char16_t, char, true> {
    static std::u16string apply(const char* pText, std::size_t nBytes);
    static std::u16string apply(const std::string& text) { return apply(text.data(), text.size()); }
};

template <>
struct utf_to_utf<char, char, true> {
    static std::string apply(const char* pText, std::size_t nBytes);
    static std::string apply(const std::string& text) { return apply(text.data(), text.size()); }
};

template <>
struct utf_to_utf<char, char16_t, true> {
    static std::string apply(const char16_t* pUnits, std::size_t nUnits);
    static std::string apply(const std::u16string& text) { return apply(text.data(), text.size()); }
};

namespace details {

// An owning UTF-16 character sequence made from UTF-8 (lenient).
template <typename To, typename From>
class utf_to_utf_chseqref;

template <>
class utf_to_utf_chseqref<unsigned short, char> {
public:
    explicit utf_to_utf_chseqref(const std::string& utf8)
        : m_str(utf_to_utf<char16_t, char, true>::apply(utf8)) {}

    const char16_t* data() const noexcept { return m_str.data(); }
    std::size_t size() const noexcept { return m_str.size(); }
    const std::u16string& str() const noexcept { return m_str; }
    bool ownsData() const noexcept { return m_bOwns; }
    bool isTerminated() const noexcept { return m_bTerminated; }

private:
    bool m_bOwns = true;
    bool m_bTerminated = true;
    std::u16string m_str;
};

}  // namespace details

}  // namespace ZT::GP
