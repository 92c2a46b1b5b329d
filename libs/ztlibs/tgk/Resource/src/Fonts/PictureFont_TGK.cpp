/*
 * Measures and copies glyphs from a picture that holds 256 of them side by side. create counts the
 * marker pixels in the top row, picks one of two layouts and fills the offset and width tables
 * that getCharWidthFor and drawChar look up. Until create has run, widths are 0 and nothing is
 * drawn.
 */
#include "PictureFont_TGK.h"

#include <algorithm>

#include "Init_TGK.h"
#include "Picture_UIA.h"

namespace ZT::TGK::DETAIL {

PictureFont::~PictureFont() = default;

void PictureFont::create(UIA::Picture& picture)
{
    m_pPicture = &picture;
    picture.setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
    const int width = picture.getWidth();
    const int height = picture.getHeight();
    int markers = 0;
    for (int x = 0; x < width; ++x)
        markers += picture.getPixelUC(x, 0) != 0 ? 1 : 0;

    if (markers == 256) {
        m_iCharHeight = height - 1;
        m_bFixedWidth = false;
        m_iFixedCharWidth = 0;
        int start = 0;
        // Each glyph runs up to the next marker: markers at 0, 5 and 12 give glyph 0 offset 0 and
        // width 5, glyph 1 offset 5 and width 7.
        for (int i = 0; i < 256; ++i) {
            int next = start + 1;
            while (next < width && picture.getPixelUC(next, 0) == 0)
                ++next;
            if (next > width)
                next = width;
            m_offsets[i] = start;
            m_widths[i] = next - start;
            m_iFixedCharWidth = std::max(m_iFixedCharWidth, m_widths[i]);
            start = next;
        }
        return;
    }
    m_iCharHeight = height;
    m_bFixedWidth = true;
    m_iFixedCharWidth = width / 256;
    picture.setAnimationOrientation(UIA::PictureProperties::eHorizontal);
    picture.setNumAnimations(256);
    for (int i = 0; i < 256; ++i) {
        m_offsets[i] = i * m_iFixedCharWidth;
        m_widths[i] = m_iFixedCharWidth;
    }
}

int PictureFont::getCharWidthFor(char32_t cp) const { return m_widths[glyphIndex(cp)]; }

void PictureFont::drawChar(char32_t cp, UIA::Picture& target, int x, int y, unsigned)
{
    if (!m_pPicture)
        return;
    const unsigned index = glyphIndex(cp);
    const int width = m_bFixedWidth ? m_iFixedCharWidth : m_widths[index];
    // Row 0 of a proportional strip holds the markers, so copying starts at row 1.
    target.copyArea(x, y, width, m_iCharHeight, *m_pPicture, m_offsets[index], m_bFixedWidth ? 0 : 1);
}

}  // namespace ZT::TGK::DETAIL
