#pragma once
// High-resolution tick timer over the monotonic clock. Safe on the audio thread: no allocation,
// no lock, only a clock read.
#include <cstdint>

namespace ZT::GP {

class Timer {
public:
    Timer() = default;

    void doStart() noexcept { m_uStart = getCurrentTicks(); }
    void doStop() noexcept { m_uStop = getCurrentTicks(); }
    std::uint64_t startTicks() const noexcept { return m_uStart; }
    std::uint64_t stopTicks() const noexcept { return m_uStop; }

    static std::uint64_t getCurrentTicks() noexcept;
    // (b - a) keeping only the low 32 bits.
    static std::uint32_t getShortDuration(std::uint64_t a, std::uint64_t b) noexcept;
    // (b - a) in whole milliseconds, truncated.
    static std::uint64_t getShortDurationAsMS(std::uint64_t a, std::uint64_t b) noexcept;
    static std::uint64_t convertTicksToMS(std::uint64_t ticks) noexcept;
    static std::uint64_t getTicksPerSec() noexcept;

private:
    std::uint64_t m_uStart = 0;
    std::uint64_t m_uStop = 0;
};

}  // namespace ZT::GP
