/*
 * Turns the previous feedback sample into a gain-reduction envelope between 0 and 1. Each
 * updateRMS() call takes the sample's scaled logarithm, compares it with the stored log threshold
 * and smooths the resulting target with precomputed coefficients. These depend on the sample rate,
 * so a rate change recomputes them; a new threshold setting reaches the detector through
 * refreshThreshold().
 */
#include "G_BusCompState_DSP.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP::CSL {

namespace {
constexpr double kLn08 = -0.2231435513142097; // ln 0.8
}

double G_BusComp_State::log2Limited(double x) {
    // At the bound itself log2 gives -24, and -24 / 32 is the floor, so the curve has no step;
    // zero never reaches the logarithm.
    if (x < kLog2LowerBound) return kLog2Floor;
    return std::log2(x) * 0.03125;
}

G_BusComp_State::G_BusComp_State() {
    m_fLog2Threshold = log2Limited(m_fThresholdLin * kDetectorScale);
    m_fAutoRiseCoeff = coef(m_fAutoRiseExtraMs);
    m_fAutoFallCoeff = coef(m_fAutoFallMs);
}

double G_BusComp_State::coef(double ms) const {
    // Zero time would divide by zero below; a coefficient of 0 makes the envelope jump straight to
    // its target.
    if (ms == 0.0) return 0.0;
    // Over ms worth of samples the factors multiply to 0.8: 10 ms at 44100 Hz is 441 samples, each
    // 0.8^(1/441).
    return std::min(1.0, std::exp(kLn08 / (ms / 1000.0 * m_fSampleRate)));
}

void G_BusComp_State::setSampleRate(double rate) {
    m_fSampleRate = rate;
    m_fAttackCoeff = coef(m_fAttackMs);
    m_fAutoRiseCoeff = coef(m_fAttackMs + m_fAutoRiseExtraMs);
    m_fReleaseCoeff = coef(m_fReleaseMs);
    m_fAutoFallCoeff = coef(m_fAutoFallMs);
}

void G_BusComp_State::refreshThreshold() {
    const double x = compensatedThresholdDb(m_fThresholdDB, m_fThreshCompensDB, m_fInvRatio);
    m_fThresholdLin = std::pow(10.0, x / 20.0);
    m_fLog2Threshold = log2Limited(m_fThresholdLin * kDetectorScale);
}

void G_BusComp_State::updateRMS(double f) {
    // A NaN sample reads as full scale, so one bad input cannot poison the envelope.
    const double a = std::fabs(f) < 1.0 ? std::fabs(f) : 1.0;
    const double level = log2Limited(a);
    // m_fOneMinusRatio is 1 - ratio: at ratio 4, a level one octave (1/32) above the threshold
    // gives 3/32, a gain of 2^-3.
    const double target = std::clamp(-m_fOneMinusRatio * (level - m_fLog2Threshold), 0.0, 1.0);
    if (m_bAutoRelease) {
        // The automatic envelope is stepped first, because the release below falls towards the
        // larger of it and the target.
        const double k = target > m_fAutoEnvelope ? m_fAutoRiseCoeff : m_fAutoFallCoeff;
        m_fAutoEnvelope = k * m_fAutoEnvelope + (1.0 - k) * target;
        if (target > m_fEnvelope)
            m_fEnvelope = m_fAttackCoeff * m_fEnvelope + (1.0 - m_fAttackCoeff) * target;
        else
            m_fEnvelope = m_fReleaseCoeff * m_fEnvelope + (1.0 - m_fReleaseCoeff) * std::max(target, m_fAutoEnvelope);
    } else {
        const double k = target > m_fEnvelope ? m_fAttackCoeff : m_fReleaseCoeff;
        m_fEnvelope = k * m_fEnvelope + (1.0 - k) * target;
    }
}

} // namespace ZT::DSP::CSL
