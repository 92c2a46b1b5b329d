#pragma once
// The picture table ("PM  "): pictures come from "XTGA" resources (PNG, JPEG or TGA files) and
// take the attributes of their table entry.
#include "PictureEntry_TGK.h"
#include "ResourceManagerBase_TGK.h"

namespace ZT::TGK {

class PictureManager : public DETAIL::ResourceManagerBase<DETAIL::PictureEntry> {
public:
    PictureManager() = default;
    ~PictureManager() override;

    const char* getResourceType() const override { return "PM  "; }
    // Null when the resource is missing or not a readable picture. An entry still detecting
    // alpha takes the flag from the file, once.
    std::unique_ptr<UIA::Picture> createAndInitResource(DETAIL::PictureEntry& entry, unsigned id,
                                                        bool flag) const override;
};

}  // namespace ZT::TGK
