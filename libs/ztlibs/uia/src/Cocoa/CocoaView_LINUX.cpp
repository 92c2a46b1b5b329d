/*
 * Translates native window callbacks into event structs that leave through pImpl->sendEvent, with
 * button presses and key events going through View's functions first. A view draws and takes input
 * through one of two native windows: a child of its own inside a host's window, or the one behind
 * its ZTCocoaWindow. A handler can cut the pImpl link during a send, which is why several methods
 * test it again before going on. Text methods leave their outcome in pTextInputState.textHandled.
 * Teardown runs through the destructor or windowWillClose, and whichever clears pImpl first leaves
 * the other nothing to announce.
 */
#include "CocoaView_LINUX.h"

#include <cmath>

#include "DialogImpl_LINUX.h"
#include "Init_UIA.h"
#include "InputState_UIA.h"
#include "Keys_UIA.h"
#include "Utf_LINUX.h"
#include "View_LINUX.h"
#include "ViewDragging_LINUX.h"
#include "WindowImplBase_LINUX.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA::COCOA {

namespace {

std::string toUTF8(const std::u32string& s) {
    std::string out;
    // Values above 0x10FFFF are not Unicode code points and are left out, so the result can be
    // shorter than the input or empty.
    for (char32_t c : s)
        if (c <= 0x10FFFF) ZT::MACOS::appendUtf8(out, c);
    return out;
}

// The editing selector of a key that typed no text (this system's input method on X11).
std::string selectorFor(const WINSYS::PlatformEvent& e) {
    // An event with no character, or with several, has no selector. Shift matters just for the six
    // movement keys: Left gives "moveLeft:" and Shift+Left "moveLeftAndModifySelection:", while
    // the delete, newline, tab and cancel cases return straight from the switch.
    if (e.charactersIgnoringModifiers.size() != 1) return {};
    const bool shift = (e.modifierFlags & WINSYS::kPlatformShift) != 0;
    const char* base = nullptr;
    switch (e.charactersIgnoringModifiers[0]) {
    case WINSYS::kCharLeft: base = "moveLeft"; break;
    case WINSYS::kCharRight: base = "moveRight"; break;
    case WINSYS::kCharUp: base = "moveUp"; break;
    case WINSYS::kCharDown: base = "moveDown"; break;
    case WINSYS::kCharHome: base = "moveToLeftEndOfLine"; break;
    case WINSYS::kCharEnd: base = "moveToRightEndOfLine"; break;
    case WINSYS::kCharDelete: return "deleteForward:";
    case 127:
    case 8: return "deleteBackward:";
    case 13: return "insertNewline:";
    case 3: return "insertNewline:";
    case 9: return "insertTab:";
    case 25: return "insertBacktab:";
    case 27: return "cancelOperation:";
    default: return {};
    }
    return std::string(base) + (shift ? "AndModifySelection:" : ":");
}

}  // namespace

ZTCocoaView::ZTCocoaView(WindowImplBase* impl, int32_t width, int32_t height)
    : pImpl(impl), m_frame(0, 0, width, height) {
    // Views take drags (of the types ViewDragging registers), also from other applications'
    // drags, which start no drag of ours that would install the resolver.
    WINSYS::pasteboardSystem().setDestinationResolver(ViewDragging::resolver());
}

ZTCocoaView::~ZTCocoaView() {
    // The monitor's callback captures this view, so it has to be removed before the view goes.
    if (pEventMonitor) WINSYS::windowSystem().setMouseMonitor(this, nullptr);
    if (m_pChild) {
        // The client is cleared first so that closing cannot call back into a view that is being
        // destroyed.
        m_pChild->setClient(nullptr);
        m_pChild->close();
    }
    // An externally owned implementation gets neither the event nor the detach here. For the
    // others the event goes out while the link still stands, and pImpl is cleared before
    // onViewDestroyed, the last call made on impl.
    if (pImpl && !pImpl->isExternallyOwned()) {
        WindowImplBase* impl = pImpl;
        EventData none;
        impl->sendEvent(kEventWindowDestroyed, &none, false);
        impl->detach();
        pImpl = nullptr;
        impl->onViewDestroyed();
    }
}

