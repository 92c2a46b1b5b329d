#include "E_Dynamics_DSP.h"

#include "LaneMath_DSP.h"
#include "PairMath_DSP.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace ZT::DSP::CSL {

namespace {
constexpr double kBoost = 3.1622776601683795; // +10 dB
// Detector floor: 10^-7.2 mean square, -72 dB.
constexpr double kMeanSquareFloor = 6.309573444801929e-08;
constexpr double kLevelFloorDb = -72.0;
// Last point of the release curve, seconds.
constexpr double kReleaseCurveEnd = 2.0;

double dBToGain(double dB) { return std::pow(10.0, dB / 20.0); }
} // namespace

const double E_Dynamics::mRelease_Curve[11] = {0.1,    0.1349, 0.1821, 0.2456, 0.3314, 0.4472,
                                               0.6034, 0.8142, 1.0986, 1.4823, 2.0};

E_Dynamics::E_Dynamics() {
    for (auto& m : m_aCompMeter) m = std::make_unique<GRMeter_instant>();
    for (auto& m : m_aGateMeter) m = std::make_unique<GRMeter_instant>();
    for (auto& s : m_aState) s = std::make_unique<E_Dyn_State>();
    for (auto& p : m_aParams) p = std::make_unique<FXParameter<11>>();

    m_aParams[Ratio]->setRange(1.0, 6.0, true);
    m_aParams[ThresholdComp]->setRange(10.0, -20.0, false);
    m_aParams[ReleaseComp]->setRange(0.1, 4.0, true);
    m_aParams[ReleaseComp]->setCurve(mRelease_Curve);
    m_aParams[Range]->setRange(0.0, 40.0, false);
    m_aParams[ThresholdGE]->setRange(-30.0, 10.0, false);
    m_aParams[ReleaseGE]->setRange(0.1, 4.0, true);
    m_aParams[ReleaseGE]->setCurve(mRelease_Curve);
    m_aParams[Output]->setRange(-90.0, 12.0, false);
    m_aParams[Dry]->setRange(-90.0, 12.0, false);
    retargetLevels();
}

bool E_Dynamics::onSetSampleRate(float rate, int /*blockSize*/) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
    for (unsigned int c = 0; c < 2; ++c) {
        m_aState[c]->setSampleRate(rate);
        m_aCompMeter[c]->setSampleRate(rate);
        m_aGateMeter[c]->setSampleRate(rate);
    }
    m_wetRamp.setSampleRate(rate);
    m_dryRamp.setSampleRate(rate);
    m_bRampArmed = false;
    m_uSlopeLeft = 0;
    return true;
}

void E_Dynamics::onReset() {
    m_wetRamp.land();
    m_dryRamp.land();
    m_bRampArmed = false;
    m_uSlopeLeft = 0;
    // A restarted transport must not be ducked or gated by the signal before it: the detectors,
    // gains and meters start as a fresh core's.
    for (unsigned int c = 0; c < 2; ++c) {
        m_aState[c]->clearSignal();
        m_aCompMeter[c]->setReading(0.0);
        m_aGateMeter[c]->setReading(0.0);
        m_aGain[c] = 1.0;
    }
    m_fLinkedGain = m_fMinCompGain = m_fMaxGEGain = m_fMinGEGain = 1.0;
}

void E_Dynamics::retargetLevels() {
    const E_Dyn_State& s = *m_aState[0];
    // The factor the frame loop applies, formed as it forms it.
    m_wetRamp.setTarget(m_fBoost * s.m_fMakeup * s.m_fWetGain, m_bRampArmed);
    m_dryRamp.setTarget(s.m_fDryGain, m_bRampArmed);
}

