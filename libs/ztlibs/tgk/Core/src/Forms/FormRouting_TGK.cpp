// Event delivery of a form: hit tests, hover, capture, timer listeners. Controls may change the
// control list while they handle an event; the walks stay valid through iteration guards.
#include <algorithm>

#include "Form_TGK.h"
#include "FormContainer_TGK.h"

namespace ZT::TGK {

namespace {

// The test is half-open: with left 10 and right 20 it holds x from 10 to 19, so neighbours sharing
// an edge do not both claim a point.
bool rectHolds(const GP::Rect& r, int32_t x, int32_t y)
{
    return !r.isEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// Visits from the end of the list, the front of the form, towards the back. The guard records a
// change made during the visit; the saved neighbour is then looked up afresh, because the iterator
// may point to an erased node. With A, B, C in the list and C removing itself, B is found again
// and visited next. If the neighbour has gone too, the walk ends early.
template <class Visit>
bool Form::walkControls(Visit&& visit)
{
    bool result = false;
    auto it = m_controls.end();
    while (it != m_controls.begin()) {
        --it;
        Control* control = *it;
        Control* next = it == m_controls.begin() ? nullptr : *std::prev(it);
        m_guards.push_back(ReverseIteratorCheck{false, next});
        bool stop = false;
        // The call stands on the left of the or, so it runs even after an earlier control has
        // answered.
        result = visit(control, stop) || result;
        const bool changed = m_guards.back().listChanged;
        m_guards.pop_back();
        // markGuards() marks just the innermost guard, so the change is handed to the enclosing
        // walk here; otherwise that walk would go on with a stale iterator.
        if (changed && !m_guards.empty())
            m_guards.back().listChanged = true;
        if (stop)
            return result;
        if (changed) {
            if (next == nullptr)
                break;
            auto found = std::find(m_controls.begin(), m_controls.end(), next);
            if (found == m_controls.end())
                break;
            // One past the neighbour, because the loop steps back before it reads.
            it = std::next(found);
        }
    }
    return result;
}

bool Form::notifyControls(uint32_t id, UIA::EventData* data, bool stopWhenHandled, bool includeDisabled)
{
    if (m_controls.empty())
        return false;
    return walkControls([&](Control* control, bool& stop) {
        if (!control->isVisible() || (!includeDisabled && !control->isEnabled()))
            return false;
        const bool handled = control->sendEvent(id, data);
        stop = handled && stopWhenHandled;
        return handled;
    });
}

bool Form::hitTest(uint32_t id, UIA::EventData* data, const GP::Point& point)
{
    const bool answered = walkControls([&](Control* control, bool& stop) {
        // Event 1300 passes over disabled controls, while a hint request reaches them as well.
        if (!control->isVisible() || (id == 1300 && !control->isEnabled()) ||
            !rectHolds(control->getPosition(), point.x, point.y))
            return false;
        stop = control->sendEvent(id, data);
        return stop;
    });
    if (answered)
        return true;
    if (id == kEventHintRequest && !m_hintText.empty() && data != nullptr) {
        auto* hint = static_cast<HintRequestEventData*>(data);
        hint->lookup = true;
        hint->text = m_hintText;
        return true;
    }
    return false;
}

bool Form::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id >= 1000 && id <= 1099)
        return onMouseEvent(id, static_cast<UIA::MouseEventData*>(data));
    // These events stop at the first enabled control that handles them; the default case below
    // also offers its events to disabled controls and does not stop.
    if (id >= 1100 && id <= 1199)
        return notifyControls(id, data, true, false);
    switch (id) {
    case 2:
        onTimerTick(data);
        return true;
    case 1300:
        if (data == nullptr)
            return false;
        {
            const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
            return hitTest(id, data, GP::Point(mouse->point.x, mouse->point.y));
        }
    case kEventHintRequest:
        if (data == nullptr)
            return false;
        return hitTest(id, data, static_cast<const HintRequestEventData*>(data)->point);
    case 1301:
    case 1303:
        return false;
    case kEventCaptureLost:
        if (m_pCaptureControl != nullptr)
            m_pCaptureControl->sendEvent(kEventCaptureLost, data);
        // Tested again because the control may have given up the capture, or left the form, while
        // it handled the event.
        if (m_pCaptureControl != nullptr) {
            m_pCaptureControl = nullptr;
            if (m_pFormContainer)
                m_pFormContainer->releaseMouseCapture();
        }
        return true;
    case kEventKeyFocusLost:
        onFormKeyFocusChanged(*this, false);
        return true;
    default:
        return notifyControls(id, data, false, true);
    }
}

bool Form::onMouseEvent(uint32_t id, UIA::MouseEventData* data)
{
    switch (id) {
    case UIA::kEventMouseEnter:
        m_bPointerInside = true;
        return false;
    case UIA::kEventMouseLeave:
        m_bPointerInside = false;
        if (m_pHoverControl != nullptr) {
            Control* hover = m_pHoverControl;
            m_pHoverControl = m_pHoverCandidate = nullptr;
            hover->sendEvent(UIA::kEventMouseLeave, data);
        }
        if (m_pCursorControl != nullptr)
            resetCursor();
        return false;
    case UIA::kEventMouseButton:
    case UIA::kEventMouseMove:
    case UIA::kEventMouseWheel:
        break;
    default:
        return false;
    }
    // The captured control gets the event wherever the pointer is, and the hover control stays as
    // it was.
    if (m_pCaptureControl != nullptr)
        return m_pCaptureControl->sendEvent(id, data);
    if (data == nullptr)
        return false;
    const int32_t x = data->point.x;
    const int32_t y = data->point.y;
    // The candidate is a member and not a local, so that releaseRoles() can clear it if a handler
    // detaches the control during the walk.
    m_pHoverCandidate = nullptr;
    const bool result = walkControls([&](Control* control, bool& stop) {
        if (!control->isEnabled() || !rectHolds(control->getPosition(), x, y))
            return false;
        // Keeps the front-most enabled control under the point, even when it declines the event
        // and one behind it answers.
        if (m_pHoverCandidate == nullptr)
            m_pHoverCandidate = control;
        stop = control->sendEvent(id, data);
        return stop;
    });
    if (m_pHoverControl != m_pHoverCandidate) {
        Control* old = m_pHoverControl;
        Control* candidate = m_pHoverCandidate;
        // Set before the old control hears of the leave, so that a detach in that handler clears
        // it and the test below notices.
        m_pHoverControl = candidate;
        m_pHoverCandidate = nullptr;
        if (old != nullptr) {
            old->sendEvent(UIA::kEventMouseLeave, data);
            if (m_pCursorControl != nullptr)
                resetCursor();
        }
        // The candidate may have left the form while the old hover control handled the leave.
        if (candidate != nullptr && m_pHoverControl == candidate)
            candidate->sendEvent(UIA::kEventMouseEnter, data);
    }
    m_pHoverCandidate = nullptr;
    return result;
}

// Timer listeners. Entries of a control leave with it; during a tick walk they are only
// marked and erased once the walk is over.

void Form::addTimerListener(Control* control, uint32_t timerId, uint32_t interval)
{
    // The countdown starts full: an interval of 2 counts down to 0 over two ticks and fires on the
    // third, an interval of 0 fires on every tick.
    m_timerListeners.push_back(TimerListener{control, timerId, interval, interval});
}

void Form::deleteTimerListener(Control* control, uint32_t timerId)
{
    for (auto it = m_timerListeners.begin(); it != m_timerListeners.end(); ++it) {
        // Just the first match goes, so a pair registered twice needs two calls.
        if (it->control == control && it->timerId == timerId) {
            if (m_iTickDepth > 0)
                it->control = nullptr;
            else
                m_timerListeners.erase(it);
            return;
        }
    }
}

size_t Form::getTimerListenerCount() const
{
    return size_t(std::count_if(m_timerListeners.begin(), m_timerListeners.end(),
                                [](const TimerListener& t) { return t.control != nullptr; }));
}

// The depth counter makes a tick nested in a handler leave marked entries alone; the outermost
// walk erases them, when no walk holds an iterator into the list any more.
void Form::onTimerTick(UIA::EventData* data)
{
    ++m_iTickDepth;
    for (auto it = m_timerListeners.begin(); it != m_timerListeners.end(); ++it) {
        if (it->control == nullptr)
            continue;
        if (it->countdown == 0) {
            it->countdown = it->interval;
            it->control->sendEvent(2, data);
        } else {
            --it->countdown;
        }
    }
    if (--m_iTickDepth == 0)
        m_timerListeners.remove_if([](const TimerListener& t) { return t.control == nullptr; });
}

}  // namespace ZT::TGK
