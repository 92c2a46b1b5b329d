/*
 * Keeps a selector and its one bound parameter in step both ways. A move of the selector returns
 * through onControlEvent, which writes the parameter; a change made elsewhere is found by the poll
 * in onUpdateTimerTick, which moves the selector unless the mouse is captured. onEvent handles
 * automation touch, hidden cursor and label before most events go on to the base class. The two
 * calculate methods and dragMove share the drag value and the last coordinate, which a call with
 * start set must seed before any move. Label reset and wheel release are counted in master ticks.
 */
#include "SelectorControlEFK_EFK.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EventData_UIA.h"
#include "EventTimerManager_UIA.h"
#include "Form_TGK.h"
#include "LabelControl_TGK.h"
#include "ParameterBase_EFK.h"

namespace ZT::EFK::GUI {

namespace {

// Milliseconds in master-timer ticks (integer division, at least one tick).
int32_t ticksFor(uint32_t ms)
{
    // With no manager, or a timeout of 0, the default period stands in, which also keeps a zero
    // timeout out of the division. A period of 40 ms turns 1000 ms into 25 ticks and 500 ms into
    // 12, the half tick being cut.
    const ZT::UIA::EventTimerManager* timers = ZT::UIA::EventTimerManager::getSingleton();
    const uint32_t period = timers != nullptr && timers->getMasterTimerTimeout() != 0
                                ? timers->getMasterTimerTimeout()
                                : ZT::UIA::EventTimerManager::kDefaultPeriodMs;
    return std::max<int32_t>(1, int32_t(ms / period));
}

// NaN needs its own test: it compares false with both bounds, so std::clamp would hand it back
// unchanged.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

SelectorControlEFK::SelectorControlEFK() = default;

SelectorControlEFK::~SelectorControlEFK() = default;

void SelectorControlEFK::onInit(ZT::TGK::Form* form)
{
    HintSelector::onInit(form);
    addEventListener(this);
    setTimer(kPollTimerID, 0);
    const ZT::GP::Rect& r = getPosition();
    // A vertical control scales its drag by height, 192 pixels giving 1.5. copysign keeps the sign
    // set before, so a reversed drag direction stays reversed.
    if (isVertical())
        setDragScale(std::copysign(float(r.bottom - r.top) / 128.0f, getDragScale()));
    else
        setDragScale(1.0f);
    // Relative to the control's own corner; isInSensitiveArea subtracts the position before it
    // compares.
    m_sensitiveArea = ZT::GP::Rect(0, 0, r.right - r.left, r.bottom - r.top);
    // Both periods are converted once, so a master period changed later does not alter them.
    m_iAutomationReleaseTicks = ticksFor(1000);
    m_iLabelResetTicks = ticksFor(500);
}

void SelectorControlEFK::onDestroy()
{
    // A view closed mid-drag: the cursor comes back and the gesture ends.
    endPress(nullptr);
    // The poll timer normally ends a wheel touch. It is deleted below, so an open touch must be
    // released here or the host would keep it.
    if (m_bWheelTouch) {
        m_bWheelTouch = false;
        releaseAutomation();
    }
    removeEventListener(this);
    deleteTimer(kPollTimerID);
    HintSelector::onDestroy();
}

void SelectorControlEFK::onParameterSet()
{
    COMP::ParameterBase* parameter = getParameter();
    if (parameter == nullptr)
        return;
    float value = 0.0f;
    parameter->getValue(value);
    setValue(std::clamp(value, getMinimum(), getMaximum()));
    float def = 0.5f;
    parameter->getDefaultValue(def);
    // Replaced before the clamp, which would let NaN through.
    if (std::isnan(def))
        def = 0.5f;
    setDefaultValue(std::clamp(def, getMinimum(), getMaximum()));
    updateValueLabelText(true);
}

bool SelectorControlEFK::onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData*)
{
    COMP::ParameterBase* parameter = getParameter();
    // Unbound controls and events of other controls are left for someone else to handle.
    if (eventId != ZT::TGK::kListenerValue || controlId != getID() || parameter == nullptr)
        return false;
    float before = 0.0f;
    parameter->getValue(before);
    parameter->setValue(getValue());
    float after = 0.0f;
    parameter->getValue(after);
    // Compares what the parameter reports before and after the write, not what was sent. The label
    // is refreshed only on a real change, and without a countdown, so the text stays while the
    // knob is in use.
    if (after != before)
        updateValueLabelText(false);
    return true;
}

int32_t SelectorControlEFK::getAutomationID(ZT::GP::Point) const { return getAutomationID(0u); }

int32_t SelectorControlEFK::getAutomationID(uint32_t index) const
{
    // Only index 0 exists, since the control has one parameter; -1 stands for none.
    const COMP::ParameterBase* parameter = getParameter();
    return index == 0 && parameter != nullptr ? parameter->getAutomationIndex() : -1;
}

float SelectorControlEFK::getDefaultValue() const
{
    // The parameter's own default wins over the one stored in the control, which answers only
    // while nothing is bound.
    const COMP::ParameterBase* parameter = getParameter();
    if (parameter == nullptr)
        return SelectorControl::getDefaultValue();
    float v = 0.0f;
    parameter->getDefaultValue(v);
    return v;
}

float SelectorControlEFK::getLastLoadedValue() const
{
    const COMP::ParameterBase* parameter = getParameter();
    if (parameter == nullptr)
        return SelectorControl::getDefaultValue();
    float v = 0.0f;
    parameter->getLastLoadedValue(v);
    return v;
}

void SelectorControlEFK::setHiddenCursorPositionTracking(bool on, int32_t inset)
{
    m_bCursorPositionTracking = on;
    m_iTrackingInset = inset;
}

void SelectorControlEFK::connectValueLabel(ZT::TGK::LabelControl* label)
{
    // The label is not owned. It is used on later timer ticks, so it has to outlive the connection
    // or be disconnected with null first.
    m_pValueLabel = label;
    if (label == nullptr)
        return;
    // The text the label has on connection becomes its resting text.
    setValueLabelDefaultText(label->getText());
    setValueLabelActive(true);
}

void SelectorControlEFK::setValueLabelDefaultText(const std::string& text)
{
    m_labelDefaultText = text;
    resetValueLabelText();
}

void SelectorControlEFK::setValueLabelActive(bool active)
{
    // Runs under the old flag on purpose of order: switching off still puts the resting text back,
    // while switching on leaves the label as it is until the next update.
    resetValueLabelText();
    m_bValueLabelActive = active;
}

void SelectorControlEFK::setHideResetValueLabelMode(bool on)
{
    m_bHideResetMode = on;
    if (on)
        resetValueLabelText();
}

void SelectorControlEFK::setAlwaysShowValueLabelValue(bool on) { m_bAlwaysShowValue = on; }

void SelectorControlEFK::setCustomStepping(uint32_t steps, float shiftFactor, uint32_t)
{
    // Written as a negated comparison so that a NaN factor is refused too.
    if (steps == 0 || !(shiftFactor > 0.0f))
        return;  // no step size to move by
    m_bCustomStepping = true;
    m_iPixelsPerStep = 1;
    setShiftFactor(shiftFactor);
    // The step count is that of the finer Shift grid: 100 steps with a factor of 0.25 give 400,
    // while the drag scale stays at 0.01.
    setSteps(uint32_t(float(steps) / shiftFactor));
    setDragScale(1.0f / float(steps));
}

void SelectorControlEFK::startLabelCountdown(bool on)
{
    m_bLabelResetPending = on;
    // A restart during a running countdown begins at the full count, so a run of changes keeps the
    // value on show.
    m_iLabelResetCountdown = on ? m_iLabelResetTicks : 0;
}

void SelectorControlEFK::updateValueLabelText(bool startCountdown)
{
    COMP::ParameterBase* parameter = getParameter();
    if (m_pValueLabel == nullptr || parameter == nullptr)
        return;
    // An inactive label keeps its text, though the countdown below is still set. Passing false
    // holds the value text until a later call starts the countdown.
    if (m_bValueLabelActive) {
        m_pValueLabel->setText(getDisplayText());
        if (m_bHideResetMode)
            m_pValueLabel->setVisible(true);
    }
    startLabelCountdown(startCountdown);
}

void SelectorControlEFK::resetValueLabelText()
{
    if (m_pValueLabel != nullptr && m_bValueLabelActive) {
        // Always-show mode keeps the value text at rest; hide mode is independent of it and still
        // hides the label.
        if (!m_bAlwaysShowValue)
            m_pValueLabel->setText(m_labelDefaultText);
        if (m_bHideResetMode)
            m_pValueLabel->setVisible(false);
    }
    startLabelCountdown(false);
}

bool SelectorControlEFK::canShowHint() const { return hasMouseCapture() || HintSelector::canShowHint(); }

bool SelectorControlEFK::getHintText(std::string& text) const
{
    const COMP::ParameterBase* parameter = getParameter();
    // getHintText is const, so storing the new hint needs the cast. Without capture the stored
    // hint is used as it stands.
    if (hasMouseCapture() && parameter != nullptr) {
        // The text follows the value while dragging and stays as the hint afterwards.
        const_cast<SelectorControlEFK*>(this)->setHint(parameter->getName() + ": " + getDisplayText());
    }
    HintSelector::getHintText(text);
    return canShowHint();
}

void SelectorControlEFK::onUpdateTimerTick()
{
    COMP::ParameterBase* parameter = getParameter();
    if (parameter != nullptr && pollChangeBit()) {
        // During a drag the user's position wins, so the polled value is not taken over; the
        // control is still redrawn.
        if (!hasMouseCapture()) {
            float value = 0.0f;
            parameter->getValue(value);
            // The threshold is far below the float spacing at usual values (about 6e-8 just above
            // 0.5), so any visible difference counts. A NaN compares false and never reaches the
            // selector.
            if (std::fabs(double(value) - double(getValue())) > 1e-20) {
                setValue(std::clamp(value, getMinimum(), getMaximum()));
                updateValueLabelText(true);
            }
        }
        invalidate(0);
    }
    // The poll above runs on every timer event, the rest once per master tick; otherwise extra
    // timer events would shorten the countdowns.
    if (!isNewMasterTick())
        return;
    // A text that depends on another parameter (a gain shown after its band's Q) changes while
    // this value stays: a shown value follows the display text.
    if (parameter != nullptr && m_pValueLabel != nullptr && m_bValueLabelActive &&
        m_pValueLabel->getText() != m_labelDefaultText) {
        const std::string text = getDisplayText();
        if (text != m_pValueLabel->getText())
            m_pValueLabel->setText(text);
    }
    // A wheel has no release event, so its touch ends when this count runs out. Each wheel event
    // refills it, which joins a series of turns into one gesture.
    if (m_bWheelTouch && --m_iAutomationReleaseCountdown <= 0) {
        m_bWheelTouch = false;
        releaseAutomation();
    }
    if (m_bLabelResetPending && --m_iLabelResetCountdown <= 0)
        resetValueLabelText();
}

bool SelectorControlEFK::isNewMasterTick()
{
    const ZT::UIA::EventTimerManager* timers = ZT::UIA::EventTimerManager::getSingleton();
    // Without a running master timer every timer event counts.
    if (timers == nullptr || timers->lastTick() == std::chrono::steady_clock::time_point{})
        return true;
    // An unchanged time stamp means that another timer event has already counted this tick.
    if (timers->lastTick() == m_lastMasterTick)
        return false;
    m_lastMasterTick = timers->lastTick();
    return true;
}

bool SelectorControlEFK::isInSensitiveArea(const ZT::UIA::Point32& point) const
{
    const ZT::GP::Rect& r = getPosition();
    // Subtracting in 64 bits avoids overflow at extreme coordinates. Right and bottom are
    // excluded: a width of 40 accepts x from 0 to 39.
    const int64_t x = int64_t(point.x) - r.left;
    const int64_t y = int64_t(point.y) - r.top;
    return x >= m_sensitiveArea.left && x < m_sensitiveArea.right && y >= m_sensitiveArea.top &&
           y < m_sensitiveArea.bottom;
}

void SelectorControlEFK::endPress(const ZT::GP::Point* screenTarget)
{
    if (m_hiddenCursor.isActive())
        m_hiddenCursor.end(getForm() != nullptr ? this : nullptr, screenTarget);
    // The flag pairs each touch with one release, however many of release, lost capture and
    // destruction arrive. It is cleared first, so a nested call finds nothing to do.
    if (m_bPressTouch) {
        m_bPressTouch = false;
        releaseAutomation();
    }
}

bool SelectorControlEFK::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    using namespace ZT::UIA;
    switch (id) {
    case kEventMouseWheel:
        m_iAutomationReleaseCountdown = m_iAutomationReleaseTicks;
        if (!m_bWheelTouch && getParameter() != nullptr) {
            touchAutomation();
            m_bWheelTouch = true;
        }
        break;
    case kEventMouseButton: {
        auto* mouse = static_cast<MouseButtonEventData*>(data);
        if (mouse == nullptr)
            break;
        // A right press breaks off a drag and is not passed to the base class.
        if (mouse->button == kMouseRight && mouse->state != kMouseUp) {
            releaseMouseCapture();
            return true;
        }
        if (mouse->button != kMouseLeft)
            break;
        if (mouse->state != kMouseUp) {
            if (!isInSensitiveArea(mouse->point))
                return false;
            // A double click passes here as well, so the flag prevents a second touch without a
            // release between.
            if (!m_bPressTouch && getParameter() != nullptr) {
                touchAutomation();
                m_bPressTouch = true;
            }
            // The cursor has to be hidden before a calculate method runs with start set, because
            // that method chooses its first coordinate by isActive.
            if (s_bHideCursorOnDrag) {
                m_hiddenCursor.begin(*this, GP::Point(mouse->point.x, mouse->point.y));
                m_bDiscardNextDelta = true;
            }
            // Unless double click is already the reset gesture, it brings back the last loaded
            // value and skips the base class.
            if (mouse->state == kMouseDoubleClick && getResetGesture() != eResetDoubleClick) {
                setValueAndNotify(getLastLoadedValue(), kEventMouseButton, mouse);
                return true;
            }
        } else {
            if (m_hiddenCursor.isActive()) {
                GP::Point target;
                const bool track = m_bCursorPositionTracking && s_bHiddenCursorPosTracking;
                if (track) {
                    const GP::Rect& r = getPosition();
                    const GP::Point saved = m_hiddenCursor.getSavedPoint();
                    const int32_t inset = m_iTrackingInset;
                    const float p = getPositionValue();
                    // Screen y grows downwards while the position grows upwards, hence 1 - p. With
                    // a height of 100, an inset of 10, zero offsets and p at 0.25, the target lies
                    // 10 + 80 * 0.75 = 70 pixels below the top of the area.
                    if (isVertical()) {
                        const int32_t h = m_sensitiveArea.bottom - m_sensitiveArea.top;
                        target = GP::Point(saved.x + s_iHiddenCursorPosTrackingOffsetX,
                                           int32_t(float(m_sensitiveArea.top + r.top + inset +
                                                         s_iHiddenCursorPosTrackingOffsetY) +
                                                   float(h - 2 * inset) * (1.0f - p)));
                    } else {
                        const int32_t w = m_sensitiveArea.right - m_sensitiveArea.left;
                        target = GP::Point(int32_t(float(m_sensitiveArea.left + r.left + inset +
                                                         s_iHiddenCursorPosTrackingOffsetX) +
                                                   float(w - 2 * inset) * p),
                                           saved.y + s_iHiddenCursorPosTrackingOffsetY);
                    }
                    // Up to here the target is in form coordinates, like the control's position.
                    translatePointToScreen(target);
                }
                m_hiddenCursor.end(this, track ? &target : nullptr);
            }
            // Released over the control, the value text stays as hover text; released outside, it
            // starts to run out.
            if (!isInSensitiveArea(mouse->point))
                updateValueLabelText(true);
            if (m_bPressTouch) {
                m_bPressTouch = false;
                releaseAutomation();
            }
        }
        break;
    }
    case kEventMouseMove: {
        const auto* move = static_cast<const MouseEventData*>(data);
        if (move == nullptr)
            break;
        const bool inside = isInSensitiveArea(move->point);
        // Only crossing the edge acts. Entering holds the value text, leaving starts its
        // countdown, and moves in between change nothing.
        if (inside && !m_bPointerInside)
            updateValueLabelText(false);
        else if (!inside && m_bPointerInside)
            updateValueLabelText(true);
        m_bPointerInside = inside;
        break;
    }
    case kEventMouseLeave:
        if (m_bPointerInside) {
            m_bPointerInside = false;
            updateValueLabelText(true);
        }
        break;
    case ZT::TGK::kEventCaptureLost:
        endPress(nullptr);
        break;
    case kEventTimer:
        onUpdateTimerTick();
        break;
    default:
        break;
    }
    return HintSelector::onEvent(id, data);
}

