/*
 * Moves through UTF-8 text by whole characters, forwards and backwards, with the lengths that
 * BasicFont::decodeChar gives. The string overloads clamp their offsets and then call the pointer
 * versions, and counting and advancing are built on repeated forward steps.
 */
#include "Utf8Step_TGK.h"

#include <algorithm>
#include <climits>

#include "BasicFont_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {
// Offsets are int32_t, so text beyond INT32_MAX bytes is treated as ending there.
int32_t length(const std::string& text) { return int32_t(std::min<size_t>(text.size(), INT32_MAX)); }
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

size_t utf8Next(const char* text, size_t n, size_t pos)
{
    if (pos >= n)
        return n;
    char32_t cp;
    return pos + BasicFont::decodeChar(text, n, pos, cp);
}

size_t utf8Prev(const char* text, size_t n, size_t pos)
{
    pos = std::min(pos, n);
    if (pos == 0)
        return 0;
    size_t start = pos - 1;
    // Backs over continuation bytes to a possible lead byte, at most four bytes before pos.
    while (start > 0 && pos - start < 4 && isContinuation(text[start]))
        --start;
    char32_t cp;
    // The candidate counts only if its character ends exactly at pos. For C3 A9 and pos 2 it gives
    // 0; for 61 80 the letter is one byte long, not two, so the stray 80 is its own character at
    // 1.
    if (BasicFont::decodeChar(text, n, start, cp) == pos - start)
        return start;
    return pos - 1;
}

bool isIdeographOrKana(char32_t cp)
{
    return (cp >= 0x4E00 && cp <= 0x9FBF) || (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF);
}

int32_t utf8Next(const std::string& text, int32_t pos)
{
    if (pos < 0)
        return 0;
    return int32_t(utf8Next(text.data(), size_t(length(text)), size_t(pos)));
}

int32_t utf8Prev(const std::string& text, int32_t pos)
{
    if (pos <= 0)
        return 0;
    return int32_t(utf8Prev(text.data(), size_t(length(text)), size_t(pos)));
}

char32_t utf8CodePointAt(const std::string& text, int32_t pos)
{
    const int32_t n = length(text);
    if (pos < 0 || pos >= n)
        return 0;
    char32_t cp = 0;
    BasicFont::decodeChar(text.data(), size_t(n), size_t(pos), cp);
    return cp;
}

int32_t utf8CountChars(const std::string& text, int32_t begin, int32_t end)
{
    int32_t count = 0;
    // A character that begins before end counts whole, even if its bytes run past it.
    for (int32_t p = std::max(begin, 0); p < end && p < length(text); p = utf8Next(text, p))
        ++count;
    return count;
}

int32_t utf8Advance(const std::string& text, int32_t begin, int32_t count)
{
    int32_t p = std::max(begin, 0);
    for (; count > 0 && p < length(text); --count)
        p = utf8Next(text, p);
    return std::min(p, length(text));
}

}  // namespace ZT::TGK::DETAIL
