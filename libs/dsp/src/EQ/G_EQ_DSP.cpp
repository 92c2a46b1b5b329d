#include "G_EQ_DSP.h"

#include "ExpTable_AB.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP::CSL {

namespace {

using Param = FXParameter<11>;

// The curve tables of the filter design's splines, in eCurve order.
constexpr const double* s_aCurveTables[G_EQ::kNumCurves] = {
    G_EQ::HF_Q_G_Curve_G,
    G_EQ::HF_Q_G_Curve_E,
    G_EQ::HF_Q_F_Curve_G,
    G_EQ::HF_Q_F_Curve_E,
    G_EQ::HF_Q_F_Curve_44_G,
    G_EQ::HF_Q_F_Curve_44_E,
    G_EQ::HF_G_F_Curve_G,
    G_EQ::HF_G_F_Curve_E,
    G_EQ::HF_F_G_Curve_G,
    G_EQ::HF_F_G_Curve_E,
    G_EQ::HShelf1_Gain_Curve_G,
    G_EQ::HShelf1_Gain_Curve_E,
    G_EQ::HShelf1_Freq_Curve_G,
    G_EQ::HShelf1_Freq_Curve_E,
    G_EQ::HShelf1_F_G_Curve_G,
    G_EQ::HShelf1_F_G_Curve_E,
    G_EQ::HShelf2_Gain_Curve_G,
    G_EQ::HShelf2_Freq_Curve_G,
    G_EQ::HMF_Q_Curve_44_G,
    G_EQ::HMF_Q_Curve_44_E,
    G_EQ::HMF_Q_G_Curve_G,
    G_EQ::HMF_Q_G_Curve_E,
    G_EQ::HMF_G_F_Curve_G,
    G_EQ::HMF_G_F_Curve_E,
    G_EQ::HMF_G_Q_Curve_G,
    G_EQ::HMF_G_Q_Curve_E,
    G_EQ::HMF_F_G_Curve_G,
    G_EQ::HMF_F_G_Curve_E,
    G_EQ::LMF_Q_G_Curve_G,
    G_EQ::LMF_Q_G_Curve_E,
    G_EQ::LMF_G_F_Curve_G,
    G_EQ::LMF_G_F_Curve_E,
    G_EQ::LMF_G_Q_Curve_G,
    G_EQ::LMF_G_Q_Curve_E,
    G_EQ::LMF_F_G_Curve_G,
    G_EQ::LMF_F_G_Curve_E,
    G_EQ::LF_Q_G_Curve_G,
    G_EQ::LF_Q_G_Curve_E,
    G_EQ::LF_G_F_Curve_G,
    G_EQ::LF_G_F_Curve_E,
    G_EQ::LF_F_G_Curve_G,
    G_EQ::LF_F_G_Curve_E,
    G_EQ::LShelf1_Gain_Curve_G,
    G_EQ::LShelf1_Gain_Curve_E,
    G_EQ::LShelf1_Freq_Curve_G,
    G_EQ::LShelf1_Freq_Curve_E,
    G_EQ::LShelf1_F_G_Curve_G,
    G_EQ::LShelf1_F_G_Curve_E,
    G_EQ::LShelf1_G_F_Curve_G,
    G_EQ::LShelf1_G_F_Curve_E,
    G_EQ::LShelf2_Gain_Curve_G,
    G_EQ::LShelf2_Freq_Curve_G,
    G_EQ::LShelf2_G_F_Curve_G,
    G_EQ::LShelf3_Gain_Curve_G,
    G_EQ::LShelf3_Freq_Curve_G,
    G_EQ::LShelf3_G_F_Curve_G,
    G_EQ::HP_Q_Curve,
    G_EQ::HP_Freq_Curve,
    G_EQ::LP1_Gain_Curve_44,
    G_EQ::LP1_Freq_Curve_44,
    G_EQ::LP1_Q_Curve_44,
    G_EQ::LP2_Gain_Curve_44,
    G_EQ::LP2_Freq_Curve_44,
    G_EQ::LP2_Q_Curve_44,
    G_EQ::LP1_Gain_Curve_48,
    G_EQ::LP1_Freq_Curve_48,
    G_EQ::LP1_Q_Curve_48,
    G_EQ::LP2_Gain_Curve_48,
    G_EQ::LP2_Freq_Curve_48,
    G_EQ::LP2_Q_Curve_48,
    G_EQ::LP1_Gain_Curve_96,
    G_EQ::LP1_Freq_Curve_96,
    G_EQ::LP1_Q_Curve_96,
    G_EQ::LP2_Freq_Curve_96,
    G_EQ::LP2_Q_Curve_96,
    G_EQ::LP1_Gain_Curve_192,
    G_EQ::LP1_Freq_Curve_192,
    G_EQ::LP1_Q_Curve_192,
    G_EQ::LP2_Freq_Curve_192,
    G_EQ::LP2_Q_Curve_192};

constexpr std::array<Spline<11>, G_EQ::kNumCurves> buildCurves() {
    std::array<Spline<11>, G_EQ::kNumCurves> s{};
    for (int c = 0; c < G_EQ::kNumCurves; ++c) s[c].init(Param::s_fNormValues.data(), s_aCurveTables[c], 11.0, 1e32);
    return s;
}

// Core records of one bank: range for getParameter, curve for the design's natural values.
struct SlotDef {
    double min, max;
    bool log;
    const double* curveG; // null for the switches
    const double* curveE;
    double initial;
    bool curve;
};

constexpr SlotDef s_aSlots[G_EQ::kNumSlots] = {
    {-20, 20, false, G_EQ::HF_Gain_Curve_G, G_EQ::HF_Gain_Curve_E, 0.5, true},
    {1500, 22000, true, G_EQ::HF_Freq_Curve_G, G_EQ::HF_Freq_Curve_E, 0.5, true},
    {0, 1, false, nullptr, nullptr, 0.0, false},
    {-20, 20, false, G_EQ::HMF_Gain_Curve_G, G_EQ::HMF_Gain_Curve_E, 0.5, true},
    {600, 7000, true, G_EQ::HMF_Freq_Curve_G, G_EQ::HMF_Freq_Curve_E, 0.5, true},
    {0.7, 2.5, false, G_EQ::HMF_Q_Curve_G, G_EQ::HMF_Q_Curve_E, 0.5, true},
    {-20, 20, false, G_EQ::LMF_Gain_Curve_G, G_EQ::LMF_Gain_Curve_E, 0.5, true},
    {200, 2000, true, G_EQ::LMF_Freq_Curve_G, G_EQ::LMF_Freq_Curve_E, 0.5, true},
    {0.7, 2.5, false, G_EQ::LMF_Q_Curve_G, G_EQ::LMF_Q_Curve_E, 0.5, true},
    {-20, 20, false, G_EQ::LF_Gain_Curve_G, G_EQ::LF_Gain_Curve_E, 0.5, true},
    {40, 600, true, G_EQ::LF_Freq_Curve_G, G_EQ::LF_Freq_Curve_E, 0.5, true},
    {0, 1, false, nullptr, nullptr, 0.0, false},
    {30, 600, true, G_EQ::HP_Freq_Curve, G_EQ::HP_Freq_Curve, 0.5, true},
    {50000, 3000, true, G_EQ::LP2_Freq_Curve_192, G_EQ::LP2_Freq_Curve_192, 0.5, true},
    {0, 1, false, nullptr, nullptr, 0.0, false},
    {0, 1, false, nullptr, nullptr, 0.0, false},
};

using Bank = std::array<Param, G_EQ::kNumSlots>;

constexpr Bank buildBank(int bank) {
    Bank b{};
    for (int s = 0; s < static_cast<int>(G_EQ::kNumSlots); ++s) {
        const SlotDef& d = s_aSlots[s];
        b[s].value = d.initial;
        b[s].setRange(d.min, d.max, d.log);
        if (d.curve) b[s].setCurve(bank == 0 ? d.curveG : d.curveE);
    }
    return b;
}

constexpr Bank s_aBankG = buildBank(0);
constexpr Bank s_aBankE = buildBank(1);

// The value texts' table: bank-G curves with the display ranges (single-precision limits).
constexpr Bank buildDisplay() {
    Bank b{};
    struct D {
        int slot;
        double min, max;
        bool log;
        const double* curve;
    };
    const D defs[] = {
        {0, -20, 20, false, G_EQ::HF_Gain_Curve_G},
        {1, 1500, 22000, true, G_EQ::HF_Freq_Curve_G},
        {3, -20, 20, false, G_EQ::HMF_Gain_Curve_G},
        {4, 600, 7000, true, G_EQ::HMF_Freq_Curve_G},
        {5, static_cast<double>(0.7f), 2.5, false, G_EQ::HMF_Q_Curve_G},
        {6, -20, 20, false, G_EQ::LMF_Gain_Curve_G},
        {7, static_cast<double>(199.96f), 2500, true, G_EQ::LMF_Freq_Curve_G},
        {8, static_cast<double>(0.7f), 2.5, false, G_EQ::LMF_Q_Curve_G},
        {9, -20, 20, false, G_EQ::LF_Gain_Curve_G},
        {10, static_cast<double>(40.02f), 600, true, G_EQ::LF_Freq_Curve_G},
    };
    for (const D& d : defs) {
        b[d.slot].setCurve(d.curve);
        b[d.slot].setRange(d.min, d.max, d.log);
    }
    b[G_EQ::HF_Mode].value = 0.0;
    b[G_EQ::LF_Mode].value = 0.0;
    return b;
}

// Lane of each smoothed slot; -1 for slots that are not smoothed.
constexpr int s_aLaneOfSlot[G_EQ::kNumSlots] = {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 10, 11, -1, -1};
constexpr int kGainLane = 12;

} // namespace

