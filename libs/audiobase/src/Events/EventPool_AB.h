#pragma once
// Pool of event packets over the lock-free packet allocator. Other threads may grow it; the
// audio thread never does: it takes a packet only when one is reserved within the capacity
// that exists, so the allocator never has to add a packet on the audio thread.
#include <atomic>
#include <cstdint>

#include "AtomicRegularAllocator_GP.h"
#include "Event_AB.h"

namespace ZT::AB {

class EventPool {
public:
    // initialCount packets now, growCount more each time another thread finds the pool full.
    EventPool(uint32_t initialCount, uint32_t growCount);
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    // Any thread but the audio thread: grows when full. Throws std::bad_alloc when it cannot.
    BufferedEvent* allocateGrowing();
    // Audio thread: null when the pool is full (nothing is allocated).
    BufferedEvent* allocateNoGrow() noexcept;
    // Audio thread: up to want packets with one count change and one swap (null when the pool
    // is full; nothing is allocated). got and last tell how many and which is the last; from
    // the first, nextReserved walks to last.
    BufferedEvent* reserveNoGrow(uint32_t want, uint32_t& got, BufferedEvent*& last) noexcept;
    BufferedEvent* nextReserved(BufferedEvent* e) const noexcept {
        return static_cast<BufferedEvent*>(m_allocator.chainNext(e));
    }
    // Joins a later reservation (from next) to the last packet of an earlier one.
    void joinReserved(BufferedEvent* last, BufferedEvent* next) noexcept { m_allocator.chainLink(last, next); }
    // Any thread. A null event is ignored.
    void release(BufferedEvent* e) noexcept;
    // Any thread: first and every event after it through m_pNext, then the count reserved
    // packets from reservedFirst to reservedLast (still as reserveNoGrow chained them), in one
    // swap.
    void releaseList(BufferedEvent* first, BufferedEvent* reservedFirst = nullptr,
                     BufferedEvent* reservedLast = nullptr, uint32_t reservedCount = 0) noexcept;

    int64_t getInUse() const { return m_iInUse.load(std::memory_order_relaxed); }
    int64_t getCapacity() const { return m_iCapacity.load(std::memory_order_relaxed); }

private:
    BufferedEvent* take() noexcept;

    ZT::GP::Atomic::RegularAllocator m_allocator;
    uint32_t m_iGrowCount;
    std::atomic<int64_t> m_iInUse{0};
    std::atomic<int64_t> m_iCapacity{0};
};

}  // namespace ZT::AB
