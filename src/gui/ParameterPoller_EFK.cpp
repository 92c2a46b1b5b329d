#include "ParameterPoller_EFK.h"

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
    if (m_pParameter && m_iBit) m_pParameter->unsubscribe(m_iBit);
    m_pParameter = nullptr;
    m_iBit = 0;
}

}  // namespace ZT::EFK::GUI
