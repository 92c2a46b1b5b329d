#pragma once
// Click counts for window systems that report single presses only: a press of the same button
// within the double-click time and distance of the previous one counts one more.
#include <cstdint>
#include <cstdlib>

namespace ZT::WINSYS {

class ClickCounter {
public:
    static constexpr uint64_t kIntervalMicros = 400000;
    static constexpr int32_t kDistance = 4;

    // A press; returns its click count (1, 2, 3 ...).
    int32_t press(uint64_t window, int32_t button, int32_t x, int32_t y, uint64_t nowMicros) {
        const bool chained = m_iCount > 0 && window == m_iWindow && button == m_iButton &&
                             nowMicros - m_iTime <= kIntervalMicros && std::abs(x - m_iX) <= kDistance &&
                             std::abs(y - m_iY) <= kDistance;
        m_iCount = chained ? m_iCount + 1 : 1;
        m_iWindow = window;
        m_iButton = button;
        m_iX = x;
        m_iY = y;
        m_iTime = nowMicros;
        return m_iCount;
    }
    int32_t current() const { return m_iCount; }

private:
    int32_t m_iCount = 0;
    uint64_t m_iWindow = 0;
    int32_t m_iButton = -1;
    int32_t m_iX = 0, m_iY = 0;
    uint64_t m_iTime = 0;
};

}  // namespace ZT::WINSYS
