// The pane's answers to presses, drags, releases, repeat ticks and the wheel.
#include <cmath>
#include <cstdlib>

#include "Control_TGK.h"
#include "EventData_UIA.h"
#include "ScrollablePane_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

constexpr unsigned int kRepeatTimerId = 0;
// Counted in timer ticks. After a press nine ticks pass idle and the tenth steps; from then on the
// countdown restarts at 1, so each tick steps.
constexpr int32_t kRepeatDelay = 10;
// Handles this short get a 16-pixel hit zone centred on them.
constexpr int32_t kSmallHandle = 15;
constexpr int32_t kZone = 16;

// Right and bottom edges are excluded, so a press on a border shared by two adjoining parts
// belongs to one of them.
bool inside(const GP::Rect& r, int32_t x, int32_t y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

GP::Rect hitZone(const GP::Rect& handle, bool vertical)
{
    GP::Rect z = handle;
    if (vertical && int64_t(handle.bottom) - handle.top <= kSmallHandle) {
        // A handle from 100 to 110 gives c = (100 + 110 + 16) / 2 = 113 and so a zone from 97 to
        // 113. The 64-bit sum can't overflow, and the size across the bar stays unchanged.
        const int32_t c = int32_t((int64_t(handle.top) + handle.bottom + kZone) / 2);
        z.top = c - kZone;
        z.bottom = c;
    } else if (!vertical && int64_t(handle.right) - handle.left <= kSmallHandle) {
        const int32_t c = int32_t((int64_t(handle.left) + handle.right + kZone) / 2);
        z.left = c - kZone;
        z.right = c;
    }
    return z;
}

// Saturates at the int32 limits instead of wrapping, so a huge step can't throw the origin to the
// opposite end.
int32_t addClamped(int32_t a, int64_t b)
{
    const int64_t v = int64_t(a) + b;
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

bool ScrollablePane::handleScrollablePaneEvent(unsigned int id, UIA::EventData* data)
{
    switch (id) {
    case UIA::kEventTimer:
        if (m_iRepeatCountdown > 0)
            --m_iRepeatCountdown;
        if (m_iRepeatCountdown != 0)
            return true;
        switch (m_eWorkMode) {
        case eScrollLeft:
        case eScrollRight:
        case eScrollUp:
        case eScrollDown: stepOnce(); break;
        // Paging stops once the handle reaches the press point.
        case ePageLeft:
            // Only the step is skipped while the handle covers the press point; mode and timer
            // stay active until the button is released or capture is lost.
            if (m_pressPoint.x < m_itemRects[kHorzHandle].left)
                stepOnce();
            break;
        case ePageRight:
            if (m_pressPoint.x >= m_itemRects[kHorzHandle].right)
                stepOnce();
            break;
        case ePageUp:
            if (m_pressPoint.y < m_itemRects[kVertHandle].top)
                stepOnce();
            break;
        case ePageDown:
            if (m_pressPoint.y >= m_itemRects[kVertHandle].bottom)
                stepOnce();
            break;
        default: break;
        }
        m_iRepeatCountdown = 1;
        return true;
    case UIA::kEventMouseButton: {
        if (data == nullptr)
            return false;
        const auto& button = *static_cast<UIA::MouseButtonEventData*>(data);
        if (button.button != UIA::kMouseLeft)
            return false;
        // Any state other than up is treated as a press.
        if (button.state == UIA::kMouseUp)
            return endWorkMode();
        return startWorkMode(button);
    }
    case UIA::kEventMouseMove:
        return data != nullptr && onMouseMove(*static_cast<UIA::MouseMoveEventData*>(data));
    case UIA::kEventMouseWheel:
        return data != nullptr && onMouseWheel(*static_cast<UIA::MouseWheelEventData*>(data));
    // Losing the capture ends the current mode just as a release does, which also stops the repeat
    // timer.
    case kEventCaptureLost:
        endWorkMode();
        return true;
    default: return false;
    }
}

void ScrollablePane::stepOnce()
{
    // Reads the step for the current mode, so m_eWorkMode and setScrollStepSize must both come
    // before this call, as in repeatStart.
    const GP::Point step = getScrollStepSize(m_eWorkMode);
    setOrigin(GP::Point(addClamped(m_origin.x, step.x), addClamped(m_origin.y, step.y)), false);
}

bool ScrollablePane::repeatStart(eWorkMode mode)
{
    m_eWorkMode = mode;
    setScrollStepSize(mode);
    onStartScrolling(mode);
    // The first step happens on the press itself; the timer only supplies the later ones.
    stepOnce();
    setMouseCapture();
    m_iRepeatCountdown = kRepeatDelay;
    // A second press while one repeats keeps the one timer already running.
    if (!m_bRepeatTimer) {
        setTimer(kRepeatTimerId, 1);
        m_bRepeatTimer = true;
    }
    return true;
}

// Nothing is zoomed yet: the press only records the mode, and endWorkMode carries out the zoom on
// release.
bool ScrollablePane::zoomPress(eWorkMode mode)
{
    m_eWorkMode = mode;
    setMouseCapture();
    invalidateScrollablePane();
    return true;
}

// Keeps the pointer and origin from the start of the drag. Moves are computed from these, not from
// the previous move, so rounding errors don't add up.
bool ScrollablePane::dragStart(eWorkMode mode, int32_t anchor, uint32_t modifiers)
{
    m_eWorkMode = mode;
    m_iDragAnchor = anchor;
    m_iDragOriginStart = mode == eDragVert ? m_origin.y : m_origin.x;
    setMouseCapture();
    // Whether a drag zooms or scrolls is settled at the press. endWorkMode uses the same flag to
    // pair onStartScrolling with onEndScrolling, or to call finishZoom.
    m_bZoomDrag = (modifiers & UIA::kModCommand) != 0;
    if (!m_bZoomDrag)
        onStartScrolling(mode);
    m_bDragFine = (modifiers & UIA::kModShift) != 0;
    return true;
}

bool ScrollablePane::startWorkMode(const UIA::MouseButtonEventData& data)
{
    const int32_t x = data.point.x, y = data.point.y;
    const bool mode3 = m_iButtonsMode == 3;
    // Buttons mode 1 makes the main buttons scroll; other non-zero modes make them zoom on
    // release. Mode 3 adds the extra rectangles, which scroll.
    auto button = [&](eWorkMode scroll, eWorkMode zoom) {
        if (m_iButtonsMode == 1) {
            repeatStart(scroll);
            invalidateScrollablePane();
            return true;
        }
        return zoomPress(zoom);
    };
    if (m_bVertShown) {
        // The track is tested before the handle zone, so the part of a widened zone that sticks
        // out of the track doesn't start a drag.
        if (inside(m_itemRects[kVertTrack], x, y)) {
            const GP::Rect zone = hitZone(m_itemRects[kVertHandle], true);
            if (inside(zone, x, y))
                return dragStart(eDragVert, y, data.modifiers);
            m_pressPoint = GP::Point(x, y);
            // The direction comes from the widened zone: for a handle from 100 to 110 the zone
            // ends at 113, so a press at 115 pages down. Later ticks compare with the bare handle.
            return repeatStart(y >= zone.bottom ? ePageDown : ePageUp);
        }
        if (m_iButtonsMode != 0) {
            if (inside(m_itemRects[kVertButton2], x, y))
                return button(eScrollDown, eZoomOutVert);
            if (mode3 && inside(m_itemRects[kVertExtra2], x, y))
                return repeatStart(eScrollDown);
            if (inside(m_itemRects[kVertButton1], x, y))
                return button(eScrollUp, eZoomInVert);
            if (mode3 && inside(m_itemRects[kVertExtra1], x, y))
                return repeatStart(eScrollUp);
        }
    }
    if (!m_bHorzShown)
        return false;
    // Same order as for the vertical bar, which has had first claim on the press.
    if (inside(m_itemRects[kHorzTrack], x, y)) {
        const GP::Rect zone = hitZone(m_itemRects[kHorzHandle], false);
        if (inside(zone, x, y))
            return dragStart(eDragHorz, x, data.modifiers);
        m_pressPoint = GP::Point(x, y);
        return repeatStart(x >= zone.right ? ePageRight : ePageLeft);
    }
    if (m_iButtonsMode != 0) {
        if (inside(m_itemRects[kHorzButton2], x, y))
            return button(eScrollRight, eZoomOutHorz);
        if (mode3 && inside(m_itemRects[kHorzExtra2], x, y))
            return repeatStart(eScrollRight);
        if (inside(m_itemRects[kHorzButton1], x, y))
            return button(eScrollLeft, eZoomInHorz);
        if (mode3 && inside(m_itemRects[kHorzExtra1], x, y))
            return repeatStart(eScrollLeft);
    }
    // The corner between two bars swallows its presses.
    return m_bVertShown && inside(m_itemRects[kCorner], x, y);
}

bool ScrollablePane::endWorkMode()
{
    // False tells the caller that no mode was active, so this release wasn't the pane's.
    if (m_eWorkMode == eNone)
        return false;
    if (hasMouseCapture())
        releaseMouseCapture();
    const eWorkMode mode = m_eWorkMode;
    if (mode == eDragHorz || mode == eDragVert) {
        if (m_bZoomDrag) {
            finishZoom();
            m_bZoomDrag = false;
        } else {
            onEndScrolling();
        }
        m_eWorkMode = eNone;
        return true;
    }
    // Relies on the enum order: the modes between these two are taken to be the scrolling and
    // paging ones. A new mode placed among them would be handled as repeating.
    if (mode >= eScrollLeft && mode <= ePageDown) {
        if (m_bRepeatTimer) {
            deleteTimer(kRepeatTimerId);
            m_bRepeatTimer = false;
        }
        onEndScrolling();
    } else {
        switch (mode) {
        case eZoomInHorz: zoomInHorz(); break;
        case eZoomOutHorz: zoomOutHorz(); break;
        case eZoomInVert: zoomInVert(); break;
        case eZoomOutVert: zoomOutVert(); break;
        default: break;
        }
    }
    m_eWorkMode = eNone;
    recalcScrollbarHandles();
    invalidateScrollablePane();
    return true;
}

bool ScrollablePane::onMouseMove(const UIA::MouseMoveEventData& data)
{
    if (m_eWorkMode == eNone)
        return false;
    // While a button or paging mode is active, moves are consumed without effect.
    if (m_eWorkMode != eDragHorz && m_eWorkMode != eDragVert)
        return true;
    const bool vertical = m_eWorkMode == eDragVert;
    const int32_t pointer = vertical ? data.point.y : data.point.x;
    const bool fine = (data.modifiers & UIA::kModShift) != 0;
    // Without a new anchor, toggling Shift would rescale the whole distance dragged so far and
    // make the content jump.
    if (fine != m_bDragFine && !m_bZoomDrag) {
        // Continue from where the content is now, at the new speed.
        m_iDragOriginStart = vertical ? m_origin.y : m_origin.x;
        m_iDragAnchor = pointer;
    }
    m_bDragFine = fine;
    // Dragging down gives a negative distance, which lowers the origin and moves the content up.
    const int64_t d = int64_t(m_iDragAnchor) - pointer;
    const int64_t visible = vertical ? int64_t(m_workArea.bottom) - m_workArea.top
                                     : int64_t(m_workArea.right) - m_workArea.left;
    if (m_bZoomDrag) {
        // The request is a share of the visible length: 50 pixels of 200 give 0.25, or 0.0125 with
        // Shift held. An empty work area requests 0.
        const float request = visible > 0 ? float(d) / float(visible) * (fine ? 0.05f : 1.0f) : 0.0f;
        if (vertical ? zoomRequestVert(request) : zoomRequestHorz(request))
            invalidateScrollablePane();
        return true;
    }
    int cw = 0, ch = 0;
    getTotalSize(cw, ch);
    const int64_t content = vertical ? ch : cw;
    // An empty content or work area drags at one pixel per pixel instead of dividing by zero.
    const float ratio = content >= visible && content > 0 && visible > 0 ? float(visible) / float(content) : 1.0f;
    const float factor = fine ? (vertical ? m_fFineFactorVert : m_fFineFactorHorz) : 1.0f;
    const float move = std::trunc(factor * float(d) / ratio);
    // Converting a float too large for int64 is undefined behaviour, so the value is limited
    // first; addClamped then fits the sum into 32 bits.
    const int64_t delta = int64_t(std::fmax(-4.0e9f, std::fmin(4.0e9f, move)));
    const int32_t start = m_iDragOriginStart;
    if (vertical)
        setOrigin(GP::Point(m_origin.x, addClamped(start, delta)), false);
    else
        setOrigin(GP::Point(addClamped(start, delta), m_origin.y), false);
    return true;
}

bool ScrollablePane::onMouseWheel(const UIA::MouseWheelEventData& data)
{
    if (m_iWheelMode == 0)
        return false;
    // Wheel mode 1 maps axis 1 to vertical and axis 0 to horizontal; mode 2 swaps them. Other
    // combinations are consumed without scrolling.
    const bool vertical = (m_iWheelMode == 1 && data.axis == 1) || (m_iWheelMode == 2 && data.axis == 0);
    const bool horizontal = (m_iWheelMode == 1 && data.axis == 0) || (m_iWheelMode == 2 && data.axis == 1);
    if (!vertical && !horizontal)
        return true;
    const bool page = (data.modifiers & UIA::kModCommand) != 0;
    const bool up = data.delta > 0;
    eWorkMode mode;
    if (vertical)
        mode = page ? (up ? ePageUp : ePageDown) : (up ? eScrollUp : eScrollDown);
    else
        mode = page ? (up ? ePageLeft : ePageRight) : (up ? eScrollLeft : eScrollRight);
    // The step size has to be prepared for this mode before it is read. m_eWorkMode isn't touched,
    // so a drag in progress keeps its mode.
    setScrollStepSize(mode);
    const GP::Point step = getScrollStepSize(mode);
    const float steps = float(std::abs(int64_t(data.delta))) / float(UIA::MouseWheelEventData::getDeltaUnit());
    // Fractions left by rounding carry over to the next event. With a step of 3, four quarter-unit
    // events move by 1, 1, 0 and 1, together the full 3.
    const float x = float(step.x) * steps + m_fWheelCarryX;
    const float y = float(step.y) * steps + m_fWheelCarryY;
    const float rx = std::round(x), ry = std::round(y);
    m_fWheelCarryX = x - rx;
    m_fWheelCarryY = y - ry;
    const auto toInt = [](float v) { return int64_t(std::fmax(-4.0e9f, std::fmin(4.0e9f, v))); };
    setOrigin(GP::Point(addClamped(m_origin.x, toInt(rx)), addClamped(m_origin.y, toInt(ry))), false);
    return true;
}

}  // namespace ZT::TGK::DETAIL
