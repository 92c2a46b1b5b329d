#pragma once
// The framework's switch: a toolkit switch bound to a boolean parameter. It writes the
// parameter when clicked, polls the parameter's change bit on its timer, and brackets a press
// with the host's automation touch and release. As a tab button it stays on when clicked again.
// Main thread only.
#include <cstdint>

#include "ParameterPoller_EFK.h"
#include "SwitchControl_TGK.h"

namespace ZT::EFK::GUI {

class SwitchControlEFK : public ZT::TGK::SwitchControl, public ZT::TGK::ControlListener, public ParameterPoller {
public:
    static constexpr uint32_t kPollTimerID = 13088;

    SwitchControlEFK() = default;

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
    void onInit(ZT::TGK::Form* form) override;
    void onDestroy() override;
    int32_t getAutomationID(uint32_t index) const override;
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData* data) override;

    // One poll on a timer tick.
    void onUpdateTimerTick();
    void setTabButtonBehavior(bool on) { m_bTabButton = on; }
    bool getTabButtonBehavior() const { return m_bTabButton; }

    static Control* createControl() { return new SwitchControlEFK(); }
    static const char* getClassID() { return "SwitchControlEFK"; }

protected:
    void onParameterSet() override;

private:
    void endPressTouch();

    bool m_bTabButton = false;
    bool m_bPressTouch = false;
};

}  // namespace ZT::EFK::GUI
