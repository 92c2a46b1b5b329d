#include "ParameterBase_EFK.h"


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

void ParameterBase::notifyValueChanged(bool echo) {
    if (echo && !(getFlags() & eFlagNoAutomationEcho) && !isLoading()) sendAutomationEvent();
    setChanged(true);
    m_pComponent->onParameterChanged(this);
    // Release is enough: a subscriber that sees its bit sees the value that set it. A full
    // fence here would stall the audio thread once per parameter event.
    m_iPendingRefreshMask.store(kAllRefresh, std::memory_order_release);
}

bool ParameterBase::mustQueueToAudioThread() const {
    if (ZT::GP::Assertion::isRealtimeThread()) return false;
    const IComponentAudio* audio = m_pComponent->getAudio();
    const ZT::AB::InterfaceBase* iface = audio ? audio->getAutomationHelper().getInterface() : nullptr;
    // From resume on, the audio thread may start a block at any moment, even before the DSP
    // object has been resumed by one.
    return iface && iface->isAudioRunning();
}

bool ParameterBase::queueToAudioThread(float normalised) const {
    const int32_t index = m_iAutomationIndex.load();
    const IComponentAudio* audio = m_pComponent->getAudio();
    if (index < 0 || !audio) return false;
    ZT::AB::InterfaceBase* iface = audio->getAutomationHelper().getInterface();
    return iface && iface->postParameterChange(static_cast<uint32_t>(index), normalised);
}

}  // namespace ZT::EFK::COMP
