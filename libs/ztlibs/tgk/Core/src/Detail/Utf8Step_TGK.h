#pragma once
// Stepping over the characters of UTF-8 text held by editing controls. Positions are byte
// offsets. A byte that does not begin a well-formed sequence is one character, as the fonts
// measure it, so text from anywhere (clipboard, drops, resources) never makes a step throw.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ZT::TGK::DETAIL {

// Over n bytes of text.
size_t utf8Next(const char* text, size_t n, size_t pos);
size_t utf8Prev(const char* text, size_t n, size_t pos);
// CJK unified ideographs, kana and the kana phonetic extension: a line may break before them.
bool isIdeographOrKana(char32_t cp);

// The offset after the character at pos (pos itself at or past the end).
int32_t utf8Next(const std::string& text, int32_t pos);
// The offset of the character that ends at pos (0 at or before the start).
int32_t utf8Prev(const std::string& text, int32_t pos);
// The code point at pos ('?' for a malformed byte, 0 at the end).
char32_t utf8CodePointAt(const std::string& text, int32_t pos);
// The number of characters in [begin, end).
int32_t utf8CountChars(const std::string& text, int32_t begin, int32_t end);
// The offset reached from begin after count characters (the end at most).
int32_t utf8Advance(const std::string& text, int32_t begin, int32_t count);

}  // namespace ZT::TGK::DETAIL
