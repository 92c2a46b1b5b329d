#include "OstraFontHelper_EFK.h"

#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "Form_TGK.h"

namespace ZT::EFK::APP {

ZT::TGK::Font* OstraFontHelper::initOstraFont(ZT::TGK::FontManager* fonts, uint32_t fontId, int height,
                                              uint32_t textColour, uint32_t selectedTextColour,
                                              uint32_t selectionBackground)
{
    if (fonts == nullptr || fontId == 0)
        return nullptr;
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

OstraFontHelper::~OstraFontHelper()
{
    for (auto& ref : m_fonts) {
        if (m_pFontManager != nullptr && ref->get() != nullptr)
            ref->release(m_pFontManager);
        ref.reset();
    }
    m_fonts.clear();
}

void OstraFontHelper::initOstraFont(ZT::TGK::Form& form, uint32_t id, int height, const uint32_t& textColour,
                                    const uint32_t& selectedTextColour, const uint32_t& selectionBackground,
                                    uint32_t trueTypeId)
{
    auto ref = std::make_unique<FontRef>();
    ref->assignID(id);
    ZT::TGK::FontManager* fonts = form.getFontManager();
    if (id != 0 && fonts != nullptr)
        ref->acquire(fonts);
    if (ZT::TGK::Font* font = ref->get()) {
        font->setFontResourceID(trueTypeId, 0);
        font->setFontHeight(height);
        font->setMode(ZT::TGK::Font::eTrueType);
        font->setTextColor(textColour);
        font->setCursorColor(textColour);
        font->setSelectedTextColor(selectedTextColour);
        font->setSelectionBGColor(selectionBackground);
        font->init(form.getPictureManager(), fonts);
    }
    m_fonts.push_back(std::move(ref));
}

void OstraFontHelper::releaseFonts(ZT::TGK::FontManager* fonts)
{
    for (auto& ref : m_fonts)
        if (ref->get() != nullptr)
            ref->release(fonts);
    m_fonts.clear();
}

}  // namespace ZT::EFK::APP