constinit const std::array<Spline<11>, G_EQ::kNumCurves> g_aEqCurveSplines = buildCurves();
constinit const std::array<FXParameter<11>, G_EQ::kNumSlots> G_EQ::sDummyFXParam = buildDisplay();

double G_EQ::T(eCurve c, double t) { return g_aEqCurveSplines[c].evaluate(t); }
const Spline<11>& G_EQ::curveSpline(eCurve c) { return g_aEqCurveSplines[c]; }

int G_EQ::laneOfSlot(unsigned int slot) { return slot < kNumSlots ? s_aLaneOfSlot[slot] : -1; }

G_EQ::G_EQ(bool smoothing) : m_bSmoothing(smoothing ? 1 : 0) {
    for (unsigned int s = 0; s < kNumSlots; ++s) {
        m_params[0][s] = s_aBankG[s];
        m_params[1][s] = s_aBankE[s];
    }
}

bool G_EQ::onInit() {
    endFade();
    m_bFadeArmed = 0;
    m_bBankE = 0;
    m_bSmoothingPass = 0;
    m_smoother.clear();
    // Lanes start at the present values, not at 0: a first ramp must not start from every gain
    // at -20 dB or from a muted output.
    for (unsigned int s = 0; s < kNumSlots; ++s) {
        const int lane = laneOfSlot(s);
        if (lane >= 0) m_smoother.m_fCurrent[lane] = m_smoother.m_fTarget[lane] = static_cast<float>(u(s));
    }
    m_smoother.m_fCurrent[kGainLane] = m_smoother.m_fTarget[kGainLane] = m_fOutputGain;
    return true;
}

