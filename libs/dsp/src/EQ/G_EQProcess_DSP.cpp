#include "G_EQ_DSP.h"

#include "BiquadCascade_DSP.h"
#include "BiquadHandoff_DSP.h"
#include "PairMath_DSP.h"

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

// Filter histories of a stereo pair through one stage, in the two lanes of each vector.
struct alignas(16) PairHistory {
    v2d x1, x2, y1, y2;
};

using Coefs = Biquad::Coefficients;

// Stage a, then stage b (when given), over n frames of a pair in place; stage coefficients at
// frame j are src[j & step] (step 0: one set for every frame). Histories stay in registers.
ZT_PAIR_LOOP void runPair(v2d* buf, unsigned int n, const Coefs* srcA, unsigned int stepA, PairHistory& ha, const Coefs* srcB,
             unsigned int stepB, PairHistory* hb) {
    v2d ax1 = ha.x1, ax2 = ha.x2, ay1 = ha.y1, ay2 = ha.y2;
    if (!hb) {
        for (unsigned int j = 0; j < n; ++j) {
            const Coefs& q = srcA[j & stepA];
            const v2d x = buf[j];
            const v2d y = ((q.b0 * x + q.b1 * ax1) + q.b2 * ax2) - q.a1 * ay1 - q.a2 * ay2;
            ax2 = ax1, ax1 = x, ay2 = ay1, ay1 = y;
            buf[j] = y;
        }
    } else {
        v2d bx1 = hb->x1, bx2 = hb->x2, by1 = hb->y1, by2 = hb->y2;
        for (unsigned int j = 0; j < n; ++j) {
            const Coefs& q = srcA[j & stepA];
            const Coefs& r = srcB[j & stepB];
            const v2d x = buf[j];
            const v2d m = ((q.b0 * x + q.b1 * ax1) + q.b2 * ax2) - q.a1 * ay1 - q.a2 * ay2;
            ax2 = ax1, ax1 = x, ay2 = ay1, ay1 = m;
            const v2d y = ((r.b0 * m + r.b1 * bx1) + r.b2 * bx2) - r.a1 * by1 - r.a2 * by2;
            bx2 = bx1, bx1 = m, by2 = by1, by1 = y;
            buf[j] = y;
        }
        *hb = {bx1, bx2, by1, by2};
    }
    ha = {ax1, ax2, ay1, ay2};
}

// One stage over n frames of a single channel in place; h is x1, x2, y1, y2.
void runSingle(double* buf, unsigned int n, const Coefs* src, unsigned int step, double* h) {
    double x1 = h[0], x2 = h[1], y1 = h[2], y2 = h[3];
    for (unsigned int j = 0; j < n; ++j) {
        const Coefs& q = src[j & step];
        const double x = buf[j];
        const double y = ((q.b0 * x + q.b1 * x1) + q.b2 * x2) - q.a1 * y1 - q.a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        buf[j] = y;
    }
    h[0] = x1, h[1] = x2, h[2] = y1, h[3] = y2;
}

static_assert(chainOf(0).count == 7 && chainOf(15).count == 8 && chainOf(16).count == 4 && chainOf(3).count == 11);

} // namespace

void G_EQ::processAudio(const float* const* in, float* const* out, unsigned int frames, const MidiEvent*,
                        unsigned int) {
    if (m_uFadeLeft != 0 && !m_bFadeJoined) {
        // When the new filters join: in a fade's first block, at once if it redesigns one band
        // (that leaves room for both chains); the designs of a batch fill the block, so they
        // join later, at the top of the block that holds the join's time rather than inside it.
        const bool first = m_uFadeLeft == m_uHoldLen + m_uFadeLen;
        if (first ? (m_uDirtyBands & (m_uDirtyBands - 1)) == 0 : m_uFadeLeft - m_uJoinLen < frames)
            m_uFadeLeft = m_uJoinLen;
    }
    if (m_uDirtyBands) flushDesigns();
    (this->*s_aModeLoops[currentMode()])(in, out, frames);
}

