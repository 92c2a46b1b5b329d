#pragma once
// An item header as read from a stream, and the sizes of the fixed parts of the layout.
#include <cstdint>

#include "ItemUuid_SOUND.h"

namespace ZT::SOUND {

// Fixed parts of an item in a stream.
inline constexpr uint64_t kItemHeaderSize = 40;    // size, 1, magic, 1, 0, identity
inline constexpr uint64_t kFrameHeadSize = 20;     // size, domain id, item id, frame version
inline constexpr uint64_t kMinFrameSize = 24;      // a head and a data version: the frame of Item
inline constexpr uint64_t kChildrenBlockHead = 8;  // 1, number of children
inline constexpr uint64_t kMinItemSize = kItemHeaderSize + kMinFrameSize + kChildrenBlockHead;
inline constexpr uint64_t kChildEntryHead = 12;    // key, domain id, item id
inline constexpr uint64_t kMinChildSize = kChildEntryHead + kMinItemSize;
// "hstz" in stream order.
inline constexpr uint32_t kItemHeaderMagic = uint32_t('h') | uint32_t('s') << 8 | uint32_t('t') << 16 | uint32_t('z') << 24;
// Items below the top item that a read or write follows: deeper input fails with 8 instead of
// exhausting the stack, whatever maximum depth the caller asked for.
inline constexpr uint32_t kMaxLevelsBelowTop = 256;

struct ItemHeader {
    ItemHeader() : m_uuid(0) {}

    uint64_t m_uItemSize = 0;
    uint32_t m_uWord1 = 0;
    uint32_t m_uWord2 = 0;
    uint64_t m_uWord3 = 0;  // stored as u32
    ItemUuid m_uuid;
};

}  // namespace ZT::SOUND
