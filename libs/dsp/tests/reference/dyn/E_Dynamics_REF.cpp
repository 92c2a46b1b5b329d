// The dynamics core and the sidechain gain processor as they were before their loops were
// restructured for speed, kept verbatim (renamed into namespace dynref) as the reference the new
// loops must reproduce.
#include "E_Dynamics_REF.h"

#include <algorithm>
#include <cmath>

namespace dynref {

namespace {
constexpr double kBoost = 3.1622776601683795; // +10 dB
// Detector floor: 10^-7.2 mean square, -72 dB.
constexpr double kMeanSquareFloor = 6.309573444801929e-08;
// Must equal 10·log10 of the mean-square floor, so the level does not jump where evaluate switches
// between the logarithm and this constant.
constexpr double kLevelFloorDb = -72.0;
// Last point of the release curve, seconds.
constexpr double kReleaseCurveEnd = 2.0;

double dBToGain(double dB) { return std::pow(10.0, dB / 20.0); }
} // namespace

// Each point is about 1.349 times the one before (the tenth root of 20), so equal control travel
// multiplies the release time by an equal factor.
const double E_Dynamics::mRelease_Curve[11] = {0.1,    0.1349, 0.1821, 0.2456, 0.3314, 0.4472,
                                               0.6034, 0.8142, 1.0986, 1.4823, 2.0};

// Later methods dereference these pointers without a null check, so every slot has to be filled
// here.
E_Dynamics::E_Dynamics() {
    for (auto& m : m_aCompMeter) m = std::make_unique<GRMeter_instant>();
    for (auto& m : m_aGateMeter) m = std::make_unique<GRMeter_instant>();
    for (auto& s : m_aState) s = std::make_unique<E_Dyn_State>();
    for (auto& p : m_aParams) p = std::make_unique<FXParameter<11>>();

    m_aParams[Ratio]->setRange(1.0, 6.0, true);
    // The range runs downward: turning this control up lowers the threshold.
    m_aParams[ThresholdComp]->setRange(10.0, -20.0, false);
    m_aParams[ReleaseComp]->setRange(0.1, 4.0, true);
    m_aParams[ReleaseComp]->setCurve(mRelease_Curve);
    m_aParams[Range]->setRange(0.0, 40.0, false);
    m_aParams[ThresholdGE]->setRange(-30.0, 10.0, false);
    m_aParams[ReleaseGE]->setRange(0.1, 4.0, true);
    m_aParams[ReleaseGE]->setCurve(mRelease_Curve);
    m_aParams[Output]->setRange(-90.0, 12.0, false);
    m_aParams[Dry]->setRange(-90.0, 12.0, false);
}

bool E_Dynamics::onSetSampleRate(float rate, int /*blockSize*/) {
    // The negated comparison also rejects NaN. A refused rate returns before any state or meter
    // has changed.
    if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
    for (unsigned int c = 0; c < 2; ++c) {
        m_aState[c]->setSampleRate(rate);
        m_aCompMeter[c]->setSampleRate(rate);
        m_aGateMeter[c]->setSampleRate(rate);
    }
    return true;
}

void E_Dynamics::setParameter(unsigned int index, float value) {
    if (index >= kNumParameters) return;
    // Normalised values outside 0..1 would leave the curves' and formulas' domains (the make-up
    // formula divides by zero for a ratio value near 1.27); NaN is ignored.
    if (std::isnan(value)) return;
    const double n = std::clamp(static_cast<double>(value), 0.0, 1.0);
    // Stored before applying, because applyParameter and the two calculate helpers read m_aParams
    // as well as n.
    m_aParams[index]->value = n;
    applyParameter(index, n);
}

void E_Dynamics::applyParameter(unsigned int index, double n) {
    auto& s0 = *m_aState[0];
    auto& s1 = *m_aState[1];
    auto both = [&](auto&& f) {
        f(s0);
        f(s1);
    };
    switch (index) {
    case Ratio: {
        // Decibels of gain per decibel of envelope: ratio 1 gives 0 (no reduction), ratio 4 gives
        // -0.75, so an envelope of 10 dB means -7.5 dB.
        const double slope = 1.0 / m_aParams[Ratio]->getCurrentActualValue() - 1.0;
        // Make-up depends on ratio and threshold together, so both cases recompute it.
        const double makeup = dBToGain(calculateMakeup());
        both([&](E_Dyn_State& s) {
            s.m_fSlope = slope;
            s.m_fMakeup = makeup;
        });
        break;
    }
    case KneeType: {
        const double knee = n > 0.5 ? 6.0 : 17.0;
        // The offset depends on the knee and the release mode, so a change of either refreshes it.
        const double comp = calculateThreshComp();
        both([&](E_Dyn_State& s) {
            s.m_fKnee = knee;
            s.m_fThreshComp = comp;
        });
        break;
    }
    case ThresholdComp: {
        const double thr = m_aParams[ThresholdComp]->getCurrentActualValue() - 20.0;
        const double makeup = dBToGain(calculateMakeup());
        both([&](E_Dyn_State& s) {
            s.m_fThreshold = thr;
            s.m_fMakeup = makeup;
        });
        break;
    }
    case RelMode: {
        const double comp = calculateThreshComp();
        both([&](E_Dyn_State& s) {
            s.m_bLinearRelease = n > 0.5;
            s.m_fThreshComp = comp;
        });
        break;
    }
    case AtkModeComp: {
        const double ms = n > 0.5 ? 1.5 : 50.0;
        both([&](E_Dyn_State& s) {
            s.m_fAttackTime = ms;
            // Times are stored in milliseconds, but timeCoeff is given seconds.
            s.m_fAttackCoeff = E_Dyn_State::timeCoeff(ms / 1000.0, s.m_fSampleRate);
        });
        break;
    }
    case ReleaseComp: {
        const double sec = m_aParams[ReleaseComp]->getCurrentActualValue();
        both([&](E_Dyn_State& s) {
            s.m_fReleaseTime = sec * 1000.0 / 3.0;
            // The linear release step is in dB per sample. A control time of 1 s stores 333.3 ms,
            // which over 3600 is 0.0926 s per dB, so the envelope falls 10.8 dB in that second at
            // any sample rate.
            s.m_fLinearReleaseStep = 1.0 / ((s.m_fReleaseTime / 3600.0) * s.m_fSampleRate);
            s.m_fReleaseCoeff = E_Dyn_State::timeCoeff(s.m_fReleaseTime / 1000.0, s.m_fSampleRate);
        });
        break;
    }
    case Range:
    // Range and release feed each other's results, so both parameters run the same code. With g =
    // 1 and sec = 2 the time is (0.2 + 2) * 500 = 1100 ms; with g = 0 and sec = 0.1 it is 50 ms.
    case ReleaseGE: {
        const double sec = m_aParams[ReleaseGE]->getCurrentActualValue();
        const double g = m_aParams[Range]->value;
        const double h = m_aParams[ReleaseGE]->value;
        const double ms = (kReleaseCurveEnd * 0.1 * g + sec) * 1000.0 * 0.5;
        const double range = (47.5 - 1.5 * h) * g;
        both([&](E_Dyn_State& s) {
            s.m_fGEReleaseTime = ms;
            s.m_fGEReleaseCoeff = E_Dyn_State::timeCoeff(ms / 1000.0, s.m_fSampleRate);
            s.m_fGERange = range;
        });
        break;
    }
    case ThresholdGE:
        // Runs from -72.5 dB at 0 to -4.5 dB at 1. The lowest setting lies just under the
        // detector's -72 dB floor, so the measured level cannot fall below it.
        both([&](E_Dyn_State& s) { s.m_fGEThreshold = 68.0 * n - 72.5; });
        break;
    case Mode:
        both([&](E_Dyn_State& s) { s.m_bExpand = n > 0.5; });
        break;
    case AtkModeGE: {
        const double ms = n > 0.5 ? 0.1 : 13.0;
        both([&](E_Dyn_State& s) {
            s.m_fGEAttackTime = ms;
            s.m_fGEAttackCoeff = E_Dyn_State::timeCoeff(ms / 1000.0, s.m_fSampleRate);
        });
        break;
    }
    case Link:
        m_bLink = n > 0.5;
        break;
    case SCMode:
        m_bSidechain = n > 0.5;
        break;
    case Output:
    case Dry: {
        // Exactly 0 mutes rather than giving -90 dB.
        const double gain = n == 0.0 ? 0.0 : dBToGain(-90.0 + 102.0 * n);
        both([&](E_Dyn_State& s) { (index == Output ? s.m_fWetGain : s.m_fDryGain) = gain; });
        break;
    }
    case Boost:
        m_fBoost = n > 0.5 ? kBoost : 1.0;
        break;
    default: // meters: stored only
        break;
    }
}

float E_Dynamics::getParameter(unsigned int index) const {
    if (index >= kNumParameters) return 0.0f;
    // Both meter parameters report channel 0 only, as a stepped LED value instead of a gain.
    if (index == CompMeter) return ledStep(*m_aCompMeter[0]);
    if (index == GateMeter) return ledStep(*m_aGateMeter[0]);
    return static_cast<float>(m_aParams[index]->rangeValue(m_aParams[index]->value));
}

// Result in dB, from the normalised values, not the actual ratio and threshold. Ratio or threshold
// at 0 makes a factor zero and leaves 0.44 dB; both at 1 give 5.9 + 0.44 = 6.34 dB. Within 0..1 Q
// stays positive, so no division by zero occurs.
double E_Dynamics::calculateMakeup() {
    const double a = m_aParams[Ratio]->value;
    const double b = m_aParams[ThresholdComp]->value;
    const double R = 10.0 * (1.0 - a);
    const double T = 10.0 * (1.0 - b);
    const double Q = 2.7 * R / (2.7 + R) + (10.0 - R);
    return ((10.0 - R) / Q) * ((10.0 - T) * Q / (T * (10.0 - T) + 10.0 * Q)) * 5.9 + 0.44;
}

// Added to the threshold in dB: 8.5 for the wide knee plus 2 for linear release. The 17 dB knee
// therefore starts 8.5 dB below the set threshold with exponential release.
double E_Dynamics::calculateThreshComp() {
    return (m_aParams[KneeType]->value > 0.5 ? 0.0 : 8.5) + (m_aParams[RelMode]->value > 0.5 ? 2.0 : 0.0);
}

float E_Dynamics::meterAsLED(const GRMeter* meter, double dB) const {
    // The reading is in units of 20 dB, so 0.5 stands for 10 dB.
    return meter->read() >= dB / 20.0 ? 1.0f : 0.0f;
}

float E_Dynamics::ledStep(const GRMeter& m) const {
    // Tested from the highest step down, so the first match wins: a reading of 0.5 fails 20 and
    // 14, passes 10 and returns 0.6.
    if (meterAsLED(&m, 20.0) > 0.0f) return 1.0f;
    if (meterAsLED(&m, 14.0) > 0.0f) return 0.8f;
    if (meterAsLED(&m, 10.0) > 0.0f) return 0.6f;
    if (meterAsLED(&m, 6.0) > 0.0f) return 0.4f;
    if (meterAsLED(&m, 3.0) > 0.0f) return 0.2f;
    return 0.0f;
}

// Runs the detectors for one frame and leaves the gains in members for apply, without changing
// frame.
void E_Dynamics::evaluate(double* frame) {
    m_fLinkedGain = 100.0;
    m_fMinCompGain = 100.0;
    m_fMaxGEGain = 0.0;
    m_fMinGEGain = 100.0;
    for (unsigned int c = 0; c < 2; ++c) {
        E_Dyn_State& s = *m_aState[c];
        const double x = frame[c] * m_fBoost;

        // The argument order of std::min matters: a NaN square compares false and yields 1.0, so a
        // bad sample counts as full scale instead of sticking in the mean square.
        s.m_fMeanSquare = (1.0 - s.m_fDetectorCoeff) * std::min(1.0, x * x) + s.m_fMeanSquare * s.m_fDetectorCoeff;
        s.m_fLevel = s.m_fMeanSquare > kMeanSquareFloor ? 10.0 * std::log10(s.m_fMeanSquare) : kLevelFloorDb;

        double o = s.m_fLevel - s.m_fThreshold - s.m_fThreshComp;
        // Quadratic knee, reaching m_fKnee dB either side of the threshold. With a knee of 6, o =
        // -6 gives 0, o = 0 gives 1.5 and o = 6 gives 6, so it joins both straight parts without a
        // step.
        if (s.m_fKnee > std::fabs(o)) o = (o + s.m_fKnee) * (o + s.m_fKnee) / (4.0 * s.m_fKnee);
        const double t = std::max(0.0, o);

        // The envelope is in dB of overshoot. The linear branch limits its step to the remaining
        // distance, so it lands on t and never undershoots it.
        if (t > s.m_fEnvelope)
            s.m_fEnvelope = s.m_fEnvelope * s.m_fAttackCoeff + t * (1.0 - s.m_fAttackCoeff);
        else if (s.m_bLinearRelease)
            s.m_fEnvelope -= std::min(s.m_fLinearReleaseStep, s.m_fEnvelope - t);
        else
            s.m_fEnvelope = s.m_fEnvelope * s.m_fReleaseCoeff + t * (1.0 - s.m_fReleaseCoeff);

        s.m_fCompGain = std::pow(10.0, s.m_fEnvelope * s.m_fSlope / 20.0);
        s.updateGEGainFactor();

        // The stronger reduction wins; the two are not multiplied. 6 dB from the compressor and 10
        // dB from the gate give 10 dB, not 16.
        m_aGain[c] = std::min(s.m_fGEGain, s.m_fCompGain);
        m_fLinkedGain = std::min(m_fLinkedGain, m_aGain[c]);
        m_fMinCompGain = std::min(s.m_fCompGain, m_fMinCompGain);
        m_fMaxGEGain = std::max(s.m_fGEGain, m_fMaxGEGain);
        m_fMinGEGain = std::min(s.m_fGEGain, m_fMinGEGain);
    }
}

// Needs the gains of an evaluate call for the same frame, with frame now holding the main signal.
void E_Dynamics::apply(double* frame) {
    for (unsigned int c = 0; c < 2; ++c) {
        const E_Dyn_State& s = *m_aState[c];
        const double x = frame[c];
        double y = x * m_fBoost * (m_bLink ? m_fLinkedGain : m_aGain[c]);
        m_aCompMeter[c]->track(m_bLink || m_bMeterLink ? m_fMinCompGain : s.m_fCompGain);
        // With meter link on, linked channels show the lowest gate gain and unlinked ones the
        // highest; with it off, each channel shows its own.
        m_aGateMeter[c]->track(!m_bMeterLink ? s.m_fGEGain : (m_bLink ? m_fMinGEGain : m_fMaxGEGain));
        // Applied after the meters have tracked and only to the wet path, so neither the readings
        // nor the dry signal include make-up.
        y *= s.m_fMakeup;
        frame[c] = y * s.m_fWetGain + x * s.m_fDryGain; // dry taken before the boost
    }
}

void E_Dynamics::processAudio(const float* const* in, float* const* out, unsigned int frames,
                              const MidiEvent* /*events*/, unsigned int /*numEvents*/) {
    // A host without a sidechain bus may hand no buffers for it: the detector then hears silence.
    const bool sidechain = m_bSidechain;
    // With the sidechain on, in must have four entries, though the last two may be null.
    const float* sc0 = sidechain ? in[2] : nullptr;
    const float* sc1 = sidechain ? in[3] : nullptr;
    for (unsigned int i = 0; i < frames; ++i) {
        double frame[2];
        if (sidechain) {
            const float a = sc0 ? sc0[i] : 0.0f;
            const float b = sc1 ? sc1[i] : 0.0f;
            const float m = (a + b) * 0.5f; // mono sidechain, single precision
            frame[0] = frame[1] = m;
        } else {
            frame[0] = in[0][i];
            frame[1] = in[1][i];
        }
        evaluate(frame);
        // The detector frame held the sidechain, so the main inputs are loaded before the gain is
        // applied. All inputs of a frame are read before its outputs are written, so in and out
        // may share buffers.
        if (sidechain) {
            frame[0] = in[0][i];
            frame[1] = in[1][i];
        }
        apply(frame);
        out[0][i] = static_cast<float>(frame[0]);
        out[1][i] = static_cast<float>(frame[1]);
    }
}

} // namespace dynref
