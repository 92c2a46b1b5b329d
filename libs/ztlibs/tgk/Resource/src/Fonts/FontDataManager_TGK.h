#pragma once
// The table of TrueType font files ("TTFd"), loaded whole on first use. It also owns the
// process-wide FreeType library: the first font data manager starts it, the last one ends it.
// Main thread only, like every font manager.
#include <cstdint>

#include "FontData_TGK.h"
#include "ResourceManagerBase_TGK.h"

struct FT_LibraryRec_;

namespace ZT::TGK::DETAIL {

class FontDataManager : public ResourceManagerBase<ResourceEntry<FontData>> {
public:
    // Font files above this size are refused.
    static constexpr int64_t kMaxFontBytes = int64_t(64) << 20;

    FontDataManager();
    ~FontDataManager() override;

    const char* getResourceType() const override { return "TTFd"; }
    // An empty record without a current module or resource; null when the resource is larger
    // than kMaxFontBytes or does not arrive whole.
    std::unique_ptr<FontData> createAndInitResource(ResourceEntry<FontData>& entry, unsigned id,
                                                    bool flag) const override;

    // The FreeType library, null while no font data manager exists or when it failed to start.
    static FT_LibraryRec_* getFreeTypeLibrary();
    static int getFreeTypeUsers();

private:
    bool m_bLibraryUser = false;  // whether this manager raised the library's count
};

}  // namespace ZT::TGK::DETAIL