float G_EQ::outputGainFromNormalised(float v) {
    if (v == 0.0f) return 0.0f;
    const float dB = v < 0.5f ? (2.0f * v - 1.0f) * 80.0f : (v - 0.5f) * 24.0f;
    return ZT::AB::ExpTable::dBToGain(dB);
}

void G_EQ::setParameter(unsigned int index, float value) {
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    ZT::AB::SmoothingToolbox<kNumLanes>& sm = m_smoother;
    if (!m_bSmoothing) {
        // The lanes follow the values at once, so that switching smoothing on later ramps from
        // where the filters are.
        if (index == Output_Gain) {
            m_fOutputGain = outputGainFromNormalised(value);
            sm.m_fCurrent[kGainLane] = sm.m_fTarget[kGainLane] = m_fOutputGain;
            return;
        }
        beginChange(index, value);
        const int lane = laneOfSlot(index);
        if (lane >= 0) sm.m_fCurrent[lane] = sm.m_fTarget[lane] = value;
        calcFilters(index, value);
        return;
    }
    // Smoothing on: a smoothed value only becomes a target; the smoothing pass moves the filters
    // and the output gain there. Redesigning at the target here would step the audio to the new
    // value until the next control block and then jump back to the start of the ramp.
    if (index == Output_Gain) {
        sm.requestTarget(kGainLane, outputGainFromNormalised(value));
        return;
    }
    if (index == EQ_Mode) {
        // The bank switch re-sends every slot's present (smoothed) value; a ramp in flight keeps
        // its targets and restarts from there with the new bank's curves.
        float targets[kNumLanes];
        std::copy(sm.m_fTarget, sm.m_fTarget + kNumLanes, targets);
        calcFilters(index, value);
        std::copy(targets, targets + kNumLanes, sm.m_fTarget);
        return;
    }
    const int lane = laneOfSlot(index);
    if (lane < 0) {
        calcFilters(index, value);
        return;
    }
    sm.requestTarget(lane, value);
    // Redesign at the lane's present value: keeps the record and the coefficients where the
    // audio is (and in the active bank after a bank switch).
    calcFilters(index, sm.m_fCurrent[lane]);
}