void E_Dynamics::setParameter(unsigned int index, float value) {
    if (index >= kNumParameters) return;
    // Normalised values outside 0..1 would leave the curves' and formulas' domains (the make-up
    // formula divides by zero for a ratio value near 1.27); NaN is ignored.
    if (std::isnan(value)) return;
    const double n = std::clamp(static_cast<double>(value), 0.0, 1.0);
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
        const double slope = 1.0 / m_aParams[Ratio]->getCurrentActualValue() - 1.0;
        const double makeup = dBToGain(calculateMakeup());
        const double from = m_uSlopeLeft != 0 ? m_fSlopeNow : s0.m_fSlope;
        both([&](E_Dyn_State& s) {
            s.m_fSlope = slope;
            s.m_fMakeup = makeup;
        });
        retargetLevels();
        // The gain reduction follows the slope at once; moved with the make-up, a ratio change
        // on a signal being compressed is no jump.
        const unsigned int frames = m_wetRamp.getLength();
        m_uSlopeLeft = 0;
        if (m_bRampArmed && frames > 1 && from != slope && std::isfinite(from)) {
            m_fSlopeNow = from;
            m_fSlopeStep = (slope - from) / static_cast<double>(frames);
            m_uSlopeLeft = frames;
        }
        break;
    }
    case KneeType: {
        const double knee = n > 0.5 ? 6.0 : 17.0;
        const double comp = calculateThreshComp();
        both([&](E_Dyn_State& s) {
            s.m_fKnee = knee;
            s.m_fThreshComp = comp;
        });
        break;
    }
    case ThresholdComp: {
        const double thr = thresholdSettingDbAt(n);
        const double makeup = dBToGain(calculateMakeup());
        both([&](E_Dyn_State& s) {
            s.m_fThreshold = thr;
            s.m_fMakeup = makeup;
        });
        retargetLevels();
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
            s.m_fAttackCoeff = E_Dyn_State::timeCoeff(ms / 1000.0, s.m_fSampleRate);
        });
        break;
    }
    case ReleaseComp: {
        const double ms = compReleaseMsAt(n);
        both([&](E_Dyn_State& s) {
            s.m_fReleaseTime = ms;
            s.m_fLinearReleaseStep = 1.0 / ((s.m_fReleaseTime / kLinearReleaseDbPerSecondMs) * s.m_fSampleRate);
            s.m_fReleaseCoeff = E_Dyn_State::timeCoeff(s.m_fReleaseTime / 1000.0, s.m_fSampleRate);
        });
        break;
    }
    case Range:
    case ReleaseGE: {
        const double g = m_aParams[Range]->value;
        const double h = m_aParams[ReleaseGE]->value;
        const double ms = gateReleaseMsAt(g, h);
        const double range = gateRangeDbAt(g, h);
        both([&](E_Dyn_State& s) {
            s.m_fGEReleaseTime = ms;
            s.m_fGEReleaseCoeff = E_Dyn_State::timeCoeff(ms / 1000.0, s.m_fSampleRate);
            s.m_fGERange = range;
        });
        break;
    }
    case ThresholdGE:
        both([&](E_Dyn_State& s) { s.m_fGEThreshold = gateThresholdDbAt(n); });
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
        retargetLevels();
        break;
    }
    case Boost:
        // The detector hears the boost at once (its attack smooths it); the output, through
        // the ramp.
        m_fBoost = n > 0.5 ? kBoost : 1.0;
        retargetLevels();
        break;
    default: // meters: stored only
        break;
    }
}

float E_Dynamics::getParameter(unsigned int index) const {
    if (index >= kNumParameters) return 0.0f;
    if (index == CompMeter) return ledStep(*m_aCompMeter[0]);
    if (index == GateMeter) return ledStep(*m_aGateMeter[0]);
    return static_cast<float>(naturalValueAt(index, m_aParams[index]->value));
}

double E_Dynamics::naturalValueAt(unsigned int index, double n) const {
    return index < kNumParameters ? m_aParams[index]->rangeValue(n) : 0.0;
}

double E_Dynamics::compThresholdDbAt(double threshold, double kneeType, double relMode) const {
    return thresholdSettingDbAt(threshold) + threshCompDbAt(kneeType, relMode);
}

