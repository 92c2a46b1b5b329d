/*
 * Wraps one native window and stands between the window system and two partners: the delegate,
 * which hears about closing, resizing and focus, and the content view, which gets input and
 * paints. The native window works with content rectangles, so frame rectangles are converted
 * through its frame insets. Closing from the program and closing by the window system both notify
 * the delegate once and end in finishClose, which may delete the object. A static pointer shared
 * by the windows records the main one.
 */
#include "CocoaWindow_LINUX.h"

#include "CocoaView_LINUX.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA::COCOA {

// A null result from createWindow leaves an object that isCreated reports as not created; the
// methods using m_pNative test it for that reason.
ZTCocoaWindow::ZTCocoaWindow(const WINSYS::NativeWindowDesc& desc, uint32_t styleMask)
    : m_pNative(WINSYS::windowSystem().createWindow(desc, this)),
      m_iStyleMask(styleMask),
      m_iLevel(desc.level),
      m_bWorksWhenModal(desc.worksWhenModal),
      m_bOpaque(!desc.transparent) {}

ZTCocoaWindow::~ZTCocoaWindow() {
    // Without this, the next window to become main would call onMainChanged on a deleted object.
    if (s_pMainWindow == this) s_pMainWindow = nullptr;
    if (m_pNative) {
        // The client is cleared first so that closing cannot call back into an object being
        // destroyed. After finishClose has deleted the window, this is the second close the native
        // window gets.
        m_pNative->setClient(nullptr);
        m_pNative->close();
    }
    // The content view goes with its window.
    m_pContentView.reset();
}

void ZTCocoaWindow::setContentView(ZTCocoaView* view) {
    // The previous view is deleted here, so the view passed in must not be the one already held.
    // The new view gets its window and size before viewDidMoveToWindow, which can then rely on
    // both.
    m_pContentView.reset(view);
    if (view) {
        view->setWindow(this);
        const GP::Rect c = contentRect();
        view->setFrameOrigin(0, 0);
        view->setFrameSize(c.right - c.left, c.bottom - c.top);
        view->viewDidMoveToWindow();
    }
}

GP::Rect ZTCocoaWindow::contentRect() const {
    if (!m_pNative) return {};
    const WINSYS::SurfaceRect r = m_pNative->contentRect();
    return {r.left, r.top, r.right, r.bottom};
}

// Grows the content rectangle by the insets: content (100, 100, 500, 400) with insets of 1 left,
// 30 top, 1 right and 1 bottom gives the frame (99, 70, 501, 401). contentRectForFrameRect is the
// exact inverse.
GP::Rect ZTCocoaWindow::frameRectForContentRect(const GP::Rect& c) const {
    const WINSYS::FrameInsets i = m_pNative ? m_pNative->frameInsets() : WINSYS::FrameInsets{};
    return {c.left - i.left, c.top - i.top, c.right + i.right, c.bottom + i.bottom};
}

GP::Rect ZTCocoaWindow::contentRectForFrameRect(const GP::Rect& f) const {
    const WINSYS::FrameInsets i = m_pNative ? m_pNative->frameInsets() : WINSYS::FrameInsets{};
    return {f.left + i.left, f.top + i.top, f.right - i.right, f.bottom - i.bottom};
}

GP::Rect ZTCocoaWindow::frame() const { return frameRectForContentRect(contentRect()); }

void ZTCocoaWindow::setFrame(const GP::Rect& f) {
    if (!m_pNative) return;
    const GP::Rect c = contentRectForFrameRect(f);
    m_pNative->setContentRect({c.left, c.top, c.right, c.bottom});
}

void ZTCocoaWindow::setFrameTopLeftPoint(int32_t left, int32_t top) {
    const GP::Rect f = frame();
    setFrame({left, top, left + (f.right - f.left), top + (f.bottom - f.top)});
}

void ZTCocoaWindow::contentOrigin(int32_t& x, int32_t& y) const {
    x = y = 0;
    if (m_pNative) m_pNative->contentOrigin(x, y);
}

