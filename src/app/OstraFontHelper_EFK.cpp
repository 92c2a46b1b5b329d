/*
 * Acquires fonts by id, styles them and keeps their references in a list, so the returned pointers
 * stay backed until releaseFonts hands each reference back to the manager.
 */
#include "OstraFontHelper_EFK.h"

#include "FontManager_TGK.h"
#include "Font_TGK.h"

namespace ZT::EFK::APP {

ZT::TGK::Font* OstraFontHelper::initOstraFont(ZT::TGK::FontManager* fonts, uint32_t fontId, int height,
                                              uint32_t textColour, uint32_t selectedTextColour,
                                              uint32_t selectionBackground)
{
    if (fonts == nullptr || fontId == 0)
        return nullptr;
    // Held locally until the font is acquired: a failed acquire returns without leaving an entry
    // in the list.
    auto ref = std::make_unique<FontRef>();
    ref->assignID(fontId);
    ZT::TGK::Font* font = ref->acquire(fonts);
    if (font == nullptr)
        return nullptr;
    font->setMode(ZT::TGK::Font::eTrueType);
    font->setFontResourceID(kHouseTypeface, 0);
    font->setFontHeight(height);
    font->setTextColor(textColour);
    font->setCursorColor(textColour);
    font->setSelectedTextColor(selectedTextColour);
    font->setSelectionBGColor(selectionBackground);
    m_fonts.push_back(std::move(ref));
    return font;
}

void OstraFontHelper::releaseFonts(ZT::TGK::FontManager* fonts)
{
    // Each release needs the manager, so it comes before clear; references without a font are
    // skipped.
    for (auto& ref : m_fonts)
        if (ref->get() != nullptr)
            ref->release(fonts);
    m_fonts.clear();
}

}  // namespace ZT::EFK::APP
