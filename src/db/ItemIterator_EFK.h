#pragma once
// Breadth-first walk over a sound-container tree that yields the items of one handle kind
// (HPreset: the items deriving from the preset class). The start item itself is never yielded;
// the children of yielded items are walked too, so nested presets are found. The tree must
// not change during the walk.
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>

#include "Container_SOUND.h"
#include "ItemHandle_SOUND.h"
#include "Item_SOUND.h"

namespace ZT::SOUND {

template <class THandle>
class ItemIterator {
public:
    static constexpr uint32_t kNoDepthLimit = std::numeric_limits<uint32_t>::max();

    ItemIterator(const HItem& start, uint32_t depthLimit = kNoDepthLimit) : m_iDepthLimit(depthLimit) {
        addChildrenToQueue(start.getItem(), 0);
        moveNext();
    }

    bool isValid() const { return m_current.isValid(); }
    const THandle& get() const { return m_current; }
    uint32_t getDepth() const { return m_iDepth; }

    // Children of the item at `depth`, in child order, at depth + 1 (only below the limit).
    void addChildrenToQueue(Item* item, uint32_t depth) {
        if (item == nullptr || depth >= m_iDepthLimit) return;
        const uint32_t n = item->getChildren().getNumEntries();
        for (uint32_t i = 0; i < n; ++i)
            if (Item* child = item->getChildItemAtPos(i)) m_queue.emplace_back(child, depth + 1);
    }

    // The next matching item; invalid when the queue runs empty.
    void moveNext() {
        while (!m_queue.empty()) {
            auto [item, depth] = m_queue.front();
            m_queue.pop_front();
            addChildrenToQueue(item, depth);
            THandle h(HItem{item});
            if (h.isValid()) {
                m_current = h;
                m_iDepth = depth;
                return;
            }
        }
        m_current = THandle();
        m_iDepth = 0;
    }

private:
    std::deque<std::pair<Item*, uint32_t>> m_queue;
    THandle m_current;
    uint32_t m_iDepth = 0;
    uint32_t m_iDepthLimit;
};

// The first item the walk yields from `start` with no depth limit, or an invalid handle.
template <class THandle>
THandle findItem(const HItem& start) {
    ItemIterator<THandle> it(start);
    return it.get();
}

}  // namespace ZT::SOUND
