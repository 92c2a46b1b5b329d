#pragma once
// A glyph source rendering with FreeType through a sized font (not owned: the font acquires
// and releases it). Glyph coverage is composited in the text colour; the colour's own alpha is
// not used.
#include "BasicFont_TGK.h"
#include "CharBitmap_TGK.h"

namespace ZT::TGK::DETAIL {

class SizedFontData;

class TrueTypeFont : public BasicFont {
public:
    // Proportional: character height is the face's line height, the baseline sits pixel size
    // rows below the top of a line.
    explicit TrueTypeFont(SizedFontData* sizedFont = nullptr);
    ~TrueTypeFont() override;

    // The advance rounded by the width rounding mode (0 down, 1 and 3 nearest, 2 up, at the
    // half pixel, ties to even); the fallback width without a glyph or for another mode.
    int getCharWidthFor(char32_t cp) const override;
    int getKerningDelta(char32_t previous, char32_t cp) const override;
    // A tab or carriage return draws nothing.
    void drawChar(char32_t cp, UIA::Picture& target, int x, int y, unsigned colour) override;
    // The glyph's pen position at (x, y + baseline), inside the target's clip (or the whole
    // picture without one). Legacy target: the coverage becomes the pixel's alpha; exact: the
    // colour at the coverage's alpha over the pixel.
    void drawCharBitmap(UIA::Picture& target, int x, int y, const CharBitmap& glyph, unsigned colour) const;

    // Width in pixels of an advance in 26.6 fixed point for a rounding mode, or -1 for an
    // unknown mode.
    static int roundAdvance(int32_t advance, unsigned mode);

    SizedFontData* getSizedFontData() const { return m_pSizedFont; }
    int getBaselineOffset() const { return m_iBaselineOffset; }

private:
    int32_t m_iBaselineOffset = 0;
    SizedFontData* m_pSizedFont = nullptr;
};

}  // namespace ZT::TGK::DETAIL