void ZTCocoaWindow::orderFront() {
    if (m_pNative) m_pNative->orderFront();
}
void ZTCocoaWindow::orderOut() {
    if (m_pNative) m_pNative->show(false);
}
bool ZTCocoaWindow::isVisible() const { return m_pNative && m_pNative->isVisible(); }
void ZTCocoaWindow::miniaturize() {
    if (m_pNative) m_pNative->miniaturize();
}
void ZTCocoaWindow::deminiaturize() {
    if (m_pNative) m_pNative->deminiaturize();
}
bool ZTCocoaWindow::isMiniaturized() const { return m_pNative && m_pNative->isMiniaturized(); }
void ZTCocoaWindow::zoom() {
    if (m_pNative) m_pNative->zoom();
}
bool ZTCocoaWindow::isZoomed() const { return m_pNative && m_pNative->isZoomed(); }
void ZTCocoaWindow::setTitle(const std::string& title) {
    if (m_pNative) m_pNative->setTitle(title);
}
void ZTCocoaWindow::setDocumentEdited(bool edited) {
    if (m_pNative) m_pNative->setDocumentEdited(edited);
}
void ZTCocoaWindow::makeKeyWindow() {
    // A window that refuses key status, such as ZTOverlayPanel, ignores the request.
    if (m_pNative && canBecomeKeyWindow()) m_pNative->makeKey();
}
void ZTCocoaWindow::setNeedsDisplay() {
    if (m_pNative) m_pNative->invalidateAll();
}
void ZTCocoaWindow::displayIfNeeded() {
    if (m_pNative) m_pNative->update();
}

void ZTCocoaWindow::close() {
    if (m_bClosing) return;
    // Set before the delegate is told, so a close or onWillClose arriving from its handlers
    // returns at once instead of closing twice.
    m_bClosing = true;
    if (m_pDelegate) m_pDelegate->windowWillClose(this);
    finishClose();
}

void ZTCocoaWindow::finishClose() {
    if (m_pNative) {
        m_pNative->setClient(nullptr);
        m_pNative->close();
    }
    // This has to stay the last statement, and callers must not touch a member after finishClose
    // returns.
    if (m_bReleasedWhenClosed) delete this;
}

void ZTCocoaWindow::onPlatformEvent(const WINSYS::PlatformEvent& event) {
    if (m_pContentView) m_pContentView->dispatch(event);
}

void ZTCocoaWindow::onPaint(WINSYS::WindowSurface& surface) {
    if (m_pContentView && !m_pContentView->isHidden()) m_pContentView->drawRect(surface);
}

bool ZTCocoaWindow::onShouldClose() { return m_pDelegate ? m_pDelegate->windowShouldClose(this) : true; }

void ZTCocoaWindow::onWillClose() {
    // The window system closed the native window already.
    if (m_bClosing) return;
    m_bClosing = true;
    if (m_pDelegate) m_pDelegate->windowWillClose(this);
    finishClose();
}

void ZTCocoaWindow::onNativeDestroyed() { onWillClose(); }

void ZTCocoaWindow::onWillResize(int32_t& width, int32_t& height) {
    if (!m_pDelegate || !m_pNative) return;
    const WINSYS::FrameInsets i = m_pNative->frameInsets();
    // The native window proposes a content size but the delegate answers in frame sizes. With
    // insets of 1 left, 1 right, 30 top and 1 bottom, content 400 by 300 is offered as 402 by 331;
    // an answer of 502 by 431 comes back as 500 by 400.
    int32_t fw = width + i.left + i.right;
    int32_t fh = height + i.top + i.bottom;
    m_pDelegate->windowWillResizeToSize(this, fw, fh);
    width = fw - i.left - i.right;
    height = fh - i.top - i.bottom;
}

void ZTCocoaWindow::onResized() {
    // The content view follows the window (width and height autoresizing).
    if (m_pContentView) {
        const GP::Rect c = contentRect();
        m_pContentView->setFrameSize(c.right - c.left, c.bottom - c.top);
    }
    if (m_pDelegate) m_pDelegate->windowDidResize(this);
}

void ZTCocoaWindow::onKeyChanged(bool isKey) {
    if (!isKey) {
        if (m_pDelegate) m_pDelegate->windowDidResignKey(this);
        return;
    }
    // The window systems here know only focus: a key window that can be main becomes main,
    // and the previous main window resigns.
    if (canBecomeMainWindow() && s_pMainWindow != this) {
        // The pointer moves before anyone is told, so mainWindow() already names this window while
        // the previous one resigns. Losing key status leaves the main window as it is, and so does
        // a key window that cannot be main.
        ZTCocoaWindow* previous = s_pMainWindow;
        s_pMainWindow = this;
        if (previous) previous->onMainChanged(false);
        onMainChanged(true);
    }
    if (m_pDelegate) m_pDelegate->windowDidBecomeKey(this);
}

void ZTCocoaWindow::onMainChanged(bool isMain) {
    if (!m_pDelegate) return;
    if (isMain)
        m_pDelegate->windowDidBecomeMain(this);
    else
        m_pDelegate->windowDidResignMain(this);
}

}  // namespace ZT::UIA::COCOA
