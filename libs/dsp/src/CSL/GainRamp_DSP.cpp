#include "GainRamp_DSP.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP::CSL {

namespace {
constexpr double kSpanFactor = 1e-5; // -kSpanDb
static_assert(GainRamp::kSpanDb == 100.0, "kSpanFactor is 10^(-kSpanDb / 20)");
} // namespace

void GainRamp::setSampleRate(double rate) {
    land();
    const double frames = rate * kSeconds;
    // Up to 1e6 frames covers any rate a host runs, and keeps the count well inside its type.
    m_uLength = std::isfinite(frames) && frames >= 1.5 ? static_cast<unsigned int>(std::lround(std::min(frames, 1e6))) : 1u;
}

void GainRamp::setTarget(double target, bool ramp) {
    m_fTarget = target;
    const double from = m_fCurrent;
    if (!ramp || from == target || !(target >= 0.0) || !(from >= 0.0) || !std::isfinite(target) || !std::isfinite(from)) {
        land();
        return;
    }
    const double quiet = std::max(from, target) * kSpanFactor;
    const double a = std::max(from, quiet), b = std::max(target, quiet);
    // Levels so small that their quiet end flushed to 0 have nothing to ramp.
    if (!(a > 0.0) || !(b > 0.0)) {
        land();
        return;
    }
    m_fCurrent = a;
    m_fFactor = std::pow(b / a, 1.0 / static_cast<double>(m_uLength));
    m_uLeft = m_uLength;
}

} // namespace ZT::DSP::CSL
