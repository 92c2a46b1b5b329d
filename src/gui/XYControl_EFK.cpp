/*
 * Changes two values between 0 and 1 while a handle is dragged. A press on the handle captures the
 * mouse and opens an edit, onMove turns movement into values and tells the listeners, and release
 * or lost capture brings the cursor back and closes the edit. onMove leaves the handle rectangle
 * itself as it is.
 */
#include "XYControl_EFK.h"

#include <algorithm>
#include <cmath>

#include "EventData_UIA.h"
#include "Form_TGK.h"
#include "Picture_UIA.h"

namespace ZT::EFK::GUI {

namespace {
// The NaN test comes first because std::clamp would return NaN unchanged.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void XYControl::onInit(ZT::TGK::Form* form)
{
    Control::onInit(form);
    setTimer(kTimerID, 0);
    setHighlightable(true);
}

void XYControl::onDestroy()
{
    // Closed mid-drag: the cursor comes back.
    m_hiddenCursor.end(this, nullptr);
    deleteTimer(kTimerID);
    Control::onDestroy();
}

void XYControl::setHiddenCursorPositionTracking(bool on, int32_t inset)
{
    m_bCursorPositionTracking = on;
    m_iTrackingInset = inset;
}

ZT::GP::Point XYControl::toPad(const ZT::UIA::Point32& p) const
{
    const ZT::GP::Rect& r = getPosition();
    // The pad's origin lies one pixel right of and two below the control's corner: with the corner
    // at (100, 50), the point (111, 62) becomes (10, 10).
    return ZT::GP::Point(p.x - r.left - 1, p.y - r.top - 2);
}

bool XYControl::onButton(ZT::UIA::MouseButtonEventData& mouse)
{
    using namespace ZT::UIA;
    if (mouse.button != kMouseLeft)
        return false;
    if (mouse.state != kMouseUp) {
        const ZT::GP::Point p = toPad(mouse.point);
        // A press beside the handle is refused before capture or edit begin. Right and bottom
        // edges are outside.
        if (!(p.x >= m_handle.left && p.x < m_handle.right && p.y >= m_handle.top && p.y < m_handle.bottom))
            return false;
        if (getForm() != nullptr)
            getForm()->onControlSelected(*this, isHighlightable());
        // Reference for the first move when the cursor stays visible.
        m_last = p;
        setMouseCapture();
        startEdit(kEventMouseButton, &mouse);
        if (s_bHideCursorOnDrag) {
            m_hiddenCursor.begin(*this, ZT::GP::Point(mouse.point.x, mouse.point.y));
            m_bDiscardNextDelta = true;
        }
        return true;
    }
    if (hasMouseCapture() && m_hiddenCursor.isActive()) {
        const bool track = m_bCursorPositionTracking && s_bHiddenCursorPosTracking;
        ZT::GP::Point target;
        if (track) {
            const ZT::GP::Rect& r = getPosition();
            target = ZT::GP::Point(
                r.left + m_handle.left + (m_handle.right - m_handle.left) / 2 + s_iHiddenCursorPosTrackingOffsetX +
                    m_iTrackingInset,
                r.top + m_handle.top + (m_handle.bottom - m_handle.top) / 2 + s_iHiddenCursorPosTrackingOffsetY +
                    m_iTrackingInset);
            // The handle's centre was built in form coordinates, but the cursor is placed on the
            // screen.
            translatePointToScreen(target);
        }
        m_hiddenCursor.end(this, track ? &target : nullptr);
    }
    releaseMouseCapture();
    endEdit(kEventMouseButton, &mouse);
    return true;
}

bool XYControl::onMove(ZT::UIA::MouseEventData& move)
{
    using namespace ZT::UIA;
    // Moves without a drag are reported as handled but change nothing.
    if (!hasMouseCapture())
        return true;
    const ZT::GP::Point p = toPad(move.point);
    float dx = 0.0f, dy = 0.0f;
    if (m_hiddenCursor.isActive()) {
        int32_t ix = 0, iy = 0;
        m_hiddenCursor.takeDelta(ix, iy);
        // The first delta after the press is dropped, so hiding the cursor cannot make the values
        // jump.
        if (!m_bDiscardNextDelta) {
            dx = float(ix);
            dy = float(iy);
        }
        m_bDiscardNextDelta = false;
    } else {
        dx = float(p.x - m_last.x);
        dy = float(p.y - m_last.y);
    }
    if ((move.modifiers & kModShift) != 0) {
        // Finer in x than in y.
        dx *= 0.1f;
        dy *= 0.5f;
    }
    m_fX = clamp01(m_fX + dx * m_fXScale);
    // Subtracted because screen y grows downwards. At a scale of 0.01, moving up 10 pixels takes
    // 0.5 to 0.6, or to 0.55 with Shift.
    m_fY = clamp01(m_fY - dy * m_fYScale);
    m_last = p;
    // Lives on the stack, so listeners must not keep its address after the call.
    XYValueEventData notice;
    notice.event = kEventMouseMove;
    notice.data = &move;
    notice.x = m_fX;
    notice.y = m_fY;
    notifyListeners(ZT::TGK::kListenerValue, &notice, false);
    invalidate(0);
    return true;
}

bool XYControl::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    using namespace ZT::UIA;
    switch (id) {
    case kEventMouseButton:
        return data != nullptr && onButton(*static_cast<MouseButtonEventData*>(data));
    case kEventMouseMove:
        return data != nullptr && onMove(*static_cast<MouseEventData*>(data));
    case ZT::TGK::kEventCaptureLost:
        // The gesture ends with the capture: cursor back, edit closed.
        m_hiddenCursor.end(this, nullptr);
        endEdit(ZT::TGK::kEventCaptureLost, data);
        return true;
    default:
        return Control::onEvent(id, data);
    }
}

void XYControl::onDraw(ZT::UIA::Picture& picture)
{
    Control::onDraw(picture);
    const ZT::GP::Rect& r = getPosition();
    // The last two coordinates are a width and a height, so the handle's edges are subtracted.
    picture.fillArea(r.left + m_handle.left, r.top + m_handle.top, m_handle.right - m_handle.left,
                     m_handle.bottom - m_handle.top, 0xFF0000FF);
}

}  // namespace ZT::EFK::GUI