bool ZTCocoaView::isOpaque() const { return pImpl ? !pImpl->getOwner().hasAlphaBlending() : false; }

WINSYS::NativeWindow* ZTCocoaView::anyNative() const {
    // The view's own child window takes precedence over the window it belongs to. Null means the
    // view has neither, and requests to redraw are then dropped.
    if (m_pChild) return m_pChild.get();
    return m_pWindow ? m_pWindow->native() : nullptr;
}

bool ZTCocoaView::addToHostWindow(uint64_t hostId) {
    WINSYS::NativeWindowDesc desc;
    desc.kind = WINSYS::eNativeWindowKind::Child;
    desc.foreignParent = hostId;
    desc.contentRect = {m_frame.left, m_frame.top, m_frame.right, m_frame.bottom};
    desc.titled = desc.closable = desc.miniaturizable = desc.resizable = false;
    m_pChild = WINSYS::windowSystem().createWindow(desc, this);
    if (!m_pChild) return false;
    // Comes after m_pChild is set, because viewDidMoveToWindow does nothing for a view that has
    // neither a window nor a child.
    viewDidMoveToWindow();
    return true;
}

void ZTCocoaView::moveToSuperview(ZTCocoaView* parent) {
    // Only a view with a native child of its own can move; a content view stays where it is. The
    // frame's top-left corner becomes the position in the new parent.
    if (!parent || !m_pChild) return;
    if (WINSYS::NativeWindow* target = parent->anyNative()) m_pChild->reparent(target, m_frame.left, m_frame.top);
}

void ZTCocoaView::removeFromSuperview() {
    if (m_pChild) {
        // With the client still set, closing could come back through onNativeDestroyed, which
        // deletes the view while the caller is still using it.
        m_pChild->setClient(nullptr);
        m_pChild->close();
        m_pChild.reset();
    }
}

void ZTCocoaView::setFrameSize(int32_t width, int32_t height) {
    // The native window is resized only when the size differs, but the owner gets
    // kEventSizeChanged for an unchanged size too.
    const bool changed = width != m_frame.right - m_frame.left || height != m_frame.bottom - m_frame.top;
    m_frame.right = m_frame.left + width;
    m_frame.bottom = m_frame.top + height;
    if (m_pChild && changed) m_pChild->setContentRect({m_frame.left, m_frame.top, m_frame.right, m_frame.bottom});
    if (pImpl) {
        EventData none;
        pImpl->sendEvent(kEventSizeChanged, &none, false);
    }
}

void ZTCocoaView::setFrameOrigin(int32_t x, int32_t y) {
    const int32_t w = m_frame.right - m_frame.left;
    const int32_t h = m_frame.bottom - m_frame.top;
    // The size is kept by moving all four edges: a frame of (0, 0, 100, 50) moved to (10, 20)
    // becomes (10, 20, 110, 70).
    m_frame = {x, y, x + w, y + h};
    if (m_pChild) m_pChild->setContentRect({m_frame.left, m_frame.top, m_frame.right, m_frame.bottom});
    if (pImpl) {
        EventData none;
        pImpl->sendEvent(kEventOriginMoved, &none, false);
    }
}

void ZTCocoaView::screenOrigin(int32_t& x, int32_t& y) const {
    x = y = 0;
    // A child's content origin is already the view's own corner. In a shared window the frame's
    // offset has to be added: content at (300, 200) and a frame at (10, 20) give (310, 220). With
    // neither window the result is (0, 0).
    if (m_pChild) {
        m_pChild->contentOrigin(x, y);
    } else if (m_pWindow) {
        m_pWindow->contentOrigin(x, y);
        x += m_frame.left;
        y += m_frame.top;
    }
}

