/*
 * Measures and draws characters from the cached glyphs of a sized font. getCharWidthFor and
 * drawChar fetch the glyph with the same hinting mode, so both use one cache entry; the first
 * rounds its advance, the second hands it to drawCharBitmap. That method places the glyph on the
 * baseline, cuts it to the allowed area and blends it pixel by pixel straight into the target's
 * data.
 */
#include "TrueTypeFont_TGK.h"

#include <algorithm>
#include <cmath>

#include "Picture_UIA.h"
#include "PixelBlend_UIA.h"
#include "SizedFontData_TGK.h"

namespace ZT::TGK::DETAIL {

TrueTypeFont::TrueTypeFont(SizedFontData* sizedFont) : m_pSizedFont(sizedFont)
{
    if (sizedFont) {
        m_bFixedWidth = false;
        m_iCharHeight = sizedFont->getLineHeight();
        m_iBaselineOffset = sizedFont->getPixelSize();
    }
}

TrueTypeFont::~TrueTypeFont() = default;

int TrueTypeFont::roundAdvance(int32_t advance, unsigned mode)
{
    // nearbyint rounds to nearest with ties to even in the default rounding mode.
    const double a = double(advance) / 64.0;
    // An advance of 400 is 6.25 pixels: mode 0 rounds 5.75 to 6, modes 1 and 3 round 6.25 to 6,
    // mode 2 rounds 6.75 to 7.
    switch (mode) {
    case 0: return int(std::nearbyint(a - 0.5));
    case 1:
    case 3: return int(std::nearbyint(a));
    case 2: return int(std::nearbyint(a + 0.5));
    default: return -1;
    }
}

int TrueTypeFont::getCharWidthFor(char32_t cp) const
{
    const CharBitmap* glyph = m_pSizedFont ? m_pSizedFont->getCharBitmap(cp, m_iHintingMode) : nullptr;
    if (!glyph)
        return m_iFixedCharWidth;
    const int width = roundAdvance(glyph->advance, m_iWidthRoundingMode);
    // An advance that rounds below zero takes the fallback too, just like an unknown mode.
    return width < 0 ? m_iFixedCharWidth : width;
}

int TrueTypeFont::getKerningDelta(char32_t, char32_t) const { return 0; }

void TrueTypeFont::drawChar(char32_t cp, UIA::Picture& target, int x, int y, unsigned colour)
{
    if (cp == 9 || cp == 13 || !m_pSizedFont)
        return;
    if (const CharBitmap* glyph = m_pSizedFont->getCharBitmap(cp, m_iHintingMode))
        drawCharBitmap(target, x, y, *glyph, colour);
}

void TrueTypeFont::drawCharBitmap(UIA::Picture& target, int x, int y, const CharBitmap& glyph, unsigned colour) const
{
    if (!glyph.coverage || glyph.width <= 0 || glyph.rows <= 0)
        return;
    const GP::Point origin = target.getOrigin();
    // The allowed area in drawing coordinates: the clip, cut to the picture.
    GP::Rect area(-origin.x, -origin.y, target.getWidth() - origin.x, target.getHeight() - origin.y);
    if (target.isClipActive()) {
        const GP::Rect& clip = target.getClipRect();
        area = GP::Rect(std::max(area.left, clip.left), std::max(area.top, clip.top),
                        std::min(area.right, clip.right), std::min(area.bottom, clip.bottom));
    }
    if (area.isEmpty())
        return;
    // 64-bit sums keep extreme pen positions from overflowing before the cut.
    const int64_t left = int64_t(x) + glyph.left;
    // With y 10, baseline offset 16 and glyph top 12 the first row lands on 14.
    const int64_t top = int64_t(y) + m_iBaselineOffset - glyph.top;
    const int64_t x0 = std::max<int64_t>(left, area.left), x1 = std::min<int64_t>(left + glyph.width, area.right);
    const int64_t y0 = std::max<int64_t>(top, area.top), y1 = std::min<int64_t>(top + glyph.rows, area.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool legacy = target.getUseLegacyAlphaCompositing();
    const uint32_t rgb = colour & 0x00FFFFFFu;
    uint32_t* pixels = target.getData();
    const int stride = target.getWidth();
    for (int64_t py = y0; py < y1; ++py) {
        const uint8_t* row = glyph.coverage.get() + size_t(py - top) * size_t(glyph.pitch);
        uint32_t* out = pixels + size_t(py + origin.y) * size_t(stride);
        for (int64_t px = x0; px < x1; ++px) {
            // Uncovered pixels keep their colour and alpha.
            const uint32_t u = row[px - left];
            if (u == 0)
                continue;
            uint32_t& pixel = out[px + origin.x];
            if (legacy) {
                // The weights add up to 256, so red and blue share one multiplication without
                // running into each other: with u 128, a channel of 100 under text of 200 gives
                // (100 * 128 + 200 * 128) >> 8 = 150. At u 255 the old colour still weighs 1/256.
                const uint32_t iu = 256 - u;
                const uint32_t rb = (((pixel & 0x00FF00FFu) * iu + (rgb & 0x00FF00FFu) * u) >> 8) & 0x00FF00FFu;
                const uint32_t g = (((pixel & 0x0000FF00u) * iu + (rgb & 0x0000FF00u) * u) >> 8) & 0x0000FF00u;
                pixel = u << 24 | rb | g;
            } else {
                pixel = UIA::DETAIL::blendExact(u << 24 | rgb, pixel);
            }
        }
    }
}

}  // namespace ZT::TGK::DETAIL
