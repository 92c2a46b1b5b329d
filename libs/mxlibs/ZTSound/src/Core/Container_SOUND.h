#pragma once
// The child list of an item: entries (key, owned item) in insertion order, each key once.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ResultType_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class Item;
class ReadContext;
class WriteContext;

class Container {
public:
    struct Entry {
        uint32_t m_uKey;
        std::unique_ptr<Item> m_pItem;
    };

    Container();
    // Clones every item in order; a key already taken in the copy is left out.
    Container(const Container& other);
    Container& operator=(const Container&) = delete;
    ~Container();

    // The children block: u32 1, the count, then per child its key, domain id, item id and the
    // item. Stops at the first child that fails.
    ResultType writeContainer(ZT::GP::Stream& stream, WriteContext& ctx) const;
    // Replaces the entries by the children block at the stream position. The children's parent
    // links are left to the owning item. On failure the list is empty.
    ResultType readContainer(ZT::GP::Stream& stream, ReadContext& ctx);

    uint32_t getNumEntries() const { return uint32_t(m_aEntries.size()); }
    const Entry& getEntryAtPos(uint32_t pos) const { return m_aEntries[pos]; }
    bool containsKey(uint32_t key) const { return m_collKeys.count(key) != 0; }
    Item* findItem(uint32_t key) const;
    // The position of the item's entry, or -1.
    int64_t findPos(const Item* item) const;

    // Moves the item in under the key, at the end. False, with the list and `item` unchanged,
    // when the key is taken, the item is null or memory runs out.
    bool append(uint32_t key, std::unique_ptr<Item>& item) noexcept;
    // Removes the item's entry without destroying the item; null when it is not in the list.
    std::unique_ptr<Item> remove(const Item* item, uint32_t* key = nullptr);
    void clear();

private:
    std::vector<Entry> m_aEntries;
    std::unordered_set<uint32_t> m_collKeys;  // keeps key look-ups flat for long lists
};

}  // namespace ZT::SOUND
