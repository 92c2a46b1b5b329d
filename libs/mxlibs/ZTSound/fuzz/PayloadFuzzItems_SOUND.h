/*
 * Maps an item's ID and domain to a newly made, default-constructed payload object, or to null
 * when the pair is not one of those listed.
 */
#pragma once
// The payload item classes (sub-trees and wrappers, chunks, controller pages, resources) for
// the fuzz factory, so that fuzzed trees reach packed sub-trees and chunk payloads.
#include <memory>

#include "AutomationParameters_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "PictureItem_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "ResourceItems_SOUND.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND::FUZZ {

// The caller owns the returned item. Null means only that no class here matches, so a caller can
// go on to try other item classes.
inline std::unique_ptr<Item> createPayloadItem(uint32_t itemID, uint32_t domainID)
{
    // The domain is tested first because the cases below compare the item ID alone; without this,
    // an equal ID from another domain would produce one of these classes.
    if (domainID != kDomainZTSD)
        return nullptr;
    switch (itemID) {
    case eItemIDSubtreeItem: return std::make_unique<SubtreeItem>();
    case eItemIDEncryptionItem: return std::make_unique<EncryptionItem>();
    case eItemIDBinaryChunkItem: return std::make_unique<BinaryChunkItem>();
    case eItemIDPresetChunkItem: return std::make_unique<PresetChunkItem>();
    case eItemIDControllerAssignments: return std::make_unique<ControllerAssignments>();
    case eItemIDAutomationParameters: return std::make_unique<AutomationParameters>();
    case eItemIDResources: return std::make_unique<Resources>();
    case eItemIDInternalResourceReferenceItem: return std::make_unique<InternalResourceReferenceItem>();
    case eItemIDExternalFileReference: return std::make_unique<ExternalFileReference>();
    case eItemIDAudioSampleItem: return std::make_unique<AudioSampleItem>();
    case eItemIDPictureItem: return std::make_unique<PictureItem>();
    // An unlisted ID in the right domain gives the same null as a foreign domain, so the caller
    // cannot tell the two apart.
    default: return nullptr;
    }
}

}  // namespace ZT::SOUND::FUZZ