double E_Dynamics::threshCompDbAt(double kneeType, double relMode) {
    return (kneeType > 0.5 ? 0.0 : 8.5) + (relMode > 0.5 ? 2.0 : 0.0);
}

double E_Dynamics::compReleaseMsAt(double release) const {
    return m_aParams[ReleaseComp]->actualValueAt(release) * 1000.0 / 3.0;
}

double E_Dynamics::compLinearReleaseDbPerSecondAt(double release, double ratio) const {
    return (1.0 - 1.0 / ratio) * kLinearReleaseDbPerSecondMs / compReleaseMsAt(release);
}

double E_Dynamics::gateReleaseMsAt(double range, double release) const {
    return (kReleaseCurveEnd * 0.1 * range + m_aParams[ReleaseGE]->actualValueAt(release)) * 1000.0 * 0.5;
}

double E_Dynamics::calculateMakeup() {
    const double a = m_aParams[Ratio]->value;
    const double b = m_aParams[ThresholdComp]->value;
    const double R = 10.0 * (1.0 - a);
    const double T = 10.0 * (1.0 - b);
    const double Q = 2.7 * R / (2.7 + R) + (10.0 - R);
    return ((10.0 - R) / Q) * ((10.0 - T) * Q / (T * (10.0 - T) + 10.0 * Q)) * 5.9 + 0.44;
}

double E_Dynamics::calculateThreshComp() {
    return threshCompDbAt(m_aParams[KneeType]->value, m_aParams[RelMode]->value);
}

float E_Dynamics::meterAsLED(const GRMeter* meter, double dB) const {
    return meter->read() >= dB / 20.0 ? 1.0f : 0.0f;
}

float E_Dynamics::ledStep(const GRMeter& m) const {
    if (meterAsLED(&m, 20.0) > 0.0f) return 1.0f;
    if (meterAsLED(&m, 14.0) > 0.0f) return 0.8f;
    if (meterAsLED(&m, 10.0) > 0.0f) return 0.6f;
    if (meterAsLED(&m, 6.0) > 0.0f) return 0.4f;
    if (meterAsLED(&m, 3.0) > 0.0f) return 0.2f;
    return 0.0f;
}

void E_Dynamics::evaluate(double* frame) {
    m_fLinkedGain = 100.0;
    m_fMinCompGain = 100.0;
    m_fMaxGEGain = 0.0;
    m_fMinGEGain = 100.0;
    const bool slopeRamp = m_uSlopeLeft != 0;
    const double slopeNow = slopeRamp ? stepSlope() : 0.0;
    for (unsigned int c = 0; c < 2; ++c) {
        E_Dyn_State& s = *m_aState[c];
        const double x = frame[c] * m_fBoost;

        s.m_fMeanSquare = (1.0 - s.m_fDetectorCoeff) * std::min(1.0, x * x) + s.m_fMeanSquare * s.m_fDetectorCoeff;
        s.m_fLevel = s.m_fMeanSquare > kMeanSquareFloor ? 10.0 * std::log10(s.m_fMeanSquare) : kLevelFloorDb;

        double o = s.m_fLevel - s.m_fThreshold - s.m_fThreshComp;
        if (s.m_fKnee > std::fabs(o)) o = (o + s.m_fKnee) * (o + s.m_fKnee) / (4.0 * s.m_fKnee);
        const double t = std::max(0.0, o);

        if (t > s.m_fEnvelope)
            s.m_fEnvelope = s.m_fEnvelope * s.m_fAttackCoeff + t * (1.0 - s.m_fAttackCoeff);
        else if (s.m_bLinearRelease)
            s.m_fEnvelope -= std::min(s.m_fLinearReleaseStep, s.m_fEnvelope - t);
        else
            s.m_fEnvelope = s.m_fEnvelope * s.m_fReleaseCoeff + t * (1.0 - s.m_fReleaseCoeff);

        s.m_fCompGain = std::pow(10.0, s.m_fEnvelope * (slopeRamp ? slopeNow : s.m_fSlope) / 20.0);
        s.updateGEGainFactor();

        m_aGain[c] = std::min(s.m_fGEGain, s.m_fCompGain);
        m_fLinkedGain = std::min(m_fLinkedGain, m_aGain[c]);
        m_fMinCompGain = std::min(s.m_fCompGain, m_fMinCompGain);
        m_fMaxGEGain = std::max(s.m_fGEGain, m_fMaxGEGain);
        m_fMinGEGain = std::min(s.m_fGEGain, m_fMinGEGain);
    }
}

