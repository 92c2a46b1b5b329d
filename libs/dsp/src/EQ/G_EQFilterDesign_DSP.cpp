#include "G_EQ_DSP.h"

#include "G_EQShelfPass_DSP.h"

#include "Constants_DSP.h"
#include "PairMath_DSP.h"
#include "SplineLanes_DSP.h"
#include "TrigMath_DSP.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ZT::DSP::CSL {

using namespace ShelfPass;

void G_EQ::copyToChannels(int stage) {
    if (m_bDeferCopies) {
        m_uCopyStages |= 1u << stage;
        return;
    }
    for (unsigned int c = 1; c < kMaxChannels; ++c) m_biquads[stage][c].copyCoefficients(m_biquads[stage][0]);
}

void G_EQ::flushCopies() {
    const unsigned int stages = m_uCopyStages;
    m_uCopyStages = 0;
    for (int s = 0; s < kNumStages; ++s)
        if (stages & (1u << s))
            for (unsigned int c = 1; c < kMaxChannels; ++c) m_biquads[s][c].copyCoefficients(m_biquads[s][0]);
}

namespace {

constexpr struct {
    unsigned int slot;
    int lane;
    unsigned int band;
} kMovingSlots[] = {{G_EQ::HPF_Freq, 10, G_EQ::kBandHPF}, {G_EQ::LPF_Freq, 11, G_EQ::kBandLPF},
                    {G_EQ::HF_Gain, 0, G_EQ::kBandHF},    {G_EQ::HF_Freq, 1, G_EQ::kBandHF},
                    {G_EQ::HMF_Gain, 2, G_EQ::kBandHMF},  {G_EQ::HMF_Freq, 3, G_EQ::kBandHMF},
                    {G_EQ::HMF_Q, 4, G_EQ::kBandHMF},     {G_EQ::LMF_Gain, 5, G_EQ::kBandLMF},
                    {G_EQ::LMF_Freq, 6, G_EQ::kBandLMF},  {G_EQ::LMF_Q, 7, G_EQ::kBandLMF},
                    {G_EQ::LF_Gain, 8, G_EQ::kBandLF},    {G_EQ::LF_Freq, 9, G_EQ::kBandLF}};

// The stages each band's design writes.
constexpr unsigned int stagesOfBands(unsigned int bands) {
    return ((bands & G_EQ::kBandHF) ? 0x7u : 0u) | ((bands & G_EQ::kBandHMF) ? 0x8u : 0u) |
           ((bands & G_EQ::kBandLMF) ? 0x10u : 0u) | ((bands & G_EQ::kBandLF) ? 0x1e0u : 0u) |
           ((bands & G_EQ::kBandHPF) ? 0x600u : 0u) | ((bands & G_EQ::kBandLPF) ? 0x1800u : 0u);
}

} // namespace

unsigned int G_EQ::movingStages() {
    unsigned int bands = 0;
    m_uMovingSlots = 0;
    for (unsigned int i = 0; i < std::size(kMovingSlots); ++i)
        if (m_smoother.m_fIncrement[kMovingSlots[i].lane] != 0.0f) {
            bands |= kMovingSlots[i].band;
            m_uMovingSlots |= 1u << i;
        }
    return stagesOfBands(bands);
}

// What a calcFilters call per lane slot (and per band mode, with its present flag) leaves: each
// slot's value stored, then each band designed once from them all.
void G_EQ::calcAllFilters() {
    unsigned int bands = kBandHF | kBandLF; // the mode calls design these
    for (const auto& d : kMovingSlots) {
        const float v = m_smoother.m_fCurrent[d.lane];
        if (std::isnan(v)) continue;
        m_params[m_bBankE][d.slot].value = static_cast<double>(std::clamp(v, 0.0f, 1.0f));
        bands |= d.band;
    }
    m_params[m_bBankE][LF_Mode].value = m_bLFMode ? 1.0 : 0.0;
    m_params[m_bBankE][HF_Mode].value = m_bHFMode ? 1.0 : 0.0;
    // Inside the smoothing pass the bands join their chunk's queues.
    if (bands & kBandHPF) designHPFMoving();
    if (bands & kBandLPF) designLPFMoving();
    designHFMoving();
    if (bands & kBandHMF) designHMFMoving();
    if (bands & kBandLMF) designLMFMoving();
    designLFMoving();
}

void G_EQ::designMovingLanes() {
    unsigned int bands = 0;
    for (unsigned int m = m_uMovingSlots; m != 0; m &= m - 1) {
        const auto& d = kMovingSlots[__builtin_ctz(m)];
        const float v = m_smoother.m_fCurrent[d.lane];
        if (std::isnan(v)) {
            // As calcFilters, a NaN changes nothing: a band it leaves undesigned keeps the last
            // frame's coefficients, so the queued designs land first.
            flushPeaks();
            continue;
        }
        m_params[m_bBankE][d.slot].value = static_cast<double>(std::clamp(v, 0.0f, 1.0f));
        bands |= d.band;
    }
    if (bands & kBandHPF) designHPFMoving();
    if (bands & kBandLPF) designLPFMoving();
    if (bands & kBandHF) designHFMoving();
    if (bands & kBandHMF) designHMFMoving();
    if (bands & kBandLMF) designLMFMoving();
    if (bands & kBandLF) designLFMoving();
}

