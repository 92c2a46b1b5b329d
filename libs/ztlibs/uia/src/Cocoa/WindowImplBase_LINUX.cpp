/*
 * Implements window operations for two arrangements: a top-level window with m_pWindow set, and a
 * child that has only m_pView. Most methods use the window when there is one and otherwise fall
 * back to the view; with neither attached they do nothing or return a default. Destruction runs
 * from destroy through the owner's kEventWindowDestroyed, detaching and closing to
 * onViewDestroyed, which deletes this object. m_bDestroyedSent keeps that event to a single
 * delivery, whether destroy or onWindowGone comes first.
 */
#include "WindowImplBase_LINUX.h"

#include "CocoaView_LINUX.h"
#include "CocoaWindow_LINUX.h"
#include "CursorManager_UIA.h"
#include "View_LINUX.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA::COCOA {

WindowImplBase::WindowImplBase(WindowBase& owner) : DETAIL::WindowImpl(owner) {}

WindowImplBase::~WindowImplBase() {
    // The view may live on, so it has to drop its pointer to this object first.
    if (m_pView) View::detachImpl(m_pView);
    // An owner deleted without destroy: its window goes too, silently, instead of staying on
    // screen with nobody to close it.
    if (m_pWindow) {
        // The pointer is copied because detach clears the member. The delegate is removed before
        // close, so closing cannot call back into an object that is being destroyed.
        ZTCocoaWindow* window = m_pWindow;
        detach();
        window->setDelegate(nullptr);
        window->close();
    }
}

void WindowImplBase::attach(ZTCocoaView* view, ZTCocoaWindow* window) {
    m_pView = view;
    m_pWindow = window;
}

// Only forgets the two pointers: nothing is freed, and the view keeps its own link until
// View::detachImpl is called.
void WindowImplBase::detach() {
    m_pView = nullptr;
    m_pWindow = nullptr;
}

// The returned context is the member m_dc, reused for each surface and still owned by this object.
// It has a surface only until detachDC. The scale of 1 agrees with getBackingScaleFactor.
DeviceContext* WindowImplBase::attachDCTo(WINSYS::WindowSurface* surface) {
    m_dc.attachOSHandle(surface);
    m_dc.setScale(1.0f);
    return &m_dc;
}

void WindowImplBase::detachDC() { m_dc.detachOSHandle(); }

// When a view is attached its answer is final, even if it is null; m_pWindow is used only without
// a view.
ZTCocoaWindow* WindowImplBase::getViewWindowParentRef() const {
    return m_pView ? m_pView->window() : m_pWindow;
}

void* WindowImplBase::getNativeWindowHandle() {
    if (m_pWindow) return m_pWindow;
    return m_pView ? static_cast<void*>(m_pView->window()) : nullptr;
}

void WindowImplBase::takeViewMovedToWindowListener() {
    if (!m_viewMovedListener) return;
    // Moved out and cleared before the call, so the listener runs once and may install a successor
    // without having it erased. The explicit reset is needed because a moved-from std::function
    // has no guaranteed state.
    auto fn = std::move(m_viewMovedListener);
    m_viewMovedListener = nullptr;
    fn();
}

// Ends with "delete this", so callers must not touch the object afterwards. The owner is told to
// forget this implementation before it is deleted, because both are deleted separately here.
void WindowImplBase::onViewDestroyed() {
    WindowBase& owner = m_owner;
    const bool deleteOwner = m_bDeleteWindowObject;
    owner.onImplDestroyed();
    if (deleteOwner) delete &owner;
    delete this;
}

// --- Visibility and state ---

bool WindowImplBase::isVisible() {
    // A hidden window decides the answer whatever its view says. Otherwise a hidden view means
    // false, and an unhidden child in a host's window asks its native window.
    if (m_pWindow && !m_pWindow->isVisible()) return false;
    if (m_pView) {
        if (!m_pView->isHidden() && m_pView->childNative()) return m_pView->childNative()->isVisible();
        return !m_pView->isHidden();
    }
    return m_pWindow != nullptr;
}

void WindowImplBase::setTitle(const char* title) {
    if (m_pWindow) m_pWindow->setTitle(title ? title : "");
}

void WindowImplBase::setCursor(void* cursor) {
    m_pCursor = cursor;
    CursorManager::setSystemCursor(cursor);
}

