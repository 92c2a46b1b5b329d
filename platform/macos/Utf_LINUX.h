#pragma once
// UTF-8 and UTF-16 code-point steps shared by the string stand-ins and the general-purpose text code.
#include <cstddef>
#include <string>

namespace ZT::MACOS {

// Decodes the code point at p[i] (i < n). On success stores it and returns its byte count;
// on a malformed, overlong, surrogate, out-of-range or incomplete sequence returns 0.
// Never reads at or beyond p[n].
std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c) noexcept;

// Appends a code point (at most 0x10FFFF) as UTF-8 or as UTF-16 (a surrogate pair above 0xFFFF).
void appendUtf8(std::string& out, char32_t c);
void appendUtf16(std::u16string& out, char32_t c);

}  // namespace ZT::MACOS