template <unsigned int M>
void G_EQ::runChain(Biquad (*bq)[kMaxChannels], const float* const* in, float* const* out, unsigned int frames,
                    unsigned int channels) {
    constexpr Chain chain = chainOf(M);
    // Stereo pairs: the whole chain in one staggered pass.
    const unsigned int pairs = channels / 2;
    for (unsigned int p = 0; p < pairs; ++p) {
        const unsigned int l = 2 * p;
        const unsigned int r = l + 1;
        Biquad* left[chain.count];
        Biquad* right[chain.count];
        for (int k = 0; k < chain.count; ++k) left[k] = &bq[chain.stages[k]][l], right[k] = &bq[chain.stages[k]][r];
        BiquadCascade::apply(in[l], in[r], out[l], out[r], left, right, chain.count, frames);
    }
    // Odd last channel: the whole chain per frame in double, rounded once.
    if (channels % 2 != 0) {
        const unsigned int c = channels - 1;
        Biquad local[chain.count];
        for (int k = 0; k < chain.count; ++k) local[k] = bq[chain.stages[k]][c];
        for (unsigned int i = 0; i < frames; ++i) {
            double x = static_cast<double>(in[c][i]);
            for (int k = 0; k < chain.count; ++k) x = local[k].tick(x);
            out[c][i] = static_cast<float>(x);
        }
        for (int k = 0; k < chain.count; ++k) bq[chain.stages[k]][c] = local[k];
    }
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
        // Smoothing pass, in chunks of up to kChunk frames: first the chunk's designs, one set
        // per frame from the lanes while values move (the peaks and curve terms made together
        // in vector lanes), the moving stages' coefficients kept per frame; then the chunk's
        // audio, every channel in double, stage after stage with each frame's coefficients. The
        // output gain reached at the block's last frame scales the whole block below. Every
        // channel reads channel 0's coefficients (the others are copies), so copies wait until
        // the block's end; the filter histories stay in locals for the block, a stereo pair in
        // the two lanes of one vector.
        m_bDeferCopies = 1;
        const unsigned int pairs = audio ? channels / 2 : 0;
        const bool odd = audio && channels % 2 != 0;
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
        unsigned int chainStages = 0;
        for (int k = 0; k < chain.count; ++k) chainStages |= 1u << chain.stages[k];
        for (unsigned int i0 = 0; i0 < frames;) {
            // The chunk's designs. Stages outside `varying` keep channel 0's coefficients for
            // the whole chunk.
            unsigned int n;
            unsigned int varying = 0;
            if (m_bSmoothingPass || m_smoother.m_bActive) {
                n = std::min(frames - i0, kChunk);
                const bool start = m_bSmoothingPass != 0;
                // A pass's first frame redesigns every band: then every stage varies in the chunk.
                varying = movingStages();
                if (start) varying = ~0u;
                varying &= chainStages;
                const bool moving = m_smoother.m_bActive != 0;
                m_bDeferPeaks = 1;
                for (unsigned int j = 0; j < n; ++j) {
                    m_smoother.advance();
                    m_uFrame = j;
                    if (j == 0 && start) {
                        // Consumes the request; this frame touches neither single slots nor the gain.
                        calcAllFilters();
                        m_bSmoothingPass = 0;
                    } else if (moving) {
                        designMovingLanes();
                        if (m_smoother.m_fIncrement[kNumLanes - 1] != 0.0f) m_fOutputGain = m_smoother.m_fCurrent[kNumLanes - 1];
                    }
                    for (unsigned int v = varying; v != 0; v &= v - 1)
                        m_frameCoefs[__builtin_ctz(v)][j] = m_biquads[__builtin_ctz(v)][0].coefficients();
                }
                // The queued peaks land in their frames' slots (and the last in channel 0's record).
                flushPeaks();
                m_bDeferPeaks = 0;
            } else {
                n = frames - i0;
                for (unsigned int j = 0; j < n; ++j) m_smoother.advance();
            }
            // Without audio (no channels) the values still move with the frames.
            if (audio) {
                // Coefficients of chain stage k at frame j: src[k][j & step[k]].
                Biquad::Coefficients fixed[chain.count > 0 ? chain.count : 1];
                const Biquad::Coefficients* src[chain.count > 0 ? chain.count : 1];
                unsigned int step[chain.count > 0 ? chain.count : 1];
                for (int k = 0; k < chain.count; ++k) {
                    const int s = chain.stages[k];
                    if (varying & (1u << s)) {
                        src[k] = m_frameCoefs[s];
                        step[k] = ~0u;
                    } else {
                        fixed[k] = m_biquads[s][0].coefficients();
                        src[k] = &fixed[k];
                        step[k] = 0;
                    }
                }
                // Stage by stage over the chunk, two at a time, in double until the output.
                for (unsigned int p = 0; p < pairs; ++p) {
                    v2d buf[kChunk > 1 ? kChunk : 1];
                    for (unsigned int j0 = 0; j0 < n; j0 += kChunk) {
                        const unsigned int m = std::min(n - j0, kChunk);
                        const float* inL = in[2 * p] + i0 + j0;
                        const float* inR = in[2 * p + 1] + i0 + j0;
                        for (unsigned int j = 0; j < m; ++j)
                            buf[j] = v2d{static_cast<double>(inL[j]), static_cast<double>(inR[j])};
                        int k = 0;
                        for (; k + 1 < chain.count; k += 2)
                            runPair(buf, m, src[k] + (j0 & step[k]), step[k], hist[p][k], src[k + 1] + (j0 & step[k + 1]),
                                    step[k + 1], &hist[p][k + 1]);
                        if (k < chain.count) runPair(buf, m, src[k] + (j0 & step[k]), step[k], hist[p][k], nullptr, 0, nullptr);
                        float* outL = out[2 * p] + i0 + j0;
                        float* outR = out[2 * p + 1] + i0 + j0;
                        for (unsigned int j = 0; j < m; ++j) {
                            outL[j] = static_cast<float>(buf[j][0]);
                            outR[j] = static_cast<float>(buf[j][1]);
                        }
                    }
                }
                if (odd) {
                    const unsigned int c = channels - 1;
                    double buf[kChunk];
                    for (unsigned int j0 = 0; j0 < n; j0 += kChunk) {
                        const unsigned int m = std::min(n - j0, kChunk);
                        for (unsigned int j = 0; j < m; ++j) buf[j] = static_cast<double>(in[c][i0 + j0 + j]);
                        for (int k = 0; k < chain.count; ++k) runSingle(buf, m, src[k] + (j0 & step[k]), step[k], oddHist[k]);
                        for (unsigned int j = 0; j < m; ++j) out[c][i0 + j0 + j] = static_cast<float>(buf[j]);
                    }
                }
            }
            i0 += n;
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
        flushCopies();
        if (!audio) return;
    } else {
        if (!audio) return;
        if (m_uFadeLeft != 0) {
            processFading(in, out, frames, channels, s_aChainLoops[M & (kNumModes / 2 - 1)]);
        } else {
            runChain<M & (kNumModes / 2 - 1)>(m_biquads, in, out, frames, channels);
            m_bFadeArmed = m_bCrossfade;
        }
    }

    const float gain = m_fOutputGain;
    // Unity (the products' setting) changes no sample.
    if (gain == 1.0f) return;
    for (unsigned int c = 0; c < channels; ++c) {
        float* o = out[c];
        for (unsigned int i = 0; i < frames; ++i) o[i] *= gain;
    }
}