void G_EQ::setChangeCrossfade(bool on) {
    flushDesigns();
    m_bCrossfade = on ? 1 : 0;
    if (!on) endFade(), m_bFadeArmed = 0;
}

unsigned int G_EQ::channelsInUse() const {
    return std::min({m_uNumInputChannels, m_uNumOutputChannels, static_cast<unsigned int>(kMaxChannels)});
}

void G_EQ::beginChange(unsigned int index, float value) {
    if (!m_bFadeArmed || m_uFadeLen == 0) return;
    // A value sent again (a program or chunk re-sends every one) changes nothing to fade.
    if (index == EQ_Mode) {
        if ((value > 0.5f ? 1 : 0) == m_bBankE) return;
    } else if (index >= kNumSlots || static_cast<double>(value) == m_params[m_bBankE][index].value) {
        return;
    }
    if (!m_bHandPending) {
        for (int s = 0; s < kNumStages; ++s) m_handFrom[s] = m_biquads[s][0].coefficients();
        m_uHandMode = currentMode() & (kNumModes / 2 - 1);
        m_bHandPending = 1;
    }
    if (m_uFadeLeft != 0) return;
    m_uFadeMode = currentMode() & (kNumModes / 2 - 1);
    const unsigned int channels = channelsInUse();
    copyChain(m_fadeFrom, m_biquads, channels);
    m_uFadeLeft = m_uHoldLen + m_uFadeLen;
    m_bFadeJoined = 0;
    m_uClearedStages = 0;
}

void G_EQ::setParameterSmoothing(bool on) {
    flushDesigns();
    if (on) endFade();
    const bool wasOn = m_bSmoothing != 0;
    m_bSmoothing = on ? 1 : 0;
    // Only a ramp in flight needs landing; an idle smoother (also one not yet set up) is left
    // alone so the present gain and designs stay as they are.
    const bool ramping = m_smoother.m_bStartRequest || m_smoother.m_iState != ZT::AB::SmoothingToolbox<kNumLanes>::eIdle;
    if (wasOn && !on && ramping) {
        m_smoother.jumpToTargets();
        m_fOutputGain = m_smoother.m_fCurrent[kGainLane];
        calcAllFilters();
    }
}

float G_EQ::getParameter(unsigned int index) const {
    if (index >= kNumSlots) return 0.0f;
    const Param& p = m_params[m_bBankE][index];
    return static_cast<float>(p.rangeValue(p.value));
}

float G_EQ::UnityToNat(eParameters slot, float value) {
    if (slot >= kNumSlots) return 0.0f;
    return static_cast<float>(sDummyFXParam[slot].rangeValue(static_cast<double>(value)));
}

