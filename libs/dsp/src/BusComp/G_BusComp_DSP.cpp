#include "G_BusComp_DSP.h"

#include "LaneMath_DSP.h"
#include "PairMath_DSP.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ZT::DSP::CSL {

namespace {
constexpr double kReleaseUnitMs = 62.5;
constexpr double kMinGainStart = 100.0;
constexpr double kLog10Of2 = 0.30102999566398120;
using PairMath::clamp;
using PairMath::select;
using PairMath::splat;
using PairMath::v2d;
using PairMath::v2i;
} // namespace

const double G_BusComp::s_cfThreshCurve[11] = {-18.6, -14.88, -11.16, -7.44, -3.72, 0.0,
                                               3.72,  7.44,   11.16,  14.88, 18.6};
const double G_BusComp::s_cfMakeupCurve[11] = {-5.25, -2.625, 0.0,   2.625,  5.25, 7.875,
                                               10.5,  13.125, 15.75, 18.375, 21.0};
const double G_BusComp::s_cfAttackTable[kNumSteps] = {0.1, 0.3, 1.0, 3.0, 10.0, 30.0};
const double G_BusComp::s_cfReleaseTable[kNumSteps] = {0.2, 0.3, 0.4, 0.8, 1.6, 1.2};
const double G_BusComp::s_cfRatioTable[kNumSteps] = {1.5, 2.0, 3.0, 4.0, 5.0, 10.0};
const double G_BusComp::s_cfThreshCompensTable[kNumSteps] = {-12.0, -9.0, -5.0, -4.0, -3.3, -0.2};

G_BusComp::G_BusComp() {
    m_Params[Threshold].setRange(-20.0, 20.0, false);
    m_Params[Threshold].setCurve(s_cfThreshCurve);
    m_Params[Makeup].setRange(-5.0, 20.0, false);
    m_Params[Makeup].setCurve(s_cfMakeupCurve);
    for (unsigned int p : {Attack, Release, Ratio}) {
        m_Params[p].setRange(0.0, 5.0, false);
        m_Params[p].value = 2.0;
    }
    m_Params[Link].value = 0.0;
    m_Params[Sidechain].value = 0.0;
    m_Params[Mix].value = 1.0;
    m_Params[Output].value = 1.0;
    m_Params[DryLevel].value = 0.0;
    m_Params[VUMeter].value = 1.0;
    m_bSilent = 1;
    m_uNumInputChannels = 0;
    m_uNumOutputChannels = 0;
    retargetLevels();
}

bool G_BusComp::onSetSampleRate(float rate, int /*blockSize*/) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
    for (unsigned int ch = 0; ch < kMaxChannels; ++ch) {
        m_States[ch].setSampleRate(rate);
        m_GRMeters[ch].setSampleRate(rate);
    }
    m_wetRamp.setSampleRate(rate);
    m_dryRamp.setSampleRate(rate);
    m_bRampArmed = false;
    return true;
}

void G_BusComp::onReset() {
    m_wetRamp.land();
    m_dryRamp.land();
    m_bRampArmed = false;
    // A restarted transport must not be ducked by the signal before it: the detectors, gains and
    // meters start as a fresh core's.
    for (unsigned int ch = 0; ch < kMaxChannels; ++ch) {
        m_States[ch].clearSignal();
        m_GRMeters[ch].setReading(0.0);
        m_afGain[ch] = 0.0;
    }
    m_fMinGain = 1.0;
}

void G_BusComp::retargetLevels() {
    const G_BusComp_State& s = m_States[0];
    m_wetRamp.setTarget(s.m_fMakeupGain * s.m_fWet, m_bRampArmed);
    m_dryRamp.setTarget(s.m_fDry, m_bRampArmed);
}

unsigned int G_BusComp::stepAt(unsigned int index, double value) const {
    const double s = std::floor(m_Params[index].actualValueAt(value) + 0.5);
    if (!(s > 0.0)) return 0; // also NaN
    return s >= kNumSteps - 1 ? kNumSteps - 1 : static_cast<unsigned int>(s);
}

