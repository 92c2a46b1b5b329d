#pragma once
// One pending change per parameter for the audio thread: any thread posts (index, value), the
// audio thread drains every pending slot at the top of its next block. A second post to the same
// index before the drain replaces the first (the last value wins), so memory is fixed by the
// parameter count and the work of one drain is bounded by it, however many posts came in.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ZT::AB {

class ParameterChangeSlots {
public:
    ParameterChangeSlots() = default;
    ParameterChangeSlots(const ParameterChangeSlots&) = delete;
    ParameterChangeSlots& operator=(const ParameterChangeSlots&) = delete;

    // Main thread, before audio runs: room for count parameters; pending changes are dropped.
    void resize(uint32_t count) {
        m_iCount = 0;
        m_pValues = count ? std::make_unique<std::atomic<uint32_t>[]>(count) : nullptr;
        const uint32_t words = (count + 63) / 64;
        m_pPending = words ? std::make_unique<std::atomic<uint64_t>[]>(words) : nullptr;
        for (uint32_t i = 0; i < count; ++i) m_pValues[i].store(0, std::memory_order_relaxed);
        for (uint32_t w = 0; w < words; ++w) m_pPending[w].store(0, std::memory_order_relaxed);
        m_iCount = count;
    }
    uint32_t size() const { return m_iCount; }

    // Any thread; never blocks or allocates. False for an index without a slot.
    bool post(uint32_t index, float value) noexcept {
        if (index >= m_iCount) return false;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        m_pValues[index].store(bits, std::memory_order_relaxed);
        // Release: the drain that sees the mark sees the value (or a later one).
        m_pPending[index / 64].fetch_or(uint64_t(1) << (index % 64), std::memory_order_release);
        return true;
    }

    // Audio thread: apply(index, value) for every pending slot, lowest index first; returns how
    // many were applied.
    template <class Apply>
    uint32_t drain(Apply&& apply) {
        uint32_t applied = 0;
        const uint32_t words = (m_iCount + 63) / 64;
        for (uint32_t w = 0; w < words; ++w) {
            // Most blocks find nothing pending: a plain load spares the locked exchange.
            if (!m_pPending[w].load(std::memory_order_relaxed)) continue;
            uint64_t bits = m_pPending[w].exchange(0, std::memory_order_acquire);
            while (bits) {
                const uint32_t index = w * 64 + uint32_t(std::countr_zero(bits));
                bits &= bits - 1;
                const uint32_t raw = m_pValues[index].load(std::memory_order_relaxed);
                float value;
                std::memcpy(&value, &raw, sizeof value);
                apply(index, value);
                ++applied;
            }
        }
        return applied;
    }

    bool hasPending() const {
        const uint32_t words = (m_iCount + 63) / 64;
        for (uint32_t w = 0; w < words; ++w)
            if (m_pPending[w].load(std::memory_order_relaxed)) return true;
        return false;
    }

private:
    std::unique_ptr<std::atomic<uint32_t>[]> m_pValues;
    std::unique_ptr<std::atomic<uint64_t>[]> m_pPending;
    uint32_t m_iCount = 0;
};

}  // namespace ZT::AB
