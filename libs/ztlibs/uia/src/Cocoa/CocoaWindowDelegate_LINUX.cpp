/*
 * Turns a window's callbacks into events for the implementation in pImpl, and decides what closing
 * means. A close request is first put to the implementation as kEventMayClose. When the window
 * then closes, an implementation that is not externally owned is detached and this delegate
 * deletes itself, while an externally owned one is told that its window is gone. After either path
 * pImpl is null, so the callbacks that follow must cope with that.
 */
#include "CocoaWindowDelegate_LINUX.h"

#include "CocoaView_LINUX.h"
#include "DialogImpl_LINUX.h"
#include "WindowImpl_LINUX.h"

namespace ZT::UIA::COCOA {

bool ZTCocoaWindowDelegateClass::windowShouldClose(ZTCocoaWindow*) {
    if (!pImpl) return true;
    BoolEventData d;
    pImpl->sendEvent(kEventMayClose, &d, false);
    if (!d.answer) return false;
    if (!pImpl->isExternallyOwned()) return true;
    // A dialog ends its loop or hides, and the native close is refused because its owner still has
    // to destroy the window. DialogImpl::sendEvent has already called stopModal for an accepted
    // close, so this second call finds its flags cleared and returns.
    if (auto* dialog = dynamic_cast<DialogImpl*>(pImpl)) {
        dialog->stopModal();
        return false;
    }
    return true;
}

void ZTCocoaWindowDelegateClass::windowWillClose(ZTCocoaWindow* window) {
    if (s_iClosing > 0) return;
    ++s_iClosing;
    WindowImplBase* impl = pImpl;
    // Both links are cut before any event goes out, so handlers that touch the window cannot reach
    // the implementation through this delegate.
    pImpl = nullptr;
    if (window) window->setDelegate(nullptr);
    if (impl && !impl->isExternallyOwned()) {
        // The implementation lets go of this delegate; it releases itself below.
        if (auto* w = dynamic_cast<WindowImpl*>(impl)) w->detachDelegate();
        EventData none;
        impl->sendEvent(kEventWindowDestroyed, &none, false);
        impl->detach();
        impl->onViewDestroyed();
        --s_iClosing;
        delete this;
        return;
    }
    // An owned window closed without its owner (destroyed by the server): the owner keeps the
    // implementation, which must not reach the window again.
    if (impl) impl->onWindowGone();
    --s_iClosing;
}

void ZTCocoaWindowDelegateClass::windowDidResize(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventSizeChanged, &none, false);
}

void ZTCocoaWindowDelegateClass::windowDidBecomeMain(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventBecameMain, &none, false);
}

void ZTCocoaWindowDelegateClass::windowDidResignMain(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventResignedMain, &none, false);
}

void ZTCocoaWindowDelegateClass::windowDidBecomeKey(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventBecameKey, &none, false);
}

void ZTCocoaWindowDelegateClass::windowDidResignKey(ZTCocoaWindow*) {
    EventData none;
    if (pImpl) pImpl->sendEvent(kEventResignedKey, &none, false);
    if (pImpl) pImpl->sendEvent(kEventKeyFocusReleased, &none, false);
}

void ZTCocoaWindowDelegateClass::windowWillResizeToSize(ZTCocoaWindow* window, int32_t& width, int32_t& height) {
    if (pImpl) pImpl->windowWillResize(window, width, height);
}

void ZTCocoaWindowDelegateClass::contentSizeChanged(ZTCocoaView* view) {
    if (!pImpl || !view) return;
    // Only the size is passed on: a frame of (10, 5, 210, 105) gives 200 by 100, and the view then
    // goes back to the origin.
    const GP::Rect& f = view->frame();
    pImpl->setSize(GP::Point(f.right - f.left, f.bottom - f.top), true);
    view->setFrameOrigin(0, 0);
}

}  // namespace ZT::UIA::COCOA
