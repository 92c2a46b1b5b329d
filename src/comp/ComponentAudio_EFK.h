#pragma once
// The audio component of a product: AU is the product class (CRTP: AU derives from this
// template and registers the parameter table), DSP the effect object, an
// IDSPCoreToEffectBaseAdapter over the product's core, N the number of host parameters.
#include <new>

#include "AudioContext_EFK.h"
#include "ComponentAudioBase_EFK.h"
#include "ProcessWithRamp_EFK.h"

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
        processWithRamp(*dsp, context.getChannels(), frames);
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