void E_Dynamics::apply(double* frame) {
    // While a level ramps, this frame's level stands in for the settled factors; a settled
    // level keeps the settled arithmetic.
    const bool wetRamp = m_wetRamp.isRamping(), dryRamp = m_dryRamp.isRamping();
    const double wetNow = wetRamp ? m_wetRamp.step() : 0.0;
    const double dryNow = dryRamp ? m_dryRamp.step() : 0.0;
    for (unsigned int c = 0; c < 2; ++c) {
        const E_Dyn_State& s = *m_aState[c];
        const double x = frame[c];
        const double g = m_bLink ? m_fLinkedGain : m_aGain[c];
        m_aCompMeter[c]->track(m_bLink || m_bMeterLink ? m_fMinCompGain : s.m_fCompGain);
        m_aGateMeter[c]->track(!m_bMeterLink ? s.m_fGEGain : (m_bLink ? m_fMinGEGain : m_fMaxGEGain));
        const double y = wetRamp ? x * g * wetNow : x * m_fBoost * g * s.m_fMakeup * s.m_fWetGain;
        frame[c] = y + x * (dryRamp ? dryNow : s.m_fDryGain); // dry taken before the boost
    }
}

// Both channels at once in the two lanes of a vector, with evaluate's and apply's arithmetic,
// in chunks of eight frames: the short chains that run from frame to frame (mean square,
// envelope, gate level and attenuation) go frame by frame, while the logarithm of the detector
// levels and the two powers of ten, which hang off them, are taken for the whole chunk at once
// in vector lanes (each lane bit for bit the pair function). The meters follow their gains at
// once, so only the last frame's readings are kept.
template <bool Sidechain, bool Gate, bool LinearRelease>
ZT_LANE_LOOP void E_Dynamics::processFrames(const float* const* in, float* const* out, unsigned int frames) {
    using namespace PairMath;
    namespace LM = LaneMath;
    // A host without a sidechain bus may hand no buffers for it: the detector then hears silence.
    const float* sc0 = Sidechain ? in[2] : nullptr;
    const float* sc1 = Sidechain ? in[3] : nullptr;
    E_Dyn_State& s0 = *m_aState[0];
    E_Dyn_State& s1 = *m_aState[1];
    auto pair = [&](double E_Dyn_State::*f) { return v2d{s0.*f, s1.*f}; };
    const v2d boost = splat(m_fBoost);
    const v2d dc = pair(&E_Dyn_State::m_fDetectorCoeff);
    const v2d oneMinusDc = 1.0 - dc;
    const v2d threshold = pair(&E_Dyn_State::m_fThreshold);
    const v2d thresholdSum = threshold + pair(&E_Dyn_State::m_fThreshComp);
    const v2d knee = pair(&E_Dyn_State::m_fKnee);
    const v2d invFourKnee = 1.0 / (4.0 * knee);
    constexpr double kLog2TenOver20 = 0.16609640474436813; // log2(10) / 20
    const v2d att = pair(&E_Dyn_State::m_fAttackCoeff);
    const v2d oneMinusAtt = 1.0 - att;
    const v2d rel = pair(&E_Dyn_State::m_fReleaseCoeff);
    const v2d oneMinusRel = 1.0 - rel;
    const v2d linStep = pair(&E_Dyn_State::m_fLinearReleaseStep);
    const v2d slope = pair(&E_Dyn_State::m_fSlope);
    const v2d geThr = pair(&E_Dyn_State::m_fGEThreshold);
    const v2d geRange = pair(&E_Dyn_State::m_fGERange);
    const v2d geAtt = pair(&E_Dyn_State::m_fGEAttackCoeff);
    const v2d geRel = pair(&E_Dyn_State::m_fGEReleaseCoeff);
    const v2d oneMinusGeAtt = 1.0 - geAtt;
    const v2d oneMinusGeRel = 1.0 - geRel;
    const v2i expand = v2d{s0.m_bExpand ? 1.0 : 0.0, s1.m_bExpand ? 1.0 : 0.0} > 0.0;
    // The gate's attack runs 1.1 times faster; the expander's does not.
    const v2d geAttackAtten = select(expand, geAtt, geAtt / 1.1);
    const v2d oneMinusGeAttackAtten = 1.0 - geAttackAtten;
    const v2d hystOpen = pair(&E_Dyn_State::m_fGateHysteresisOpen) + 3.0;
    const v2d makeup = pair(&E_Dyn_State::m_fMakeup);
    const v2d wet = pair(&E_Dyn_State::m_fWetGain);
    const v2d dry = pair(&E_Dyn_State::m_fDryGain);
    const v2d wetScale = boost * makeup * wet;
    const bool ramping = m_wetRamp.isRamping() || m_dryRamp.isRamping();
    v2d ms = pair(&E_Dyn_State::m_fMeanSquare);
    v2d env = pair(&E_Dyn_State::m_fEnvelope);
    v2d geLevel = pair(&E_Dyn_State::m_fGELevel);
    v2d geAtten = pair(&E_Dyn_State::m_fGEAttenuation);
    v2d hyst = pair(&E_Dyn_State::m_fGateHysteresis);
    v2d level{}, compGain{}, geGain{}, compDb{};
    const bool link = m_bLink;
    const float* in0 = in[0];
    const float* in1 = in[1];
    float* out0 = out[0];
    float* out1 = out[1];

    // Per chunk, frame j's two channels in lanes 2j and 2j + 1; lanes past the chunk's frames
    // hold values inside the functions' domains.
    constexpr unsigned int kChunk = LM::kLanes / 2;
    const auto get = [](const double* lanes, unsigned int j) {
        v2d v;
        std::memcpy(&v, lanes + 2 * j, sizeof v);
        return v;
    };
    const auto put = [](double* lanes, unsigned int j, const v2d& v) { std::memcpy(lanes + 2 * j, &v, sizeof v); };
    double levels[LM::kLanes], compExp[LM::kLanes], geExp[LM::kLanes];
    for (unsigned int i0 = 0; i0 < frames; i0 += kChunk) {
        const unsigned int n = std::min(frames - i0, kChunk);
        for (unsigned int j = n; j < kChunk; ++j) put(levels, j, splat(1.0)), put(compExp, j, splat(0.0));
        // The detector's mean squares.
        for (unsigned int j = 0; j < n; ++j) {
            const unsigned int i = i0 + j;
            v2d det = {static_cast<double>(in0[i]), static_cast<double>(in1[i])};
            if constexpr (Sidechain) {
                const float a = sc0 ? sc0[i] : 0.0f;
                const float b = sc1 ? sc1[i] : 0.0f;
                det = splat(static_cast<double>((a + b) * 0.5f)); // mono sidechain, single precision
            }
            const v2d x = det * boost;
            ms = oneMinusDc * min(splat(1.0), x * x) + ms * dc;
            put(levels, j, ms);
        }
        // 10 log10(ms) = log2(ms) 10 log10(2), with the floor at -72 dB
        {
            const LM::vd m = LM::load(levels);
            LM::store(LM::select(m > kMeanSquareFloor, LM::log2(m) * 3.0102999566398120, LM::splat(kLevelFloorDb)), levels);
        }
        // The envelope and the gate from the levels, then the exponents of their gains. While
        // the slope moves, its frame's slope stands in for the settled one.
        auto envelopeFrames = [&](auto slopeRamp) ZT_LANE_LAMBDA {
            for (unsigned int j = 0; j < n; ++j) {
                level = get(levels, j);
                v2d o = level - thresholdSum;
                const v2d ok = (o + knee) * (o + knee) * invFourKnee;
                o = select(knee > (v2d)((v2i)o & 0x7fffffffffffffffLL), ok, o);
                const v2d t = max(splat(0.0), o);
                const v2d up = env * att + t * oneMinusAtt;
                const v2d down = LinearRelease ? env - min(linStep, env - t) : env * rel + t * oneMinusRel;
                env = select(t > env, up, down);
                // 10^(env slope / 20) = 2^(env slope / 20 * log2 10)
                compDb = env * (decltype(slopeRamp)::value && m_uSlopeLeft != 0 ? splat(stepSlope()) : slope);
                put(compExp, j, compDb * kLog2TenOver20);

                // Gate / expander (E_Dyn_State::updateGEGainFactor).
                const v2d lc = select(level > geLevel, geAtt, geRel);
                const v2d oneMinusLc = select(level > geLevel, oneMinusGeAtt, oneMinusGeRel);
                geLevel = geLevel * lc + level * oneMinusLc;
                const v2i closed = geThr - hyst > geLevel;
                hyst = select(expand, hyst, select(closed, splat(3.0), hystOpen));
                if constexpr (Gate) {
                    const v2d d = max(splat(0.0), geThr - select(expand, level, geLevel));
                    const v2d gateTarget = select(closed, splat(150.0), splat(0.0));
                    const v2d target = min(select(expand, d, gateTarget), splat(180.0));
                    const v2i attack = geAtten > target;
                    const v2d ac = select(attack, geAttackAtten, geRel);
                    const v2d oneMinusAc = select(attack, oneMinusGeAttackAtten, oneMinusGeRel);
                    geAtten = min(geAtten * ac + target * oneMinusAc, geRange);
                    // 10^(atten / -20) = 2^(atten / -20 * log2 10)
                    put(geExp, j, geAtten * -kLog2TenOver20);
                }
            }
        };
        if (m_uSlopeLeft != 0) [[unlikely]]
            envelopeFrames(std::true_type{});
        else
            envelopeFrames(std::false_type{});
        LM::store(LM::exp2(LM::load(compExp)), compExp);
        if constexpr (Gate) {
            for (unsigned int j = n; j < kChunk; ++j) put(geExp, j, splat(0.0));
            LM::store(LM::exp2(LM::load(geExp)), geExp);
        }
        // apply: boost, gain, make-up and wet level on the signal; the dry signal is taken
        // before the boost. While a level ramps, its frame's level stands in for the factor.
        auto applyFrames = [&](auto ramp) ZT_LANE_LAMBDA {
            for (unsigned int j = 0; j < n; ++j) {
                const unsigned int i = i0 + j;
                compGain = get(compExp, j);
                geGain = Gate ? get(geExp, j) : splat(1.0);
                const v2d gain = min(geGain, compGain);
                const double linked = min(min(splat(100.0), gain), __builtin_shufflevector(gain, gain, 1, 0))[0];
                const v2d main = {static_cast<double>(in0[i]), static_cast<double>(in1[i])};
                v2d ws = wetScale, dr = dry;
                if constexpr (decltype(ramp)::value) {
                    if (m_wetRamp.isRamping()) ws = splat(m_wetRamp.step());
                    if (m_dryRamp.isRamping()) dr = splat(m_dryRamp.step());
                }
                const v2d y = main * (link ? splat(linked) : gain) * ws + main * dr;
                out0[i] = static_cast<float>(y[0]);
                out1[i] = static_cast<float>(y[1]);
            }
        };
        if (ramping) [[unlikely]]
            applyFrames(std::true_type{});
        else
            applyFrames(std::false_type{});
    }

    s0.m_fMeanSquare = ms[0], s1.m_fMeanSquare = ms[1];
    s0.m_fLevel = level[0], s1.m_fLevel = level[1];
    s0.m_fEnvelope = env[0], s1.m_fEnvelope = env[1];
    s0.m_fCompGain = compGain[0], s1.m_fCompGain = compGain[1];
    s0.m_fGELevel = geLevel[0], s1.m_fGELevel = geLevel[1];
    s0.m_fGEAttenuation = geAtten[0], s1.m_fGEAttenuation = geAtten[1];
    s0.m_fGateHysteresis = hyst[0], s1.m_fGateHysteresis = hyst[1];
    s0.m_fGEGain = geGain[0], s1.m_fGEGain = geGain[1];
    const v2d gain = min(geGain, compGain);
    m_aGain[0] = gain[0], m_aGain[1] = gain[1];
    m_fLinkedGain = std::min(std::min(100.0, gain[0]), gain[1]);
    m_fMinCompGain = std::min(std::min(100.0, compGain[0]), compGain[1]);
    m_fMaxGEGain = std::max(std::max(0.0, geGain[0]), geGain[1]);
    m_fMinGEGain = std::min(std::min(100.0, geGain[0]), geGain[1]);
    // The meters (GRMeter_instant: the reading is the last target, -log10(max(gain, 0.1))):
    // from the exponents the gains were made from, capped at 1.
    const v2d compReading = min(compDb / -20.0, splat(1.0));
    const v2d geReading = min(geAtten / 20.0, splat(1.0));
    const double compMax = std::max(compReading[0], compReading[1]);
    for (unsigned int c = 0; c < 2; ++c) {
        m_aCompMeter[c]->trackReading(link || m_bMeterLink ? compMax : compReading[c]);
        const double geShared = link ? std::max(geReading[0], geReading[1]) : std::min(geReading[0], geReading[1]);
        m_aGateMeter[c]->trackReading(!m_bMeterLink ? geReading[c] : geShared);
    }
}

