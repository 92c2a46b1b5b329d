#pragma once
// Mixed into forms that make their label fonts in the house typeface: each call makes one
// TrueType font from a font resource and keeps the reference; the helper releases what it made
// through the font manager it was given. Main thread only.
#include <cstdint>
#include <list>
#include <memory>

#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::TGK {
class Form;
}

namespace ZT::EFK::APP {

class OstraFontHelper {
public:
    using FontRef = ZT::TGK::DETAIL::ResourceRef<ZT::TGK::Font, ZT::TGK::FontManager>;

    OstraFontHelper() = default;
    OstraFontHelper(const OstraFontHelper&) = delete;
    OstraFontHelper& operator=(const OstraFontHelper&) = delete;
    // Releases each font it made through the font manager, in the order they were made.
    virtual ~OstraFontHelper();

    // A font of resource id (allocated from the form's font manager when id is not 0 and the
    // form has one), set to TrueType data trueTypeId at height pixels with the given colours
    // and initialised with the form's managers. The reference is kept even when no font could
    // be allocated.
    void initOstraFont(ZT::TGK::Form& form, uint32_t id, int32_t height, const uint32_t& text,
                       const uint32_t& selectedText, const uint32_t& selectionBackground, uint32_t trueTypeId);

    // The manager that releases the fonts (not owned); without one nothing is released.
    void setOstraFontManager(ZT::TGK::FontManager* manager) { m_pOstraFontManager = manager; }
    const std::list<std::unique_ptr<FontRef>>& getOstraFonts() const { return m_ostraFonts; }

private:
    std::list<std::unique_ptr<FontRef>> m_ostraFonts;
    ZT::TGK::FontManager* m_pOstraFontManager = nullptr;
};

}  // namespace ZT::EFK::APP
