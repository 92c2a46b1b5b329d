/*
 * Builds a FreeType face over the bytes of a font data resource and ties the two lifetimes
 * together. createAndInitResource takes one hold on the font data for each sized font it loads;
 * releaseResource and deInit give it back once the face is gone. FreeType reads the bytes in
 * place, so the face has to go before that hold.
 */
#include "SizedFontDataManager_TGK.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace ZT::TGK::DETAIL {

SizedFontDataManager::SizedFontDataManager(FontDataManager* fontDataManager) : m_pFontDataManager(fontDataManager) {}

// The base destructor would free the fonts without giving back their holds on the font data.
SizedFontDataManager::~SizedFontDataManager() { deInit(); }

std::unique_ptr<SizedFontData> SizedFontDataManager::createAndInitResource(ResourceEntry<SizedFontData>&,
                                                                           unsigned id, bool) const
{
    FT_Library library = FontDataManager::getFreeTypeLibrary();
    if (!m_pFontDataManager || !library)
        return nullptr;
    // Id 0x0C000005 means size 12 of font data 5.
    const unsigned dataId = id & kDataIdMask;
    const unsigned pixelSize = id >> 24;
    const FontData* data = m_pFontDataManager->allocResource(dataId, false);
    if (!data)
        return nullptr;
    FT_Face face = nullptr;
    const bool ok = FT_New_Memory_Face(library, data->getBytes(), FT_Long(data->getByteCount()), 0, &face) == 0 &&
                    FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 &&
                    FT_Set_Pixel_Sizes(face, pixelSize, 0) == 0;
    if (!ok) {
        // The face can exist although a later step failed; it is closed before the bytes it reads
        // are released.
        if (face)
            FT_Done_Face(face);
        m_pFontDataManager->releaseResource(dataId);
        return nullptr;
    }
    return std::make_unique<SizedFontData>(face, int(pixelSize));
}

bool SizedFontDataManager::releaseResource(unsigned id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return true;
    // Read before the base call, which clears the resource. An entry without a loaded font has no
    // hold to give back.
    const bool wasLoaded = it->second->getResource() != nullptr;
    if (!ResourceManagerBase::releaseResource(id))
        return false;
    if (wasLoaded && m_pFontDataManager)
        m_pFontDataManager->releaseResource(id & kDataIdMask);
    return true;
}

void SizedFontDataManager::deInit()
{
    // Also for a table used without init: no sized font may outlive its font data.
    for (auto& [id, entry] : m_entries) {
        if (entry->getResource()) {
            entry->setResource(nullptr);
            if (m_pFontDataManager)
                m_pFontDataManager->releaseResource(id & kDataIdMask);
        }
    }
    ResourceManagerBase::deInit();
}

}  // namespace ZT::TGK::DETAIL
