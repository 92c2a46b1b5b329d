#pragma once
// The audio-component base of products that take the external sidechain: the framework's base
// over N host parameters plus the sidechain processor that conditions channels 2 and 3.
#include <memory>
#include <new>

#include "ComponentAudioBase_EFK.h"
#include "IComponentAudioSidechain_EFK.h"
#include "SidechainProcessor_DSP.h"

namespace ZT::EFK::COMP {

template <unsigned int N>
class ComponentAudioBaseSidechain : public ComponentAudioBase<N>, public IComponentAudioSidechain {
public:
    // Main thread. Takes the DSP object; throws std::bad_alloc (the processor is 64-byte
    // aligned through EffectBase's alignas, which the aligned new honours).
    ComponentAudioBaseSidechain(Component& component, AutomationHelper& helper,
                                std::unique_ptr<ZT::DSP::EffectBase> dsp)
        : ComponentAudioBase<N>(component, helper), m_pSidechain(std::make_unique<SidechainProcessor>()) {
        this->m_pDSP = std::move(dsp);
    }

    // Main thread. The processor is initialised on every call (it acts only once); the base's
    // sequence runs only while the component is not initialised.
    bool init() override {
        m_pSidechain->init();
        return ComponentAudioBase<N>::init();
    }

    void deInit() override {
        m_pSidechain->deInit();
        ComponentAudioBase<N>::deInit();
    }

    const SidechainProcessor* getSidechainProcessor() const override { return m_pSidechain.get(); }
    SidechainProcessor* getSidechainProcessor() override { return m_pSidechain.get(); }

protected:
    std::unique_ptr<SidechainProcessor> m_pSidechain;
};

}  // namespace ZT::EFK::COMP
