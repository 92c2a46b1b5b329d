#pragma once
// The audio component of a product that uses the external sidechain: as ComponentAudio, but
// each buffer first has its sidechain pair (context channels 2 and 3) scaled by the sidechain
// processor, then the product's core runs on all four channels and writes 0 and 1 in place.
// AU is the product class (CRTP), DSP its IDSPCoreToEffectBaseAdapter, N the host parameters.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "AudioContext_EFK.h"
#include "ComponentAudioBaseSidechain_EFK.h"
#include "ParameterSidechainGain_EFK.h"
#include "ProcessWithRamp_EFK.h"

namespace ZT::EFK::COMP {

template <class AU, class DSP, unsigned int N>
class ComponentAudioSidechain : public ComponentAudioBaseSidechain<N> {
public:
    using DSPType = DSP;

    // Main thread. Throws std::bad_alloc.
    ComponentAudioSidechain(Component& component, AutomationHelper& helper)
        : ComponentAudioBaseSidechain<N>(component, helper, std::unique_ptr<ZT::DSP::EffectBase>(new DSP())) {}

    DSP* getDSP() { return static_cast<DSP*>(this->m_pDSP.get()); }
    const DSP* getDSP() const { return static_cast<const DSP*>(this->m_pDSP.get()); }

    // Main thread, while the component is suspended. The processor is suspended and resumed
    // hard around its new rate, so the sidechain gain sits on its target at once.
    void setSampleRate(float rate, int blockSize) override {
        ComponentAudioBaseSidechain<N>::setSampleRate(rate, blockSize);
        SidechainProcessor& sc = *this->m_pSidechain;
        sc.suspend(false);
        sc.setSampleRate(rate, blockSize, 1);
        sc.resume(false);
    }

    // Audio thread, once per 128 processed frames.
    void onControlRate() override {
        DSP* dsp = getDSP();
        if (!dsp || !isRunning(*dsp)) return;
        this->m_pSidechain->onControlRate();
        dsp->getCore().processControlRate();
        dsp->advanceRamp();
    }

    // Audio thread; frames <= 128; the context holds four channels.
    void doBuffer(int frames, ZT::EFK::AUDIO::AudioContext& context) override {
        if (this->isBypassed()) return;
        DSP* dsp = getDSP();
        if (!dsp || !isRunning(*dsp) || frames <= 0) return;
        if (context.getNumChannels() < 4) return;
        float* const* ch = context.getChannels();
        this->m_pSidechain->processBuffer(ch, ch, frames);
        processWithRamp(*dsp, ch, frames);
    }

    // "SC Gain" text: -20 .. +20 dB, a sign only above 0 dB. A value beyond 0..1 reads as the
    // end the parameter takes it to.
    static void getParamSidechainInputGainString(float value, std::string& text, Component*) {
        value = std::clamp(value, 0.0f, 1.0f);
        const float dB = 40.0f * value - 20.0f;
        char buf[32];
        std::snprintf(buf, sizeof buf, value > 0.5f ? "+%2.1f dB" : "%2.1f dB", static_cast<double>(dB));
        text = buf;
    }

protected:
    // "SC Gain", which every sidechain product has; its value goes to the sidechain processor
    // through m_sidechainGain, which outlives the parameter.
    std::unique_ptr<ParameterBase> makeSidechainGainParameter(const std::string& name, const std::string& id,
                                                              uint32_t flags, ParameterBase::DisplayConverter text) {
        auto p = std::make_unique<ParameterSidechainGain>(name, id, this->m_component, &m_sidechainGain);
        p->setFlags(flags);
        p->setDisplayConverter(text);
        return p;
    }

    SidechainGainAdaptor m_sidechainGain;

private:
    static bool isRunning(const DSP& dsp) {
        const int state = dsp.getRunState();
        return state == ZT::DSP::EffectBase::eSuspending || state == ZT::DSP::EffectBase::eRunning;
    }
};

}  // namespace ZT::EFK::COMP