void ZTCocoaView::setHidden(bool hidden) {
    m_bHidden = hidden;
    // Only a child window is really shown or hidden; for a content view the call just records the
    // flag.
    if (m_pChild) m_pChild->show(!hidden);
}

void ZTCocoaView::setNeedsDisplay() {
    if (WINSYS::NativeWindow* n = anyNative()) n->invalidateAll();
}

void ZTCocoaView::setNeedsDisplayInRect(const GP::Rect& r) {
    if (WINSYS::NativeWindow* n = anyNative()) n->invalidate({r.left, r.top, r.right, r.bottom});
}

void ZTCocoaView::viewDidMoveToWindow() {
    if (pImpl && (m_pWindow || m_pChild)) pImpl->takeViewMovedToWindowListener();
}

void ZTCocoaView::onResized() {}

void ZTCocoaView::onNativeDestroyed() {
    // The host's window took the native child with it; nothing is left to close.
    if (m_pChild) {
        m_pChild->setClient(nullptr);
        m_pChild.reset();
    }
    // The destructor finds no child left to close and still informs an implementation that is not
    // externally owned. The view must have been made with new, and nothing may touch it after this
    // line.
    delete this;
}

// --- Drawing ---

void ZTCocoaView::drawRect(WINSYS::WindowSurface& surface) {
    if (!pImpl) return;
    // One paint for the whole dirty area (the draw-rect union setting); the clip is that area.
    DeviceContext* dc = pImpl->attachDCTo(&surface);
    PaintEventData data;
    data.context = dc;
    pImpl->sendEvent(kEventPaint, &data, false);
    // The paint handler may have detached the implementation. The context is tied to this surface,
    // so it is released as soon as the handler returns.
    if (pImpl) pImpl->detachDC();
}

// --- Mouse ---

void ZTCocoaView::dispatch(const WINSYS::PlatformEvent& e) {
    using T = WINSYS::ePlatformEvent;
    // A press makes the view first responder again, as a click does in Cocoa.
    if (e.type == T::LeftMouseDown || e.type == T::RightMouseDown || e.type == T::OtherMouseDown)
        becomeFirstResponder();
    switch (e.type) {
    case T::LeftMouseDown: mouseDown(e); break;
    case T::RightMouseDown: rightMouseDown(e); break;
    case T::OtherMouseDown: otherMouseDown(e); break;
    case T::LeftMouseUp: mouseUp(e); break;
    case T::RightMouseUp: rightMouseUp(e); break;
    case T::OtherMouseUp: otherMouseUp(e); break;
    case T::MouseMoved: mouseMoved(e); break;
    case T::LeftMouseDragged:
    case T::RightMouseDragged:
    case T::OtherMouseDragged: mouseDragged(e); break;
    case T::MouseEntered: mouseEntered(e); break;
    case T::MouseExited: mouseExited(e); break;
    case T::ScrollWheel: scrollWheel(e); break;
    case T::KeyDown:
        if (m_bFirstResponder) keyDown(e);
        break;
    case T::KeyUp:
        if (m_bFirstResponder) keyUp(e);
        break;
    case T::FlagsChanged:
        if (m_bFirstResponder) flagsChanged(e);
        break;
    }
}

// Keeps the latest button, move or drag event in one record shared by all views, so each call
// replaces what another view left there. Enter, exit and wheel events do not update it.
static void recordDrag(ZTCocoaView* view, const WINSYS::PlatformEvent& e) {
    View::s_theDragViewData.view = view;
    View::s_theDragViewData.event = e;
    View::s_theDragViewData.location = View::location(e);
}

void ZTCocoaView::mouseDown(const WINSYS::PlatformEvent& e) {
    recordDrag(this, e);
    View::handleMouseButtonEventWithPosition(this, e, View::location(e), kMouseLeft, kMouseDown);
}

void ZTCocoaView::rightMouseDown(const WINSYS::PlatformEvent& e) {
    recordDrag(this, e);
    View::handleMouseButtonEventWithPosition(this, e, View::location(e), kMouseRight, kMouseDown);
}

