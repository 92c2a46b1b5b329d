// The equaliser core as it was before its smoothing pass was restructured for speed, kept
// verbatim (renamed into namespace eqref) as the reference the new pass must reproduce.
#include "G_EQ_REF.h"

#include <algorithm>
#include <utility>

namespace eqref {

namespace {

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
        // Smoothing pass: frame by frame, every channel alone in double, the filters redesigned
        // from the lanes before each frame while values move. The output gain reached at the
        // block's last frame scales the whole block below.
        for (unsigned int i = 0; i < frames; ++i) {
            m_smoother.advance();
            if (m_bSmoothingPass) {
                // Consumes the request; this frame touches neither single slots nor the gain.
                calcAllFilters();
                m_bSmoothingPass = 0;
            } else if (m_smoother.m_bActive) {
                // Pass filters first, then the bands from the top, as calcAllFilters does.
                static constexpr unsigned int kOrder[] = {HPF_Freq, LPF_Freq, HF_Gain, HF_Freq, HMF_Gain, HMF_Freq,
                                                          HMF_Q,    LMF_Gain, LMF_Freq, LMF_Q,  LF_Gain,  LF_Freq};
                for (unsigned int s : kOrder) {
                    const int lane = laneOfSlot(s);
                    if (m_smoother.m_fIncrement[lane] != 0.0f) calcFilters(s, m_smoother.m_fCurrent[lane]);
                }
                if (m_smoother.m_fIncrement[kNumLanes - 1] != 0.0f) m_fOutputGain = m_smoother.m_fCurrent[kNumLanes - 1];
            }
            // Without audio (no channels) the values still move with the frames.
            if (!audio) continue;
            for (unsigned int c = 0; c < channels; ++c) {
                double x = static_cast<double>(in[c][i]);
                for (int k = 0; k < chain.count; ++k) x = m_biquads[chain.stages[k]][c].tick(x);
                out[c][i] = static_cast<float>(x);
            }
        }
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

} // namespace eqref
