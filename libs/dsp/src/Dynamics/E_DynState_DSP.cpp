/*
 * Turns time settings into smoothing coefficients and runs one channel's gate or expander from
 * detector level to linear gain. The coefficients depend on the sample rate, so a new rate
 * recomputes them from the stored times. E_Dynamics::processFrames repeats the gate arithmetic in
 * vector form, so a change here must be matched there.
 */
#include "E_DynState_DSP.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP::CSL {

namespace {
constexpr double kMinusLn5 = -1.6094379124341003;

// The detector's mean-square smoothing time: 8.25 ms, long enough to hold a 50 Hz sine's level
// steady between its peaks, short enough not to blur the attack times.
constexpr double kDetectorSeconds = 8.25e-3;
} // namespace

double E_Dyn_State::timeCoeff(double seconds, double rate) {
    if (seconds == 0.0) return 0.0;
    return std::min(1.0, std::exp(kMinusLn5 / (seconds * rate)));
}

E_Dyn_State::E_Dyn_State() { m_fDetectorCoeff = timeCoeff(kDetectorSeconds, m_fSampleRate); }

void E_Dyn_State::setSampleRate(double rate) {
    m_fSampleRate = rate;
    m_fDetectorCoeff = timeCoeff(kDetectorSeconds, rate);
    m_fAttackCoeff = timeCoeff(m_fAttackTime / 1000.0, rate);
    m_fReleaseCoeff = timeCoeff(m_fReleaseTime / 1000.0, rate);
    // A release time of 3600 ms falls 1 dB per second, 360 ms falls 10.
    m_fLinearReleaseStep = 1.0 / ((m_fReleaseTime / 3600.0) * rate);
    m_fGEAttackCoeff = timeCoeff(m_fGEAttackTime / 1000.0, rate);
    m_fGEReleaseCoeff = timeCoeff(m_fGEReleaseTime / 1000.0, rate);
}

void E_Dyn_State::clearSignal() {
    const E_Dyn_State fresh;
    m_fEnvelope = fresh.m_fEnvelope;
    m_fMeanSquare = fresh.m_fMeanSquare;
    m_fLevel = fresh.m_fLevel;
    m_fCompGain = fresh.m_fCompGain;
    m_fGEAttenuation = fresh.m_fGEAttenuation;
    m_fGEGain = fresh.m_fGEGain;
    m_fGateHysteresis = fresh.m_fGateHysteresis;
    m_fGELevel = fresh.m_fGELevel;
}

void E_Dyn_State::updateGEGainFactor() {
    const double L = m_fLevel;
    const double lc = L > m_fGELevel ? m_fGEAttackCoeff : m_fGEReleaseCoeff;
    m_fGELevel = m_fGELevel * lc + L * (1.0 - lc);

    double d = m_bExpand ? m_fGEThreshold - L : m_fGEThreshold - m_fGELevel;
    d = std::max(0.0, d);

    double target;
    // The gate's hysteresis depends on its last decision: with a threshold of -20 dB and the
    // default 4.8, an open gate closes below -27.8 dB and a closed one reopens from -23 dB.
    if (m_bExpand) {
        target = d;
    } else if (m_fGEThreshold - m_fGateHysteresis > m_fGELevel) {
        target = 150.0; // closed
        m_fGateHysteresis = 3.0;
    } else {
        target = 0.0;
        m_fGateHysteresis = m_fGateHysteresisOpen + 3.0;
    }
    target = std::min(target, 180.0);

    double ac;
    if (m_fGEAttenuation > target) {
        ac = m_fGEAttackCoeff;
        if (!m_bExpand) ac /= 1.1;
    } else {
        ac = m_fGEReleaseCoeff;
    }
    m_fGEAttenuation = m_fGEAttenuation * ac + target * (1.0 - ac);
    // Capped after smoothing, so a closing gate heads for 150 dB and reaches a 40 dB range in
    // about a fifth of the release time.
    m_fGEAttenuation = std::min(m_fGEAttenuation, m_fGERange);
    m_fGEGain = std::pow(10.0, m_fGEAttenuation / -20.0);
}

} // namespace ZT::DSP::CSL