void G_EQ::peak(int stage, double f, double g, double q, bool second) {
    if (m_bDeferPeaks) {
        PeakQueue& pq = m_peaks[second ? 1 : 0];
        if (pq.n == PeakQueue::kMax) flushPeaks();
        const int k = pq.n++;
        pq.f[k] = f;
        pq.g[k] = g;
        pq.q[k] = q;
        pq.out[k] = &m_frameCoefs[stage][m_uFrame];
        pq.stage[k] = static_cast<unsigned char>(stage);
    } else if (second) {
        m_biquads[stage][0].setPEQ2(f, g, q);
    } else {
        m_biquads[stage][0].setPEQ(f, g, q);
    }
    copyToChannels(stage);
}

void G_EQ::flushPeaks() {
    for (int second = 0; second < 2; ++second) {
        PeakQueue& pq = m_peaks[second];
        if (pq.n == 0) continue;
        if (second)
            Biquad::setPEQ2Frames(fs(), pq.f, pq.g, pq.q, pq.out, pq.n);
        else
            Biquad::setPEQFrames(fs(), pq.f, pq.g, pq.q, pq.out, pq.n);
        // In frame order: each stage ends with its latest design.
        for (int k = 0; k < pq.n; ++k) m_biquads[pq.stage[k]][0].setCoefficients(*pq.out[k]);
        pq.n = 0;
    }
    // The mid bands' queued frames come after any of their designs above (a pass's first frame).
    flushHmf();
    flushLmf();
    flushHf();
    flushLf();
    flushHpf();
    flushLpf();
}

void G_EQ::designBand(unsigned int band) {
    if (m_bFadeArmed) {
        m_uDirtyBands |= band;
        return;
    }
    designBands(band);
}

void G_EQ::designBands(unsigned int bands) {
    // Several peaks are designed together in vector lanes, which give the same coefficients as
    // the designs one by one in a fraction of the time; a single peak is quicker alone.
    const bool batch = !m_bDeferPeaks && ((bands & (bands - 1)) != 0 || (bands & kBandLF) != 0);
    const unsigned char deferCopies = m_bDeferCopies;
    if (batch) m_bDeferPeaks = 1, m_bDeferCopies = 1, m_uFrame = 0;
    if (bands & kBandHF) designHF();
    if (bands & kBandHMF) designHMF();
    if (bands & kBandLMF) designLMF();
    if (bands & kBandLF) designLF();
    if (bands & kBandHPF) designHPF();
    if (bands & kBandLPF) designLPF();
    if (batch) {
        flushPeaks();
        m_bDeferPeaks = 0, m_bDeferCopies = deferCopies;
        if (!deferCopies) flushCopies();
    }
}

void G_EQ::flushDesigns() {
    const unsigned int bands = m_uDirtyBands;
    m_uDirtyBands = 0;
    designBands(bands);
}

void G_EQ::setStageState0(int firstStage, int lastStage) {
    for (int s = firstStage; s <= lastStage; ++s) {
        for (Biquad& bq : m_biquads[s]) bq.clearState();
        // When the new filters join a fade, their histories come from the old ones: but not for
        // a stage emptied here (during a fade's hold, or for the next fade once they joined).
        if (m_uFadeLeft != 0) m_uClearedStages |= 1u << s;
    }
}

void G_EQ::calcFilters(unsigned int slot, float value) {
    if (std::isnan(value)) return;
    if (slot == EQ_Mode) {
        const unsigned char bankE = value > 0.5f ? 1 : 0;
        if (bankE == m_bBankE) return;
        const unsigned char old = m_bBankE;
        m_bBankE = bankE;
        // The new bank takes over the knob positions and redesigns every band with its curves.
        for (unsigned int s = 0; s < kNumSlots; ++s) setParameter(s, static_cast<float>(m_params[old][s].value));
        return;
    }
    if (slot >= kNumSlots) return;
    m_params[m_bBankE][slot].value = static_cast<double>(std::clamp(value, 0.0f, 1.0f));

    switch (slot) {
    case HF_Mode: {
        const unsigned char peak = u(HF_Mode) > 0.5 ? 1 : 0;
        if (peak != m_bHFMode) {
            m_bHFMode = peak;
            setStageState0(0, 2);
        }
        designBand(kBandHF);
        break;
    }
    case HF_Gain:
    case HF_Freq:
        designBand(kBandHF);
        break;
    case HMF_Gain:
    case HMF_Freq:
    case HMF_Q:
        designBand(kBandHMF);
        break;
    case LMF_Gain:
    case LMF_Freq:
    case LMF_Q:
        designBand(kBandLMF);
        break;
    case LF_Mode: {
        const unsigned char peak = u(LF_Mode) > 0.5 ? 1 : 0;
        if (peak != m_bLFMode) {
            m_bLFMode = peak;
            setStageState0(5, 8);
        }
        designBand(kBandLF);
        break;
    }
    case LF_Gain:
    case LF_Freq:
        designBand(kBandLF);
        break;
    case HPF_Freq:
        designBand(kBandHPF);
        break;
    case LPF_Freq:
        designBand(kBandLPF);
        break;
    case HPF_On:
        m_bHPFOn = u(HPF_On) > 0.5 ? 1 : 0;
        setStageState0(9, 10);
        break;
    case LPF_On:
        m_bLPFOn = u(LPF_On) > 0.5 ? 1 : 0;
        setStageState0(11, 12);
        break;
    default:
        break;
    }
}

