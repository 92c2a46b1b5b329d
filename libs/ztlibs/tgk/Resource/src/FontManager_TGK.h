#pragma once
// The font table ("FM  "): fonts come from "FNT " records and take their pictures from the
// picture manager. It owns the tables of TrueType font files and sized faces its fonts use.
#include <memory>

#include "FontDataManager_TGK.h"
#include "Font_TGK.h"
#include "ResourceManagerBase_TGK.h"
#include "SizedFontDataManager_TGK.h"

namespace ZT::TGK {

class PictureManager;

class FontManager : public DETAIL::ResourceManagerBase<DETAIL::ResourceEntry<Font>> {
public:
    // The picture manager (not owned) must outlive this manager. Missing data managers are
    // created: a font data manager, then a sized font data manager over it.
    explicit FontManager(PictureManager* pictureManager,
                         std::unique_ptr<DETAIL::FontDataManager> fontDataManager = nullptr,
                         std::unique_ptr<DETAIL::SizedFontDataManager> sizedFontDataManager = nullptr);
    // Fonts go first, while the tables they release into still exist.
    ~FontManager() override;

    // The font table, then empty data tables.
    bool init(unsigned tableId) override;
    // Sized fonts, then font data, then fonts.
    void deInit() override;

    const char* getResourceType() const override { return "FM  "; }
    // Null without a picture manager, for a missing or unreadable record, and for a record of
    // a later version (that failed assertion is caught here; nothing else changes).
    std::unique_ptr<Font> createAndInitResource(DETAIL::ResourceEntry<Font>& entry, unsigned id,
                                                bool flag) const override;

    PictureManager* getPictureManager() const { return m_pPictureManager; }
    DETAIL::FontDataManager* getFontDataManager() const { return m_pFontDataManager.get(); }
    DETAIL::SizedFontDataManager* getSizedFontDataManager() const { return m_pSizedFontDataManager.get(); }

private:
    PictureManager* m_pPictureManager;
    // Declared in this order so that the sized faces close before their font data goes.
    std::unique_ptr<DETAIL::FontDataManager> m_pFontDataManager;
    std::unique_ptr<DETAIL::SizedFontDataManager> m_pSizedFontDataManager;
};

}  // namespace ZT::TGK