void G_EQ::handOver(unsigned int mode, unsigned int channels) {
    m_bHandPending = 0;
    const Chain before = chainOf(m_uHandMode);
    const Chain after = chainOf(mode);
    static_assert(kNumStages <= BiquadHandoff::kBatch);
    Biquad::Coefficients was[kNumStages], now[kNumStages];
    int stage[kNumStages];
    int n = 0;
    for (int k = 0; k < after.count; ++k) {
        const int s = after.stages[k];
        // A stage the old mode did not run starts from the empty state its switch left.
        bool ran = false;
        for (int j = 0; j < before.count; ++j) ran = ran || before.stages[j] == s;
        const Biquad::Coefficients& a = m_handFrom[s];
        const Biquad& b = m_biquads[s][0];
        if (!ran || (a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2)) continue;
        was[n] = a, now[n] = b.coefficients(), stage[n] = s;
        ++n;
    }
    // The stages' maps (a batch's together in vector lanes), then each channel's history through
    // its map.
    BiquadHandoff handoff[kNumStages];
    if (n > 3)
        BiquadHandoff::makeMany(was, now, n, handoff);
    else
        for (int i = 0; i < n; ++i) handoff[i] = BiquadHandoff(was[i], now[i]);
    for (int i = 0; i < n; ++i)
        for (unsigned int c = 0; c < channels; ++c) handoff[i].apply(m_biquads[stage[i]][c]);
}

void G_EQ::carryStates(const Biquad (*from)[kMaxChannels], unsigned int mode, unsigned int channels) {
    const Chain ran = chainOf(mode);
    for (int k = 0; k < ran.count; ++k) {
        const int s = ran.stages[k];
        if (m_uClearedStages & (1u << s)) continue;
        for (unsigned int c = 0; c < channels; ++c) {
            Biquad& to = m_biquads[s][c];
            const Biquad& b = from[s][c];
            to.x1 = b.x1, to.x2 = b.x2, to.y1 = b.y1, to.y2 = b.y2;
        }
    }
    m_uClearedStages = 0;
    if (m_bHandPending) handOver(currentMode() & (kNumModes / 2 - 1), channels);
}

void G_EQ::copyChain(Biquad (*to)[kMaxChannels], const Biquad (*from)[kMaxChannels], unsigned int channels) {
    for (int s = 0; s < kNumStages; ++s)
        for (unsigned int c = 0; c < channels; ++c) to[s][c] = from[s][c];
}

