#pragma once
// Runs a product's core in place on the context's channels; while the effect ramps after a
// suspend or resume, the main pair (0 and 1) is cross-faded between its dry input and the
// core's output. Shared by the plain and the sidechain audio components.
#include <cmath>
#include <cstddef>
#include <cstring>

namespace ZT::EFK::COMP {

// A non-finite input (NaN, infinity) leaves a recursive filter's history non-finite for good,
// and then every later output with it. Such a history shows in the sub-block's last output frame,
// so that one frame per channel is checked (no per-sample cost) and the core's state is cleared
// when it is not finite: the next sub-block is finite again.
template <class DSP>
void recoverFromNonFiniteState(DSP& dsp, float* const* ch, int frames) {
    if (!std::isfinite(ch[0][frames - 1]) || !std::isfinite(ch[1][frames - 1])) dsp.reset();
}

// Audio thread; 0 < frames <= the block size. DSP is an IDSPCoreToEffectBaseAdapter.
template <class DSP>
void processWithRamp(DSP& dsp, float* const* ch, int frames) {
    if (!dsp.m_bRamping) {
        dsp.getCore().processAudio(ch, ch, static_cast<unsigned int>(frames), nullptr, 0);
        recoverFromNonFiniteState(dsp, ch, frames);
        return;
    }
    // Cross-fade: dry + (wet - dry) * g, the gain vector advancing one group of four at a time.
    float* dryL = dsp.m_pDryBuffer;
    float* dryR = dryL + dsp.getBlockSize();
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
    std::memcpy(dryL, ch[0], bytes);
    std::memcpy(dryR, ch[1], bytes);
    dsp.getCore().processAudio(ch, ch, static_cast<unsigned int>(frames), nullptr, 0);
    recoverFromNonFiniteState(dsp, ch, frames);
    float* g = dsp.m_fRampGain;
    const float* inc = dsp.m_fRampInc;
    for (int i = 0; i < frames; i += 4) {
        for (int k = 0; k < 4 && i + k < frames; ++k) {
            ch[0][i + k] = dryL[i + k] + (ch[0][i + k] - dryL[i + k]) * g[k];
            ch[1][i + k] = dryR[i + k] + (ch[1][i + k] - dryR[i + k]) * g[k];
        }
        for (int k = 0; k < 4; ++k) g[k] += inc[k];
    }
    // Take back the part of the last group's increment for frames that were not there.
    if (const int rest = frames % 4) {
        const float back = static_cast<float>(4 - rest) * 0.25f;
        for (int k = 0; k < 4; ++k) g[k] -= back * inc[k];
    }
}

}  // namespace ZT::EFK::COMP