// HF: a peak (stage 0) or a high shelf with a companion peak (stages 1 and 2).
void G_EQ::designHF() {
    const double gG = u(HF_Gain);
    const double gF = u(HF_Freq);
    if (m_bHFMode) {
        const double f = N(HF_Freq) * Tb(cHF_F_G_Curve_G, gG);
        const double g = N(HF_Gain) * Tb(cHF_G_F_Curve_G, gF);
        const double qf = fs() < 60000.0 ? Tb(cHF_Q_F_Curve_44_G, gF) : Tb(cHF_Q_F_Curve_G, gF);
        const double q = Tb(cHF_Q_G_Curve_G, gG) * 1.2 * qf;
        peak(0, f, g, q);
    } else {
        const double f = Tb(cHShelf1_Freq_Curve_G, gF) * Tb(cHShelf1_F_G_Curve_G, gG);
        const double S = m_bBankE ? 0.49 : 0.55;
        highShelf(m_biquads[1][0], shelfA(Tb(cHShelf1_Gain_Curve_G, gG)), f, S);
        copyToChannels(1);
        peak(2, T(cHShelf2_Freq_Curve_G, gF), T(cHShelf2_Gain_Curve_G, gG), 0.7);
    }
}

void G_EQ::hmfPeak2(double gG, double gF, double gQ, double& f, double& g, double& q) const {
    Hmf2Terms t;
    hmfGainTerms(gG, t);
    hmfFreqTerms(gF, t);
    hmfQTerms(gQ, t);
    t.combine(f, g, q);
}

void G_EQ::hmfGainTerms(double gG, Hmf2Terms& t) const {
    t.freqOfGain = Tb(cHMF_F_G_Curve_G, gG);
    t.gain = m_params[m_bBankE][HMF_Gain].actualValueAt(gG);
    t.qOfGain = Tb(cHMF_Q_G_Curve_G, gG);
}

void G_EQ::hmfFreqTerms(double gF, Hmf2Terms& t) const {
    t.freq = m_params[m_bBankE][HMF_Freq].actualValueAt(gF);
    t.gainOfFreq = Tb(cHMF_G_F_Curve_G, gF);
}

void G_EQ::hmfQTerms(double gQ, Hmf2Terms& t) const {
    t.gainOfQ = Tb(cHMF_G_Q_Curve_G, gQ);
    t.q = Tb(cHMF_Q_Curve_44_G, gQ);
}

void G_EQ::queueBand(BandQueue& b, int stage, unsigned int gainSlot) {
    b.gain[b.n] = u(static_cast<int>(gainSlot));
    b.freq[b.n] = u(static_cast<int>(gainSlot) + 1);
    b.q[b.n] = u(static_cast<int>(gainSlot) + 2);
    b.out[b.n] = &m_frameCoefs[stage][m_uFrame];
    ++b.n;
    copyToChannels(stage);
}

void G_EQ::queueKnobs(KnobQueue& k, unsigned int gainSlot) {
    k.gain[k.n] = u(static_cast<int>(gainSlot));
    k.freq[k.n] = u(static_cast<int>(gainSlot) + 1);
    k.frame[k.n] = static_cast<unsigned char>(m_uFrame);
    ++k.n;
}

void G_EQ::designHFMoving() {
    if (!m_bDeferPeaks) return designHF();
    if (m_hfQueue.n == static_cast<int>(kChunk)) flushHf();
    queueKnobs(m_hfQueue, HF_Gain);
    if (m_bHFMode) {
        copyToChannels(0);
    } else {
        copyToChannels(1);
        copyToChannels(2);
    }
}

void G_EQ::designLFMoving() {
    if (!m_bDeferPeaks) return designLF();
    if (m_lfQueue.n == static_cast<int>(kChunk)) flushLf();
    queueKnobs(m_lfQueue, LF_Gain);
    for (int s = 5; s <= 8; ++s) copyToChannels(s);
}

void G_EQ::designHMFMoving() {
    if (!m_bDeferPeaks) return designHMF();
    if (m_hmfQueue.n == static_cast<int>(kChunk)) flushHmf();
    queueBand(m_hmfQueue, 3, HMF_Gain);
}

