#pragma once
// Fonts in the house typeface (TrueType data 2) made from a font manager's records and held
// until released. Main thread only.
#include <cstdint>
#include <list>
#include <memory>

#include "ResourceRef_TGK.h"

namespace ZT::TGK {
class Font;
class FontManager;
}  // namespace ZT::TGK

namespace ZT::EFK::APP {

class OstraFontHelper {
public:
    using FontRef = ZT::TGK::DETAIL::ResourceRef<ZT::TGK::Font, ZT::TGK::FontManager>;
    static constexpr unsigned kHouseTypeface = 2;

    OstraFontHelper() = default;
    OstraFontHelper(const OstraFontHelper&) = delete;
    OstraFontHelper& operator=(const OstraFontHelper&) = delete;
    // Whatever is still held must have been released through its manager.
    ~OstraFontHelper() = default;

    // The font of that id in TrueType mode at the height; text and cursor take the first colour,
    // selected text the second, the selection background the third. Null without the font.
    ZT::TGK::Font* initOstraFont(ZT::TGK::FontManager* fonts, uint32_t fontId, int height, uint32_t textColour,
                                 uint32_t selectedTextColour, uint32_t selectionBackground);
    void releaseFonts(ZT::TGK::FontManager* fonts);
    size_t getFontCount() const { return m_fonts.size(); }

private:
    std::list<std::unique_ptr<FontRef>> m_fonts;
};

}  // namespace ZT::EFK::APP
