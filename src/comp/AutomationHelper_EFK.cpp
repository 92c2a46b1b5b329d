/*
 * Forwards touch, change and release gestures for a parameter to the interface, addressed by the
 * parameter's automation index. The three methods share one guard: a negative index, meaning no
 * slot is assigned, or a null interface ends the call with false before anything is sent.
 */
#include "AutomationHelper_EFK.h"

#include "InterfaceBase_AB.h"
#include "ParameterBase_EFK.h"

namespace ZT::EFK::COMP {

// Gestures from the framework come from the editor, hence the GUI thread tag.
bool AutomationHelper::touchAutomationParameter(ParameterBase& p) {
    const int32_t index = p.getAutomationIndex();
    if (index < 0 || !m_pInterface) return false;
    m_pInterface->touchAutomationParameter(static_cast<uint32_t>(index), ZT::AB::eThreadGUI);
    return true;
}

bool AutomationHelper::changeAutomationParameter(ParameterBase& p) {
    const int32_t index = p.getAutomationIndex();
    if (index < 0 || !m_pInterface) return false;
    // Sends the normalised value, which matches the 0..1 range that registerAutomationParameters
    // publishes.
    m_pInterface->changeAutomationParameter(static_cast<uint32_t>(index), p.getNormedValue(),
                                            ZT::AB::eThreadGUI);
    return true;
}

bool AutomationHelper::releaseAutomationParameter(ParameterBase& p) {
    const int32_t index = p.getAutomationIndex();
    if (index < 0 || !m_pInterface) return false;
    m_pInterface->releaseAutomationParameter(static_cast<uint32_t>(index), ZT::AB::eThreadGUI);
    return true;
}

}  // namespace ZT::EFK::COMP
