#include "G_EQ_DSP.h"

#include <algorithm>
#include <utility>

namespace ZT::DSP::CSL {

namespace {

// Two double lanes, one per channel of a pair; exact IEEE arithmetic per lane.
typedef double v2d __attribute__((vector_size(16)));

// Stage chain of a mode, in processing order: high-pass, low-pass, HF, HMF, LMF, LF.
struct Chain {
    int count = 0;
    int stages[11] = {};
    constexpr void add(int s) { stages[count++] = s; }
};

constexpr Chain chainOf(unsigned int mode) {
    Chain c;
    const bool bankE = (mode & G_EQ::eModeBankE) != 0;
    if (mode & G_EQ::eModeHPF) c.add(9), c.add(10);
    if (mode & G_EQ::eModeLPF) c.add(11), c.add(12);
    if (mode & G_EQ::eModeHFPeak)
        c.add(0);
    else if (bankE)
        c.add(1);
    else
        c.add(1), c.add(2);
    c.add(3);
    c.add(4);
    if (mode & G_EQ::eModeLFPeak)
        c.add(5);
    else if (bankE)
        c.add(6);
    else
        c.add(6), c.add(7), c.add(8);
    return c;
}

static_assert(chainOf(0).count == 7 && chainOf(15).count == 8 && chainOf(16).count == 4 && chainOf(3).count == 11);

} // namespace

void G_EQ::processAudio(const float* const* in, float* const* out, unsigned int frames, const MidiEvent*,
                        unsigned int) {
    (this->*s_aModeLoops[currentMode()])(in, out, frames);
}

template <unsigned int M>
void G_EQ::processAudio(const float* const* in, float* const* out, unsigned int frames) {
    constexpr Chain chain = chainOf(M & (kNumModes - 1 - eModeSmoothing));
    const unsigned int channels =
        std::min({m_uNumInputChannels, m_uNumOutputChannels, static_cast<unsigned int>(kMaxChannels)});
    if (frames == 0) return;
    bool audio = channels != 0 && in && out;
    for (unsigned int c = 0; audio && c < channels; ++c)
        if (!in[c] || !out[c]) audio = false;

    if constexpr ((M & eModeSmoothing) != 0) {
        // Smoothing pass: frame by frame, every channel in double, the filters redesigned from
        // the lanes before each frame while values move. The output gain reached at the block's
        // last frame scales the whole block below. Every channel reads channel 0's coefficients
        // (the others are copies), so copies wait until the block's end; the filter histories
        // stay in locals for the block, a stereo pair in the two lanes of one vector.
        m_bDeferCopies = 1;
        m_uHmfAhead = m_uHmfAheadNext = 0;
        const unsigned int pairs = audio ? channels / 2 : 0;
        const bool odd = audio && channels % 2 != 0;
        struct alignas(16) PairHistory {
            v2d x1, x2, y1, y2;
        };
        PairHistory hist[kMaxChannels / 2][chain.count > 0 ? chain.count : 1];
        double oddHist[chain.count > 0 ? chain.count : 1][4];
        for (unsigned int p = 0; p < pairs; ++p)
            for (int k = 0; k < chain.count; ++k) {
                const Biquad& l = m_biquads[chain.stages[k]][2 * p];
                const Biquad& r = m_biquads[chain.stages[k]][2 * p + 1];
                hist[p][k] = {v2d{l.x1, r.x1}, v2d{l.x2, r.x2}, v2d{l.y1, r.y1}, v2d{l.y2, r.y2}};
            }
        if (odd)
            for (int k = 0; k < chain.count; ++k) {
                const Biquad& q = m_biquads[chain.stages[k]][channels - 1];
                oddHist[k][0] = q.x1, oddHist[k][1] = q.x2, oddHist[k][2] = q.y1, oddHist[k][3] = q.y2;
            }
        for (unsigned int i = 0; i < frames; ++i) {
            m_smoother.advance();
            if (m_bSmoothingPass) {
                // Consumes the request; this frame touches neither single slots nor the gain.
                calcAllFilters();
                m_bSmoothingPass = 0;
            } else if (m_smoother.m_bActive) {
                designMovingLanes(frames - i - 1);
                if (m_smoother.m_fIncrement[kNumLanes - 1] != 0.0f) m_fOutputGain = m_smoother.m_fCurrent[kNumLanes - 1];
            }
            // Without audio (no channels) the values still move with the frames.
            if (!audio) continue;
            for (unsigned int p = 0; p < pairs; ++p) {
                v2d x = {static_cast<double>(in[2 * p][i]), static_cast<double>(in[2 * p + 1][i])};
                for (int k = 0; k < chain.count; ++k) {
                    const Biquad& q = m_biquads[chain.stages[k]][0];
                    PairHistory& h = hist[p][k];
                    const v2d y = ((q.b0 * x + q.b1 * h.x1) + q.b2 * h.x2) - q.a1 * h.y1 - q.a2 * h.y2;
                    h.x2 = h.x1;
                    h.x1 = x;
                    h.y2 = h.y1;
                    h.y1 = y;
                    x = y;
                }
                out[2 * p][i] = static_cast<float>(x[0]);
                out[2 * p + 1][i] = static_cast<float>(x[1]);
            }
            if (odd) {
                const unsigned int c = channels - 1;
                double x = static_cast<double>(in[c][i]);
                for (int k = 0; k < chain.count; ++k) {
                    const Biquad& q = m_biquads[chain.stages[k]][0];
                    double* h = oddHist[k];
                    const double y = ((q.b0 * x + q.b1 * h[0]) + q.b2 * h[1]) - q.a1 * h[2] - q.a2 * h[3];
                    h[1] = h[0];
                    h[0] = x;
                    h[3] = h[2];
                    h[2] = y;
                    x = y;
                }
                out[c][i] = static_cast<float>(x);
            }
        }
        for (unsigned int p = 0; p < pairs; ++p)
            for (int k = 0; k < chain.count; ++k) {
                Biquad& l = m_biquads[chain.stages[k]][2 * p];
                Biquad& r = m_biquads[chain.stages[k]][2 * p + 1];
                const PairHistory& h = hist[p][k];
                l.x1 = h.x1[0], r.x1 = h.x1[1], l.x2 = h.x2[0], r.x2 = h.x2[1];
                l.y1 = h.y1[0], r.y1 = h.y1[1], l.y2 = h.y2[0], r.y2 = h.y2[1];
            }
        if (odd)
            for (int k = 0; k < chain.count; ++k) {
                Biquad& q = m_biquads[chain.stages[k]][channels - 1];
                q.x1 = oddHist[k][0], q.x2 = oddHist[k][1], q.y1 = oddHist[k][2], q.y2 = oddHist[k][3];
            }
        m_bDeferCopies = 0;
        m_uHmfAhead = m_uHmfAheadNext = 0;
        flushCopies();
        if (!audio) return;
    } else {
        if (!audio) return;
        // Stereo pairs: two stages per runner call; the first call reads the input, the rest run
        // in place on the output.
        const unsigned int pairs = channels / 2;
        for (unsigned int p = 0; p < pairs; ++p) {
            const unsigned int l = 2 * p;
            const unsigned int r = l + 1;
            const float* srcL = in[l];
            const float* srcR = in[r];
            int k = 0;
            for (; k + 1 < chain.count; k += 2) {
                Biquad::applyBiquads(srcL, srcR, out[l], out[r], m_biquads[chain.stages[k]][l],
                                     m_biquads[chain.stages[k]][r], m_biquads[chain.stages[k + 1]][l],
                                     m_biquads[chain.stages[k + 1]][r], frames);
                srcL = out[l];
                srcR = out[r];
            }
            if (k < chain.count)
                Biquad::applyBiquads(srcL, srcR, out[l], out[r], m_biquads[chain.stages[k]][l],
                                     m_biquads[chain.stages[k]][r], frames);
        }
        // Odd last channel: the whole chain per frame in double, rounded once.
        if (channels % 2 != 0) {
            const unsigned int c = channels - 1;
            Biquad local[chain.count];
            for (int k = 0; k < chain.count; ++k) local[k] = m_biquads[chain.stages[k]][c];
            for (unsigned int i = 0; i < frames; ++i) {
                double x = static_cast<double>(in[c][i]);
                for (int k = 0; k < chain.count; ++k) x = local[k].tick(x);
                out[c][i] = static_cast<float>(x);
            }
            for (int k = 0; k < chain.count; ++k) m_biquads[chain.stages[k]][c] = local[k];
        }
    }

    const float gain = m_fOutputGain;
    for (unsigned int c = 0; c < channels; ++c) {
        float* o = out[c];
        for (unsigned int i = 0; i < frames; ++i) o[i] *= gain;
    }
}

namespace {

template <std::size_t... M>
constexpr std::array<void (G_EQ::*)(const float* const*, float* const*, unsigned int), sizeof...(M)>
makeModeLoops(std::index_sequence<M...>) {
    return {&G_EQ::processAudio<static_cast<unsigned int>(M)>...};
}

} // namespace

const std::array<G_EQ::ProcessFn, G_EQ::kNumModes> G_EQ::s_aModeLoops =
    makeModeLoops(std::make_index_sequence<G_EQ::kNumModes>{});

} // namespace ZT::DSP::CSL
