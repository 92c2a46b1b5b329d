#pragma once
// The audio component of a product: AU is the product class (CRTP: AU derives from this
// template and registers the parameter table), DSP the effect object, an
// IDSPCoreToEffectBaseAdapter over the product's core, N the number of host parameters.
#include <cstring>
#include <new>

#include "AudioContext_EFK.h"
#include "ComponentAudioBase_EFK.h"

namespace ZT::EFK::COMP {

template <class AU, class DSP, unsigned int N>
class ComponentAudio : public ComponentAudioBase<N> {
public:
    using DSPType = DSP;

    // The DSP object is 64-byte aligned (EffectBase is alignas(64)); throws std::bad_alloc.
    ComponentAudio(Component& component, AutomationHelper& helper)
        : ComponentAudioBase<N>(component, helper) {
        this->m_pDSP.reset(new DSP());
    }

    DSP* getDSP() { return static_cast<DSP*>(this->m_pDSP.get()); }
    const DSP* getDSP() const { return static_cast<const DSP*>(this->m_pDSP.get()); }

    // Audio thread; frames <= 128. The context's work buffers hold whole groups of four.
    void doBuffer(int frames, ZT::EFK::AUDIO::AudioContext& context) override {
        if (this->isBypassed()) return;
        DSP* dsp = getDSP();
        if (!dsp || dsp->getRunState() == ZT::DSP::EffectBase::eSuspended || frames <= 0) return;
        float* const* ch = context.getChannels();
        if (!dsp->m_bRamping) {
            dsp->getCore().processAudio(ch, ch, static_cast<unsigned int>(frames), nullptr, 0);
            return;
        }
        // Cross-fade: dry + (wet - dry) * g, the gain vector advancing one group at a time.
        float* dryL = dsp->m_pDryBuffer;
        float* dryR = dryL + dsp->getBlockSize();
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
        std::memcpy(dryL, ch[0], bytes);
        std::memcpy(dryR, ch[1], bytes);
        dsp->getCore().processAudio(ch, ch, static_cast<unsigned int>(frames), nullptr, 0);
        float* g = dsp->m_fRampGain;
        const float* inc = dsp->m_fRampInc;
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

    // Audio thread, once per 128 processed frames.
    void onControlRate() override {
        DSP* dsp = getDSP();
        if (!dsp || dsp->getRunState() == ZT::DSP::EffectBase::eSuspended) return;
        dsp->getCore().processControlRate();
        dsp->advanceRamp();
    }
};

}  // namespace ZT::EFK::COMP