double G_BusComp::thresholdDbAt(float threshold, float ratio) const {
    const unsigned int step = stepAt(Ratio, ratio);
    return G_BusComp_State::compensatedThresholdDb(thresholdSettingDbAt(threshold), s_cfThreshCompensTable[step],
                                                   1.0 / s_cfRatioTable[step]);
}

void G_BusComp::setParameter(unsigned int index, float value) {
    if (index >= kNumParameters || std::isnan(value)) return;
    m_Params[index].value = value;
    switch (index) {
    case Threshold: {
        const double thr = thresholdSettingDbAt(m_Params[Threshold].value);
        for (auto& s : m_States) {
            s.m_fThresholdDB = thr;
            s.refreshThreshold();
        }
        break;
    }
    case Makeup: {
        const double g = std::pow(10.0, m_Params[Makeup].getCurrentActualValue() / 20.0);
        for (auto& s : m_States) s.m_fMakeupGain = g;
        retargetLevels();
        break;
    }
    case Attack: {
        const double a = s_cfAttackTable[stepOf(Attack)];
        for (auto& s : m_States) {
            s.m_fAttackMs = a;
            s.m_fAttackCoeff = s.coef(a);
            s.m_fAutoRiseCoeff = s.coef(s.m_fAutoRiseExtraMs + a);
        }
        break;
    }
    case Release: {
        const unsigned int step = stepOf(Release);
        const double r = s_cfReleaseTable[step] * kReleaseUnitMs;
        for (auto& s : m_States) {
            s.m_fReleaseMs = r;
            s.m_fReleaseCoeff = s.coef(r);
            s.m_bAutoRelease = step == kAutoReleaseStep;
        }
        break;
    }
    case Ratio: {
        const unsigned int step = stepOf(Ratio);
        const double comp = s_cfThreshCompensTable[step];
        const double inv = 1.0 / s_cfRatioTable[step];
        for (auto& s : m_States) {
            s.m_fThreshCompensDB = comp;
            s.m_fInvRatio = inv;
            s.m_fOneMinusRatio = 1.0 - 1.0 / inv;
            s.refreshThreshold();
        }
        break;
    }
    case Link:
        m_bLink = m_Params[Link].value > 0.5;
        break;
    case Sidechain:
        m_bSidechain = m_Params[Sidechain].value > 0.5;
        break;
    case Mix: {
        const double w = std::clamp(m_Params[Mix].getCurrentActualValue(), 0.0, 1.0);
        for (auto& s : m_States) {
            s.m_fWet = w;
            s.m_fDry = 1.0 - w;
        }
        retargetLevels();
        break;
    }
    case Output: {
        const double w = std::clamp(m_Params[Output].getCurrentActualValue(), 0.0, 1.0);
        for (auto& s : m_States) s.m_fWet = w;
        retargetLevels();
        break;
    }
    case DryLevel: {
        const double d = std::clamp(m_Params[DryLevel].getCurrentActualValue(), 0.0, 1.0);
        for (auto& s : m_States) s.m_fDry = d;
        retargetLevels();
        break;
    }
    default: // meter: stored only
        break;
    }
}

float G_BusComp::getParameter(unsigned int index) const {
    if (index >= kNumParameters) return 0.0f;
    if (index == VUMeter) return static_cast<float>(m_GRMeters[0].read());
    return static_cast<float>(m_Params[index].rangeValue(m_Params[index].value));
}

