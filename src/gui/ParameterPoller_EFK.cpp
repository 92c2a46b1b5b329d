/*
 * Binds a control to one parameter and tells it, poll by poll, whether that parameter has changed
 * since the last look. setParameter takes a subscription bit that pollChangeBit tests and clears;
 * touchAutomation and releaseAutomation pass gestures on through the component's automation helper
 * and keep count of those still open.
 */
#include "ParameterPoller_EFK.h"

#include <cstdio>

#include "AutomationHelper_EFK.h"
#include "Component_EFK.h"
#include "IComponentAudio_EFK.h"
#include "ParameterBase_EFK.h"

namespace ZT::EFK::GUI {

ParameterPoller::~ParameterPoller() { resetParameter(); }

void ParameterPoller::setParameter(COMP::ParameterBase* parameter) {
    resetParameter();
    if (!parameter) return;
    m_pParameter = parameter;
    m_iBit = parameter->subscribe();
    parameter->getPendingRefreshMask().store(COMP::ParameterBase::kAllRefresh, std::memory_order_release);
    onParameterSet();
}

void ParameterPoller::resetParameter() {
    // A binding dropped mid-gesture (the view closing while a knob is held) still ends it, so
    // that a host in touch mode lets go of the parameter.
    while (m_iOpenGestures > 0) releaseAutomation();
    // The gestures end first because releaseAutomation still needs m_pParameter.
    if (m_pParameter && m_iBit) m_pParameter->unsubscribe(m_iBit);
    m_pParameter = nullptr;
    m_iBit = 0;
}

bool ParameterPoller::pollChangeBit() {
    if (!m_pParameter) return false;
    m_pParameter->setLoading(true);
    m_pParameter->updateParameterValue();
    std::atomic<uint32_t>& word = m_pParameter->getPendingRefreshMask();
    uint32_t previous = word.load(std::memory_order_acquire);
    // A failed exchange reloads previous, so the mask is applied to the newest word. With word 5
    // and m_iBit 4, the word becomes 1 and the result is true.
    while (!word.compare_exchange_weak(previous, previous & ~m_iBit, std::memory_order_acq_rel)) {
    }
    m_pParameter->setLoading(false);
    return (previous & m_iBit) != 0;
}

std::string ParameterPoller::getDisplayText() const {
    if (!m_pParameter) return {};
    std::string text;
    if (COMP::ParameterBase::DisplayConverter convert = m_pParameter->getDisplayConverter()) {
        convert(m_pParameter->getNormedValue(), text, m_pParameter->getComponent());
        return text;
    }
    float value = 0.0f;
    m_pParameter->getValue(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    return buffer;
}

namespace {
COMP::AutomationHelper* helperOf(COMP::ParameterBase* parameter) {
    COMP::Component* component = parameter ? parameter->getComponent() : nullptr;
    COMP::IComponentAudio* audio = component ? component->getAudio() : nullptr;
    return audio ? &audio->getAutomationHelper() : nullptr;
}
}  // namespace

void ParameterPoller::touchAutomation() {
    COMP::AutomationHelper* helper = helperOf(m_pParameter);
    // Counts just the gestures the helper accepted, so that no release goes out without its begin.
    if (helper && helper->touchAutomationParameter(*m_pParameter)) ++m_iOpenGestures;
}

void ParameterPoller::releaseAutomation() {
    if (m_iOpenGestures == 0) return;
    // Counted down even when no helper is found, or the loop in resetParameter would never end.
    --m_iOpenGestures;
    if (COMP::AutomationHelper* helper = helperOf(m_pParameter)) helper->releaseAutomationParameter(*m_pParameter);
}

}  // namespace ZT::EFK::GUI