void WindowImplBase::resetCursor() {
    m_pCursor = nullptr;
    CursorManager::resetSystemCursor();
}

// A top-level window is ordered in or out and its view's hidden flag stays as it was; only a child
// changes that flag.
void WindowImplBase::show(bool visible) {
    if (m_pWindow) {
        if (visible)
            m_pWindow->orderFront();
        else
            m_pWindow->orderOut();
    } else if (m_pView) {
        m_pView->setHidden(!visible);
    }
}

void WindowImplBase::activate() {
    // A child has no window of its own to raise, so the window that contains its view comes
    // forward.
    if (m_pWindow)
        m_pWindow->orderFront();
    else if (ZTCocoaWindow* w = getViewWindowParentRef())
        w->orderFront();
}

void WindowImplBase::onWindowGone() {
    // Detached before the event goes out, so an owner that queries or changes the window while
    // handling it no longer reaches the lost one. A later destroy sends no second event but still
    // deletes this object.
    detach();
    if (m_bDestroyedSent) return;
    m_bDestroyedSent = true;
    EventData none;
    sendEvent(kEventWindowDestroyed, &none, false);
}

void WindowImplBase::destroy() {
    if (!m_bDestroyedSent) {
        // Set before sending, so a nested call from the owner's handler does not send the event
        // again. The view and window are still attached at this point and can be queried.
        m_bDestroyedSent = true;
        EventData none;
        sendEvent(kEventWindowDestroyed, &none, false);
    }
    ZTCocoaWindow* window = m_pWindow;
    if (m_pView) {
        // The view is unlinked before the window closes, so nothing that closing causes in the
        // view arrives here.
        View::detachImpl(m_pView);
        detach();
    }
    m_pWindow = nullptr;
    if (window) window->close();
    // Deletes this object, so it has to remain the last statement.
    onViewDestroyed();
}

void WindowImplBase::minimize() {
    if (m_pWindow) m_pWindow->miniaturize();
}
void WindowImplBase::normalSize() {
    if (m_pWindow && m_pWindow->isMiniaturized()) m_pWindow->deminiaturize();
}
void WindowImplBase::idealSize() {
    // A minimized or already zoomed window is left alone; a minimized one has to be restored with
    // normalSize first.
    if (m_pWindow && !m_pWindow->isMiniaturized() && !m_pWindow->isZoomed()) m_pWindow->zoom();
}
bool WindowImplBase::isMinimized() { return m_pWindow && m_pWindow->isMiniaturized(); }
// Means only "not minimized": a zoomed window is both normal and ideal, and without a window the
// answer is true.
bool WindowImplBase::isNormalSize() { return !m_pWindow || !m_pWindow->isMiniaturized(); }
bool WindowImplBase::isIdealSize() { return m_pWindow ? m_pWindow->isZoomed() : DETAIL::WindowImpl::isIdealSize(); }

void WindowImplBase::invalidate() {
    if (m_pView)
        m_pView->setNeedsDisplay();
    else if (m_pWindow)
        m_pWindow->setNeedsDisplay();
}

void WindowImplBase::invalidateRect(const GP::Rect& rect) {
    if (m_pView) m_pView->setNeedsDisplayInRect(rect);
}

void WindowImplBase::update() {
    // Only an own window draws at once; for a child the call does nothing.
    if (m_pWindow) m_pWindow->displayIfNeeded();
}

void WindowImplBase::onSetParent(WindowBase* parent) {
    if (!m_pView || !parent) return;
    // The view moves only if the new parent has a view itself; with a null parent it stays where
    // it is.
    if (auto* target = static_cast<ZTCocoaView*>(parent->getNSView())) m_pView->moveToSuperview(target);
}

void WindowImplBase::setModified(bool modified) {
    if (m_pWindow) m_pWindow->setDocumentEdited(modified);
}

void WindowImplBase::getState(WindowState& state) {
    if (!m_pWindow) return;
    // Minimized is tested first, giving 2; otherwise 1 is visible and 0 hidden.
    state.state = m_pWindow->isMiniaturized() ? 2 : m_pWindow->isVisible() ? 1 : 0;
    const GP::Rect f = m_pWindow->frame();
    state.position = GP::Point(f.left, f.top);
    // The position is that of the frame but the size is that of the content. restoreState applies
    // them in the same way, so a saved state does not grow by the decorations.
    state.size = getSize(true);
    // Level 3 is what WindowImpl::createWindow gives floating windows. Panels share that level, so
    // they have to be tested first.
    state.kind = m_pWindow->isPanel() ? 5 : m_pWindow->level() == 3 ? 4 : 3;
}