void ZTCocoaView::otherMouseDown(const WINSYS::PlatformEvent& e) {
    // Button number 2 is the middle button; further buttons are dropped before they can change the
    // drag record.
    if (e.buttonNumber != 2) return;
    recordDrag(this, e);
    View::handleMouseButtonEventWithPosition(this, e, View::location(e), kMouseMiddle, kMouseDown);
}

void ZTCocoaView::mouseUp(const WINSYS::PlatformEvent& e) {
    if (!pImpl) return;
    recordDrag(this, e);
    MouseButtonEventData d;
    d.point = View::location(e);
    d.modifiers = InputState::convertModifiers(e.modifierFlags);
    d.button = kMouseLeft;
    // Control with the left button counts as a right click, and Control is then taken out of the
    // modifiers: Control+Shift+left is reported as the right button with Shift alone.
    if (d.modifiers & kModControl) {
        d.modifiers &= ~kModControl;
        d.button = kMouseRight;
    }
    d.state = kMouseUp;
    pImpl->sendEvent(kEventMouseButton, &d, false);
}

void ZTCocoaView::rightMouseUp(const WINSYS::PlatformEvent& e) {
    if (!pImpl) return;
    recordDrag(this, e);
    MouseButtonEventData d;
    d.point = View::location(e);
    // Unlike in mouseUp, Control stays in the modifiers, since the button needs no translation.
    d.modifiers = InputState::convertModifiers(e.modifierFlags);
    d.button = kMouseRight;
    d.state = kMouseUp;
    pImpl->sendEvent(kEventMouseButton, &d, false);
}

void ZTCocoaView::otherMouseUp(const WINSYS::PlatformEvent& e) {
    if (!pImpl || e.buttonNumber != 2) return;
    recordDrag(this, e);
    MouseButtonEventData d;
    d.point = View::location(e);
    d.modifiers = InputState::convertModifiers(e.modifierFlags);
    d.button = kMouseMiddle;
    d.state = kMouseUp;
    pImpl->sendEvent(kEventMouseButton, &d, false);
}

void ZTCocoaView::dragOrMove(const WINSYS::PlatformEvent& e, uint32_t id) {
    if (!pImpl) return;
    recordDrag(this, e);
    const Point32 p = View::location(e);
    const uint32_t modifiers = InputState::convertModifiers(e.modifierFlags);
    // In relative mode the owner gets two events for one movement, first the delta and then the
    // ordinary move or drag with the same point and modifiers. The first handler may detach the
    // implementation, hence the second test.
    if (pImpl->isRelativeMouseMove()) {
        int32_t dx = 0, dy = 0;
        WINSYS::windowSystem().takeMouseDelta(dx, dy);
        MouseMoveEventData rel;
        rel.point = p;
        rel.modifiers = modifiers;
        rel.dx = dx;
        rel.dy = dy;
        pImpl->sendEvent(kEventMouseRelative, &rel, false);
        if (!pImpl) return;
    }
    MouseEventData d;
    d.point = p;
    d.modifiers = modifiers;
    pImpl->sendEvent(id, &d, false);
}

void ZTCocoaView::mouseMoved(const WINSYS::PlatformEvent& e) { dragOrMove(e, kEventMouseMove); }
void ZTCocoaView::mouseDragged(const WINSYS::PlatformEvent& e) { dragOrMove(e, kEventMouseDrag); }

void ZTCocoaView::enterOrExit(const WINSYS::PlatformEvent& e, uint32_t id) {
    // No hover events while a drag of this layer runs (the drag-and-drop manager's flag).
    if (!pImpl || View::s_bDragInProgress) return;
    MouseEventData d;
    d.point = View::location(e);
    d.modifiers = InputState::convertModifiers(e.modifierFlags);
    pImpl->sendEvent(id, &d, false);
    // Runs after the enter event, so a cursor that the handler has just chosen is the one applied.
    if (id == kEventMouseEnter) cursorUpdate();
}

