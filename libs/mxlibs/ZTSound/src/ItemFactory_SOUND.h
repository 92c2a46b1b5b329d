#pragma once
// Creates the items of a sound container by type. One factory is current per process: readers
// of children blocks, repositories and the items that build fixed children create through it.
#include <atomic>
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

    // Set at start-up, before any instance reads it; null leaves no factory. Instances on other
    // threads read it while a later start-up may set it again, so it is atomic.
    static void setInstance(ItemFactory* factory) { s_pItemFactory.store(factory, std::memory_order_release); }
    static ItemFactory* getInstance() { return s_pItemFactory.load(std::memory_order_acquire); }

    static inline std::atomic<ItemFactory*> s_pItemFactory{nullptr};
};

}  // namespace ZT::SOUND
