#pragma once
// The window classes of this layer over a native window of the window system: ZTCocoaWindow
// (a document window), ZTCocoaPanel (a panel) and ZTOverlayPanel (a panel attached above a
// parent window). A window reports to its delegate (window-manager callbacks) and hands
// paints and input to its content view. A window is released when it closes.
// Main thread only.
#include <memory>

#include "NativeWindow_LINUX.h"
#include "Rect_GP.h"

namespace ZT::UIA::COCOA {

class ZTCocoaWindow;
class ZTCocoaView;

// Style-mask bits of a window.
enum eStyleMask : uint32_t {
    kStyleMaskBorderless = 0,
    kStyleMaskTitled = 0x1,
    kStyleMaskClosable = 0x2,
    kStyleMaskMiniaturizable = 0x4,
    kStyleMaskResizable = 0x8,
    kStyleMaskUtility = 0x10,
    kStyleMaskNonactivatingPanel = 0x80,
};

// Window-manager callbacks (the window delegate protocol).
class ZTWindowDelegate {
public:
    virtual ~ZTWindowDelegate() = default;
    virtual bool windowShouldClose(ZTCocoaWindow* window) = 0;
    virtual void windowWillClose(ZTCocoaWindow* window) = 0;
    virtual void windowDidResize(ZTCocoaWindow*) {}
    virtual void windowDidBecomeMain(ZTCocoaWindow* window) = 0;
    virtual void windowDidResignMain(ZTCocoaWindow* window) = 0;
    virtual void windowDidBecomeKey(ZTCocoaWindow* window) = 0;
    virtual void windowDidResignKey(ZTCocoaWindow* window) = 0;
    // Frame size proposed by an interactive resize; the answer is the frame size to use.
    virtual void windowWillResizeToSize(ZTCocoaWindow* window, int32_t& width, int32_t& height) = 0;
};

class ZTCocoaWindow : public WINSYS::NativeWindowClient {
public:
    // initWithContentRect:styleMask:backing:defer: with the rest of the description (level,
    // transparency, parent) given at once, as the window system needs it before mapping.
    ZTCocoaWindow(const WINSYS::NativeWindowDesc& desc, uint32_t styleMask);
    ~ZTCocoaWindow() override;
    ZTCocoaWindow(const ZTCocoaWindow&) = delete;
    ZTCocoaWindow& operator=(const ZTCocoaWindow&) = delete;

    bool isCreated() const { return m_pNative != nullptr; }
    virtual bool canBecomeKeyWindow() const { return true; }
    virtual bool canBecomeMainWindow() const { return true; }
    virtual bool isPanel() const { return false; }

    uint32_t styleMask() const { return m_iStyleMask; }
    int32_t level() const { return m_iLevel; }
    void setLevel(int32_t level) { m_iLevel = level; }
    bool worksWhenModal() const { return m_bWorksWhenModal; }
    void setWorksWhenModal(bool on) { m_bWorksWhenModal = on; }
    bool isOpaque() const { return m_bOpaque; }
    void setOpaque(bool opaque) { m_bOpaque = opaque; }
    void setReleasedWhenClosed(bool on) { m_bReleasedWhenClosed = on; }

    void setDelegate(ZTWindowDelegate* delegate) { m_pDelegate = delegate; }
    ZTWindowDelegate* delegate() const { return m_pDelegate; }
    // The window owns its content view.
    void setContentView(ZTCocoaView* view);
    ZTCocoaView* contentView() const { return m_pContentView.get(); }

    // Layer coordinates (top-left origin).
    GP::Rect frame() const;
    GP::Rect contentRect() const;
    GP::Rect frameRectForContentRect(const GP::Rect& content) const;
    GP::Rect contentRectForFrameRect(const GP::Rect& frame) const;
    void setFrame(const GP::Rect& frame);
    void setFrameTopLeftPoint(int32_t left, int32_t top);
    // Screen origin of the content area.
    void contentOrigin(int32_t& x, int32_t& y) const;

    void orderFront();
    void orderOut();
    bool isVisible() const;
    void miniaturize();
    void deminiaturize();
    bool isMiniaturized() const;
    void zoom();
    bool isZoomed() const;
    void setTitle(const std::string& title);
    void setDocumentEdited(bool edited);
    void makeKeyWindow();
    void setNeedsDisplay();
    void displayIfNeeded();
    // Closes the window: the delegate hears windowWillClose, then the window is released
    // (deleted) when released-when-closed is set. Nothing may use it afterwards.
    void close();

    WINSYS::NativeWindow* native() const { return m_pNative.get(); }

    // NativeWindowClient
    void onPlatformEvent(const WINSYS::PlatformEvent& event) override;
    void onPaint(WINSYS::WindowSurface& surface) override;
    bool onShouldClose() override;
    void onWillClose() override;
    void onNativeDestroyed() override;
    void onWillResize(int32_t& width, int32_t& height) override;
    void onResized() override;
    void onMoved() override {}
    void onKeyChanged(bool isKey) override;
    void onMainChanged(bool isMain) override;

    // The main window: the last key window that can be main (null when none).
    static ZTCocoaWindow* mainWindow() { return s_pMainWindow; }

private:
    static inline ZTCocoaWindow* s_pMainWindow = nullptr;
    void finishClose();

    std::unique_ptr<WINSYS::NativeWindow> m_pNative;
    std::unique_ptr<ZTCocoaView> m_pContentView;
    ZTWindowDelegate* m_pDelegate = nullptr;
    uint32_t m_iStyleMask;
    int32_t m_iLevel = 0;
    bool m_bWorksWhenModal = false;
    bool m_bOpaque = true;
    bool m_bReleasedWhenClosed = true;
    bool m_bClosing = false;
};

class ZTCocoaPanel : public ZTCocoaWindow {
public:
    using ZTCocoaWindow::ZTCocoaWindow;
    bool isPanel() const override { return true; }
};

class ZTOverlayPanel : public ZTCocoaWindow {
public:
    using ZTCocoaWindow::ZTCocoaWindow;
    bool isPanel() const override { return true; }
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
};

}  // namespace ZT::UIA::COCOA
