#include "OstraFontHelper_EFK.h"

#include "Form_TGK.h"

namespace ZT::EFK::APP {

OstraFontHelper::~OstraFontHelper()
{
    for (std::unique_ptr<FontRef>& ref : m_ostraFonts) {
        if (m_pOstraFontManager != nullptr && ref->get() != nullptr)
            ref->release(m_pOstraFontManager);
        ref.reset();
    }
    m_ostraFonts.clear();
}

void OstraFontHelper::initOstraFont(ZT::TGK::Form& form, uint32_t id, int32_t height, const uint32_t& text,
                                    const uint32_t& selectedText, const uint32_t& selectionBackground,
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
        font->setTextColor(text);
        font->setCursorColor(text);
        font->setSelectedTextColor(selectedText);
        font->setSelectionBGColor(selectionBackground);
        font->init(form.getPictureManager(), fonts);
    }
    m_ostraFonts.push_back(std::move(ref));
}

}  // namespace ZT::EFK::APP
