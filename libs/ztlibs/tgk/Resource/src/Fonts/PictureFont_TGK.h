#pragma once
// A glyph source cut from a bitmap strip of 256 glyphs (code points 0 to 255; later code points
// are drawn and measured as '?'). A first row with exactly 256 non-zero marker pixels makes a
// proportional font whose glyphs start at the markers; any other strip is split into 256
// equal frames.
#include <array>
#include <cstdint>

#include "BasicFont_TGK.h"

namespace ZT::TGK::DETAIL {

class PictureFont : public BasicFont {
public:
    PictureFont() = default;
    ~PictureFont() override;

    // The picture (not owned) must outlive this source. A fixed-width strip is switched to 256
    // horizontal animation frames.
    void create(UIA::Picture& picture);

    int getCharWidthFor(char32_t cp) const override;
    // The glyph keeps its own colours; colour is not used.
    void drawChar(char32_t cp, UIA::Picture& target, int x, int y, unsigned colour) override;

    UIA::Picture* getPicture() const { return m_pPicture; }
    int getGlyphOffset(unsigned index) const { return index < 256 ? m_offsets[index] : 0; }

private:
    static unsigned glyphIndex(char32_t cp) { return cp < 256 ? unsigned(cp) : unsigned('?'); }

    UIA::Picture* m_pPicture = nullptr;
    std::array<int32_t, 256> m_offsets{};
    std::array<int32_t, 256> m_widths{};
};

}  // namespace ZT::TGK::DETAIL