int32_t SelectorControlEFK::moveCoordinate(int32_t x, int32_t y, bool discardFirst)
{
    if (!s_bHideCursorOnDrag || !m_hiddenCursor.isActive())
        return isVertical() ? y : x;
    int32_t dx = 0, dy = 0;
    m_hiddenCursor.takeDelta(dx, dy);
    // A knob drag drops the first delta after the press; click positioning passes false and uses
    // it. The flag is cleared in both cases.
    if (discardFirst && m_bDiscardNextDelta)
        dx = dy = 0;
    m_bDiscardNextDelta = false;
    m_iVirtualCoordinate += isVertical() ? dy : dx;
    return m_iVirtualCoordinate;
}

float SelectorControlEFK::dragMove(int32_t coordinate, float scale)
{
    const GP::Rect& r = getPosition();
    const int32_t d = coordinate - m_iLastCoordinate;
    float change = 0.0f;
    if (m_bCustomStepping) {
        // The last coordinate is left alone on this early return, so the distance keeps growing
        // until it makes a step.
        if (std::abs(d) < m_iPixelsPerStep)
            return m_fDragValue;  // small movements add up
        change = float(d / m_iPixelsPerStep) * scale;
    } else {
        // The travel is one pixel less than the extent. On a control 101 pixels high at scale 1,
        // moving from y 80 to 60 gives a change of -0.2, and a value of 0.5 becomes 0.7.
        const int32_t length = (isVertical() ? r.bottom - r.top : r.right - r.left) - 1;
        if (length <= 0)
            return m_fDragValue;
        change = float(d) * scale / float(length);
        if (change == 0.0f)
            return m_fDragValue;
    }
    m_fDragValue = clamp01(isVertical() ? m_fDragValue - change : m_fDragValue + change);
    // Moves on even when the value was clamped, so turning back at an end stop acts at once.
    m_iLastCoordinate = coordinate;
    return m_fDragValue;
}

