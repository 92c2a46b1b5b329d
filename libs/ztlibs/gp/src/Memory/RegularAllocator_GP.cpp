/*
 * Serves fixed-size items from packets, blocks of slots obtained when no free slot is left. Each
 * packet sits in one list, and while it has a free slot also in a second list, whose head serves
 * the next allocation. A slot's first 8 bytes link to the next free slot while it is free and
 * point to its packet while it is used, so an item finds its packet without a search. init must
 * set the sizes before items are taken; deInit ends the life of items still out. Nothing here
 * locks, so callers must serialise access.
 */
#include "RegularAllocator_GP.h"

#include <algorithm>
#include <new>

namespace ZT::GP {
namespace DETAIL {

const char* const unknownItemName = "?";

// At the start of every packet block; the configured header size may be larger.
struct RegularAllocatorBase::Packet {
    Packet* prev;        // all-packets list
    Packet* next;
    FreeLink freeLink;   // packets-with-free-slots list points at this pair
    uint8_t* firstFree;  // free slots of this packet, linked through their first 8 bytes
    uint64_t usedCount;
    uint64_t slotCount;
};
static_assert(sizeof(RegularAllocatorBase::Packet) == 56);

namespace {

uint8_t*& slotLink(uint8_t* slot)
{
    return *reinterpret_cast<uint8_t**>(slot);
}

}  // namespace

RegularAllocatorBase::~RegularAllocatorBase() = default;

RegularAllocatorBase::Packet* RegularAllocatorBase::packetOfLink(FreeLink* link)
{
    // The list links point into the middle of a packet: freeLink follows two 8-byte pointers, so
    // the packet starts 16 bytes before the link.
    return reinterpret_cast<Packet*>(reinterpret_cast<uint8_t*>(link) - offsetof(Packet, freeLink));
}

uint64_t RegularAllocatorBase::blockSizeFor(uint64_t count) const
{
    // Rounding an 8-byte-aligned start up to a multiple of 32 moves it by at most 24 bytes, hence
    // the extra room.
    return count * m_iSlotSize + m_iPacketHeaderSize + ((m_iFlags & eAlign32) != 0 ? 24 : 0);
}

void RegularAllocatorBase::appendFree(Packet* p)
{
    p->freeLink.prev = m_pLastFree;
    p->freeLink.next = nullptr;
    if (m_pLastFree != nullptr)
        m_pLastFree->next = &p->freeLink;
    else
        m_pFirstFree = &p->freeLink;
    m_pLastFree = &p->freeLink;
}

// The packet must be in the free list: a null prev is taken to mean that it is the head, so
// unlinking a packet that is not listed would overwrite m_pFirstFree.
void RegularAllocatorBase::unlinkFree(Packet* p)
{
    FreeLink* l = &p->freeLink;
    if (l->prev != nullptr)
        l->prev->next = l->next;
    else
        m_pFirstFree = l->next;
    if (l->next != nullptr)
        l->next->prev = l->prev;
    else
        m_pLastFree = l->prev;
    l->prev = l->next = nullptr;
}

bool RegularAllocatorBase::init(uint64_t itemSize, uint64_t slotSize, uint64_t firstPacketCount,
                                uint64_t packetCountLimit, uint64_t packetHeaderSize, uint64_t itemOffset,
                                uint32_t flags)
{
    // A repeated init drops the old packets first, even when the new arguments are then rejected.
    if (m_bInitialised)
        deInit();
    // A used slot's first 8 bytes point at its packet, so the item cannot start before 8.
    if (firstPacketCount == 0 || packetCountLimit == 0 || packetHeaderSize < sizeof(Packet) ||
        itemOffset < sizeof(void*) || slotSize < itemOffset + itemSize ||
        ((flags & eAlign32) != 0 && slotSize % 32 != 0))
        return false;
    m_iItemSize = itemSize;
    m_iSlotSize = slotSize;
    m_iNextPacketCount = firstPacketCount;
    m_iLargestPacketCount = firstPacketCount;
    m_iPacketCountLimit = packetCountLimit;
    m_iTotalBytes = 0;
    m_iPacketHeaderSize = packetHeaderSize;
    m_iItemOffset = itemOffset;
    m_iFlags = flags;
    if (allocNewPacket() == nullptr)
        return false;
    m_bInitialised = true;
    return true;
}

void RegularAllocatorBase::deInit()
{
    Packet* p = m_pFirstPacket;
    while (p != nullptr) {
        Packet* next = p->next;
        deallocatePacket(p);
        p = next;
    }
    m_pFirstPacket = m_pLastPacket = nullptr;
    m_pFirstFree = m_pLastFree = nullptr;
    m_iTotalBytes = 0;
    m_bInitialised = false;
}

void* RegularAllocatorBase::allocNewPacket()
{
    // With this flag, allocate throws once the first packet is used up.
    if ((m_iFlags & eOnePacketOnly) != 0 && m_pFirstPacket != nullptr)
        return nullptr;
    const uint64_t count = m_iNextPacketCount;
    if (count == 0 || m_iSlotSize == 0 || count > (UINT64_MAX - 256) / m_iSlotSize)
        return nullptr;
    const uint64_t blockSize = blockSizeFor(count);
    void* block = nullptr;
    try {
        block = allocatePacket(static_cast<size_t>(blockSize));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (block == nullptr)
        return nullptr;
    auto* p = static_cast<Packet*>(block);
    p->usedCount = 0;
    p->slotCount = count;
    m_iTotalBytes += blockSize;
    p->prev = m_pLastPacket;
    p->next = nullptr;
    if (m_pLastPacket != nullptr)
        m_pLastPacket->next = p;
    else
        m_pFirstPacket = p;
    m_pLastPacket = p;
    appendFree(p);

    uintptr_t first = reinterpret_cast<uintptr_t>(block) + m_iPacketHeaderSize;
    if ((m_iFlags & eAlign32) != 0)
        first = (first + 31) & ~uintptr_t(31);
    // The packet's first free slot is the last slot; each links to the one before it.
    auto* slot = reinterpret_cast<uint8_t*>(first);
    slotLink(slot) = nullptr;
    for (uint64_t i = 1; i < count; ++i) {
        uint8_t* s = slot + i * m_iSlotSize;
        slotLink(s) = s - m_iSlotSize;
    }
    p->firstFree = slot + (count - 1) * m_iSlotSize;

    m_iLargestPacketCount = std::max(m_iLargestPacketCount, count);
    // Sizes double up to the limit: from 16 with a limit of 50, packets get 16, 32, then 50 slots.
    if (m_iNextPacketCount >= m_iLargestPacketCount)
        m_iNextPacketCount = std::min(m_iNextPacketCount * 2, m_iPacketCountLimit);
    return block;
}

void* RegularAllocatorBase::allocate(size_t)
{
    if (m_pFirstFree == nullptr && allocNewPacket() == nullptr)
        throw std::bad_alloc();
    Packet* p = packetOfLink(m_pFirstFree);
    uint8_t* slot = p->firstFree;
    // The link must be read before the packet pointer overwrites the same 8 bytes.
    p->firstFree = slotLink(slot);
    *reinterpret_cast<Packet**>(slot) = p;
    ++p->usedCount;
    // A full packet leaves the list, so the head of the list has a free slot whenever it is not
    // null.
    if (p->firstFree == nullptr)
        unlinkFree(p);
    return slot + m_iItemOffset;
}

void RegularAllocatorBase::deallocate(void* item)
{
    if (item == nullptr)
        return;
    uint8_t* slot = static_cast<uint8_t*>(item) - m_iItemOffset;
    Packet* p = *reinterpret_cast<Packet**>(slot);
    // Must be read before the slot is pushed, since firstFree is not null afterwards.
    const bool wasFull = p->firstFree == nullptr;
    slotLink(slot) = p->firstFree;
    p->firstFree = slot;
    if (wasFull)
        appendFree(p);
    // The first packet stays even when empty, so p->prev is set for a packet released here.
    if (--p->usedCount == 0 && p != m_pFirstPacket) {
        m_iTotalBytes -= blockSizeFor(p->slotCount);
        // Releasing a packet of the largest size lets the next one repeat that size: after 16 and
        // 32, freeing the 32 sets the next count from 64 back to 32.
        if (p->slotCount >= m_iLargestPacketCount)
            m_iNextPacketCount = m_iLargestPacketCount;
        unlinkFree(p);
        if (p->prev != nullptr)
            p->prev->next = p->next;
        if (p->next != nullptr)
            p->next->prev = p->prev;
        else
            m_pLastPacket = p->prev;
        deallocatePacket(p);
    }
}

size_t RegularAllocatorBase::getPacketCount() const
{
    size_t n = 0;
    for (const Packet* p = m_pFirstPacket; p != nullptr; p = p->next)
        ++n;
    return n;
}

TURegularAllocatorWT::~TURegularAllocatorWT() = default;

void* TURegularAllocatorWT::allocatePacket(size_t size)
{
    // A std::bad_alloc thrown here is caught in allocNewPacket and becomes a null result.
    return new uint8_t[size];
}

void TURegularAllocatorWT::deallocatePacket(void* block)
{
    delete[] static_cast<uint8_t*>(block);
}

TURegularAllocator::~TURegularAllocator() = default;

}  // namespace DETAIL

namespace DA {

RegularAllocator::~RegularAllocator() = default;

}  // namespace DA
}  // namespace ZT::GP
