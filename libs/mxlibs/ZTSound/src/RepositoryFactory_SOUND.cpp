/*
 * Turns ids, or a chain of frames, into new items owned by the caller. Known ids in the library's
 * own domain map straight to a class, while other domains are left to the base factory. For a
 * chain of frames, a fixed list of classes is searched for one that the chain names, and a generic
 * item is built on it with the frames passed along. The list and the two switches have to agree: a
 * new item type needs an entry in each of them to be created both by id and from a chain.
 */
#include "RepositoryFactory_SOUND.h"

#include "AppSpecific_SOUND.h"
#include "AutomationParameters_SOUND.h"
#include "BankContainer_SOUND.h"
#include "Bank_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "GenericItem_SOUND.h"
#include "ItemFrameStack_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ModuleBank_SOUND.h"
#include "Module_SOUND.h"
#include "PictureItem_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "PresetContainer_SOUND.h"
#include "Preset_SOUND.h"
#include "RepositoryRoot_SOUND.h"
#include "ResourceItems_SOUND.h"
#include "SoundInfoItem_SOUND.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND {

namespace {

// The classes a generic item may be built on, in the order they are looked for.
constexpr uint32_t s_aGenericOrder[] = {
    eItemIDPreset,           eItemIDBank,           eItemIDBankContainer, eItemIDPresetContainer,
    eItemIDPresetChunkItem,  eItemIDBinaryChunkItem, eItemIDSoundInfoItem, eItemIDExternalFileReference,
    eItemIDResources,        eItemIDInternalResourceReferenceItem,         eItemIDAudioSampleItem,
    eItemIDPictureItem,      eItemIDSubtreeItem,    eItemIDEncryptionItem, eItemIDAppSpecific,
    eItemIDRepositoryRoot,   eItemIDAutomationParameters,                  eItemIDControllerAssignments,
    eItemIDModule,           eItemIDModuleBank,
};

// Both ids must match. A frame of another domain that happens to use the same item number does not
// count.
bool chainNames(const ItemFrameStack& frames, uint32_t itemID)
{
    for (const ItemFrame& f : frames)
        if (f.m_uDomainID == kDomainZTSD && f.m_uItemID == itemID)
            return true;
    return false;
}

// The generic item derives its behaviour from the chosen class and is given the frames at
// construction.
template <class T>
std::unique_ptr<Item> make(const ItemFrameStack& frames)
{
    return std::make_unique<GenericItem<T>>(frames);
}

// Every id in the preference list needs a case here. One without it would be found in the chain
// and still end in the default, as a generic item on plain Item.
std::unique_ptr<Item> makeGeneric(uint32_t itemID, const ItemFrameStack& frames)
{
    switch (itemID) {
    case eItemIDBank: return make<Bank>(frames);
    case eItemIDPreset: return make<Preset>(frames);
    case eItemIDBankContainer: return make<BankContainer>(frames);
    case eItemIDPresetContainer: return make<PresetContainer>(frames);
    case eItemIDBinaryChunkItem: return make<BinaryChunkItem>(frames);
    case eItemIDSoundInfoItem: return make<SoundInfoItem>(frames);
    case eItemIDPresetChunkItem: return make<PresetChunkItem>(frames);
    case eItemIDExternalFileReference: return make<ExternalFileReference>(frames);
    case eItemIDResources: return make<Resources>(frames);
    case eItemIDAudioSampleItem: return make<AudioSampleItem>(frames);
    case eItemIDInternalResourceReferenceItem: return make<InternalResourceReferenceItem>(frames);
    case eItemIDPictureItem: return make<PictureItem>(frames);
    case eItemIDSubtreeItem: return make<SubtreeItem>(frames);
    case eItemIDEncryptionItem: return make<EncryptionItem>(frames);
    case eItemIDAppSpecific: return make<AppSpecific>(frames);
    case eItemIDRepositoryRoot: return make<RepositoryRoot>(frames);
    case eItemIDAutomationParameters: return make<AutomationParameters>(frames);
    case eItemIDControllerAssignments: return make<ControllerAssignments>(frames);
    case eItemIDModule: return make<Module>(frames);
    case eItemIDModuleBank: return make<ModuleBank>(frames);
    // Also the intended way for eItemIDItem, which is passed when no frame named a listed class.
    default: return make<Item>(frames);
    }
}

}  // namespace

RepositoryFactory* RepositoryFactory::getInstance()
{
    // The language makes the first initialisation of a local static safe across threads. The
    // object belongs to the process, so callers must not delete the pointer.
    static RepositoryFactory s_instance;
    return &s_instance;
}

std::unique_ptr<Item> RepositoryFactory::createItem(uint32_t itemID, uint32_t domainID)
{
    // The numbers below have meaning only within kDomainZTSD, so the domain is settled before the
    // id is looked at.
    if (domainID != kDomainZTSD)
        return ItemFactory::createItem(itemID, domainID);
    switch (itemID) {
    // The plain base item can be created by id although it is absent from the preference list,
    // where it is the fallback.
    case eItemIDItem: return std::make_unique<Item>();
    case eItemIDBank: return std::make_unique<Bank>();
    case eItemIDPreset: return std::make_unique<Preset>();
    case eItemIDBankContainer: return std::make_unique<BankContainer>();
    case eItemIDPresetContainer: return std::make_unique<PresetContainer>();
    case eItemIDBinaryChunkItem: return std::make_unique<BinaryChunkItem>();
    case eItemIDSoundInfoItem: return std::make_unique<SoundInfoItem>();
    case eItemIDPresetChunkItem: return std::make_unique<PresetChunkItem>();
    case eItemIDExternalFileReference: return std::make_unique<ExternalFileReference>();
    case eItemIDResources: return std::make_unique<Resources>();
    case eItemIDAudioSampleItem: return std::make_unique<AudioSampleItem>();
    case eItemIDInternalResourceReferenceItem: return std::make_unique<InternalResourceReferenceItem>();
    case eItemIDPictureItem: return std::make_unique<PictureItem>();
    case eItemIDSubtreeItem: return std::make_unique<SubtreeItem>();
    case eItemIDEncryptionItem: return std::make_unique<EncryptionItem>();
    case eItemIDAppSpecific: return std::make_unique<AppSpecific>();
    case eItemIDRepositoryRoot: return std::make_unique<RepositoryRoot>();
    case eItemIDAutomationParameters: return std::make_unique<AutomationParameters>();
    case eItemIDControllerAssignments: return std::make_unique<ControllerAssignments>();
    case eItemIDModule: return std::make_unique<Module>();
    case eItemIDModuleBank: return std::make_unique<ModuleBank>();
    default: return nullptr;  // the carried base class 106 and unassigned ids
    }
}

std::unique_ptr<Item> RepositoryFactory::createGenericItem(const ItemFrameStack& frames)
{
    // The list is the outer loop, so its order decides and not the position of a frame in the
    // chain. A chain naming both eItemIDBinaryChunkItem and eItemIDPresetChunkItem, in either
    // order, gives a generic PresetChunkItem, because that id comes first in the list. Moving
    // entries therefore changes the class that existing data are read with.
    for (uint32_t itemID : s_aGenericOrder)
        if (chainNames(frames, itemID))
            return makeGeneric(itemID, frames);
    // No frame named a listed class, which includes an empty chain; the result is still an item,
    // not null.
    return makeGeneric(eItemIDItem, frames);
}

}  // namespace ZT::SOUND
