/*
 * Supplies the factory's fallback answers: a plain Item for that class's own id pair, and null for
 * whatever a subclass has to provide.
 */
#include "ItemFactory_SOUND.h"

#include "ItemTypes_SOUND.h"
#include "Item_SOUND.h"

namespace ZT::SOUND {

std::unique_ptr<Item> ItemFactory::createItem(uint32_t itemID, uint32_t domainID)
{
    if (itemID == eItemIDItem && domainID == kDomainZTSD)
        return std::make_unique<Item>();
    return nullptr;
}

std::unique_ptr<Item> ItemFactory::createGenericItem(const ItemFrameStack&)
{
    return nullptr;
}

}  // namespace ZT::SOUND
