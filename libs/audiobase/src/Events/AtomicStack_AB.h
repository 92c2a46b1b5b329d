#pragma once
// Lock-free stack of items carrying an m_pStackLink member. Any thread pushes; one consumer
// takes the whole stack at once. The head is tagged (48-bit pointer, 16-bit counter raised by
// every swap) so a head popped and pushed again between a read and a swap fails the swap.
#include <atomic>
#include <cstdint>

namespace ZT::AB {

template <class T>
class AtomicStack {
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void push(T* item) noexcept {
        uint64_t head = m_head.load(std::memory_order_relaxed);
        do {
            item->m_pStackLink = pointerOf(head);
        } while (!m_head.compare_exchange_weak(head, tagged(item, head), std::memory_order_release,
                                               std::memory_order_relaxed));
    }
    // The whole stack, newest first, linked through m_pStackLink; null when empty.
    T* takeAll() noexcept {
        uint64_t head = m_head.load(std::memory_order_relaxed);
        while (pointerOf(head) &&
               !m_head.compare_exchange_weak(head, tagged(nullptr, head), std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        }
        return pointerOf(head);
    }
    bool empty() const noexcept { return pointerOf(m_head.load(std::memory_order_acquire)) == nullptr; }

private:
    static constexpr uint64_t kPointerMask = (uint64_t(1) << 48) - 1;
    static T* pointerOf(uint64_t head) { return reinterpret_cast<T*>(head & kPointerMask); }
    static uint64_t tagged(T* p, uint64_t head) {
        return (reinterpret_cast<uint64_t>(p) & kPointerMask) | ((head & ~kPointerMask) + (uint64_t(1) << 48));
    }

    std::atomic<uint64_t> m_head{0};
};

}  // namespace ZT::AB
