/*
 * Turns raw input events into hook calls. Apart from a capture loss, an event goes to the
 * toolkit's scrollable form first, and what that leaves unhandled is sorted by its number into a
 * hook. Button and move events share the flags sampled for the event, the last pointer position
 * and the pressed mark. A down hook that answers true also takes the mouse capture, and the drag
 * hooks run only while both mark and capture hold.
 */
#include "EasyScrollableForm_EFK.h"

#include <exception>

#include "InputState_UIA.h"

namespace ZT::EFK::GUI {

namespace {

// Left and right button from the buttons held now, Command and Shift from the keys held now;
// Control and Option are not reported.
uint64_t syncModifierFlags()
{
    // The mask keeps bits 0 and 1, the values of kFlagLeft and kFlagRight, so the left button with
    // Shift gives 1 | 8 = 9.
    uint64_t flags = ZT::UIA::InputState::getSyncMouseButtons() & 3u;
    const uint32_t keys = ZT::UIA::InputState::getSyncModifierKeys();
    if (keys & ZT::UIA::kModCommand)
        flags |= EasyScrollableForm::kFlagCommand;
    if (keys & ZT::UIA::kModShift)
        flags |= EasyScrollableForm::kFlagShift;
    return flags;
}

GP::Point toPoint(const ZT::UIA::Point32& p)
{
    return GP::Point(p.x, p.y);
}

}  // namespace

void EasyScrollableForm::init()
{
    ZT::TGK::ScrollableForm::init();
    setVisibleSize(getContentSize());
}

void EasyScrollableForm::shutDown()
{
    m_lastMousePoint = GP::Point();
    m_iModifierFlags = 0;
}

bool EasyScrollableForm::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    if (id == ZT::TGK::kEventCaptureLost) {
        // The control holding the mouse (a knob mid-drag) ends its gesture first.
        ZT::TGK::ScrollableForm::onEvent(id, data);
        // With the mark cleared, later moves reach onMouseMove instead of a drag hook, even if a
        // button is still held.
        m_bButtonPressed = false;
        releaseMouseCapture();
        return true;
    }
    bool handled = false;
    // A standard exception from the base or from a hook ends here and counts as unhandled; the
    // capture release below still runs.
    try {
        // A timer event that the base accepts is passed on to onTimer, whose answer replaces the
        // base's. One the base declines gets false from routeUnhandled and never reaches the hook.
        if (ZT::TGK::ScrollableForm::onEvent(id, data))
            handled = id == ZT::UIA::kEventTimer ? onTimer(0) : true;
        else
            handled = routeUnhandled(id, data);
    } catch (const std::exception&) {
        handled = false;
    }
    // Covers a button release that the base consumed or whose hook threw, where onMouseButton had
    // no chance to give the capture back.
    if (id == ZT::UIA::kEventMouseButton && data != nullptr &&
        static_cast<const ZT::UIA::MouseButtonEventData*>(data)->state == ZT::UIA::kMouseUp && hasMouseCapture())
        releaseMouseCapture();
    return handled;
}

bool EasyScrollableForm::onMouseButton(const ZT::UIA::MouseButtonEventData& button)
{
    const GP::Point point = toPoint(button.point);
    bool handled = false;
    if (button.button == ZT::UIA::kMouseLeft) {
        if (button.state == ZT::UIA::kMouseDown) {
            handled = onMouseLDown(point, m_iModifierFlags);
            m_bButtonPressed = true;
            if (handled)
                setMouseCapture();
        } else if (button.state == ZT::UIA::kMouseUp) {
            if (hasMouseCapture()) {
                handled = onMouseLUp(point, m_iModifierFlags);
                m_bButtonPressed = false;
                releaseMouseCapture();
            }
        } else if (button.state == ZT::UIA::kMouseDoubleClick) {
            handled = onMouseLDblClick(point, m_iModifierFlags);
            m_bButtonPressed = false;
        }
    } else if (button.button == ZT::UIA::kMouseRight) {
        if (button.state == ZT::UIA::kMouseDown) {
            handled = onMouseRDown(point, m_iModifierFlags);
            m_bButtonPressed = true;
            if (handled)
                setMouseCapture();
        } else if (button.state == ZT::UIA::kMouseUp) {
            handled = onMouseRUp(point, m_iModifierFlags);
            m_bButtonPressed = false;
            releaseMouseCapture();
        }
    }
    m_lastMousePoint = point;
    return handled;
}

bool EasyScrollableForm::routeUnhandled(uint32_t id, ZT::UIA::EventData* data)
{
    switch (id) {
    case ZT::UIA::kEventMouseButton:
        if (data == nullptr)
            return false;
        m_iModifierFlags = syncModifierFlags();
        return onMouseButton(*static_cast<const ZT::UIA::MouseButtonEventData*>(data));
    case ZT::UIA::kEventMouseMove: {
        if (data == nullptr)
            return false;
        m_iModifierFlags = syncModifierFlags();
        const GP::Point point = toPoint(static_cast<const ZT::UIA::MouseEventData*>(data)->point);
        // Copied before the hook runs, so the hook gets the previous and the new position;
        // getLastMousePoint still returns the previous one inside it.
        const GP::Point last = m_lastMousePoint;
        // A press whose hook answered false took no capture, so its moves stay plain moves. With
        // both buttons held the left test comes first and onMouseLDrag wins.
        const bool dragging = m_bButtonPressed && hasMouseCapture();
        bool handled;
        if ((m_iModifierFlags & kFlagLeft) && dragging)
            handled = onMouseLDrag(last, point, m_iModifierFlags);
        else if ((m_iModifierFlags & kFlagRight) && dragging)
            handled = onMouseRDrag(last, point, m_iModifierFlags);
        else
            handled = onMouseMove(last, point, m_iModifierFlags);
        m_lastMousePoint = point;
        return handled;
    }
    case ZT::UIA::kEventMouseWheel:
        if (data == nullptr)
            return false;
        // A delta of -2 arrives as -60.
        return onMouseWheel(static_cast<const ZT::UIA::MouseWheelEventData*>(data)->delta * kWheelUnit);
    case ZT::UIA::kEventKeyDown:
    case ZT::UIA::kEventKeyUp: {
        if (data == nullptr)
            return false;
        // Only the low 17 bits of the key value reach the hooks; higher bits are dropped.
        const uint64_t key = static_cast<const ZT::UIA::KeyEventData*>(data)->key & 0x1FFFFu;
        return id == ZT::UIA::kEventKeyDown ? onKeyDown(key) : onKeyUp(key);
    }
    case ZT::UIA::kEventText:
        return data != nullptr && onKeyChar(static_cast<const ZT::UIA::TextEventData*>(data)->text);
    case ZT::UIA::kEventDragOver:
        // The drag-and-drop hooks get their data without the null test made for mouse and key
        // events, so an override has to check the pointer itself.
        return onDragDropRequest(static_cast<ZT::UIA::DragDropRequestEventData*>(data));
    case ZT::UIA::kEventDrop:
        return onDragDropReceive(static_cast<ZT::UIA::DragDropReceiveEventData*>(data));
    case ZT::UIA::kEventDragGetData:
        return onDragDropGetData(data);
    case ZT::UIA::kEventDragLeave:
        return onDragDropLeaved(static_cast<ZT::UIA::DragDropLeavedEventData*>(data));
    case ZT::UIA::kEventDragFinished:
        return onDragDropFinished(static_cast<ZT::UIA::DragDropFinishedEventData*>(data));
    default:
        return false;
    }
}

}  // namespace ZT::EFK::GUI
