#pragma once
// Where the frames of items whose reading was deferred lie in the stream they were read from.
// Valid only for that tree (items by address) and that stream (frames by position).
#include <cstdint>
#include <map>

#include "ItemHeader_SOUND.h"

namespace ZT::SOUND {

class Item;

struct ItemStreamInfo {
    int64_t m_iFramePos = 0;    // the size field of the item's outermost class frame
    int64_t m_iSkipLength = 0;  // outermost frame size - 20
    ItemHeader m_header;
    uint32_t m_uDepth = 0;      // the read context's depth when the item was read
};

using ItemStreamInfoMap = std::map<const Item*, ItemStreamInfo>;

}  // namespace ZT::SOUND