float SelectorControlEFK::calculateMouseDragPos(int32_t x, int32_t y, bool start, float scale)
{
    const GP::Rect& r = getPosition();
    if (start) {
        const float p = getPositionValue();
        m_fDragValue = p;
        const bool hidden = s_bHideCursorOnDrag && m_hiddenCursor.isActive();
        m_iVirtualCoordinate = 0;
        // The hidden pointer's sum starts at 0, so its reference must too; a pointer coordinate
        // here would make the first move jump.
        m_iLastCoordinate = hidden ? 0 : (isVertical() ? y : x);
        // The knob's pixel, rounded by the added 0.5: a height of 101 and p at 0.25 give 75.
        const int32_t knob = isVertical() ? int32_t(float(r.bottom - r.top - 1) * (1.0f - p) + 0.5f)
                                          : int32_t(float(r.right - r.left - 1) * p + 0.5f);
        m_iGrabOffset = (isVertical() ? y - r.top : x - r.left) - knob;
        // Pressing the knob does not move it; only later moves change the value.
        return p;
    }
    return dragMove(moveCoordinate(x, y, true), scale);
}

float SelectorControlEFK::calculateMouseClickPos(int32_t x, int32_t y, bool start)
{
    if (start) {
        // Unlike a knob drag, a click starts from the position the base class finds for the
        // pointer.
        const float p = SelectorControl::calculateMouseClickPos(x, y, true);
        const GP::Rect& r = getPosition();
        m_fDragValue = p;
        m_iVirtualCoordinate = 0;
        const bool hidden = s_bHideCursorOnDrag && m_hiddenCursor.isActive();
        m_iLastCoordinate = hidden ? 0 : (isVertical() ? y : x);
        m_iGrabOffset = (isVertical() ? y - r.top : x - r.left) - int32_t(getClickMargin());
        return p;
    }
    // Moves after a click use scale 1, not the control's drag scale.
    return dragMove(moveCoordinate(x, y, false), 1.0f);
}

bool SelectorControlEFK::onMouseWheel(ZT::UIA::MouseWheelEventData& data)
{
    if (!isInSensitiveArea(data.point))
        return false;
    beginWheelStep(data);
    float change = float(data.delta) / float(ZT::UIA::MouseWheelEventData::getDeltaUnit()) * getDragScale();
    // At drag scale 1, one wheel unit moves a tenth of the range. Custom stepping already has its
    // step in the scale: 100 steps move 0.01, or 0.0025 with a Shift factor of 0.25.
    if (!m_bCustomStepping)
        change *= 0.1f;
    if ((data.modifiers & ZT::UIA::kModShift) != 0)
        change *= getShiftFactor();
    const float p = getPositionValue();
    const float q = clamp01(p + change);
    // Tiny changes, or none at an end stop, leave the position alone, but listeners are still
    // notified and the event counts as handled.
    if (std::fabs(q - p) > 5e-5f)
        setPositionExact(q);
    notifyValue(ZT::UIA::kEventMouseWheel, &data);
    invalidate(0);
    return true;
}

}  // namespace ZT::EFK::GUI
