#pragma once
// The window-system interface behind a WindowBase. Defaults cover what a window system may
// lack; the implementation of this system (COCOA::WindowImplBase) overrides the rest. The
// implementation reports to its owner only through sendEvent and onImplDestroyed.
#include <cstdint>
#include <functional>

#include "EventData_UIA.h"
#include "Point_GP.h"
#include "Rect_GP.h"
#include "WindowBase_UIA.h"

namespace ZT::GP {
class Region;
}

namespace ZT::UIA {

class HMenuBar;
class AppModule;

namespace DETAIL {

class WindowImpl {
public:
    explicit WindowImpl(WindowBase& owner) : m_owner(owner) {}
    virtual ~WindowImpl() = default;
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    virtual bool updateOffscreenPicture(const Picture& picture) = 0;
    virtual bool isVisible() = 0;
    virtual void setTitle(const char* title) = 0;
    virtual void setMenu(const HMenuBar& menu) = 0;
    virtual void setWindowIcon(AppModule* module, int icon) = 0;
    virtual void setCursor(void* cursor) = 0;
    virtual void resetCursor() = 0;
    virtual void show(bool visible) = 0;
    virtual void activate() = 0;
    virtual void destroy() = 0;
    virtual void maximize() {}
    virtual void minimize() {}
    virtual void normalSize() {}
    // Asks the owner (1000011) and applies the answered client size; only in normal size.
    virtual void idealSize();
    virtual bool isMaximized() { return false; }
    virtual bool isMinimized() { return false; }
    virtual bool isNormalSize() { return !isMinimized() && !isMaximized(); }
    virtual bool isIdealSize();
    virtual void invalidate() = 0;
    virtual void invalidateRect(const GP::Rect& rect) = 0;
    // Each rectangle of the region, or its bounding box when it has no list.
    virtual void invalidateRegion(const GP::Region& region);
    virtual void update() = 0;
    virtual void onSetParent(WindowBase*) {}
    virtual void getRect(GP::Rect& rect, bool client) = 0;
    virtual void setRect(const GP::Rect& rect, bool client) = 0;
    virtual GP::Point getPosition(bool client);
    virtual void setPosition(const GP::Point& point, bool client);
    virtual GP::Point getSize(bool client);
    virtual void setSize(const GP::Point& size, bool client);
    virtual float getBackingScaleFactor() { return 1.0f; }
    virtual void getNormalSizeRect(GP::Rect& rect, bool client) { getRect(rect, client); }
    virtual void setNormalSizeRect(const GP::Rect& rect, bool client) { setRect(rect, client); }
    virtual void getState(WindowState& state) = 0;
    virtual void restoreState(const WindowState& state) = 0;
    virtual void setFullScreenMode(const GP::Point&) {}
    virtual bool isFullScreenMode() { return false; }
    virtual void resetFullScreenMode() {}
    virtual void toScreen(GP::Point& point) = 0;
    virtual void toScreen(GP::Rect& rect) = 0;
    virtual void fromScreen(GP::Point& point) = 0;
    virtual void setKeyFocus() = 0;
    virtual bool releaseKeyFocus() = 0;
    virtual void setTrackMouseGlobal(bool) {}
    virtual void startRelativeMouseMove() {}
    virtual void stopRelativeMouseMove() {}
    virtual void setViewMovedToWindowListener(std::function<void()>) {}
    virtual bool hasViewMovedToWindowListener() { return false; }
    virtual void textInputResetMarkedRange() {}
    virtual void setModified(bool modified) = 0;
    // To the owner; unhandled events with toApplication go on to the application.
    virtual bool sendEvent(uint32_t id, EventData* data, bool toApplication);
    virtual bool isCocoa() { return true; }

    // Native window and content view handles, for WindowBase::getOSHandle and getNSView.
    virtual void* getNativeWindowHandle() { return nullptr; }
    virtual void* getViewHandle() { return nullptr; }

    WindowBase& getOwner() const { return m_owner; }
    void setDeleteWindowObject(bool on) { m_bDeleteWindowObject = on; }
    bool getDeleteWindowObject() const { return m_bDeleteWindowObject; }

protected:
    WindowBase& m_owner;
    bool m_bDeleteWindowObject = false;
};

}  // namespace DETAIL
}  // namespace ZT::UIA