void E_Dynamics::processAudio(const float* const* in, float* const* out, unsigned int frames,
                              const MidiEvent* /*events*/, unsigned int /*numEvents*/) {
    if (frames == 0) return;
    m_bRampArmed = true;
    // With no range the attenuation is held at 0 and the gate's gain is exactly 1 (once an
    // attenuation left from before has been taken to 0 by one full pass).
    const E_Dyn_State& s0 = *m_aState[0];
    const E_Dyn_State& s1 = *m_aState[1];
    const bool gate = s0.m_fGERange != 0.0 || s1.m_fGERange != 0.0 || s0.m_fGEAttenuation != 0.0 ||
                      s1.m_fGEAttenuation != 0.0;
    // Both channels always get the same settings.
    using Loop = void (E_Dynamics::*)(const float* const*, float* const*, unsigned int);
    static constexpr Loop kLoops[8] = {
        &E_Dynamics::processFrames<false, false, false>, &E_Dynamics::processFrames<false, false, true>,
        &E_Dynamics::processFrames<false, true, false>,  &E_Dynamics::processFrames<false, true, true>,
        &E_Dynamics::processFrames<true, false, false>,  &E_Dynamics::processFrames<true, false, true>,
        &E_Dynamics::processFrames<true, true, false>,   &E_Dynamics::processFrames<true, true, true>};
    const unsigned int k = (m_bSidechain ? 4u : 0u) | (gate ? 2u : 0u) | (s0.m_bLinearRelease ? 1u : 0u);
    (this->*kLoops[k])(in, out, frames);
}

} // namespace ZT::DSP::CSL
