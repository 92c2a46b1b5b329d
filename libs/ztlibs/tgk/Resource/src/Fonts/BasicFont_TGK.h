#pragma once
// A glyph source of a font, and the text algorithms every source shares: UTF-8 drawing with
// kerning and clipping, string width and character position. Text is UTF-8 and positions are
// byte offsets; a byte that does not begin a valid sequence is one character, measured and
// drawn as '?', so text from anywhere (file names need not be UTF-8) never throws and offsets
// stay on the bytes. Main thread only.
#include <cstddef>
#include <cstdint>

namespace ZT::UIA {
class Picture;
}

namespace ZT::TGK::DETAIL {

class BasicFont {
public:
    BasicFont() = default;
    BasicFont(const BasicFont&) = delete;
    BasicFont& operator=(const BasicFont&) = delete;
    virtual ~BasicFont();

    virtual int getCharWidthFor(char32_t cp) const = 0;
    virtual int getKerningDelta(char32_t previous, char32_t cp) const;
    virtual void drawChar(char32_t cp, UIA::Picture& target, int x, int y, unsigned colour) = 0;

    // Draws from (x, y) inside (x, y, width, height) intersected with the picture's clip, up
    // to the end, a line feed or the first character whose left edge reaches the width. The
    // picture's origin and clip are restored.
    void draw(UIA::Picture& target, int x, int y, int width, int height, unsigned colour, const char* text);
    void drawU32(UIA::Picture& target, int x, int y, int width, int height, unsigned colour, const char* begin,
                 const char* end);
    // Width up to the NUL or the first line feed; with length > 0 also until at least length
    // bytes are consumed (a straddling character counts whole); length < 0: the whole text.
    int getStringWidth(const char* text, int length) const;
    int getStringWidthU32(const char* begin, const char* end) const;
    // Byte offset of the character at x: the one x lies in, or with under false the one after
    // it when x is nearer its right edge; a line feed or the end stops at its offset.
    int getCharPos(const char* text, int x, bool under) const;
    const char* getCharPosU32(const char* begin, const char* end, int x, bool under) const;

    // The advance of cp: the fixed width when the fixed-width flag is set.
    int getCharAdvance(char32_t cp) const { return m_bFixedWidth ? m_iFixedCharWidth : getCharWidthFor(cp); }

    int getCharHeight() const { return m_iCharHeight; }
    int getFixedCharWidth() const { return m_iFixedCharWidth; }
    bool isFixedWidth() const { return m_bFixedWidth; }
    bool isDontTranslate() const { return m_bDontTranslate; }
    void setDontTranslate(bool dontTranslate) { m_bDontTranslate = dontTranslate; }
    unsigned getWidthRoundingMode() const { return m_iWidthRoundingMode; }
    void setWidthRoundingMode(unsigned mode) { m_iWidthRoundingMode = mode; }
    unsigned getHintingMode() const { return m_iHintingMode; }

    // The code point at text[i] (i < n) and its byte count (at least 1); '?' for a byte that
    // does not begin a valid sequence.
    static size_t decodeChar(const char* text, size_t n, size_t i, char32_t& cp);

protected:
    int32_t m_iCharHeight = 0;       // line height in pixels
    int32_t m_iFixedCharWidth = 0;   // advance of every character while fixed width; fallback width
    bool m_bFixedWidth = true;
    bool m_bDontTranslate = false;   // kept for the font's callers; not used here
    uint32_t m_iWidthRoundingMode = 3;
    uint32_t m_iHintingMode = 3;
};

}  // namespace ZT::TGK::DETAIL
