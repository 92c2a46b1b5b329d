#pragma once
// Making a child of a given class through the current factory and appending it.
#include <cstdint>
#include <memory>

#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Item_SOUND.h"

namespace ZT::SOUND::DETAIL {

// A new T (item id `itemID`) from the current factory, appended to `parent`, which owns it;
// null when there is no factory, it makes no T, or the parent refuses the child.
template <class T>
T* appendNewChild(Item& parent, uint32_t itemID)
{
    ItemFactory* factory = ItemFactory::getInstance();
    std::unique_ptr<Item> item = factory ? factory->createItem(itemID, kDomainZTSD) : nullptr;
    auto* child = dynamic_cast<T*>(item.get());
    if (child == nullptr || !parent.appendChildItem(child))
        return nullptr;
    (void)item.release();
    return child;
}

}  // namespace ZT::SOUND::DETAIL
