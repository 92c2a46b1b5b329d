#pragma once
// The delegate object of windows made without a content view.
#include "CocoaWindow_LINUX.h"

namespace ZT::UIA::COCOA {

class WindowImplBase;

class ZTCocoaWindowDelegateClass : public ZTWindowDelegate {
public:
    WindowImplBase* pImpl = nullptr;

    bool windowShouldClose(ZTCocoaWindow* window) override;
    void windowWillClose(ZTCocoaWindow* window) override;
    void windowDidResize(ZTCocoaWindow* window) override;
    void windowDidBecomeMain(ZTCocoaWindow* window) override;
    void windowDidResignMain(ZTCocoaWindow* window) override;
    void windowDidBecomeKey(ZTCocoaWindow* window) override;
    void windowDidResignKey(ZTCocoaWindow* window) override;
    void windowWillResizeToSize(ZTCocoaWindow* window, int32_t& width, int32_t& height) override;
    // The content view's size changed: applied to the implementation as the client size.
    void contentSizeChanged(ZTCocoaView* view);

private:
    static inline int s_iClosing = 0;  // windowWillClose re-entry guard
};

}  // namespace ZT::UIA::COCOA
