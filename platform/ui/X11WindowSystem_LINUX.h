#pragma once
// X11 backend over XCB. Windows are X windows painted from a back buffer with put-image (a
// 32-bpp LSB-first ZPixmap has the picture's byte order), input comes from the connection
// (keys through the server's keymap and libxkbcommon, cursors through xcb-cursor), displays
// from RandR or the root window.
//
// The loop: posts and timers live in an in-process queue; an eventfd wakes a loop that waits
// on the connection. A stand-alone program or a test calls waitAndDispatch; a plug-in calls
// the non-blocking pollEventLoop from the host's idle. The backend never installs X error
// handlers: XCB reports errors as events, which are dropped.
//
// A plug-in makes the backend with eConnect::OnFirstWindow: it runs posts and timers without a
// display, connects when its first window is made (its editors share that one connection, and
// the X11 pasteboards are installed with it) and disconnects when its last window is gone.
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "ClickCounter_LINUX.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Keyboard_LINUX.h"
#include "WindowSystem_LINUX.h"

struct xcb_connection_t;
struct xcb_screen_t;
struct xcb_cursor_context_t;

namespace ZT::WINSYS {

class X11Window;
class X11PasteboardSystem;
class IPasteboardSystem;

class X11WindowSystem : public IWindowSystem {
public:
    enum class eConnect { Now, OnFirstWindow };

    // Connects to the display (null: $DISPLAY), now or with the first window. The constructing
    // thread becomes the main thread. isConnected tells whether there is a connection; without
    // one no window is made.
    explicit X11WindowSystem(const char* display = nullptr, eConnect when = eConnect::Now);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    bool isConnected() const { return m_pConnection != nullptr; }
    xcb_connection_t* connection() const { return m_pConnection; }
    uint32_t rootWindow() const;
    // The topmost viewable top-level window at a point of the root window, passing over `skip`
    // (a drag image under the pointer); 0 when none.
    uint32_t topLevelAt(int32_t rootX, int32_t rootY, uint32_t skip) const;

    // Main thread. Waits at most timeout for an X event, a post or the next timer, then
    // handles everything that is ready.
    size_t waitAndDispatch(std::chrono::milliseconds timeout);

    void post(std::function<void()> fn) override;
    TaskId postAfter(uint64_t delayMicros, std::function<void()> fn) override;
    bool cancel(TaskId id) override { return m_queue.cancel(id); }
    TaskId startTimer(uint32_t periodMs, std::function<void()> fn) override;
    void stopTimer(TaskId id) override { m_queue.stopTimer(id); }
    bool isMainThread() const override { return m_queue.isMainThread(); }
    void adoptCurrentThreadAsMain() override { m_queue.adoptCurrentThreadAsMain(); }
    size_t runReady() override;
    // One posted, delayed or timer function; window-system events wait for the editor's idle.
    size_t runOneReady() override;
    bool hasReadyWork() const override { return m_queue.hasReadyWork(); }
    void requestTerminate() override { m_queue.requestTerminate(); }
    bool openURL(const std::string& url) override { return m_queue.openURL(url); }
    bool launchApplication(const std::string& path, const std::vector<std::string>& args) override {
        return m_queue.launchApplication(path, args);
    }
    uint32_t terminateRequests() const { return m_queue.terminateRequests(); }

    size_t pollEventLoop() override;
    // The window-system events, then one job of the queue (oneJob) or all that are ready, then
    // painting.
    size_t pollEvents(bool oneJob);
    int32_t runModal(NativeWindow& window) override;
    void stopModal() override;
    void abortModal() override;
    bool isModalRunning() const override { return !m_modalStops.empty(); }
    std::unique_ptr<NativeWindow> createWindow(const NativeWindowDesc& desc, NativeWindowClient* client) override;
    void setMouseMonitor(const void* owner, MouseMonitor fn) override;
    std::vector<DisplayInfo> displays() override;
    void setDisplayChangeHandler(std::function<void(uint32_t flags)> fn) override { m_displayHandler = std::move(fn); }
    CursorId systemCursor(eSystemCursor cursor) override;
    CursorId createCursor(const Image& image, int32_t hotX, int32_t hotY) override;
    void releaseCursor(CursorId cursor) override;
    void setCurrentCursor(CursorId cursor) override;
    CursorId currentCursor() const override { return m_iCurrentCursor; }
    void warpPointer(int32_t x, int32_t y) override;
    void setRelativePointer(bool on) override;
    void takeMouseDelta(int32_t& dx, int32_t& dy) override;
    uint32_t currentModifierFlags() override;
    uint32_t currentMouseButtons() override;
    char32_t keyCharacter(uint32_t keyCode) override;
    uint32_t keyboardLayoutSerial() override;