void ZTCocoaView::mouseEntered(const WINSYS::PlatformEvent& e) { enterOrExit(e, kEventMouseEnter); }
void ZTCocoaView::mouseExited(const WINSYS::PlatformEvent& e) { enterOrExit(e, kEventMouseLeave); }

void ZTCocoaView::scrollWheel(const WINSYS::PlatformEvent& e) {
    if (!pImpl) return;
    // The sensitivities are copied at the view's first scroll; later changes to the Lib settings
    // do not reach this view.
    if (!m_bScrollSensRead) {
        m_fScrollSensX = Lib::s_iCocoaScrollSensX;
        m_fScrollSensY = Lib::s_iCocoaScrollSensY;
        m_bScrollSensRead = true;
    }
    const double unit = MouseWheelEventData::getDeltaUnit();
    // Precise deltas are scaled by 1/16 to bring them to the size of plain wheel steps: a precise
    // delta of 32 counts as 2, the same as a plain delta of 2.
    const double dx = e.hasPreciseScrollingDeltas ? e.deltaX * 0.0625 : e.deltaX;
    const double dy = e.hasPreciseScrollingDeltas ? e.deltaY * 0.0625 : e.deltaY;
    const double h = unit * m_fScrollSensX * dx;
    const double v = unit * m_fScrollSensY * dy;
    MouseWheelEventData d;
    d.point = View::location(e);
    d.modifiers = InputState::convertModifiers(e.modifierFlags);
    // Each axis with movement gets its own event, horizontal first. The cast cuts toward zero, so
    // 2.9 is sent as 2 and -2.9 as -2.
    if (std::fabs(h) > 1e-10) {
        d.delta = int32_t(h);
        d.axis = 0;
        pImpl->sendEvent(kEventMouseWheel, &d, false);
        if (!pImpl) return;
    }
    if (std::fabs(v) > 1e-10) {
        d.delta = int32_t(v);
        d.axis = 1;
        pImpl->sendEvent(kEventMouseWheel, &d, false);
    }
}

void ZTCocoaView::cursorUpdate() {
    // Without a cursor of its own the view leaves the current one unchanged.
    if (pImpl && pImpl->getCursor()) {
        WINSYS::windowSystem().setCurrentCursor(uint64_t(uintptr_t(pImpl->getCursor())));
    }
}

void ZTCocoaView::setAlwaysInterceptMouse(bool on) {
    WINSYS::IWindowSystem& ws = WINSYS::windowSystem();
    if (!on) {
        if (pEventMonitor) ws.setMouseMonitor(this, nullptr);
        pEventMonitor = false;
        return;
    }
    if (pEventMonitor) return;
    pEventMonitor = true;
    // Returning true consumes the event, false lets it go on to its target. The callback holds a
    // bare pointer to this view, so it must not outlive it; switching off and the destructor both
    // remove it.
    ws.setMouseMonitor(this, [this](WINSYS::NativeWindow* target, const WINSYS::PlatformEvent& e) {
        if (target == anyNative()) return false;  // own window: unchanged
        using T = WINSYS::ePlatformEvent;
        // Coordinates in the view start at 0, so (-1, -1) tells the owner that the button was used
        // outside it.
        const Point32 outside{-1, -1};
        switch (e.type) {
        case T::LeftMouseDown: View::handleMouseButtonEventWithPosition(this, e, outside, kMouseLeft, kMouseDown); break;
        case T::RightMouseDown: View::handleMouseButtonEventWithPosition(this, e, outside, kMouseRight, kMouseDown); break;
        case T::LeftMouseUp:
        case T::RightMouseUp:
            if (pImpl) {
                MouseButtonEventData d;
                d.point = outside;
                d.modifiers = InputState::convertModifiers(e.modifierFlags);
                // Right is the starting value: a right release keeps it, a left release with
                // Control keeps it and loses the Control bit, and a plain left release changes it
                // to left.
                d.button = kMouseRight;
                if (e.type == T::LeftMouseUp) {
                    if (d.modifiers & kModControl)
                        d.modifiers &= ~kModControl;
                    else
                        d.button = kMouseLeft;
                }
                d.state = kMouseUp;
                pImpl->sendEvent(kEventMouseButton, &d, false);
            }
            break;
        // Scrolling over another window is swallowed without telling the owner.
        case T::ScrollWheel: break;
        default: return false;  // other buttons pass
        }
        return true;
    });
}

