#pragma once
// Maps a real range min..max linearly onto the host's 0..1. For whole-number parameters the
// way back rounds to the nearest step (ties to even): on 0..5, 0.5 gives 2 and 0.7 gives 4.
// Used as the base of a value adaptor; the audio component sets the range while it registers
// its parameters (main thread, before audio runs).
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "ValueAdaptor_EFK.h"

namespace ZT::EFK::COMP {

template <class T>
class LinearValueConverter : public ValueAdaptor<T> {
public:
    void setRange(float min, float max) { m_fMin = min, m_fMax = max; }
    float getMin() const { return m_fMin; }
    float getMax() const { return m_fMax; }

    // Single precision, as hosts see it. An empty range maps everything to 0.
    float real2Normed(const T& v) const override {
        const float span = m_fMax - m_fMin;
        return span != 0.0f ? (static_cast<float>(v) - m_fMin) / span : 0.0f;
    }
    // A normalised value outside 0..1 (or NaN) from a host is taken as the nearest end of the
    // range, so a step never leaves min..max.
    T normed2Real(const float& n) const override {
        const float c = std::isnan(n) ? 0.0f : std::clamp(n, 0.0f, 1.0f);
        const float real = (m_fMax - m_fMin) * c + m_fMin;
        if constexpr (std::is_same_v<T, int>) return roundToNearestInt(real);
        else return static_cast<T>(real);
    }

private:
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;
};

}  // namespace ZT::EFK::COMP
