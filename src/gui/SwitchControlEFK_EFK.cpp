/*
 * Carries a switch's on/off state to a bound parameter and back. A click arrives in onControlEvent
 * and writes the parameter; a change made elsewhere is picked up by onUpdateTimerTick, which
 * leaves a captured switch alone. onEvent opens the automation touch before the base class sees a
 * press and closes it after the base class has handled the release, so a value change made there
 * falls inside the touch.
 */
#include "SwitchControlEFK_EFK.h"

#include "EventData_UIA.h"
#include "ParameterBase_EFK.h"

namespace ZT::EFK::GUI {

namespace {
// Bit 0 of a parameter's flag word: a switch is bound to it.
constexpr uint32_t kBoundToSwitch = 0x1;
}  // namespace

void SwitchControlEFK::onInit(ZT::TGK::Form* form)
{
    SwitchControl::onInit(form);
    addEventListener(this);
    setTimer(kPollTimerID, 1);
}

void SwitchControlEFK::onDestroy()
{
    // Closes a touch left open by a switch destroyed while pressed.
    endPressTouch();
    removeEventListener(this);
    deleteTimer(kPollTimerID);
    SwitchControl::onDestroy();
}

void SwitchControlEFK::onParameterSet()
{
    COMP::ParameterBase* parameter = getParameter();
    if (parameter == nullptr)
        return;
    parameter->addFlags(kBoundToSwitch);
    bool on = false;
    parameter->getValue(on);
    setValue(on ? 1 : 0);
}

void SwitchControlEFK::onUpdateTimerTick()
{
    COMP::ParameterBase* parameter = getParameter();
    if (parameter == nullptr || !pollChangeBit())
        return;
    if (!hasMouseCapture()) {
        bool on = false;
        parameter->getValue(on);
        // Compared as on or off, so any nonzero switch value matches true.
        if ((getValue() != 0) != on)
            setValue(on ? 1 : 0);
    }
    invalidate(0);
}

bool SwitchControlEFK::onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData* data)
{
    COMP::ParameterBase* parameter = getParameter();
    if (eventId != ZT::TGK::kListenerValue || controlId != getID() || parameter == nullptr || data == nullptr)
        return false;
    bool on = static_cast<ZT::TGK::SwitchValueEventData*>(data)->value != 0;
    // The switch has already gone to 0 here, so it is set back to 1 and the parameter is written
    // as true.
    if (!on && m_bTabButton) {
        // A tab button cannot be turned off by clicking it.
        setValue(1);
        on = true;
    }
    parameter->setValue(on);
    return true;
}

int32_t SwitchControlEFK::getAutomationID(uint32_t index) const
{
    const COMP::ParameterBase* parameter = getParameter();
    return index == 0 && parameter != nullptr ? parameter->getAutomationIndex() : -1;
}

void SwitchControlEFK::endPressTouch()
{
    // Release and lost capture can both arrive for one press; the flag lets only the first release
    // the touch.
    if (!m_bPressTouch)
        return;
    m_bPressTouch = false;
    releaseAutomation();
}

bool SwitchControlEFK::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    using namespace ZT::UIA;
    if (id == kEventTimer) {
        onUpdateTimerTick();
        return SwitchControl::onEvent(id, data);
    }
    if (id == ZT::TGK::kEventCaptureLost) {
        const bool result = SwitchControl::onEvent(id, data);
        endPressTouch();
        return result;
    }
    if (id != kEventMouseButton || data == nullptr)
        return SwitchControl::onEvent(id, data);
    const auto* mouse = static_cast<const MouseButtonEventData*>(data);
    // An unbound switch leaves the right button to the base class.
    if (mouse->button == kMouseRight && mouse->state != kMouseUp && getParameter() != nullptr) {
        releaseMouseCapture();
        return true;
    }
    if (mouse->button == kMouseLeft && mouse->state == kMouseDown && !m_bPressTouch && getParameter() != nullptr) {
        touchAutomation();
        m_bPressTouch = true;
    }
    const bool result = SwitchControl::onEvent(id, data);
    if (mouse->button == kMouseLeft && mouse->state == kMouseUp)
        endPressTouch();
    return result;
}

}  // namespace ZT::EFK::GUI
