#pragma once
// Lock-free allocator of fixed-size items for real-time code: any thread, the audio thread
// included, takes and returns items with compare-and-swap. Packets are only added (the only
// heap calls), never returned before destruction.
//
// Both list heads are tagged: the low 48 bits hold the pointer, the high 16 bits a counter
// raised by every change, so a head that was popped and pushed again between a thread's read
// and its swap makes the swap fail (no ABA).
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ZT::GP::Atomic {

class RegularAllocator {
public:
    enum eFlags : uint32_t {
        eAlign32 = 1u << 2,  // 32-byte slot header, items aligned to 32 bytes
    };

    // growCount 0 means packets of initialCount. Adds the first packet of initialCount slots
    // (check getPacketCount() when the heap may refuse it).
    RegularAllocator(size_t itemSize, size_t initialCount, size_t growCount, uint32_t flags = 0);
    RegularAllocator(const RegularAllocator&) = delete;
    RegularAllocator& operator=(const RegularAllocator&) = delete;
    virtual ~RegularAllocator();  // frees every packet

    // Adds a packet of count slots; false when the heap refuses the block (or count is 0).
    bool allocNewPacket(size_t count);

    // Any thread, lock-free. Null only when a packet was needed and the heap refused it.
    void* allocate()
    {
        for (;;) {
            uint64_t head = m_freeHead.load(std::memory_order_acquire);
            while (pointerOf(head) != 0) {
                std::atomic<uint64_t>* slot = linkOf(pointerOf(head));
                // The slot's memory stays valid (packets are never freed while in use); when
                // it was taken meanwhile, the tag has changed and the swap below fails.
                const uint64_t next = slot->load(std::memory_order_relaxed);
                if (m_freeHead.compare_exchange_weak(head, tagged(next, head),
                                                     std::memory_order_acquire,
                                                     std::memory_order_acquire))
                    return reinterpret_cast<uint8_t*>(pointerOf(head)) + m_iItemOffset;
            }
            if (!allocNewPacket(m_iGrowCount))
                return nullptr;
        }
    }

    // Any thread, lock-free: up to count free items with one swap, never growing. Returns the
    // first (null when none is free); taken and last say how many and which is the last. The
    // items stay linked through their slot headers: chainNext walks from first to last (and not
    // beyond: last's link still points into the free list).
    void* allocateChain(size_t count, size_t& taken, void*& last)
    {
        taken = 0;
        last = nullptr;
        if (count == 0)
            return nullptr;
        uint64_t head = m_freeHead.load(std::memory_order_acquire);
        for (;;) {
            const uint64_t first = pointerOf(head);
            if (first == 0)
                return nullptr;
            // A link read here may be stale when another thread takes or returns items
            // meanwhile; that changes the tag, and the swap below fails and walks again.
            uint64_t tail = first;
            size_t n = 1;
            uint64_t next = linkOf(tail)->load(std::memory_order_relaxed);
            while (n < count && next != 0) {
                tail = next;
                ++n;
                next = linkOf(tail)->load(std::memory_order_relaxed);
            }
            if (m_freeHead.compare_exchange_weak(head, tagged(next, head), std::memory_order_acquire,
                                                 std::memory_order_acquire)) {
                taken = n;
                last = itemOf(tail);
                return itemOf(first);
            }
        }
    }
    // The item after item in a chain from allocateChain.
    void* chainNext(void* item) const
    {
        return itemOf(linkOf(slotOf(item))->load(std::memory_order_relaxed));
    }
    // Joins two chains the caller holds: next follows item.
    void chainLink(void* item, void* next)
    {
        linkOf(slotOf(item))->store(slotOf(next), std::memory_order_relaxed);
    }

    // Any thread, lock-free. A null item is ignored.
    void deallocate(void* item)
    {
        if (item == nullptr)
            return;
        const uint64_t slot = slotOf(item);
        pushChain(slot, slot);
    }

    // Any thread, lock-free: returns the items first, next(first), ... (up to a null) with one
    // swap for all of them; next reads an item's own link, which this leaves untouched.
    // A chain from allocateChain (chainFirst to chainLast) may follow in the same swap.
    template <class Next>
    void deallocateChain(void* first, Next next, void* chainFirst = nullptr, void* chainLast = nullptr)
    {
        if (first == nullptr) {
            if (chainFirst != nullptr)
                pushChain(slotOf(chainFirst), slotOf(chainLast));
            return;
        }
        const uint64_t head = slotOf(first);
        uint64_t last = head;
        for (void* item = next(first); item != nullptr; item = next(item)) {
            const uint64_t slot = slotOf(item);
            linkOf(last)->store(slot, std::memory_order_relaxed);
            last = slot;
        }
        if (chainFirst != nullptr) {
            linkOf(last)->store(slotOf(chainFirst), std::memory_order_relaxed);
            last = slotOf(chainLast);
        }
        pushChain(head, last);
    }
    size_t getItemSize() const { return m_iItemSize; }
    size_t getSlotSize() const { return m_iSlotSize; }
    size_t getGrowCount() const { return m_iGrowCount; }
    size_t getItemOffset() const { return m_iItemOffset; }
    // Statistics, not synchronised with concurrent growth.
    size_t getPacketCount() const;

private:
    static constexpr uint64_t kPointerMask = (uint64_t(1) << 48) - 1;
    static uint64_t pointerOf(uint64_t head) { return head & kPointerMask; }
    // next's pointer with the counter of head raised by one.
    static uint64_t tagged(uint64_t pointer, uint64_t head)
    {
        return (pointer & kPointerMask) | ((head & ~kPointerMask) + (uint64_t(1) << 48));
    }
    uint64_t slotOf(void* item) const { return reinterpret_cast<uint64_t>(static_cast<uint8_t*>(item) - m_iItemOffset); }
    void* itemOf(uint64_t slot) const { return slot != 0 ? reinterpret_cast<uint8_t*>(slot) + m_iItemOffset : nullptr; }
    static std::atomic<uint64_t>* linkOf(uint64_t slot) { return reinterpret_cast<std::atomic<uint64_t>*>(slot); }
    // Puts the chain first..last (linked through their headers) in front of the free list.
    void pushChain(uint64_t first, uint64_t last)
    {
        uint64_t head = m_freeHead.load(std::memory_order_relaxed);
        do {
            linkOf(last)->store(pointerOf(head), std::memory_order_relaxed);
        } while (!m_freeHead.compare_exchange_weak(head, tagged(first, head), std::memory_order_release,
                                                   std::memory_order_relaxed));
    }

    size_t m_iItemSize;
    size_t m_iSlotSize;
    size_t m_iGrowCount;
    uint32_t m_iFlags;
    size_t m_iPacketHeaderSize;
    size_t m_iItemOffset;
    bool m_bOwnsPackets = true;
    std::atomic<uint64_t> m_packetHead{0};  // newest packet, untagged (push only)
    std::atomic<uint64_t> m_freeHead{0};    // first free slot, tagged
};

}  // namespace ZT::GP::Atomic