// --- Keys and text input ---

bool ZTCocoaView::keyDown(const WINSYS::PlatformEvent& e) { return View::handleKeyDown(this, e); }
bool ZTCocoaView::keyUp(const WINSYS::PlatformEvent& e) { return View::handleKeyUp(this, e); }

void ZTCocoaView::flagsChanged(const WINSYS::PlatformEvent& e) {
    if (!pImpl) return;
    ModifierEventData d;
    d.modifiers = InputState::convertModifiers(e.modifierFlags);
    d.keyCode = e.keyCode;
    pImpl->sendEvent(kEventModifiers, &d, true);
}

bool ZTCocoaView::performKeyEquivalent(const WINSYS::PlatformEvent& e) {
    if (!pImpl) return false;
    switch (e.type) {
    // Reported but not claimed: false lets the modifier change travel on.
    case WINSYS::ePlatformEvent::FlagsChanged: flagsChanged(e); return false;
    case WINSYS::ePlatformEvent::KeyDown: return View::handleKeyDown(this, e);
    case WINSYS::ePlatformEvent::KeyUp: return View::handleKeyUp(this, e);
    default: return false;
    }
}

void ZTCocoaView::interpretKeyEvents(const WINSYS::PlatformEvent& e) {
    // Without an input method: printable text is inserted, editing keys become selectors.
    const bool shortcut = (e.modifierFlags & (WINSYS::kPlatformCommand | WINSYS::kPlatformControl)) != 0;
    // With Command or Control held no text is inserted, but the key can still become a selector:
    // Control+Left gives "moveLeft:".
    if (!shortcut && !e.characters.empty()) {
        const char32_t c = e.characters[0];
        // The first character decides for the whole string. Control characters, 0x7F and the range
        // 0xF700 to 0xF8FF, where AppKit puts its function keys, are not text: "a" (0x61) is
        // inserted, while a tab (0x09) goes on to selectorFor.
        if (c >= 0x20 && c != 0x7F && !(c >= 0xF700 && c <= 0xF8FF)) {
            insertText(toUTF8(e.characters));
            return;
        }
    }
    const std::string selector = selectorFor(e);
    if (!selector.empty()) doCommandBySelector(selector);
}

void ZTCocoaView::insertText(const std::string& utf8) {
    if (!pImpl || utf8.empty()) return;
    TextEventData d;
    d.text = utf8;
    pTextInputState.textHandled = pImpl->sendEvent(kEventText, &d, true);
}

void ZTCocoaView::setMarkedText(const std::string& utf8, int64_t selectedLocation, int64_t selectedLength) {
    if (!pImpl) return;
    MarkedTextEventData d;
    d.text = utf8;
    // The caret goes to the end of the selection: location 2 and length 3 give 5.
    d.caret = uint64_t(selectedLocation + selectedLength);
    pTextInputState.textHandled = pImpl->sendEvent(kEventMarkedText, &d, true);
}

void ZTCocoaView::unmarkText() {
    if (!pImpl) return;
    // The pair {-1, 0} stands for no range; markedRange returns the same pair when there is no
    // client, and hasMarkedText looks at the length alone.
    if (TextInputBase* client = pImpl->getOwner().getTextInputClient()) client->setMarkedRange({-1, 0});
}

bool ZTCocoaView::hasMarkedText() { return markedRange().length != 0; }

TextInputBase::tRange ZTCocoaView::markedRange() {
    TextInputBase* client = pImpl ? pImpl->getOwner().getTextInputClient() : nullptr;
    return client ? client->getMarkedRange() : TextInputBase::tRange{-1, 0};
}

