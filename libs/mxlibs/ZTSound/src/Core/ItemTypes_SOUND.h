#pragma once
// Identity of the item types: the domain every type lives in, the item ids, names and the base
// each type derives from. Classes answer getItemID, getItemName and isDerivedFrom from this table.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace ZT::SOUND {

// A four-character code with its first character in the most significant byte.
constexpr uint32_t fourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

inline constexpr uint32_t kDomainZTSD = fourCC("ZTSD");

enum eItemID : uint32_t {
    eItemIDItem = 1,
    eItemIDBank = 100,
    eItemIDPreset = 101,
    eItemIDBankContainer = 102,
    eItemIDPresetContainer = 103,
    eItemIDBinaryChunkItem = 104,
    eItemIDCarriedBase = 106,  // base frame of presets, modules and roots, carried as bytes
    eItemIDSoundInfoItem = 108,
    eItemIDPresetChunkItem = 109,
    eItemIDExternalFileReference = 110,
    eItemIDResources = 111,
    eItemIDAudioSampleItem = 112,
    eItemIDInternalResourceReferenceItem = 113,
    eItemIDPictureItem = 114,
    eItemIDSubtreeItem = 115,
    eItemIDEncryptionItem = 116,
    eItemIDAppSpecific = 117,
    eItemIDRepositoryRoot = 118,
    eItemIDAutomationParameters = 120,
    eItemIDControllerAssignments = 121,
    eItemIDModule = 122,
    eItemIDModuleBank = 123,
};

struct ItemTypeInfo {
    uint32_t uItemID;
    const char* pName;  // empty for the carried base frame, which has no class here
    uint32_t uBaseID;   // 0 for Item
};

inline constexpr ItemTypeInfo s_aItemTypes[] = {
    {eItemIDItem, "Item", 0},
    {eItemIDBank, "Bank", eItemIDItem},
    {eItemIDPreset, "Preset", eItemIDCarriedBase},
    {eItemIDBankContainer, "BankContainer", eItemIDItem},
    {eItemIDPresetContainer, "PresetContainer", eItemIDItem},
    {eItemIDBinaryChunkItem, "BinaryChunkItem", eItemIDItem},
    {eItemIDCarriedBase, "", eItemIDItem},
    {eItemIDSoundInfoItem, "SoundInfoItem", eItemIDItem},
    {eItemIDPresetChunkItem, "PresetChunkItem", eItemIDItem},
    {eItemIDExternalFileReference, "ExternalFileReference", eItemIDItem},
    {eItemIDResources, "Resources", eItemIDItem},
    {eItemIDAudioSampleItem, "AudioSampleItem", eItemIDItem},
    {eItemIDInternalResourceReferenceItem, "InternalResourceReferenceItem", eItemIDItem},
    {eItemIDPictureItem, "PictureItem", eItemIDBinaryChunkItem},
    {eItemIDSubtreeItem, "SubtreeItem", eItemIDItem},
    {eItemIDEncryptionItem, "EncryptionItem", eItemIDSubtreeItem},
    {eItemIDAppSpecific, "AppSpecific", eItemIDSubtreeItem},
    {eItemIDRepositoryRoot, "RepositoryRoot", eItemIDCarriedBase},
    {eItemIDAutomationParameters, "AutomationParameters", eItemIDItem},
    {eItemIDControllerAssignments, "ControllerAssignments", eItemIDItem},
    {eItemIDModule, "Module", eItemIDCarriedBase},
    {eItemIDModuleBank, "ModuleBank", eItemIDItem},
};

// The index of the type in s_aItemTypes, or -1.
constexpr int findItemType(uint32_t itemID)
{
    for (int i = 0; i < int(std::size(s_aItemTypes)); ++i)
        if (s_aItemTypes[i].uItemID == itemID)
            return i;
    return -1;
}

// True when the class with classID is baseID or derives from it, both in domain ZTSD.
constexpr bool isItemTypeDerivedFrom(uint32_t classID, uint32_t baseID, uint32_t domainID)
{
    if (domainID != kDomainZTSD)
        return false;
    for (int i = findItemType(classID); i >= 0; i = findItemType(s_aItemTypes[i].uBaseID))
        if (s_aItemTypes[i].uItemID == baseID)
            return true;
    return false;
}

// The class's name, one constant string per type built on first use; empty for unknown ids.
const std::string& getItemTypeName(uint32_t itemID);

}  // namespace ZT::SOUND
