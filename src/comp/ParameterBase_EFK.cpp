#include "ParameterBase_EFK.h"

#include <new>

#include "Assertion_GP.h"
#include "AutomationHelper_EFK.h"
#include "Component_EFK.h"
#include "EffectBase_DSP.h"
#include "InterfaceBase_AB.h"

namespace ZT::EFK::COMP {

ParameterBase::ParameterBase(const std::string& name, const std::string& id, Component& component)
    : m_pComponent(&component), m_sName(name), m_sID(id) {}

ParameterBase::~ParameterBase() = default;

ZT::DSP::EffectBase* ParameterBase::getDSPCore() {
    IComponentAudio* audio = m_pComponent->getAudio();
    return audio ? audio->getDSPCore() : nullptr;
}

const ZT::DSP::EffectBase* ParameterBase::getDSPCore() const {
    const IComponentAudio* audio = m_pComponent->getAudio();
    return audio ? audio->getDSPCore() : nullptr;
}

void ParameterBase::sendAutomationEvent() {
    if (IComponentAudio* audio = m_pComponent->getAudio()) audio->sendAutomationEventToHost(*this);
}

uint32_t ParameterBase::subscribe() {
    for (uint32_t bit = 1; bit <= (1u << 30); bit <<= 1) {
        if (!(m_iSubscriberMask & bit)) {
            m_iSubscriberMask |= bit;
            return bit;
        }
    }
    return 0;
}

void ParameterBase::notifyValueChanged() {
    if (!(m_iFlags & eFlagNoAutomationEcho) && !m_bLoading) sendAutomationEvent();
    m_bChanged = true;
    m_pComponent->onParameterChanged(this);
    m_iPendingRefreshMask.store(kAllRefresh);
}

bool ParameterBase::mustQueueToAudioThread() const {
    if (ZT::GP::Assertion::isRealtimeThread()) return false;
    if (m_iAutomationIndex.load() < 0) return false;
    const IComponentAudio* audio = m_pComponent->getAudio();
    if (!audio || !audio->getAutomationHelper().getInterface()) return false;
    const ZT::DSP::EffectBase* dsp = audio->getDSPCore();
    return dsp && dsp->getRunState() != ZT::DSP::EffectBase::eSuspended;
}

bool ParameterBase::queueToAudioThread(float normalised) const {
    const int32_t index = m_iAutomationIndex.load();
    const IComponentAudio* audio = m_pComponent->getAudio();
    if (index < 0 || !audio) return false;
    ZT::AB::InterfaceBase* iface = audio->getAutomationHelper().getInterface();
    if (!iface) return false;
    try {
        iface->queueParameterEvent(static_cast<uint32_t>(index), normalised);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace ZT::EFK::COMP