void WindowImplBase::restoreState(const WindowState& s) {
    if (!m_pWindow) return;
    // A size that is zero or negative in either direction is ignored, and the current size stays.
    if (s.size.x > 0 && s.size.y > 0) {
        const WindowState fixed = WindowBase::fixupWindowState(s);
        setSize(fixed.size, true);
    }
    // Negative coordinates down to -9999 are accepted, so -1920 is applied, while -10000 in either
    // direction leaves the position alone.
    if (s.position.x >= -9999 && s.position.y >= -9999) setPosition(s.position, false);
    if (s.state != 0) {
        // The window is shown before it is minimized, so state 2 also works from a hidden window.
        if (!m_pWindow->isVisible()) m_pWindow->orderFront();
        if (s.state == 2) m_pWindow->miniaturize();
    } else {
        m_pWindow->orderOut();
    }
}

// --- Geometry ---

void WindowImplBase::getRect(GP::Rect& rect, bool client) {
    if (m_pWindow) {
        rect = client ? m_pWindow->contentRect() : m_pWindow->frame();
        return;
    }
    if (!m_pView) {
        rect = GP::Rect();
        return;
    }
    // For a child, client makes no difference. The origin comes from the screen and the size from
    // the frame: origin (300, 200) with frame 10, 20, 110, 70 gives 300, 200, 400, 250.
    int32_t x, y;
    m_pView->screenOrigin(x, y);
    const GP::Rect& f = m_pView->frame();
    rect = GP::Rect(x, y, x + (f.right - f.left), y + (f.bottom - f.top));
}

void WindowImplBase::setRect(const GP::Rect& rect, bool client) {
    if (m_pView) m_pView->setNeedsDisplay();
    if (m_pWindow) {
        m_pWindow->setFrame(client ? m_pWindow->frameRectForContentRect(rect) : rect);
        m_pWindow->setNeedsDisplay();
        return;
    }
    if (m_pView) {
        // A child takes only the size from the rectangle; its left and top are ignored, and moving
        // it is left to setPosition.
        m_pView->setFrameSize(rect.right - rect.left, rect.bottom - rect.top);
        m_pView->setNeedsDisplay();
    }
}

GP::Point WindowImplBase::getPosition(bool client) {
    GP::Rect r;
    getRect(r, client);
    return GP::Point(r.left, r.top);
}

void WindowImplBase::setPosition(const GP::Point& p, bool client) {
    if (m_pWindow) {
        const GP::Rect f = m_pWindow->frame();
        const GP::Rect c = m_pWindow->contentRect();
        // A client position is turned into a frame position by subtracting the decoration. With
        // the frame at (100, 100) and the content at (104, 124), the client point (200, 200) puts
        // the frame at (196, 176).
        const int32_t dx = client ? c.left - f.left : 0;
        const int32_t dy = client ? c.top - f.top : 0;
        m_pWindow->setFrameTopLeftPoint(p.x - dx, p.y - dy);
        return;
    }
    if (m_pView) {
        // For a child the point becomes the frame origin directly, whereas getPosition answers
        // with the screen origin.
        m_pView->setFrameOrigin(p.x, p.y);
        m_pView->setNeedsDisplay();
    }
}

GP::Point WindowImplBase::getSize(bool client) {
    if (m_pWindow) {
        const GP::Rect r = client ? m_pWindow->contentRect() : m_pWindow->frame();
        return GP::Point(r.right - r.left, r.bottom - r.top);
    }
    if (!m_pView) return GP::Point();
    const GP::Rect& f = m_pView->frame();
    return GP::Point(f.right - f.left, f.bottom - f.top);
}

void WindowImplBase::setSize(const GP::Point& size, bool client) {
    if (m_pView) m_pView->setNeedsDisplay();
    if (m_pWindow) {
        // The top edge stays where it is.
        GP::Rect r = client ? m_pWindow->contentRect() : m_pWindow->frame();
        r.right = r.left + size.x;
        r.bottom = r.top + size.y;
        m_pWindow->setFrame(client ? m_pWindow->frameRectForContentRect(r) : r);
        return;
    }
    if (m_pView) {
        m_pView->setFrameSize(size.x, size.y);
        m_pView->setNeedsDisplay();
    }
}

