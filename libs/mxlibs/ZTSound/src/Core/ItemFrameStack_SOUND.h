#pragma once
// The heads of the class frames of an item, found by looking ahead in the stream without
// reading the item: what the factory needs to stand in for a class it does not know.
#include <cstdint>
#include <vector>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

struct ItemFrame {
    uint64_t m_uFrameSize = 0;
    uint32_t m_uDomainID = 0;
    uint32_t m_uItemID = 0;
    uint32_t m_uFrameVersion = 0;
};

class ItemFrameStack : public std::vector<ItemFrame> {
public:
    // Fills the stack with the frame heads of the item starting at the stream position, most
    // derived class first, and returns the stream to that position. Each frame must hold its
    // head and lie inside the frame enclosing it (and inside `end`, when given); the walk stops
    // at the first that does not, at the frame of Item, or at the end of the data.
    void peek(ZT::GP::Stream& stream, int64_t end = -1);
};

}  // namespace ZT::SOUND
