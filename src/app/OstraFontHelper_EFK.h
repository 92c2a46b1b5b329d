#pragma once
// Fonts in the house typeface made from a font manager's records and held until released.
// Mixed into forms: each form call makes one TrueType font and keeps its reference even when no
// font could be had; the destructor releases what is held through the manager the mixing class
// set (nothing without one). Main thread only.
#include <cstdint>
#include <list>
#include <memory>

#include "ResourceRef_TGK.h"

namespace ZT::TGK {
class Font;
class FontManager;
class Form;
}  // namespace ZT::TGK

namespace ZT::EFK::APP {

class OstraFontHelper {
public:
    using FontRef = ZT::TGK::DETAIL::ResourceRef<ZT::TGK::Font, ZT::TGK::FontManager>;
    static constexpr unsigned kHouseTypeface = 2;

    OstraFontHelper() = default;
    OstraFontHelper(const OstraFontHelper&) = delete;
    OstraFontHelper& operator=(const OstraFontHelper&) = delete;
    // Releases, in the order they were made, the fonts still held through the manager set with
    // setOstraFontManager; without one the references are only dropped.
    virtual ~OstraFontHelper();

    // The font of resource id from the form's font manager (when id is not 0 and the form has
    // one), TrueType data trueTypeId at the height; text and cursor take the text colour. The
    // font is initialised with the form's picture and font managers.
    void initOstraFont(ZT::TGK::Form& form, uint32_t id, int height, const uint32_t& textColour,
                       const uint32_t& selectedTextColour, const uint32_t& selectionBackground, uint32_t trueTypeId);
    void setOstraFontManager(ZT::TGK::FontManager* fonts) { m_pFontManager = fonts; }

    // The font of that id in TrueType mode at the height; text and cursor take the first colour,
    // selected text the second, the selection background the third. Null without the font.
    ZT::TGK::Font* initOstraFont(ZT::TGK::FontManager* fonts, uint32_t fontId, int height, uint32_t textColour,
                                 uint32_t selectedTextColour, uint32_t selectionBackground);
    void releaseFonts(ZT::TGK::FontManager* fonts);
    size_t getFontCount() const { return m_fonts.size(); }

    const std::list<std::unique_ptr<FontRef>>& getFonts() const { return m_fonts; }

private:
    std::list<std::unique_ptr<FontRef>> m_fonts;
    ZT::TGK::FontManager* m_pFontManager = nullptr;  // not owned
};

}  // namespace ZT::EFK::APP
