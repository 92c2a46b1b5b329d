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
    // Any thread. A null event is ignored.
    void release(BufferedEvent* e) noexcept;
    // Any thread: first and every event after it through m_pNext, in one swap.
    void releaseList(BufferedEvent* first) noexcept;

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