void WindowImplBase::toScreen(GP::Point& p) {
    if (!m_pView) return;
    int32_t x, y;
    m_pView->screenOrigin(x, y);
    p.x += x;
    p.y += y;
}

void WindowImplBase::toScreen(GP::Rect& r) {
    if (!m_pView) return;
    int32_t x, y;
    m_pView->screenOrigin(x, y);
    r = GP::Rect(r.left + x, r.top + y, r.right + x, r.bottom + y);
}

void WindowImplBase::fromScreen(GP::Point& p) {
    GP::Point o;
    // Converting a default point yields the view's screen origin, which is then subtracted: with
    // origin (300, 200), the screen point (350, 260) becomes (50, 60).
    toScreen(o);
    p.x -= o.x;
    p.y -= o.y;
}

// --- Focus and mouse ---

void WindowImplBase::setKeyFocus() {
    if (m_pWindow)
        m_pWindow->makeKeyWindow();
    else if (m_pView && m_pView->childNative())
        m_pView->childNative()->makeKey();
    // Runs after the window has asked for the keyboard, and also for a top-level window, so that
    // keys arrive at this view.
    if (m_pView) m_pView->becomeFirstResponder();
}

// The view stops taking keys, and the keyboard goes back to the window that had it before
// setKeyFocus (for a child, the host's window: its shortcuts and transport keys work again).
bool WindowImplBase::releaseKeyFocus() {
    if (m_pView) m_pView->resignFirstResponder();
    WINSYS::NativeWindow* native = m_pWindow ? m_pWindow->native() : m_pView ? m_pView->childNative() : nullptr;
    if (native) native->resignKey();
    return true;
}

void WindowImplBase::setTrackMouseGlobal(bool on) {
    if (m_pView) m_pView->setAlwaysInterceptMouse(on);
    // A child in a host's window sees presses in the host's windows only through a grab.
    if (!m_pWindow && m_pView && m_pView->childNative()) m_pView->childNative()->grabPointer(on);
}

void WindowImplBase::startRelativeMouseMove() {
    m_bRelativeMouseMove = true;
    WINSYS::windowSystem().setRelativePointer(true);
    int32_t dx, dy;
    // The values are discarded on purpose: movement gathered before the mode began must not count
    // as the first step.
    WINSYS::windowSystem().takeMouseDelta(dx, dy);
}

void WindowImplBase::stopRelativeMouseMove() {
    m_bRelativeMouseMove = false;
    WINSYS::windowSystem().setRelativePointer(false);
}

void WindowImplBase::textInputResetMarkedRange() {
    if (m_pView) m_pView->unmarkText();
}

void WindowImplBase::windowWillResize(ZTCocoaWindow* window, int32_t& width, int32_t& height) {
    if (!window) return;
    SizeLimitsEventData limits;
    if (!sendEvent(kEventSizeLimits, &limits, false)) return;
    // The limits apply to the content while width and height describe the frame, so the size is
    // converted, clamped and converted back. With decorations of 8 by 28, a frame of 208 by 128
    // holds 200 by 100; a minimum of 320 by 240 turns it into 328 by 268.
    const GP::Rect proposed = window->contentRectForFrameRect(GP::Rect(0, 0, width, height));
    int32_t w = proposed.right - proposed.left;
    int32_t h = proposed.bottom - proposed.top;
    const int32_t w0 = w, h0 = h;
    if (limits.flags & 1) {
        w = std::max(w, limits.minimum.width);
        h = std::max(h, limits.minimum.height);
    }
    // Applied after the minimum, so the maximum wins if the two contradict each other.
    if (limits.flags & 2) {
        w = std::min(w, limits.maximum.width);
        h = std::min(h, limits.maximum.height);
    }
    // Without a correction the caller's frame size is kept exactly, with no second conversion.
    if (w == w0 && h == h0) return;
    const GP::Rect f = window->frameRectForContentRect(GP::Rect(0, 0, w, h));
    width = f.right - f.left;
    height = f.bottom - f.top;
}

}  // namespace ZT::UIA::COCOA
