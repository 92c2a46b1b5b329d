#pragma once
// A non-owning handle on a preset item of a repository; invalid when default-constructed.
namespace ZT::SOUND {

class Item;

class HPreset {
public:
    HPreset() = default;
    explicit HPreset(Item* item) : m_pItem(item) {}

    bool isValid() const { return m_pItem != nullptr; }
    Item* get() const { return m_pItem; }

private:
    Item* m_pItem = nullptr;
};

}  // namespace ZT::SOUND