bool G_EQ::onSetSampleRate(float rate, int blockSize) {
    if (!std::isfinite(rate) || rate <= 0.0f || blockSize < 1) return false;
    endFade();
    m_bFadeArmed = 0;
    const auto framesOf = [rate](double seconds) {
        return static_cast<unsigned int>(std::lround(static_cast<double>(rate) * seconds));
    };
    m_uFadeLen = framesOf(kFadeSeconds);
    m_uJoinLen = m_uFadeLen + framesOf(kRunInSeconds);
    m_uHoldLen = framesOf(kJoinSeconds + kRunInSeconds);
    for (auto& stage : m_biquads)
        for (Biquad& bq : stage) bq.sampleRate = static_cast<double>(rate);

    static constexpr unsigned int kFrequencySlots[] = {HF_Freq, HMF_Freq, LMF_Freq, LF_Freq, LPF_Freq, HPF_Freq};
    for (unsigned int s : kFrequencySlots) {
        const float v = static_cast<float>(m_params[m_bBankE][s].value);
        if (m_bSmoothing) m_smoother.requestTarget(laneOfSlot(s), v);
        calcFilters(s, v);
    }
    m_smoother.setTiming(rate, blockSize);
    if (m_bSmoothing) {
        m_smoother.jumpToTargets();
        calcAllFilters();
    }
    return true;
}

void G_EQ::onReset() {
    endFade();
    m_bFadeArmed = 0;
    if (m_bSmoothing) {
        m_smoother.jumpToTargets();
        calcAllFilters();
    }
    for (auto& stage : m_biquads)
        for (Biquad& bq : stage) bq.clearState();
}

void G_EQ::processControlRate() {
    if (!m_bSmoothing) return;
    using Box = ZT::AB::SmoothingToolbox<kNumLanes>;
    switch (m_smoother.controlStep()) {
    case Box::eStepRecalc:
        m_bSmoothingPass = 1;
        // A gain that does not ramp (settled at once, or never moved) takes its target now.
        if (m_smoother.m_fIncrement[kGainLane] == 0.0f) m_fOutputGain = m_smoother.m_fCurrent[kGainLane];
        break;
    case Box::eStepEnded:
        // The lanes jumped to their targets: design from them exactly, so that a settled ramp
        // leaves the same filters and gain as an unsmoothed change (the last frame of the ramp
        // is off by the float rounding of its increments).
        calcAllFilters();
        m_fOutputGain = m_smoother.m_fCurrent[kGainLane];
        break;
    case Box::eStepNone:
        break;
    }
}

void G_EQ::clone(const IDSPCore4Haldren* other) {
    flushDesigns();
    const G_EQ* o = dynamic_cast<const G_EQ*>(other);
    if (!o || o == this) return;
    m_bHFMode = o->m_bHFMode;
    m_bLFMode = o->m_bLFMode;
    m_bBankE = o->m_bBankE;
    if (!m_bSmoothing) {
        for (int s = 0; s < kNumStages; ++s)
            for (unsigned int c = 0; c < kMaxChannels; ++c) m_biquads[s][c].copyCoefficients(o->m_biquads[s][c]);
        return;
    }
    for (int i = 0; i < kNumLanes; ++i) m_smoother.m_fTarget[i] = o->m_smoother.m_fTarget[i];
    m_smoother.m_bStartRequest = 1;
    m_smoother.m_iState = ZT::AB::SmoothingToolbox<kNumLanes>::eRequested;
    if (m_bSilent) {
        m_smoother.jumpToTargets();
        calcAllFilters();
    } else {
        m_bSmoothingPass = 1;
    }
}

unsigned int G_EQ::currentMode() const {
    unsigned int m = (m_bHPFOn ? eModeHPF : 0u) | (m_bLPFOn ? eModeLPF : 0u) | (m_bHFMode ? eModeHFPeak : 0u) |
                     (m_bLFMode ? eModeLFPeak : 0u) | (m_bBankE ? eModeBankE : 0u);
    if (m_bSmoothing && (m_bSmoothingPass || m_smoother.m_bActive)) m |= eModeSmoothing;
    return m;
}

} // namespace ZT::DSP::CSL
