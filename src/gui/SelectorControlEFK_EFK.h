#pragma once
// The framework's knob and slider: a toolkit selector bound to one parameter. The selector
// writes the parameter when it moves and polls the parameter's change bit on its timer; mouse
// and wheel gestures are bracketed by the host's automation touch and release; drags run with
// the cursor hidden; an optional label shows the value text while the knob is used or hovered.
// Main thread only.
#include <chrono>
#include <cstdint>
#include <string>

#include "HiddenCursorDrag_EFK.h"
#include "HintSelector_EFK.h"
#include "ParameterPoller_EFK.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::TGK {
class LabelControl;
}

namespace ZT::EFK::GUI {

class SelectorControlEFK : public HintSelector, public ZT::TGK::ControlListener, public ParameterPoller {
public:
    // The control timer that polls the parameter.
    static constexpr uint32_t kPollTimerID = 13088;

    SelectorControlEFK();
    ~SelectorControlEFK() override;

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
    void onInit(ZT::TGK::Form* form) override;
    void onDestroy() override;
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData* data) override;
    int32_t getAutomationID(ZT::GP::Point point) const override;
    int32_t getAutomationID(uint32_t index) const override;
    float getDefaultValue() const override;
    float calculateMouseDragPos(int32_t x, int32_t y, bool start, float scale) override;
    float calculateMouseClickPos(int32_t x, int32_t y, bool start) override;
    bool onMouseWheel(ZT::UIA::MouseWheelEventData& data) override;

    // On release the cursor goes to the knob position, kept inset pixels from both ends.
    virtual void setHiddenCursorPositionTracking(bool on, int32_t inset);
    virtual float getLastLoadedValue() const;
    virtual void connectValueLabel(ZT::TGK::LabelControl* label);
    virtual void setValueLabelDefaultText(const std::string& text);
    virtual void setValueLabelActive(bool active);
    virtual void setHideResetValueLabelMode(bool on);
    virtual void setAlwaysShowValueLabelValue(bool on);
    // Drags and wheel steps move in whole steps of 1/steps, finer by shiftFactor with Shift.
    // The third value has no effect.
    virtual void setCustomStepping(uint32_t steps, float shiftFactor, uint32_t unused);
    virtual void updateValueLabelText(bool startCountdown);
    virtual void resetValueLabelText();
    // While the mouse is captured and the control bound, the parameter's name and value text.
    bool canShowHint() const override;
    bool getHintText(std::string& text) const override;

    // One poll on a timer tick: parameter, wheel-touch release, label reset.
    void onUpdateTimerTick();

    static Control* createControl() { return new SelectorControlEFK(); }
    static const char* getClassID() { return "SelectorControlEFK"; }

    // Process-wide; the component sets the two flags together, a host that hides the cursor
    // itself clears them.
    static inline bool s_bHideCursorOnDrag = true;
    static inline bool s_bHiddenCursorPosTracking = true;
    static inline int32_t s_iHiddenCursorPosTrackingOffsetX = 0;
    static inline int32_t s_iHiddenCursorPosTrackingOffsetY = 0;

    ZT::TGK::LabelControl* getValueLabel() const { return m_pValueLabel; }
    const std::string& getValueLabelDefaultText() const { return m_labelDefaultText; }
    bool isCustomStepping() const { return m_bCustomStepping; }
    int32_t getPixelsPerStep() const { return m_iPixelsPerStep; }
    const ZT::GP::Rect& getSensitiveArea() const { return m_sensitiveArea; }
    bool isCursorHidden() const { return m_hiddenCursor.isActive(); }
    bool hasWheelTouch() const { return m_bWheelTouch; }
    int32_t getLabelResetTicks() const { return m_iLabelResetTicks; }
    int32_t getAutomationReleaseTicks() const { return m_iAutomationReleaseTicks; }

protected:
    void onParameterSet() override;
    // Whether a point of the form lies in the sensitive area.
    bool isInSensitiveArea(const ZT::UIA::Point32& point) const;
    // A drag step of d pixels along the travel, as the rules of the plain selector want it;
    // the split-range selector has its own.
    virtual float dragMove(int32_t coordinate, float scale);
    // The coordinate of a move: the pointer's, or with the cursor hidden the sum of the deltas.
    int32_t moveCoordinate(int32_t x, int32_t y, bool discardFirst);
    // Ends a hidden-cursor drag and the press's automation touch (release, lost capture).
    void endPress(const ZT::GP::Point* screenTarget);

    float m_fDragValue = 0.0f;
    int32_t m_iLastCoordinate = 0;
    int32_t m_iVirtualCoordinate = 0;  // the hidden pointer: deltas summed since the press
    int32_t m_iGrabOffset = 0;
    bool m_bCustomStepping = false;
    int32_t m_iPixelsPerStep = 1;

private:
    void startLabelCountdown(bool on);
    // Whether this timer event starts a new master tick. The wheel timer and the poll timer
    // both deliver timer events; the countdowns count master ticks, not events.
    bool isNewMasterTick();

    HiddenCursorDrag m_hiddenCursor;
    int32_t m_iAutomationReleaseCountdown = 0;
    int32_t m_iAutomationReleaseTicks = 25;
    bool m_bWheelTouch = false;
    bool m_bPressTouch = false;
    bool m_bDiscardNextDelta = false;
    bool m_bCursorPositionTracking = false;
    int32_t m_iTrackingInset = 0;
    ZT::TGK::LabelControl* m_pValueLabel = nullptr;
    std::string m_labelDefaultText;
    int32_t m_iLabelResetCountdown = 0;
    int32_t m_iLabelResetTicks = 12;
    bool m_bLabelResetPending = false;
    bool m_bHideResetMode = false;
    bool m_bAlwaysShowValue = false;
    bool m_bValueLabelActive = false;
    ZT::GP::Rect m_sensitiveArea;
    bool m_bPointerInside = false;
    std::chrono::steady_clock::time_point m_lastMasterTick{};
};

}  // namespace ZT::EFK::GUI