void G_BusComp::clone(const IDSPCore4Haldren* other) {
    const auto* o = dynamic_cast<const G_BusComp*>(other);
    if (!o || o == this) return;
    m_bLink = o->m_bLink;
    m_bSidechain = o->m_bSidechain;
    for (unsigned int ch = 0; ch < kMaxChannels; ++ch) {
        G_BusComp_State& d = m_States[ch];
        const G_BusComp_State& s = o->m_States[ch];
        d.m_fThresholdLin = s.m_fThresholdLin;
        d.m_fThresholdDB = s.m_fThresholdDB;
        d.m_fThreshCompensDB = s.m_fThreshCompensDB;
        d.m_fLog2Threshold = s.m_fLog2Threshold;
        d.m_fAttackCoeff = s.m_fAttackCoeff;
        d.m_fReleaseCoeff = s.m_fReleaseCoeff;
        d.m_fMakeupGain = s.m_fMakeupGain;
        d.m_fInvRatio = s.m_fInvRatio;
        d.m_fOneMinusRatio = s.m_fOneMinusRatio;
        d.m_bAutoRelease = s.m_bAutoRelease;
        d.m_fAutoRiseCoeff = s.m_fAutoRiseCoeff;
        d.m_fAutoFallCoeff = s.m_fAutoFallCoeff;
        d.m_fReleaseMs = s.m_fReleaseMs;
        d.m_fAutoFallMs = s.m_fAutoFallMs;
        d.m_fAttackMs = s.m_fAttackMs;
        d.m_fAutoRiseExtraMs = s.m_fAutoRiseExtraMs;
        d.m_fWet = s.m_fWet;
        d.m_fDry = s.m_fDry;
    }
    retargetLevels();
}

void G_BusComp::evaluate(double* values, unsigned int count) {
    count = std::min(count, kMaxChannels);
    m_fMinGain = kMinGainStart;
    for (unsigned int ch = 0; ch < count; ++ch) {
        G_BusComp_State& s = m_States[ch];
        const double xs = values[ch] * G_BusComp_State::kDetectorScale;
        s.updateRMS(s.m_fFeedback);
        const double g = std::exp2(std::clamp(-32.0 * s.m_fEnvelope, -32.0, 0.0));
        s.m_fFeedback = xs * g;
        m_afGain[ch] = g;
        if (g < m_fMinGain) m_fMinGain = g;
    }
}

void G_BusComp::apply(double* values, unsigned int count) {
    count = std::min(count, kMaxChannels);
    // While a level ramps, this frame's level stands in for the settled factors (make-up times
    // output level as one, the dry level); a settled level keeps the settled arithmetic.
    const bool wetRamp = m_wetRamp.isRamping(), dryRamp = m_dryRamp.isRamping();
    const double wetNow = wetRamp ? m_wetRamp.step() : 0.0;
    const double dryNow = dryRamp ? m_dryRamp.step() : 0.0;
    for (unsigned int ch = 0; ch < count; ++ch) {
        const G_BusComp_State& s = m_States[ch];
        const double x = values[ch];
        double y = x * (m_bLink ? m_fMinGain : m_afGain[ch]);
        m_GRMeters[ch].track(m_bLink || m_bMeterLink ? m_fMinGain : m_afGain[ch]);
        y = wetRamp ? y * wetNow : y * s.m_fMakeupGain * s.m_fWet;
        values[ch] = y + x * (dryRamp ? dryNow : s.m_fDry);
    }
}

