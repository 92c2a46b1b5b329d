#pragma once
// The table of FreeType faces at a pixel size ("TTFs"). Ids are (pixel size << 24) | font data
// id: the low 24 bits name a "TTFd" resource, the high 8 bits the size (1 to 255). A sized font
// holds its font data from the first acquisition to the last release.
#include "FontDataManager_TGK.h"
#include "ResourceManagerBase_TGK.h"
#include "SizedFontData_TGK.h"

namespace ZT::TGK::DETAIL {

class SizedFontDataManager : public ResourceManagerBase<ResourceEntry<SizedFontData>> {
public:
    static constexpr unsigned kDataIdMask = 0xFFFFFF;
    static constexpr unsigned makeId(unsigned pixelSize, unsigned dataId) { return pixelSize << 24 | dataId; }

    // The font data manager (not owned) must outlive this table.
    explicit SizedFontDataManager(FontDataManager* fontDataManager);
    ~SizedFontDataManager() override;

    const char* getResourceType() const override { return "TTFs"; }
    // Null when the font data is unavailable or FreeType refuses the face, its Unicode map or
    // the size.
    std::unique_ptr<SizedFontData> createAndInitResource(ResourceEntry<SizedFontData>& entry, unsigned id,
                                                         bool flag) const override;
    // The last release also releases the font data.
    bool releaseResource(unsigned id) override;
    // Every sized font goes, and with it its hold on the font data.
    void deInit() override;

    FontDataManager* getFontDataManager() const { return m_pFontDataManager; }

private:
    FontDataManager* m_pFontDataManager;
};

}  // namespace ZT::TGK::DETAIL