void G_EQ::designLMFMoving() {
    if (!m_bDeferPeaks) return designLMF();
    if (m_lmfQueue.n == static_cast<int>(kChunk)) flushLmf();
    queueBand(m_lmfQueue, 4, LMF_Gain);
}

namespace {

// One curve at n positions: the spline (clamped for a record's curve) in vector lanes, or, for
// positions that are all equal (a knob that does not move), one scalar evaluation.
ZT_LANE_LOOP void curveLanes(const Spline<11>& s, bool clamped, const double* t, double* out, int n) {
    bool same = true;
    for (int j = 1; j < n; ++j) same = same && t[j] == t[0];
    if (same) {
        const double v = clamped ? s.evaluateClamped(t[0]) : s.evaluate(t[0]);
        for (int j = 0; j < n; ++j) out[j] = v;
        return;
    }
    for (int j0 = 0; j0 < n; j0 += LaneMath::kLanes) {
        const LaneMath::vd v = evaluateLanes(s, LaneMath::loadPadded(t + j0, n - j0), clamped);
        for (int l = 0; l < LaneMath::kLanes && j0 + l < n; ++l) out[j0 + l] = v[l];
    }
}

// One knob's positions in a chunk (at most one lane group), with the spline intervals and weights
// that every curve over the shared knots (those of s in knobOf) reads at them: found once per
// knob, not once per curve.
// Positions inside the knot range make clamped and unclamped curves the same; others take
// curveLanes.
struct Knob {
    const double* t;
    int n;
    bool same;    // a knob that does not move: one scalar position
    bool inRange; // every position within the knots
    Spline<11>::Weights one;
    SplineLaneWeights lanes;
};

ZT_LANE_LOOP void knobOf(const Spline<11>& s, const double* t, int n, Knob& k) {
    using namespace LaneMath;
    k.t = t;
    k.n = n;
    k.inRange = false;
    if (n > kLanes) return;
    if (n == 1) {
        // A band designed once in the chunk (the pass's first frame): no lanes.
        k.same = true;
        k.inRange = t[0] >= s.x[0] && t[0] <= s.x[10];
        if (k.inRange) k.one = s.weightsAt(t[0]);
        return;
    }
    // Compared in lanes: a loop of scalar tests and branches costs more than the weights.
    const vd v = loadPadded(t, n);
    const vi all = splatInt(-1);
    k.same = !any((v == t[0]) ^ all);
    k.inRange = !any(((v >= s.x[0]) & (v <= s.x[10])) ^ all);
    if (!k.inRange) return;
    if (k.same)
        k.one = s.weightsAt(t[0]);
    else
        weightsLanes(s, v, k.lanes);
}

// A curve (clamped for a record's curve) at the knob's positions, into out[0 .. kLanes - 1]
// (the lanes past the knob's count hold padding).
ZT_LANE_LOOP void knobCurve(const Knob& k, const Spline<11>& s, bool clamped, double* out) {
    if (!k.inRange) return curveLanes(s, clamped, k.t, out, k.n);
    if (k.same) {
        LaneMath::store(LaneMath::splat(s.valueAt(k.one)), out);
        return;
    }
    LaneMath::store(valueLanes(s, k.lanes), out);
}

// A record's natural values at the knob's positions: its curve clamped, or its range.
void knobRecord(const Knob& k, const FXParameter<11>& rec, double* out) {
    if (rec.useCurve)
        knobCurve(k, rec.curve, true, out);
    else
        for (int j = 0; j < k.n; ++j) out[j] = rec.actualValueAt(k.t[j]);
}

} // namespace

void G_EQ::flushHmf() {
    static_assert(kChunk == LaneMath::kLanes, "a chunk's knob positions fill one lane group; knobCurve writes all its lanes");
    BandQueue& h = m_hmfQueue;
    const int n = h.n;
    if (n == 0) return;
    h.n = 0;
    Knob knobGain, knobFreq, knobQ;
    knobOf(curveSpline(cHP_Q_Curve), h.gain, n, knobGain);
    knobOf(curveSpline(cHP_Q_Curve), h.freq, n, knobFreq);
    knobOf(curveSpline(cHP_Q_Curve), h.q, n, knobQ);
    // The terms of hmfGainTerms, hmfFreqTerms and hmfQTerms for each frame.
    const auto bank = [this](eCurve c) -> const Spline<11>& { return curveSpline(static_cast<eCurve>(c + m_bBankE)); };
    double freqOfGain[kChunk], gain[kChunk], qOfGain[kChunk], freq[kChunk], gainOfFreq[kChunk], gainOfQ[kChunk], q[kChunk];
    knobCurve(knobGain, bank(cHMF_F_G_Curve_G), false, freqOfGain);
    knobCurve(knobGain, bank(cHMF_Q_G_Curve_G), false, qOfGain);
    knobCurve(knobFreq, bank(cHMF_G_F_Curve_G), false, gainOfFreq);
    knobCurve(knobQ, bank(cHMF_G_Q_Curve_G), false, gainOfQ);
    // Below 60 kHz the second design with the q table's curve, from there the first with the
    // q record (designHMF).
    const bool second = fs() < 60000.0;
    if (second)
        knobCurve(knobQ, bank(cHMF_Q_Curve_44_G), false, q);
    else
        knobRecord(knobQ, m_params[m_bBankE][HMF_Q], q);
    knobRecord(knobGain, m_params[m_bBankE][HMF_Gain], gain);
    knobRecord(knobFreq, m_params[m_bBankE][HMF_Freq], freq);
    double f[kChunk], g[kChunk], qq[kChunk];
    for (int j = 0; j < n; ++j) {
        const Hmf2Terms t{freqOfGain[j], gain[j], qOfGain[j], freq[j], gainOfFreq[j], gainOfQ[j], q[j]};
        t.combine(f[j], g[j], qq[j]);
    }
    if (second)
        Biquad::setPEQ2Frames(fs(), f, g, qq, h.out, n);
    else
        Biquad::setPEQFrames(fs(), f, g, qq, h.out, n);
    m_biquads[3][0].setCoefficients(*h.out[n - 1]);
}