    // Atoms by name (interned once).
    uint32_t atom(const char* name);
    // X errors of unchecked requests that reached the loop (each is also told on stderr).
    uint32_t errorCount() const { return m_iErrors; }

    // Main thread. A filter sees every X event before the backend does (selection requests,
    // a running drag's pointer events); true consumes the event. Null fn removes the owner's.
    void setEventFilter(const void* owner, std::function<bool(void* event)> fn);
    // The client of one of our windows, or null.
    NativeWindowClient* clientOf(uint32_t window) const;
    // A visual with an alpha channel (depth 32), or 0.
    uint32_t argbVisual() const { return m_iArgbVisual; }

private:
    friend class X11Window;
    bool connect();
    void disconnect();
    // Connected on demand: disconnects when no window is left, outside event handling.
    void releaseIfUnused();
    void handleEvent(void* event);
    X11Window* find(uint32_t window) const;
    void deliverMouse(X11Window& w, PlatformEvent& e);
    void wake();
    void drainWake();
    void loadKeyboard();
    // The server's keymap, read again when it changed since it was last read.
    const Keyboard& keyboard();
    void paintWindows();

    xcb_connection_t* m_pConnection = nullptr;
    bool m_bOnDemand = false;
    bool m_bHasDisplayName = false;
    std::string m_displayName;
    int m_iDispatchDepth = 0;  // pollEventLoop calls in progress
    std::unique_ptr<X11PasteboardSystem> m_pPasteboards;  // on-demand connections only
    IPasteboardSystem* m_pPreviousPasteboards = nullptr;
    xcb_screen_t* m_pScreen = nullptr;
    xcb_cursor_context_t* m_pCursorContext = nullptr;
    uint32_t m_iArgbVisual = 0;
    uint8_t m_iRandrEvent = 0;  // first event code of RandR, 0 without it
    uint8_t m_iXkbEvent = 0;    // the XKB extension's event code, 0 without it
    // The server told of a new keymap (setxkbmap, a remapped key); it is read when next used,
    // so that a burst of changes costs one read.
    bool m_bKeymapStale = false;
    uint32_t m_iErrors = 0;
    int m_iWakeFd = -1;
    HeadlessWindowSystem m_queue{HeadlessWindowSystem::eClock::Real, false};
    std::map<uint32_t, X11Window*> m_windows;
    std::map<std::string, uint32_t> m_atoms;
    std::map<const void*, MouseMonitor> m_monitors;
    std::map<const void*, std::function<bool(void*)>> m_filters;
    std::map<eSystemCursor, CursorId> m_systemCursors;
    std::map<CursorId, bool> m_ownCursors;
    std::vector<int32_t> m_modalStops;
    std::vector<uint64_t> m_modalWindows;  // the window of each modal run
    bool acceptsInput(const X11Window& w) const;
    std::function<void(uint32_t)> m_displayHandler;
    Keyboard m_keyboard;
    ClickCounter m_clicks;
    CursorId m_iCurrentCursor = 0;
    uint32_t m_iModifiers = 0;  // ePlatformModifier bits after the last key event
    std::vector<void*> m_pending;  // events read ahead of their turn
    bool m_bRelative = false;
    bool m_bRunningReady = false;  // main thread only
    int32_t m_iHoldX = 0, m_iHoldY = 0;
    int32_t m_iDeltaX = 0, m_iDeltaY = 0;
};

}  // namespace ZT::WINSYS
