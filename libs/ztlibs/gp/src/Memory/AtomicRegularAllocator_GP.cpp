#include "AtomicRegularAllocator_GP.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace ZT::GP::Atomic {

RegularAllocator::RegularAllocator(size_t itemSize, size_t initialCount, size_t growCount, uint32_t flags)
    : m_iItemSize(itemSize),
      m_iGrowCount(growCount != 0 ? growCount : initialCount),
      m_iFlags(flags),
      m_iPacketHeaderSize((flags & eAlign32) != 0 ? 32 : 8),
      m_iItemOffset((flags & eAlign32) != 0 ? 32 : 8)
{
    const size_t align = (flags & eAlign32) != 0 ? 32 : 8;
    const size_t raw = std::max<size_t>(m_iItemOffset + itemSize, 8);
    m_iSlotSize = (raw + align - 1) / align * align;
    allocNewPacket(initialCount);
}

RegularAllocator::~RegularAllocator()
{
    if (!m_bOwnsPackets)
        return;
    uint64_t head = m_packetHead.load(std::memory_order_acquire);
    while (pointerOf(head) != 0) {
        void* packet = reinterpret_cast<void*>(pointerOf(head));
        head = *static_cast<uint64_t*>(packet);
        std::free(packet);
    }
}

bool RegularAllocator::allocNewPacket(size_t count)
{
    if (count == 0 || count > (SIZE_MAX - 64) / m_iSlotSize)
        return false;
    const size_t align32 = (m_iFlags & eAlign32) != 0 ? 24 : 0;
    auto* block = static_cast<uint8_t*>(std::malloc(count * m_iSlotSize + m_iPacketHeaderSize + align32));
    if (block == nullptr)
        return false;
    uintptr_t first = reinterpret_cast<uintptr_t>(block) + m_iPacketHeaderSize;
    if (align32 != 0)
        first = (first + 31) & ~uintptr_t(31);
    // Slot i links to slot i + 1; the links are atomics because a stale pop may read them.
    for (size_t i = 0; i < count; ++i) {
        const uint64_t slot = first + i * m_iSlotSize;
        const uint64_t next = i + 1 < count ? slot + m_iSlotSize : 0;
        new (reinterpret_cast<void*>(slot)) std::atomic<uint64_t>(next);
    }

    // Packets are only ever pushed, so their list needs no ABA tag; the plain pointer keeps them
    // visible to leak checkers while an owner is alive at the end of the process.
    uint64_t head = m_packetHead.load(std::memory_order_relaxed);
    do {
        *reinterpret_cast<uint64_t*>(block) = pointerOf(head);
    } while (!m_packetHead.compare_exchange_weak(head, reinterpret_cast<uint64_t>(block), std::memory_order_release,
                                                 std::memory_order_relaxed));

    pushChain(first, first + (count - 1) * m_iSlotSize);
    return true;
}

size_t RegularAllocator::getPacketCount() const
{
    size_t n = 0;
    for (uint64_t p = pointerOf(m_packetHead.load(std::memory_order_acquire)); p != 0;
         p = *reinterpret_cast<const uint64_t*>(p))
        ++n;
    return n;
}

}  // namespace ZT::GP::Atomic
