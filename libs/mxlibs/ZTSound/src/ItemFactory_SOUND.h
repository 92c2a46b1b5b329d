#pragma once
// Creates the items of a sound container by type. One factory is current per process: readers
// of children blocks, repositories and the items that build fixed children create through it.
#include <cstdint>
#include <memory>

namespace ZT::SOUND {

class Item;
class ItemFrameStack;

class ItemFactory {
public:
    virtual ~ItemFactory() = default;

    // A new item of the class with these ids, or null. The base answers a plain Item for
    // (1, ZTSD) and null for everything else.
    virtual std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID);
    // A new item standing for a class this build does not know, picked from its frame heads;
    // null when the factory keeps none (the base).
    virtual std::unique_ptr<Item> createGenericItem(const ItemFrameStack& frames);

    // Main thread, at start-up and shut-down; null leaves no factory.
    static void setInstance(ItemFactory* factory) { s_pItemFactory = factory; }
    static ItemFactory* getInstance() { return s_pItemFactory; }

    static inline ItemFactory* s_pItemFactory = nullptr;
};

}  // namespace ZT::SOUND