// designHF for each queued frame: the curve terms, the shelf and the peaks in lanes.
void G_EQ::flushHf() {
    KnobQueue& k = m_hfQueue;
    const int n = k.n;
    if (n == 0) return;
    k.n = 0;
    Knob knobGain, knobFreq;
    knobOf(curveSpline(cHP_Q_Curve), k.gain, n, knobGain);
    knobOf(curveSpline(cHP_Q_Curve), k.freq, n, knobFreq);
    const auto bank = [this](eCurve c) -> const Spline<11>& { return curveSpline(static_cast<eCurve>(c + m_bBankE)); };
    double f[kChunk], g[kChunk], q[kChunk];
    Biquad::Coefficients* out[kChunk];
    if (m_bHFMode) {
        double freq[kChunk], freqOfGain[kChunk], gain[kChunk], gainOfFreq[kChunk], qOfFreq[kChunk], qOfGain[kChunk];
        knobRecord(knobFreq, m_params[m_bBankE][HF_Freq], freq);
        knobCurve(knobGain, bank(cHF_F_G_Curve_G), false, freqOfGain);
        knobRecord(knobGain, m_params[m_bBankE][HF_Gain], gain);
        knobCurve(knobFreq, bank(cHF_G_F_Curve_G), false, gainOfFreq);
        knobCurve(knobFreq, bank(fs() < 60000.0 ? cHF_Q_F_Curve_44_G : cHF_Q_F_Curve_G), false, qOfFreq);
        knobCurve(knobGain, bank(cHF_Q_G_Curve_G), false, qOfGain);
        for (int j = 0; j < n; ++j) {
            f[j] = freq[j] * freqOfGain[j];
            g[j] = gain[j] * gainOfFreq[j];
            q[j] = qOfGain[j] * 1.2 * qOfFreq[j];
            out[j] = &m_frameCoefs[0][k.frame[j]];
        }
        Biquad::setPEQFrames(fs(), f, g, q, out, n);
        m_biquads[0][0].setCoefficients(*out[n - 1]);
        return;
    }
    double shelfFreq[kChunk], shelfFreqOfGain[kChunk], shelfGain[kChunk];
    knobCurve(knobFreq, bank(cHShelf1_Freq_Curve_G), false, shelfFreq);
    knobCurve(knobGain, bank(cHShelf1_F_G_Curve_G), false, shelfFreqOfGain);
    knobCurve(knobGain, bank(cHShelf1_Gain_Curve_G), false, shelfGain);
    knobCurve(knobFreq, curveSpline(cHShelf2_Freq_Curve_G), false, f);
    knobCurve(knobGain, curveSpline(cHShelf2_Gain_Curve_G), false, g);
    double shelfF[kChunk], S[kChunk];
    for (int j = 0; j < n; ++j) {
        shelfF[j] = shelfFreq[j] * shelfFreqOfGain[j];
        S[j] = m_bBankE ? 0.49 : 0.55;
        out[j] = &m_frameCoefs[1][k.frame[j]];
    }
    shelfFrames(true, fs(), shelfGain, shelfF, S, out, n);
    m_biquads[1][0].setCoefficients(*out[n - 1]);
    for (int j = 0; j < n; ++j) {
        q[j] = 0.7;
        out[j] = &m_frameCoefs[2][k.frame[j]];
    }
    Biquad::setPEQFrames(fs(), f, g, q, out, n);
    m_biquads[2][0].setCoefficients(*out[n - 1]);
}