void G_EQ::joinFade(unsigned int channels) {
    m_bFadeJoined = 1;
    // The new filters start from where the old ones are now, then run apart until the fade ends.
    carryStates(m_fadeFrom, m_uFadeMode, channels);
    m_uFadeToMode = currentMode() & (kNumModes / 2 - 1);
    copyChain(m_fadeTo, m_biquads, channels);
}

void G_EQ::finishFade(unsigned int channels) {
    m_bFadeJoined = 0;
    if (m_bHandPending) {
        // Changes came once the new filters had joined: the filters just faded in are the old
        // ones of the next fade.
        copyChain(m_fadeFrom, m_fadeTo, channels);
        m_uFadeMode = m_uFadeToMode;
        m_uFadeLeft = m_uHoldLen + m_uFadeLen;
        return;
    }
    carryStates(m_fadeTo, m_uFadeToMode, channels);
}

void G_EQ::endFade() {
    if (m_uFadeLeft != 0) {
        flushDesigns();
        if (m_bFadeJoined)
            carryStates(m_fadeTo, m_uFadeToMode, channelsInUse());
        else
            carryStates(m_fadeFrom, m_uFadeMode, channelsInUse());
    }
    m_uFadeLeft = 0;
    m_bFadeJoined = 0;
    m_bHandPending = 0;
    m_uClearedStages = 0;
}

void G_EQ::processFading(const float* const* in, float* const* out, unsigned int frames, unsigned int channels,
                          ChainFn newChain) {
    const double len = static_cast<double>(m_uFadeLen);
    for (unsigned int i0 = 0; i0 < frames;) {
        const float* src[kMaxChannels];
        float* dst[kMaxChannels];
        float* old[kMaxChannels];
        for (unsigned int c = 0; c < channels; ++c) src[c] = in[c] + i0, dst[c] = out[c] + i0, old[c] = m_fadeOut[c];
        if (m_uFadeLeft == 0) {
            // The fade ended inside the block.
            newChain(m_biquads, src, dst, frames - i0, channels);
            return;
        }
        const ChainFn oldChain = s_aChainLoops[m_uFadeMode];
        if (!m_bFadeJoined) {
            // The hold: the old filters alone, heard as they are; the new ones join at its end.
            const unsigned int h = std::min(frames - i0, m_uFadeLeft - m_uJoinLen);
            if (h != 0) oldChain(m_fadeFrom, src, dst, h, channels);
            m_uFadeLeft -= h;
            i0 += h;
            if (m_uFadeLeft == m_uJoinLen) joinFade(channels);
            continue;
        }
        const unsigned int n = std::min({frames - i0, kFadeChunk, m_uFadeLeft});
        // The old chain first: in and out may be the same buffers.
        oldChain(m_fadeFrom, src, old, n, channels);
        s_aChainLoops[m_uFadeToMode](m_fadeTo, src, dst, n, channels);
        // The old chain heard alone until the fade, then a smoothstep to the new one; the fade's
        // last frame has the new chain's weight 1 exactly.
        for (unsigned int j = 0; j < n; ++j) {
            const unsigned int left = m_uFadeLeft - j;
            if (left > m_uFadeLen) {
                for (unsigned int c = 0; c < channels; ++c) dst[c][j] = old[c][j];
                continue;
            }
            const double t = (len - static_cast<double>(left) + 1.0) / len;
            const float w = static_cast<float>(t * t * (3.0 - 2.0 * t));
            for (unsigned int c = 0; c < channels; ++c) dst[c][j] = old[c][j] + (dst[c][j] - old[c][j]) * w;
        }
        m_uFadeLeft -= n;
        i0 += n;
        if (m_uFadeLeft == 0) finishFade(channels);
    }
}

namespace {

template <std::size_t... M>
constexpr std::array<void (G_EQ::*)(const float* const*, float* const*, unsigned int), sizeof...(M)>
makeModeLoops(std::index_sequence<M...>) {
    return {&G_EQ::processAudio<static_cast<unsigned int>(M)>...};
}

} // namespace

template <std::size_t... M>
constexpr std::array<G_EQ::ChainFn, sizeof...(M)> G_EQ::chainLoops(std::index_sequence<M...>) {
    return {&G_EQ::runChain<static_cast<unsigned int>(M)>...};
}

const std::array<G_EQ::ProcessFn, G_EQ::kNumModes> G_EQ::s_aModeLoops =
    makeModeLoops(std::make_index_sequence<G_EQ::kNumModes>{});

const std::array<G_EQ::ChainFn, G_EQ::kNumModes / 2> G_EQ::s_aChainLoops =
    G_EQ::chainLoops(std::make_index_sequence<G_EQ::kNumModes / 2>{});

} // namespace ZT::DSP::CSL
