/*
 * Points a float parameter's DSP lookup at the sidechain processor, so the inherited delivery and
 * readback use it.
 */
#include "ParameterSidechainGain_EFK.h"

#include "Component_EFK.h"
#include "IComponentAudioSidechain_EFK.h"

namespace ZT::EFK::COMP {

ParameterSidechainGain::ParameterSidechainGain(const std::string& name, const std::string& id,
                                               Component& component, ValueAdaptor<float>* adaptor)
    : Parameter<float>(name, id, component, adaptor, 0.5f, kDefaultFlags) {}

ZT::DSP::EffectBase* ParameterSidechainGain::getDSPCore() {
    // The cast also gives null when getAudio returns null.
    auto* sidechain = dynamic_cast<IComponentAudioSidechain*>(m_pComponent->getAudio());
    return sidechain ? sidechain->getSidechainProcessor() : nullptr;
}

}  // namespace ZT::EFK::COMP
