#include "Timer_GP.h"

#include <time.h>

namespace ZT::GP {

namespace {
// The monotonic clock's time base: nanoseconds, i.e. numerator 1 over denominator 1.
constexpr std::uint64_t kTimebaseNumer = 1;
constexpr std::uint64_t kTimebaseDenom = 1;
}  // namespace

std::uint64_t Timer::getCurrentTicks() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t Timer::getTicksPerSec() noexcept {
    static const std::uint64_t s_uTicksPerSec =
        static_cast<std::uint64_t>(static_cast<double>(kTimebaseDenom) * 1e9 / static_cast<double>(kTimebaseNumer));
    return s_uTicksPerSec;
}

std::uint32_t Timer::getShortDuration(std::uint64_t a, std::uint64_t b) noexcept {
    return static_cast<std::uint32_t>(b - a);
}

std::uint64_t Timer::convertTicksToMS(std::uint64_t ticks) noexcept {
    // 128-bit product: ticks × 1000 would wrap after about 213 days of nanosecond ticks.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(ticks) * 1000u / getTicksPerSec());
}

std::uint64_t Timer::getShortDurationAsMS(std::uint64_t a, std::uint64_t b) noexcept {
    return convertTicksToMS(b - a);
}

}  // namespace ZT::GP
