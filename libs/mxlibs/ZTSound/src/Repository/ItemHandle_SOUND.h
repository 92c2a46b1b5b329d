#pragma once
// Non-owning handles naming items of a tree. A handle does not keep its item alive: it is
// valid only as long as the tree that holds the item (a repository load replaces the tree
// below the root).
namespace ZT::SOUND {

class Item;

class ItemHandle {
public:
    ItemHandle() = default;
    explicit ItemHandle(Item* item) : m_pItem(item) {}
    virtual ~ItemHandle() = default;

    bool isValid() const { return m_pItem != nullptr; }
    Item* getItem() const { return m_pItem; }

protected:
    Item* m_pItem = nullptr;
};

// A handle on any item.
class HItem : public ItemHandle {
public:
    HItem() = default;
    explicit HItem(Item* item) : ItemHandle(item) {}
};

}  // namespace ZT::SOUND