TextInputBase::tRange ZTCocoaView::selectedRange() {
    TextInputBase* client = pImpl ? pImpl->getOwner().getTextInputClient() : nullptr;
    return client ? client->getSelectedRange() : TextInputBase::tRange{-1, 0};
}

GP::Rect ZTCocoaView::firstRectForCharacterRange(int64_t location, int64_t length) {
    TextInputBase* client = pImpl ? pImpl->getOwner().getTextInputClient() : nullptr;
    if (!client) return {};
    return client->screenRectForRange({int32_t(location), length});
}

void ZTCocoaView::doCommandBySelector(const std::string& selector) {
    if (pImpl && pImpl->getOwner().getTextInputClient()) {
        KeyCommandEventData d;
        // lookupCommand has to succeed first, because it fills the data that is then sent. An
        // unknown selector, or an event the owner does not handle, falls through to the shortcut
        // below.
        if (View::lookupCommand(selector, d) && pImpl->sendEvent(kEventKeyCommand, &d, true)) {
            pTextInputState.textHandled = true;
            return;
        }
    }
    pTextInputState.textHandled = View::handleKeyShortcut(this);
}

// --- Window delegate ---

bool ZTCocoaView::windowShouldClose(ZTCocoaWindow*) {
    // With no implementation attached, nobody can object to closing.
    if (!pImpl) return true;
    BoolEventData d;
    pImpl->sendEvent(kEventMayClose, &d, false);
    if (!d.answer) return false;
    if (!pImpl->isExternallyOwned()) return true;
    // An externally owned dialog ends its modal run instead of closing here, and false keeps the
    // window for the owner to deal with. Other externally owned windows may close.
    if (auto* dialog = dynamic_cast<DialogImpl*>(pImpl)) {
        dialog->stopModal();
        return false;
    }
    return true;
}

void ZTCocoaView::windowWillClose(ZTCocoaWindow*) {
    WindowImplBase* impl = pImpl;
    if (!impl) return;
    // Cleared before any callback, so events arriving meanwhile find no implementation and the
    // destructor does not announce the end a second time. The local copy carries the rest of the
    // work.
    pImpl = nullptr;
    if (impl->isExternallyOwned()) {
        // Closed without its owner (destroyed by the server): the owner keeps the
        // implementation, which must not reach this window or view again.
        m_pWindow = nullptr;
        impl->onWindowGone();
        return;
    }
    EventData none;
    // Only an implementation that is not externally owned hears this event; the other kind has
    // already been told through onWindowGone.
    impl->sendEvent(kEventWindowDestroyed, &none, false);
    impl->detach();
    m_pWindow = nullptr;
    impl->onViewDestroyed();
}

void ZTCocoaView::windowDidBecomeMain(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventBecameMain, &none, false);
}
void ZTCocoaView::windowDidResignMain(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventResignedMain, &none, false);
}
void ZTCocoaView::windowDidBecomeKey(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventBecameKey, &none, false);
}
void ZTCocoaView::windowDidResignKey(ZTCocoaWindow*) {
    EventData none;
    // Focus is released before the loss of key status is reported, and that handler may detach the
    // implementation, so pImpl is tested again.
    if (pImpl) pImpl->sendEvent(kEventKeyFocusReleased, &none, false);
    if (pImpl) pImpl->sendEvent(kEventResignedKey, &none, false);
}

void ZTCocoaView::onPointerGrabLost() {
    EventData none;
    // Sends the same event as losing key status, but without kEventKeyFocusReleased, since only
    // the mouse grab has ended.
    if (pImpl) pImpl->sendEvent(kEventResignedKey, &none, false);
}

void ZTCocoaView::windowWillResizeToSize(ZTCocoaWindow* window, int32_t& width, int32_t& height) {
    // Without an implementation the proposed size stands.
    if (pImpl) pImpl->windowWillResize(window, width, height);
}

}  // namespace ZT::UIA::COCOA