// designLF for each queued frame, as flushHf.
void G_EQ::flushLf() {
    KnobQueue& k = m_lfQueue;
    const int n = k.n;
    if (n == 0) return;
    k.n = 0;
    Knob knobGain, knobFreq;
    knobOf(curveSpline(cHP_Q_Curve), k.gain, n, knobGain);
    knobOf(curveSpline(cHP_Q_Curve), k.freq, n, knobFreq);
    const auto bank = [this](eCurve c) -> const Spline<11>& { return curveSpline(static_cast<eCurve>(c + m_bBankE)); };
    double f[kChunk], g[kChunk], q[kChunk];
    Biquad::Coefficients* out[kChunk];
    if (u(LF_Mode) > 0.5) {
        double freq[kChunk], freqOfGain[kChunk], gain[kChunk], gainOfFreq[kChunk], qOfGain[kChunk];
        knobRecord(knobFreq, m_params[m_bBankE][LF_Freq], freq);
        knobCurve(knobGain, bank(cLF_F_G_Curve_G), false, freqOfGain);
        knobRecord(knobGain, m_params[m_bBankE][LF_Gain], gain);
        knobCurve(knobFreq, bank(cLF_G_F_Curve_G), false, gainOfFreq);
        knobCurve(knobGain, bank(cLF_Q_G_Curve_G), false, qOfGain);
        for (int j = 0; j < n; ++j) {
            f[j] = freq[j] * (1.0 + (1.0 - freqOfGain[j]) * (-0.5) * k.freq[j]);
            g[j] = gain[j] * gainOfFreq[j];
            q[j] = qOfGain[j] * 1.08;
            out[j] = &m_frameCoefs[5][k.frame[j]];
        }
        Biquad::setPEQFrames(fs(), f, g, q, out, n);
        m_biquads[5][0].setCoefficients(*out[n - 1]);
        return;
    }
    double shelfFreq[kChunk], shelfFreqOfGain[kChunk], shelfGain[kChunk], shelfGainOfFreq[kChunk];
    knobCurve(knobFreq, bank(cLShelf1_Freq_Curve_G), false, shelfFreq);
    knobCurve(knobGain, bank(cLShelf1_F_G_Curve_G), false, shelfFreqOfGain);
    knobCurve(knobGain, bank(cLShelf1_Gain_Curve_G), false, shelfGain);
    knobCurve(knobFreq, bank(cLShelf1_G_F_Curve_G), false, shelfGainOfFreq);
    double shelfG[kChunk], shelfF[kChunk], S[kChunk];
    for (int j = 0; j < n; ++j) {
        shelfG[j] = shelfGain[j] * shelfGainOfFreq[j];
        shelfF[j] = shelfFreq[j] * shelfFreqOfGain[j];
        S[j] = m_bBankE ? 0.49 : 0.5;
        out[j] = &m_frameCoefs[6][k.frame[j]];
    }
    shelfFrames(false, fs(), shelfG, shelfF, S, out, n);
    m_biquads[6][0].setCoefficients(*out[n - 1]);
    // The two companion peaks.
    static constexpr struct {
        eCurve freq, gain, gainOfFreq;
        int stage;
    } kPeaks[] = {{cLShelf2_Freq_Curve_G, cLShelf2_Gain_Curve_G, cLShelf2_G_F_Curve_G, 7},
                  {cLShelf3_Freq_Curve_G, cLShelf3_Gain_Curve_G, cLShelf3_G_F_Curve_G, 8}};
    for (const auto& c : kPeaks) {
        double gain[kChunk], gainOfFreq[kChunk];
        knobCurve(knobFreq, curveSpline(c.freq), false, f);
        knobCurve(knobGain, curveSpline(c.gain), false, gain);
        knobCurve(knobFreq, curveSpline(c.gainOfFreq), false, gainOfFreq);
        for (int j = 0; j < n; ++j) {
            g[j] = gain[j] * gainOfFreq[j];
            q[j] = 0.5;
            out[j] = &m_frameCoefs[c.stage][k.frame[j]];
        }
        Biquad::setPEQFrames(fs(), f, g, q, out, n);
        m_biquads[c.stage][0].setCoefficients(*out[n - 1]);
    }
}

// designLMF's terms for each queued frame, then the peaks in lanes.
void G_EQ::flushLmf() {
    BandQueue& h = m_lmfQueue;
    const int n = h.n;
    if (n == 0) return;
    h.n = 0;
    Knob knobGain, knobFreq, knobQ;
    knobOf(curveSpline(cHP_Q_Curve), h.gain, n, knobGain);
    knobOf(curveSpline(cHP_Q_Curve), h.freq, n, knobFreq);
    knobOf(curveSpline(cHP_Q_Curve), h.q, n, knobQ);
    const auto bank = [this](eCurve c) -> const Spline<11>& { return curveSpline(static_cast<eCurve>(c + m_bBankE)); };
    double freq[kChunk], freqOfGain[kChunk], gain[kChunk], gainOfFreq[kChunk], gainOfQ[kChunk], q[kChunk], qOfGain[kChunk];
    knobRecord(knobFreq, m_params[m_bBankE][LMF_Freq], freq);
    knobCurve(knobGain, bank(cLMF_F_G_Curve_G), false, freqOfGain);
    knobRecord(knobGain, m_params[m_bBankE][LMF_Gain], gain);
    knobCurve(knobFreq, bank(cLMF_G_F_Curve_G), false, gainOfFreq);
    knobCurve(knobQ, bank(cLMF_G_Q_Curve_G), false, gainOfQ);
    knobRecord(knobQ, m_params[m_bBankE][LMF_Q], q);
    knobCurve(knobGain, bank(cLMF_Q_G_Curve_G), false, qOfGain);
    double f[kChunk], g[kChunk], qq[kChunk];
    for (int j = 0; j < n; ++j) {
        f[j] = freq[j] * freqOfGain[j];
        g[j] = gain[j] * gainOfFreq[j] * gainOfQ[j];
        qq[j] = q[j] * qOfGain[j];
    }
    Biquad::setPEQFrames(fs(), f, g, qq, h.out, n);
    m_biquads[4][0].setCoefficients(*h.out[n - 1]);
}

