#pragma once
// ZTCocoaView: the content view of every window of the layer, and the editor's view inside a
// host's window. It turns paints, mouse, key, text-input and window-delegate callbacks into
// numbered events for its implementation's owner (the algorithms are View's functions). A view
// inside a host's window has a native child window of its own. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "CocoaWindow_LINUX.h"
#include "NativeWindow_LINUX.h"
#include "Rect_GP.h"
#include "TextInputBase_UIA.h"

namespace ZT::UIA::COCOA {

class WindowImplBase;

// Key-down bookkeeping of one view ("pTextInputState").
struct TextInputState {
    std::optional<WINSYS::PlatformEvent> event;  // the key event being processed
    uint32_t lastKeyCode = 0;
    bool shortcutHandled = false;
    bool textHandled = false;
    int32_t depth = 0;
};

class ZTCocoaView : public ZTWindowDelegate, public WINSYS::NativeWindowClient {
public:
    // initWithImpl:andSize:
    ZTCocoaView(WindowImplBase* impl, int32_t width, int32_t height);
    // dealloc: an attached implementation that is not externally owned hears 1000001 and goes.
    ~ZTCocoaView() override;
    ZTCocoaView(const ZTCocoaView&) = delete;
    ZTCocoaView& operator=(const ZTCocoaView&) = delete;

    WindowImplBase* pImpl = nullptr;
    TextInputState pTextInputState;
    bool pEventMonitor = false;

    // Fixed answers.
    bool isFlipped() const { return true; }
    bool acceptsFirstResponder() const { return true; }
    // Only the first responder takes keys. A view is one from its creation; it stops being one
    // when its window lets the keyboard go, and becomes one again when the window takes the
    // keyboard or a button is pressed in it.
    bool isFirstResponder() const { return m_bFirstResponder; }
    void becomeFirstResponder() { m_bFirstResponder = true; }
    void resignFirstResponder() { m_bFirstResponder = false; }
    bool isOpaque() const;

    // Hierarchy and geometry. A content view lives in a window at (0, 0); a child view in a
    // host's window (its own native child window). Frames are in the superview.
    void setWindow(ZTCocoaWindow* window) { m_pWindow = window; }
    ZTCocoaWindow* window() const { return m_pWindow; }
    // Makes the view a child of a foreign window; false when the window system refuses.
    bool addToHostWindow(uint64_t hostId);
    // Moves the view into another view's window.
    void moveToSuperview(ZTCocoaView* parent);
    void removeFromSuperview();
    WINSYS::NativeWindow* childNative() const { return m_pChild.get(); }
    const GP::Rect& frame() const { return m_frame; }
    void setFrameSize(int32_t width, int32_t height);
    void setFrameOrigin(int32_t x, int32_t y);
    // Screen origin of the view's top-left corner.
    void screenOrigin(int32_t& x, int32_t& y) const;
    bool isHidden() const { return m_bHidden; }
    void setHidden(bool hidden);
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const GP::Rect& rect);
    void viewDidMoveToWindow();

    // Drawing: the surface's clip is the dirty rectangle.
    void drawRect(WINSYS::WindowSurface& surface);

    // Input, by platform event type.
    void dispatch(const WINSYS::PlatformEvent& e);
    void mouseDown(const WINSYS::PlatformEvent& e);
    void rightMouseDown(const WINSYS::PlatformEvent& e);
    void otherMouseDown(const WINSYS::PlatformEvent& e);
    void mouseUp(const WINSYS::PlatformEvent& e);
    void rightMouseUp(const WINSYS::PlatformEvent& e);
    void otherMouseUp(const WINSYS::PlatformEvent& e);
    void mouseMoved(const WINSYS::PlatformEvent& e);
    void mouseDragged(const WINSYS::PlatformEvent& e);
    void mouseEntered(const WINSYS::PlatformEvent& e);
    void mouseExited(const WINSYS::PlatformEvent& e);
    void scrollWheel(const WINSYS::PlatformEvent& e);
    bool keyDown(const WINSYS::PlatformEvent& e);
    bool keyUp(const WINSYS::PlatformEvent& e);
    void flagsChanged(const WINSYS::PlatformEvent& e);
    // Keys offered before the responder chain: modifier changes report 1103 and pass on;
    // key downs and ups are handled as by keyDown and keyUp.
    bool performKeyEquivalent(const WINSYS::PlatformEvent& e);
    void cursorUpdate();
    void setAlwaysInterceptMouse(bool on);

    // Text input client calls (an input method, or interpretKeyEvents).
    void interpretKeyEvents(const WINSYS::PlatformEvent& e);
    void insertText(const std::string& utf8);
    void setMarkedText(const std::string& utf8, int64_t selectedLocation, int64_t selectedLength);
    void unmarkText();
    bool hasMarkedText();
    TextInputBase::tRange markedRange();
    TextInputBase::tRange selectedRange();
    // Screen rectangle of a character range; zero without a client.
    GP::Rect firstRectForCharacterRange(int64_t location, int64_t length);
    uint64_t characterIndexForPoint(int32_t, int32_t) const { return 0; }
    void doCommandBySelector(const std::string& selector);

    // ZTWindowDelegate (the view is the delegate of windows made with a view).
    bool windowShouldClose(ZTCocoaWindow* window) override;
    void windowWillClose(ZTCocoaWindow* window) override;
    void windowDidBecomeMain(ZTCocoaWindow* window) override;
    void windowDidResignMain(ZTCocoaWindow* window) override;
    void windowDidBecomeKey(ZTCocoaWindow* window) override;
    void windowDidResignKey(ZTCocoaWindow* window) override;
    void windowWillResizeToSize(ZTCocoaWindow* window, int32_t& width, int32_t& height) override;

    // NativeWindowClient of a child view's own native window.
    void onPlatformEvent(const WINSYS::PlatformEvent& event) override { dispatch(event); }
    void onPaint(WINSYS::WindowSurface& surface) override { drawRect(surface); }
    bool onShouldClose() override { return false; }
    void onWillClose() override {}
    // The host destroyed its window: the view is deallocated with it.
    void onNativeDestroyed() override;
    void onWillResize(int32_t&, int32_t&) override {}
    void onResized() override;
    void onMoved() override {}
    void onKeyChanged(bool) override {}
    // The grab a popup took ended behind its back: what holds the mouse lets it go.
    void onPointerGrabLost() override;
    void onMainChanged(bool) override {}

private:
    void dragOrMove(const WINSYS::PlatformEvent& e, uint32_t id);
    void enterOrExit(const WINSYS::PlatformEvent& e, uint32_t id);
    // The window's native window, or the child's own.
    WINSYS::NativeWindow* anyNative() const;

    ZTCocoaWindow* m_pWindow = nullptr;
    std::unique_ptr<WINSYS::NativeWindow> m_pChild;
    GP::Rect m_frame;
    bool m_bHidden = false;
    bool m_bFirstResponder = true;
    bool m_bScrollSensRead = false;
    double m_fScrollSensX = 0.0;
    double m_fScrollSensY = 0.0;
};

}  // namespace ZT::UIA::COCOA
