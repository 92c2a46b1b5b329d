#pragma once
// The window-system implementation of this layer: a content view (ZTCocoaView) and, for
// top-level windows, the window it fills. Geometry, repaint, focus and state; the concrete
// classes decide where the view lives (ChildWindowImpl, WindowImpl, DialogImpl).
// Main thread only.
#include <functional>

#include "DeviceContext_UIA.h"
#include "WindowImpl_UIA.h"

namespace ZT::UIA::COCOA {

class ZTCocoaView;
class ZTCocoaWindow;

class WindowImplBase : public DETAIL::WindowImpl {
public:
    enum eWindowClass : uint32_t { kWindow = 0, kPanel = 1, kDialog = 2, kOverlayPanel = 3 };

    explicit WindowImplBase(WindowBase& owner);
    // Makes a still attached view forget this implementation and closes a still attached
    // window without events.
    ~WindowImplBase() override;

    bool updateOffscreenPicture(const Picture&) override { return false; }
    bool isVisible() override;
    void setTitle(const char* title) override;
    void setMenu(const HMenuBar&) override {}
    void setWindowIcon(AppModule*, int) override {}
    void setCursor(void* cursor) override;
    void resetCursor() override;
    void show(bool visible) override;
    void activate() override;
    void destroy() override;
    void minimize() override;
    void normalSize() override;
    void idealSize() override;
    bool isMinimized() override;
    bool isNormalSize() override;
    bool isIdealSize() override;
    void invalidate() override;
    void invalidateRect(const GP::Rect& rect) override;
    void update() override;
    void onSetParent(WindowBase* parent) override;
    void getRect(GP::Rect& rect, bool client) override;
    void setRect(const GP::Rect& rect, bool client) override;
    GP::Point getPosition(bool client) override;
    void setPosition(const GP::Point& point, bool client) override;
    GP::Point getSize(bool client) override;
    void setSize(const GP::Point& size, bool client) override;
    float getBackingScaleFactor() override { return 1.0f; }
    void getState(WindowState& state) override;
    void restoreState(const WindowState& state) override;
    void toScreen(GP::Point& point) override;
    void toScreen(GP::Rect& rect) override;
    void fromScreen(GP::Point& point) override;
    void setKeyFocus() override;
    bool releaseKeyFocus() override;
    void setTrackMouseGlobal(bool on) override;
    void startRelativeMouseMove() override;
    void stopRelativeMouseMove() override;
    void setViewMovedToWindowListener(std::function<void()> fn) override { m_viewMovedListener = std::move(fn); }
    bool hasViewMovedToWindowListener() override { return static_cast<bool>(m_viewMovedListener); }
    void textInputResetMarkedRange() override;
    void setModified(bool modified) override;
    bool isCocoa() override { return true; }
    void* getNativeWindowHandle() override;
    void* getViewHandle() override { return m_pView; }
    // The view or window went away: the owner forgets this implementation, is deleted when
    // it asked for that, and this implementation is deleted.
    virtual void onViewDestroyed();
    // The window went while its owner still holds this implementation (another program had the
    // server destroy it): the window and view are forgotten, nothing more is asked of them, and
    // the owner hears once that its window was destroyed.
    void onWindowGone();

    // Attachment.
    void attach(ZTCocoaView* view) { m_pView = view; }
    void attach(ZTCocoaView* view, ZTCocoaWindow* window);
    void attachWindow(ZTCocoaWindow* window) { m_pWindow = window; }
    void detach();
    DeviceContext* attachDCTo(WINSYS::WindowSurface* surface);
    void detachDC();
    ZTCocoaWindow* getViewWindowParentRef() const;
    ZTCocoaView* getView() const { return m_pView; }
    ZTCocoaWindow* getWindow() const { return m_pWindow; }
    eMouseButton getLastMouseButtonDown() const { return m_lastMouseButtonDown; }
    void setLastMouseButtonDown(eMouseButton button) { m_lastMouseButtonDown = button; }
    bool isExternallyOwned() const { return m_bExternallyOwned; }
    bool isRelativeMouseMove() const { return m_bRelativeMouseMove; }
    void* getCursor() const { return m_pCursor; }
    // An interactive resize of the window to a frame size: the owner's limits (1000010) apply.
    void windowWillResize(ZTCocoaWindow* window, int32_t& width, int32_t& height);
    // Called once when the view enters a window.
    void takeViewMovedToWindowListener();

protected:
    ZTCocoaView* m_pView = nullptr;
    ZTCocoaWindow* m_pWindow = nullptr;
    void* m_pCursor = nullptr;
    DeviceContext m_dc{0, 0};
    bool m_bExternallyOwned = false;
    eMouseButton m_lastMouseButtonDown = eMouseButton(0);
    bool m_bRelativeMouseMove = false;
    bool m_bDestroyedSent = false;  // the owner heard kEventWindowDestroyed
    std::function<void()> m_viewMovedListener;
};

}  // namespace ZT::UIA::COCOA