// HMF: one peak (stage 3); below 60 kHz with the pre-warped bandwidth.
void G_EQ::designHMF() {
    const double gG = u(HMF_Gain);
    const double gF = u(HMF_Freq);
    const double gQ = u(HMF_Q);
    if (fs() < 60000.0) {
        double f, g, q;
        hmfPeak2(gG, gF, gQ, f, g, q);
        peak(3, f, g, q, true);
    } else {
        const double f = N(HMF_Freq) * Tb(cHMF_F_G_Curve_G, gG);
        const double g = N(HMF_Gain) * Tb(cHMF_G_F_Curve_G, gF) * Tb(cHMF_G_Q_Curve_G, gQ);
        peak(3, f, g, N(HMF_Q) * Tb(cHMF_Q_G_Curve_G, gG));
    }
}

// LMF: one peak (stage 4) at every rate.
void G_EQ::designLMF() {
    const double gG = u(LMF_Gain);
    const double gF = u(LMF_Freq);
    const double gQ = u(LMF_Q);
    peak(4, N(LMF_Freq) * Tb(cLMF_F_G_Curve_G, gG), N(LMF_Gain) * Tb(cLMF_G_F_Curve_G, gF) * Tb(cLMF_G_Q_Curve_G, gQ),
         N(LMF_Q) * Tb(cLMF_Q_G_Curve_G, gG));
}

// LF: a peak (stage 5) or a low shelf with two companion peaks (stages 6 to 8). The topology
// follows the slot value, which equals the flag after a mode change.
void G_EQ::designLF() {
    const double gG = u(LF_Gain);
    const double gF = u(LF_Freq);
    if (u(LF_Mode) > 0.5) {
        const double f = N(LF_Freq) * (1.0 + (1.0 - Tb(cLF_F_G_Curve_G, gG)) * (-0.5) * gF);
        const double g = N(LF_Gain) * Tb(cLF_G_F_Curve_G, gF);
        const double q = Tb(cLF_Q_G_Curve_G, gG) * 1.08;
        peak(5, f, g, q);
    } else {
        const double f = Tb(cLShelf1_Freq_Curve_G, gF) * Tb(cLShelf1_F_G_Curve_G, gG);
        const double gain = Tb(cLShelf1_Gain_Curve_G, gG) * Tb(cLShelf1_G_F_Curve_G, gF);
        const double S = m_bBankE ? 0.49 : 0.5;
        lowShelf(m_biquads[6][0], shelfA(gain), f, S);
        copyToChannels(6);
        peak(7, T(cLShelf2_Freq_Curve_G, gF), T(cLShelf2_Gain_Curve_G, gG) * T(cLShelf2_G_F_Curve_G, gF), 0.5);
        peak(8, T(cLShelf3_Freq_Curve_G, gF), T(cLShelf3_Gain_Curve_G, gG) * T(cLShelf3_G_F_Curve_G, gF), 0.5);
    }
}

// High-pass: second order (stage 9) then first order (stage 10) at the same frequency.
void G_EQ::designHPF() {
    const double f = N(HPF_Freq);
    pass2(m_biquads[9][0], f, T(cHP_Q_Curve, u(HPF_Freq)), true);
    copyToChannels(9);
    highPass1(m_biquads[10][0], f);
    copyToChannels(10);
}

// Low-pass: a family of tables per rate range; a lowering high shelf plus a peak below 60 kHz, a
// raising high shelf plus a second-order low-pass from 60 kHz.
const G_EQ::LpfFamily& G_EQ::lpfFamily(double rate) {
    static constexpr LpfFamily k44 = {cLP1_Gain_Curve_44, cLP1_Freq_Curve_44, cLP1_Q_Curve_44,
                                      cLP2_Gain_Curve_44, cLP2_Freq_Curve_44, cLP2_Q_Curve_44, true};
    static constexpr LpfFamily k48 = {cLP1_Gain_Curve_48, cLP1_Freq_Curve_48, cLP1_Q_Curve_48,
                                      cLP2_Gain_Curve_48, cLP2_Freq_Curve_48, cLP2_Q_Curve_48, true};
    static constexpr LpfFamily k96 = {cLP1_Gain_Curve_96, cLP1_Freq_Curve_96, cLP1_Q_Curve_96,
                                      cLP1_Gain_Curve_96, cLP2_Freq_Curve_96, cLP2_Q_Curve_96, false};
    static constexpr LpfFamily k192 = {cLP1_Gain_Curve_192, cLP1_Freq_Curve_192, cLP1_Q_Curve_192,
                                       cLP1_Gain_Curve_192, cLP2_Freq_Curve_192, cLP2_Q_Curve_192, false};
    return rate < 46000.0 ? k44 : rate < 60000.0 ? k48 : rate < 120000.0 ? k96 : k192;
}

