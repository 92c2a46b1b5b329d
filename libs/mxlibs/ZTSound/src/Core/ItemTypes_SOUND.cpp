/*
 * Turns the item type table into name strings that can be returned by reference, and checks some
 * of its derivation chains at compile time.
 */
#include "ItemTypes_SOUND.h"

#include <array>

namespace ZT::SOUND {

namespace {
constexpr std::size_t kTypeCount = std::size(s_aItemTypes);

static_assert(isItemTypeDerivedFrom(eItemIDPreset, eItemIDCarriedBase, kDomainZTSD));
static_assert(isItemTypeDerivedFrom(eItemIDPictureItem, eItemIDItem, kDomainZTSD));
static_assert(!isItemTypeDerivedFrom(eItemIDPictureItem, eItemIDSubtreeItem, kDomainZTSD));
}  // namespace

const std::string& getItemTypeName(uint32_t itemID)
{
    // Built once, on the first call, so later calls return references to the same strings.
    static const std::array<std::string, kTypeCount> s_aNames = [] {
        std::array<std::string, kTypeCount> names;
        for (std::size_t i = 0; i < kTypeCount; ++i)
            names[i] = s_aItemTypes[i].pName;
        return names;
    }();
    // Gives unknown ids something lasting to refer to.
    static const std::string s_strEmpty;
    for (std::size_t i = 0; i < kTypeCount; ++i)
        if (s_aItemTypes[i].uItemID == itemID)
            return s_aNames[i];
    return s_strEmpty;
}

}  // namespace ZT::SOUND