namespace {

using LaneMath::v4d;
using LaneMath::v4i;
typedef unsigned long long v4u __attribute__((vector_size(32)));
typedef float v2f __attribute__((vector_size(8)));
typedef float v4f __attribute__((vector_size(16)));
constexpr unsigned int kChunk = LaneMath::kLanes / 2; // frames per chunk: two lanes each
constexpr unsigned int kQuadFrames = 2;               // frames per 4-lane vector

// x as a value the compiler cannot see: compared against it, a vector picks the smaller or the
// larger with one min or max instruction, which the compiler does not use against a constant.
ZT_LANE_INLINE double opaque(double x) {
    asm("" : "+m"(x));
    return x;
}

ZT_LANE_INLINE v2f load2(const float* p) {
    v2f v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// LaneMath::log2 and LaneMath::exp2 on one 4-lane vector, operation for operation, so that the
// chunk's vector work can be cut into quarters and spread between the envelope's steps. Vectors
// travel by reference, as in LaneMath, so that no 256-bit vector crosses a function boundary.
ZT_LANE_INLINE void log2Quad(const v4d& x, v4d& out) {
    using namespace PairMath::DETAIL;
    // x is positive: logical shifts (one instruction each on AVX2) give the same bits.
    const v4u b = (v4u)x;
    const v4d e = (v4d)(((b >> 52) & 0x7ff) | 0x4330000000000000ULL) - (4503599627370496.0 + 1023.0);
    const v4d m = (v4d)((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    const v4u idx = (b >> (52 - kLogBits)) & ((1 << kLogBits) - 1);
    // Each lane's entry in one load, then both columns by shuffles.
    v2d t[4];
    for (int l = 0; l < 4; ++l) __builtin_memcpy(&t[l], &kLogTable[static_cast<std::size_t>(idx[l])], sizeof t[l]);
    const v4d even = __builtin_shufflevector(t[0], t[2], 0, 1, 2, 3);
    const v4d odd = __builtin_shufflevector(t[1], t[3], 0, 1, 2, 3);
    const v4d inv = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    const v4d lg = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
    const v4d r = m * inv - 1.0;
    v4d p = v4d{} - 1.0 / 6.0;
    p = p * r + 1.0 / 5.0;
    p = p * r - 1.0 / 4.0;
    p = p * r + 1.0 / 3.0;
    p = p * r - 1.0 / 2.0;
    p = p * r + 1.0;
    out = (e - lg) + (p * r) * 1.4426950408889634;
}

ZT_LANE_INLINE void exp2Quad(const v4d& x, v4d& out) {
    using namespace PairMath::DETAIL;
    constexpr double kRound = 6755399441055744.0;
    const v4d t = x * 64.0 + kRound;
    const v4d k = t - kRound;
    const v4d r = (x - k * (1.0 / 64.0)) * 0.6931471805599453;
    v4d p = v4d{} + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const v4i ki = (v4i)t - (v4i)(v4d{} + kRound);
    const v4i j = ki & ((1 << kExpBits) - 1);
    // (ki >> 6) + 1023 as a logical shift of ki + 1023 * 64, which is positive for x > -1023.
    const v4d scale = (v4d)((((v4u)ki + (1023u << kExpBits)) >> kExpBits) << 52);
    v4d table;
    for (int l = 0; l < 4; ++l) table[l] = kExpTable[static_cast<std::size_t>(j[l])];
    out = (p * table) * scale;
}

// Frames i and i + 1 of two planar channels as doubles, left and right side by side.
ZT_LANE_INLINE void interleave(const float* l, const float* r, unsigned int i, v4d& out) {
    out = __builtin_convertvector(__builtin_shufflevector(load2(l + i), load2(r + i), 0, 2, 1, 3), v4d);
}

// The sidechain's mono sum of frames i and i + 1, (a + b) / 2 in single precision, in both
// lanes of each frame.
ZT_LANE_INLINE void monoSum(const float* a, const float* b, unsigned int i, v4d& out) {
    const v2f m = (load2(a + i) + load2(b + i)) * 0.5f;
    out = __builtin_convertvector(__builtin_shufflevector(m, m, 0, 0, 1, 1), v4d);
}

} // namespace

// The detector reads the previous output's level, log2 |x g| = log2 |x| + log2 g, and log2 g is
// the clamped exponent the gain is made from. So the chain that runs from frame to frame (the
// envelope) needs neither a logarithm nor an exponential: the logarithms of the detector input
// and the gains' exponentials are taken in vector lanes, a chunk of eight frames ahead of the
// envelope and a chunk behind it (with the meters, which follow the gains on a chain of their
// own), and cut into quarters that sit between the envelope's steps, so that their work fills
// the time those steps wait on each other.
template <bool Sidechain, bool Link, bool AutoRelease>
ZT_LANE_LOOP void G_BusComp::processStereo(const float* const* in, float* const* out, unsigned int frames, const float* sc0,
                              const float* sc1) {
    G_BusComp_State& s0 = m_States[0];
    G_BusComp_State& s1 = m_States[1];
    const v2d oneMinusRatio = {s0.m_fOneMinusRatio, s1.m_fOneMinusRatio};
    const v2d log2Thr = {s0.m_fLog2Threshold, s1.m_fLog2Threshold};
    const v2d att = {s0.m_fAttackCoeff, s1.m_fAttackCoeff};
    const v2d rel = {s0.m_fReleaseCoeff, s1.m_fReleaseCoeff};
    const v2d rise = {s0.m_fAutoRiseCoeff, s1.m_fAutoRiseCoeff};
    const v2d fall = {s0.m_fAutoFallCoeff, s1.m_fAutoFallCoeff};
    const v4d makeup = {s0.m_fMakeupGain, s1.m_fMakeupGain, s0.m_fMakeupGain, s1.m_fMakeupGain};
    const v4d wet = {s0.m_fWet, s1.m_fWet, s0.m_fWet, s1.m_fWet};
    const v4d dry = {s0.m_fDry, s1.m_fDry, s0.m_fDry, s1.m_fDry};
    const v2d oneMinusAtt = 1.0 - att;
    const v2d oneMinusRel = 1.0 - rel;
    const v2d oneMinusRise = 1.0 - rise;
    const v2d oneMinusFall = 1.0 - fall;
    const v2d floorLog = splat(-24.0);
    // The detector's target, clamp(-(1 - ratio) (clamp(L, -24, 0) / 32 - threshold), 0, 1) for
    // L = log2 |f|, is increasing in L, so both clamps fold into one: L * slope + offset held
    // between the targets at L = -24 and L = 0.
    const v2d slope = -oneMinusRatio * 0.03125;
    const v2d offset = oneMinusRatio * log2Thr;
    const v2d targetLo = PairMath::clamp(-oneMinusRatio * (-0.75 - log2Thr), splat(0.0), splat(1.0));
    const v2d targetHi = PairMath::clamp(-oneMinusRatio * (0.0 - log2Thr), splat(0.0), splat(1.0));
    // The loop keeps the envelopes and their targets times -32, the gains' exponents: scaling
    // by a power of two commutes with every rounding and comparison below, so each frame gives
    // the same numbers, and the exponent needs no multiplication on the chain.
    const v2d slopeX = slope * -32.0, offsetX = offset * -32.0;
    const v2d targetLoX = targetHi * -32.0, targetHiX = targetLo * -32.0;
    v2d envX = v2d{s0.m_fEnvelope, s1.m_fEnvelope} * -32.0;
    v2d autoEnvX = v2d{s0.m_fAutoEnvelope, s1.m_fAutoEnvelope} * -32.0;
    const bool sharedMeter = Link || m_bMeterLink;
    GRMeter& m0 = m_GRMeters[0];
    GRMeter& m1 = m_GRMeters[1];
    v2d meter = {m0.read(), m1.read()};
    const v2d meterAlpha = {m0.getAlpha(), m1.getAlpha()};
    const v2d oneMinusMeterAlpha = 1.0 - meterAlpha;
    const v2d meterDelta = {m0.getDelta(), m1.getDelta()};
    const float* inL = in[0];
    const float* inR = in[1];
    float* outL = out[0];
    float* outR = out[1];

    // log2 of the stored feedback sample, as the per-sample detector takes it: |f| up to full
    // scale (a NaN reads as full scale), floor 2^-24.
    v2d lv;
    {
        const v2d fb = {s0.m_fFeedback, s1.m_fFeedback};
        const v2d mag = (v2d)((v2i)fb & 0x7fffffffffffffffLL);
        const v2d a = select(mag < 1.0, mag, splat(1.0));
        lv = select(a < G_BusComp_State::kLog2LowerBound, floorLog, PairMath::log2(a));
    }

    // Per chunk: the inputs (three slots: written a chunk ahead, read a chunk behind), the
    // detector logarithms (written a chunk ahead) and the gain exponents (read a chunk behind).
    // Lanes a short chunk leaves unused hold zeros.
    const v4d magMax = v4d{} + opaque(0x1p100), magMin = v4d{} + opaque(0x1p-200);
    const v4d meterMax = v4d{} + opaque(1.0);
    alignas(64) double xs[3][LaneMath::kLanes] = {};
    alignas(64) double logs[2][LaneMath::kLanes] = {};
    alignas(64) double exps[2][LaneMath::kLanes] = {};
    const unsigned int chunks = (frames + kChunk - 1) / kChunk;
    auto sizeOf = [frames](unsigned int k) ZT_LANE_LAMBDA { return std::min(kChunk, frames - k * kChunk); };

    // Quarter q of chunk k's inputs, and log2 |detector sample| for the next frame's level,
    // held inside 2^-200 .. 2^100 (a NaN reads as full scale after any gain). A frame past the
    // chunk's end repeats its first.
    auto detect = [&](unsigned int k, unsigned int q, bool whole) ZT_LANE_LAMBDA {
        const unsigned int i = k * kChunk + q * kQuadFrames;
        v4d x, d;
        if (whole) {
            interleave(inL, inR, i, x);
            if (Sidechain) monoSum(sc0, sc1, i, d);
        } else {
            // Each vector built whole from its two frames, so no lane is left unset.
            const unsigned int n = sizeOf(k);
            const unsigned int f0 = q * kQuadFrames < n ? i : k * kChunk;
            const unsigned int f1 = q * kQuadFrames + 1 < n ? i + 1 : k * kChunk;
            x = v4d{static_cast<double>(inL[f0]), static_cast<double>(inR[f0]), static_cast<double>(inL[f1]),
                    static_cast<double>(inR[f1])};
            if (Sidechain) {
                const double m0 = static_cast<double>((sc0[f0] + sc1[f0]) * 0.5f);
                const double m1 = static_cast<double>((sc0[f1] + sc1[f1]) * 0.5f);
                d = v4d{m0, m0, m1, m1};
            }
        }
        if (!Sidechain) d = x;
        __builtin_memcpy(xs[k % 3] + 4 * q, &x, sizeof x);
        v4d mag = (v4d)((v4i)(d * G_BusComp_State::kDetectorScale) & 0x7fffffffffffffffLL);
        mag = magMax < mag ? magMax : mag;
        mag = mag < magMin ? magMin : mag;
        v4d lg;
        log2Quad(mag, lg);
        __builtin_memcpy(logs[k % 2] + 4 * q, &lg, sizeof lg);
    };

    // The envelopes of frames j0 .. j1 - 1 of chunk k, frame by frame: the one chain from frame
    // to frame that the detector closes, kept short. Both envelope steps are formed before the
    // comparison picks one.
    auto follow = [&](unsigned int k, unsigned int j0, unsigned int j1) ZT_LANE_LAMBDA {
        const double* ld = logs[k % 2];
        double* ex = exps[k % 2];
        for (unsigned int j = j0; j < j1; ++j) {
            v2d logDetector;
            __builtin_memcpy(&logDetector, ld + 2 * j, sizeof logDetector);
            // Times -32, a rising target is a falling one and the larger of two the smaller.
            const v2d targetX = PairMath::clamp(lv * slopeX + offsetX, targetLoX, targetHiX);
            if constexpr (AutoRelease) {
                const v2d aeUp = rise * autoEnvX + oneMinusRise * targetX;
                const v2d aeDown = fall * autoEnvX + oneMinusFall * targetX;
                autoEnvX = select(targetX < autoEnvX, aeUp, aeDown);
                const v2d held = PairMath::min(targetX, autoEnvX);
                envX = select(targetX < envX, att * envX + oneMinusAtt * targetX, rel * envX + oneMinusRel * held);
            } else {
                const v2d up = att * envX + oneMinusAtt * targetX;
                const v2d down = rel * envX + oneMinusRel * targetX;
                envX = select(targetX < envX, up, down);
            }
            // The envelope stays in 0 .. 1 (each step blends it with a target in 0 .. 1, with
            // weights that sum to at most 1 after rounding), so -32 env is the gain's exponent
            // as it stands, in -32 .. 0.
            lv = logDetector + envX;
            __builtin_memcpy(ex + 2 * j, &envX, sizeof envX);
        }
    };

    // The gains of quarter q of chunk k, its output, and the meters over its frames.
    v4d lastGains{};
    // With `ramp` (a std::bool_constant), a ramping level stands in for its settled factors.
    auto render = [&](unsigned int k, unsigned int q, bool whole, auto ramp) ZT_LANE_LAMBDA {
        const unsigned int i = k * kChunk + q * kQuadFrames;
        v4d e, x;
        __builtin_memcpy(&e, exps[k % 2] + 4 * q, sizeof e);
        __builtin_memcpy(&x, xs[k % 3] + 4 * q, sizeof x);
        v4d gains;
        exp2Quad(e, gains);
        v4d gq = gains;
        if (Link) {
            // Each frame's smaller gain in both its lanes.
            const v4d swapped = __builtin_shufflevector(gq, gq, 1, 0, 3, 2);
            gq = swapped < gq ? swapped : gq;
        }
        v4d y = x * gq;
        y *= makeup;
        y = y * wet + x * dry;
        const unsigned int m = whole ? kQuadFrames : std::min(kQuadFrames, sizeOf(k) - q * kQuadFrames);
        if constexpr (decltype(ramp)::value) {
            // As apply, frame by frame.
            v4d a = makeup, b = wet, d = dry;
            for (unsigned int h = 0; h < m; ++h) {
                if (m_wetRamp.isRamping()) a[2 * h] = a[2 * h + 1] = m_wetRamp.step(), b[2 * h] = b[2 * h + 1] = 1.0;
                if (m_dryRamp.isRamping()) d[2 * h] = d[2 * h + 1] = m_dryRamp.step();
            }
            y = x * gq * a * b + x * d;
        }
        const v4f yf = __builtin_convertvector(y, v4f);
        lastGains = gains;
        if (whole) {
            const v2f l = __builtin_shufflevector(yf, yf, 0, 2), r = __builtin_shufflevector(yf, yf, 1, 3);
            __builtin_memcpy(outL + i, &l, sizeof l);
            __builtin_memcpy(outR + i, &r, sizeof r);
        } else {
            for (unsigned int h = 0; h < m; ++h) outL[i + h] = yf[2 * h], outR[i + h] = yf[2 * h + 1];
        }
        // The meters (GRMeter::track, both at once, without branches), frame by frame: the
        // target -log10(max(gain, 0.1)) is -e log10(2) capped at 1; linked, both follow the
        // smaller gain. Their own chain, apart from the envelope's.
        v4d t = e * -kLog10Of2;
        t = meterMax < t ? meterMax : t;
        if (sharedMeter) {
            const v4d swapped = __builtin_shufflevector(t, t, 1, 0, 3, 2);
            t = t < swapped ? swapped : t;
        }
        for (unsigned int h = 0; h < m; ++h) {
            const v2d th = h ? v2d{t[2], t[3]} : v2d{t[0], t[1]};
            const v2d mUp = meter * meterAlpha + th * oneMinusMeterAlpha;
            const v2d mDown = meter - PairMath::min(meterDelta, meter - th);
            meter = select(th > meter, mUp, mDown);
        }
    };
    constexpr unsigned int kQuads = LaneMath::kQuads;

    const unsigned int lastChunk = chunks - 1;
    const unsigned int lastJ = sizeOf(lastChunk) - 1;
    // Each chunk's inputs are read before any output is written over them (out may be in).
    auto run = [&](auto ramp) ZT_LANE_LAMBDA {
        for (unsigned int q = 0; q < kQuads; ++q) detect(0, q, sizeOf(0) == kChunk);
        for (unsigned int k = 0; k < chunks; ++k) {
            const bool ahead = k + 1 < chunks;
            if (ahead && k > 0 && sizeOf(k + 1) == kChunk) {
                // Whole chunks on every side: two envelope steps, a quarter ahead, a quarter behind.
                for (unsigned int q = 0; q < kQuads; ++q) {
                    follow(k, q * kQuadFrames, (q + 1) * kQuadFrames);
                    detect(k + 1, q, true);
                    render(k - 1, q, true, ramp);
                }
            } else {
                if (ahead)
                    for (unsigned int q = 0; q < kQuads; ++q) detect(k + 1, q, sizeOf(k + 1) == kChunk);
                follow(k, 0, sizeOf(k));
                if (k > 0)
                    for (unsigned int q = 0; q < kQuads; ++q) render(k - 1, q, true, ramp);
            }
        }
        for (unsigned int q = 0; q <= lastJ / kQuadFrames; ++q) render(lastChunk, q, sizeOf(lastChunk) == kChunk, ramp);
    };
    if (m_wetRamp.isRamping() || m_dryRamp.isRamping()) [[unlikely]]
        run(std::true_type{});
    else
        run(std::false_type{});
    const v2d lastX = {xs[lastChunk % 3][2 * lastJ], xs[lastChunk % 3][2 * lastJ + 1]};
    const v2d g = lastJ % 2 ? v2d{lastGains[2], lastGains[3]} : v2d{lastGains[0], lastGains[1]};

    // The last frame's state as the per-sample form leaves it.
    const unsigned int last = frames - 1;
    const v2d xsLast = Sidechain ? splat(static_cast<double>((sc0[last] + sc1[last]) * 0.5f)) : lastX;
    const v2d fb = xsLast * G_BusComp_State::kDetectorScale * g;
    const v2d env = envX * -0.03125, autoEnv = autoEnvX * -0.03125;
    s0.m_fEnvelope = env[0], s1.m_fEnvelope = env[1];
    s0.m_fAutoEnvelope = autoEnv[0], s1.m_fAutoEnvelope = autoEnv[1];
    s0.m_fFeedback = fb[0], s1.m_fFeedback = fb[1];
    m_afGain[0] = g[0], m_afGain[1] = g[1];
    m0.setReading(meter[0]);
    m1.setReading(meter[1]);
    m_fMinGain = g[1] < g[0] ? g[1] : g[0];
}

void G_BusComp::processAudio(const float* const* in, float* const* out, unsigned int frames,
                             const MidiEvent* /*events*/, unsigned int /*numEvents*/) {
    const unsigned int inputs = std::min(m_uNumInputChannels, kMaxChannels);
    const unsigned int channels = std::min(inputs, std::min(m_uNumOutputChannels, kMaxChannels));
    if (channels == 0) {
        if (frames > 0) m_fMinGain = kMinGainStart;
        return;
    }
    if (frames > 0) m_bRampArmed = true;
    // The sidechain is the last two inputs; with fewer than two there is none and the detector
    // listens to the main inputs.
    const bool sidechain = m_bSidechain && inputs >= 2;
    const float* sc0 = sidechain ? in[inputs - 2] : nullptr;
    const float* sc1 = sidechain ? in[inputs - 1] : nullptr;
    // Two channels with both states set alike (setParameter writes every state the same way, so
    // only the signal state differs): the stereo loop.
    if (channels == 2 && frames > 0) {
        const bool autoRelease = m_States[0].m_bAutoRelease;
        using Fn = void (G_BusComp::*)(const float* const*, float* const*, unsigned int, const float*, const float*);
        static constexpr Fn kLoops[8] = {
            &G_BusComp::processStereo<false, false, false>, &G_BusComp::processStereo<false, false, true>,
            &G_BusComp::processStereo<false, true, false>,  &G_BusComp::processStereo<false, true, true>,
            &G_BusComp::processStereo<true, false, false>,  &G_BusComp::processStereo<true, false, true>,
            &G_BusComp::processStereo<true, true, false>,   &G_BusComp::processStereo<true, true, true>};
        const unsigned int k = (sidechain ? 4u : 0u) | (m_bLink ? 2u : 0u) | (autoRelease ? 1u : 0u);
        (this->*kLoops[k])(in, out, frames, sc0, sc1);
        return;
    }
    double values[kMaxChannels];
    for (unsigned int i = 0; i < frames; ++i) {
        if (sidechain) {
            const float s = (sc0[i] + sc1[i]) * 0.5f; // single precision, then widened
            for (unsigned int ch = 0; ch < channels; ++ch) values[ch] = s;
        } else {
            for (unsigned int ch = 0; ch < channels; ++ch) values[ch] = in[ch][i];
        }
        evaluate(values, channels);
        if (sidechain)
            for (unsigned int ch = 0; ch < channels; ++ch) values[ch] = in[ch][i];
        apply(values, channels);
        for (unsigned int ch = 0; ch < channels; ++ch) out[ch][i] = static_cast<float>(values[ch]);
    }
}

} // namespace ZT::DSP::CSL