void G_EQ::designLPF() {
    const double x = u(LPF_Freq);
    const LpfFamily& fam = lpfFamily(fs());
    // Every curve over the shared knots: the position's interval and weights found once.
    const Spline<11>::Weights w = curveSpline(fam.gain1).weightsAt(x);
    const auto at = [&w](eCurve c) { return curveSpline(c).valueAt(w); };
    highShelf(m_biquads[11][0], shelfA(at(fam.gain1)), at(fam.freq1), at(fam.q1));
    copyToChannels(11);
    if (fam.peak) {
        peak(12, at(fam.freq2), at(fam.gain2), at(fam.q2));
    } else {
        pass2(m_biquads[12][0], at(fam.freq2), at(fam.q2), false);
        copyToChannels(12);
    }
}

void G_EQ::queuePosition(KnobQueue& k, unsigned int slot) {
    k.freq[k.n] = u(static_cast<int>(slot));
    k.frame[k.n] = static_cast<unsigned char>(m_uFrame);
    ++k.n;
}

void G_EQ::designHPFMoving() {
    if (!m_bDeferPeaks) return designHPF();
    if (m_hpfQueue.n == static_cast<int>(kChunk)) flushHpf();
    queuePosition(m_hpfQueue, HPF_Freq);
    copyToChannels(9);
    copyToChannels(10);
}

void G_EQ::designLPFMoving() {
    if (!m_bDeferPeaks) return designLPF();
    if (m_lpfQueue.n == static_cast<int>(kChunk)) flushLpf();
    queuePosition(m_lpfQueue, LPF_Freq);
    copyToChannels(11);
    copyToChannels(12);
}

// designHPF for each queued frame: the curve terms and both stages in lanes.
void G_EQ::flushHpf() {
    KnobQueue& k = m_hpfQueue;
    const int n = k.n;
    if (n == 0) return;
    k.n = 0;
    Knob knob;
    knobOf(curveSpline(cHP_Q_Curve), k.freq, n, knob);
    double f[kChunk], bw[kChunk];
    knobRecord(knob, m_params[m_bBankE][HPF_Freq], f);
    knobCurve(knob, curveSpline(cHP_Q_Curve), false, bw);
    Biquad::Coefficients* out[kChunk];
    for (int j = 0; j < n; ++j) out[j] = &m_frameCoefs[9][k.frame[j]];
    pass2Frames(true, fs(), f, bw, out, n);
    m_biquads[9][0].setCoefficients(*out[n - 1]);
    for (int j = 0; j < n; ++j) out[j] = &m_frameCoefs[10][k.frame[j]];
    highPass1Frames(fs(), f, out, n);
    m_biquads[10][0].setCoefficients(*out[n - 1]);
}

// designLPF for each queued frame, as flushHpf.
void G_EQ::flushLpf() {
    KnobQueue& k = m_lpfQueue;
    const int n = k.n;
    if (n == 0) return;
    k.n = 0;
    const LpfFamily& fam = lpfFamily(fs());
    Knob knob;
    knobOf(curveSpline(fam.gain1), k.freq, n, knob);
    double gain1[kChunk], freq1[kChunk], q1[kChunk], gain2[kChunk], freq2[kChunk], q2[kChunk];
    knobCurve(knob, curveSpline(fam.gain1), false, gain1);
    knobCurve(knob, curveSpline(fam.freq1), false, freq1);
    knobCurve(knob, curveSpline(fam.q1), false, q1);
    knobCurve(knob, curveSpline(fam.gain2), false, gain2);
    knobCurve(knob, curveSpline(fam.freq2), false, freq2);
    knobCurve(knob, curveSpline(fam.q2), false, q2);
    Biquad::Coefficients* out[kChunk];
    for (int j = 0; j < n; ++j) out[j] = &m_frameCoefs[11][k.frame[j]];
    shelfFrames(true, fs(), gain1, freq1, q1, out, n);
    m_biquads[11][0].setCoefficients(*out[n - 1]);
    for (int j = 0; j < n; ++j) out[j] = &m_frameCoefs[12][k.frame[j]];
    if (fam.peak)
        Biquad::setPEQFrames(fs(), freq2, gain2, q2, out, n);
    else
        pass2Frames(false, fs(), freq2, q2, out, n);
    m_biquads[12][0].setCoefficients(*out[n - 1]);
}

} // namespace ZT::DSP::CSL
