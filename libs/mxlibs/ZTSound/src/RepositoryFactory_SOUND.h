#pragma once
// The item factory of this system: every item type of the type table by its ids, and generic
// items for classes this build does not know. Stateless; one instance for the process.
#include "ItemFactory_SOUND.h"

namespace ZT::SOUND {

class RepositoryFactory : public ItemFactory {
public:
    // Any thread; built on first use.
    static RepositoryFactory* getInstance();

    // A default-constructed item of the class with these ids; null for another domain, for
    // the carried base class (106) and for ids not in the table.
    std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID) override;
    // A generic item on the first class of a fixed order of preference that any frame of the
    // chain names (so a base class can win over a derived one); on Item when none does.
    std::unique_ptr<Item> createGenericItem(const ItemFrameStack& frames) override;
};

}  // namespace ZT::SOUND
