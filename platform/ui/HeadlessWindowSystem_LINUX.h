#pragma once
// Headless backend: a main loop without a display. Work reaches it through a thread-safe post
// queue, delayed tasks and periodic timers; it runs only inside pump()/runUntilIdle() on the
// loop's main thread. With the virtual clock, time moves only by advance(), so tests decide
// exactly which timers are due.
//
// Windows are records with an in-memory framebuffer: pump() paints what is dirty into it, and
// tests inject input (buttons, moves, wheel, keys under a named layout), read back what the
// window system was told (styles, states, cursor), run modal loops with scripts, and change
// the displays.
#include "ClickCounter_LINUX.h"
#include "Keyboard_LINUX.h"
#include "WindowSystem_LINUX.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace ZT::WINSYS {

class HeadlessWindowSystem;

// A headless window: what the backend was told, its framebuffer and its dirty area.
class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow(HeadlessWindowSystem& ws, uint64_t id, const NativeWindowDesc& desc, NativeWindowClient* client);
    ~HeadlessWindow() override;

    uint64_t nativeId() const override { return m_iId; }
    void setClient(NativeWindowClient* client) override { m_pClient = client; }
    void setTitle(const std::string& title) override { m_desc.title = title; }
    void setDocumentEdited(bool edited) override { m_bEdited = edited; }
    void show(bool visible) override;
    bool isVisible() const override { return m_bVisible; }
    void orderFront() override;
    void miniaturize() override { m_bMiniaturized = true; }
    void deminiaturize() override { m_bMiniaturized = false; }
    bool isMiniaturized() const override { return m_bMiniaturized; }
    void zoom() override { m_bZoomed = !m_bZoomed; }
    bool isZoomed() const override { return m_bZoomed; }
    SurfaceRect contentRect() const override { return m_content; }
    FrameInsets frameInsets() const override;
    void setContentRect(const SurfaceRect& rect) override;
    void contentOrigin(int32_t& x, int32_t& y) const override;
    void invalidate(const SurfaceRect& rect) override;
    void invalidateAll() override;
    void update() override;
    void makeKey() override;
    void setCursor(uint64_t cursor) override { m_iCursor = cursor; }
    bool hasAlpha() const override { return m_desc.transparent; }
    void reparent(NativeWindow* parent, int32_t x, int32_t y) override;
    void close() override;

    // Read back by tests.
    const NativeWindowDesc& desc() const { return m_desc; }
    NativeWindowClient* client() const { return m_pClient; }
    bool isDocumentEdited() const { return m_bEdited; }
    bool isKey() const { return m_bKey; }
    bool isClosed() const { return m_bClosed; }
    uint64_t parentId() const { return m_iParent; }
    uint64_t cursor() const { return m_iCursor; }
    const SurfaceRect& dirty() const { return m_dirty; }
    // The framebuffer: what the window shows (its content size; black until painted).
    const SurfaceBuffer& framebuffer() const { return m_framebuffer; }
    uint32_t paintCount() const { return m_iPaints; }
    // Paints the dirty area now (pump does this for every visible window).
    void paintIfNeeded();

private:
    friend class HeadlessWindowSystem;
    HeadlessWindowSystem& m_ws;
    const uint64_t m_iId;
    NativeWindowDesc m_desc;
    NativeWindowClient* m_pClient;
    SurfaceRect m_content;
    SurfaceRect m_dirty;  // bounding box of the invalid area; empty when clean
    SurfaceBuffer m_framebuffer;
    uint64_t m_iParent = 0;  // host view or window of a child
    uint64_t m_iCursor = 0;
    uint32_t m_iPaints = 0;
    bool m_bVisible = false;
    bool m_bMiniaturized = false;
    bool m_bZoomed = false;
    bool m_bEdited = false;
    bool m_bKey = false;
    bool m_bClosed = false;
};

class HeadlessWindowSystem : public IWindowSystem {
public:
    enum class eClock { Real, Virtual };

    struct LaunchRequest {
        std::string path;               // URL for an open request
        std::vector<std::string> args;  // empty for an open request
        bool isURL = false;
    };

    // The constructing thread becomes the main thread. With recordLaunches, URL and program
    // requests are only recorded (tests); otherwise they are started without a shell.
    explicit HeadlessWindowSystem(eClock clock = eClock::Virtual, bool recordLaunches = true);
    ~HeadlessWindowSystem() override;

    void post(std::function<void()> fn) override;
    TaskId postAfter(uint64_t delayMicros, std::function<void()> fn) override;
    bool cancel(TaskId id) override;
    TaskId startTimer(uint32_t periodMs, std::function<void()> fn) override;
    void stopTimer(TaskId id) override;
    bool isMainThread() const override;
    void adoptCurrentThreadAsMain() override;
    size_t runReady() override;
    size_t runOneReady() override;
    bool hasReadyWork() const override;
    void requestTerminate() override;
    bool openURL(const std::string& url) override;
    bool launchApplication(const std::string& path, const std::vector<std::string>& args) override;

    // Main thread. Runs what is ready now, once: the posts queued before the call, then due
    // delayed tasks, then due timers. Returns the number of functions run.
    size_t pump();
    // Main thread. Runs one ready function (the oldest post, else the earliest due task, else a
    // due timer, re-armed from when it ran); 1 when one ran.
    size_t runOne();
    // Main thread. Pumps until nothing is ready at the current time (posts made by handlers run
    // too). Bounded so that a handler that re-posts itself forever cannot hang a test.
    size_t runUntilIdle(size_t maxRounds = 100000);
    // Virtual clock only: moves time forward in steps that stop at every due timer or task,
    // running the loop at each stop, so that timers tick at their own times.
    void advance(uint64_t ms);
    // Virtual clock only: moves time forward at once and then pumps, as a loop that was blocked.
    void jump(uint64_t ms);
    // Main thread. Blocks (real clock) until a post arrives or the timeout passes, then pumps.
    size_t waitAndPump(std::chrono::milliseconds timeout);

    uint64_t nowMicros() const override;
    // Earliest due time of a timer or task on the loop's clock, or UINT64_MAX.
    uint64_t nextDueMicros() const;
    // Any thread. Blocks until a post arrives or the loop's clock reaches due (real clock).
    void waitForPost(uint64_t dueMicros, std::chrono::milliseconds timeout);

    // --- Window-system part ---
    size_t pollEventLoop() override;
    int32_t runModal(NativeWindow& window) override;
    void stopModal() override;
    void abortModal() override;
    bool isModalRunning() const override { return !m_modalStops.empty(); }
    std::unique_ptr<NativeWindow> createWindow(const NativeWindowDesc& desc, NativeWindowClient* client) override;
    void setMouseMonitor(const void* owner, MouseMonitor fn) override;
    std::vector<DisplayInfo> displays() override { return m_displays; }
    void setDisplayChangeHandler(std::function<void(uint32_t flags)> fn) override { m_displayHandler = std::move(fn); }
    CursorId systemCursor(eSystemCursor cursor) override { return 0x100 + uint64_t(cursor); }
    CursorId createCursor(const Image& image, int32_t hotX, int32_t hotY) override;
    void releaseCursor(CursorId cursor) override;
    void setCurrentCursor(CursorId cursor) override { m_iCurrentCursor = cursor; }
    CursorId currentCursor() const override { return m_iCurrentCursor; }
    void warpPointer(int32_t x, int32_t y) override;
    void setRelativePointer(bool on) override;
    void takeMouseDelta(int32_t& dx, int32_t& dy) override;
    uint32_t currentModifierFlags() override { return m_iModifiers; }
    uint32_t currentMouseButtons() override { return m_iButtons; }
    char32_t keyCharacter(uint32_t keyCode) override;
    uint32_t keyboardLayoutSerial() override { return m_keyboard.serial(); }

    // Frame insets of titled windows (a title bar of 22 by default; borderless windows and
    // children have none).
    void setTitleBarInsets(const FrameInsets& insets) { m_titleInsets = insets; }
    const FrameInsets& titleBarInsets() const { return m_titleInsets; }
    // A window of another program (a host's editor window) that children can be made in.
    uint64_t createHostView(const SurfaceRect& screenRect);
    // Destroys a host view: each of its children is told its window is gone.
    void destroyHostView(uint64_t id);
    HeadlessWindow* findWindow(uint64_t id) const;
    std::vector<HeadlessWindow*> windows() const;  // open ones, in stacking order, bottom first
    uint64_t keyWindow() const { return m_iKeyWindow; }

    // Displays (primary first). Default: one 1440 x 900 display, visible area below a 23 menu bar.
    void setDisplays(std::vector<DisplayInfo> displays) { m_displays = std::move(displays); }
    // Replaces the displays and reports each entry of changes (eDisplayChange bits) in turn.
    void changeDisplays(std::vector<DisplayInfo> displays, const std::vector<uint32_t>& changes);

    // Keyboard layout by xkb name; false when it cannot be compiled.
    bool setKeyboardLayout(const std::string& layout, const std::string& variant = "");

    // Input, delivered at once to the window's client (mouse monitors first). Modifiers are
    // ePlatformModifier bits; buttons are numbers (0 left, 1 right, 2 middle, 3 ...).
    void pressButton(HeadlessWindow& w, int32_t x, int32_t y, int32_t button, uint32_t modifiers = 0);
    void releaseButton(HeadlessWindow& w, int32_t x, int32_t y, int32_t button, uint32_t modifiers = 0);
    void click(HeadlessWindow& w, int32_t x, int32_t y, int32_t button = 0, uint32_t modifiers = 0);
    // A move, or a drag while a button is held; relative mode measures it from the hold point.
    void moveMouse(HeadlessWindow& w, int32_t x, int32_t y, uint32_t modifiers = 0);
    void enterWindow(HeadlessWindow& w, int32_t x, int32_t y, bool entered);
    void wheel(HeadlessWindow& w, int32_t x, int32_t y, double dx, double dy, bool precise);
    // A motion of the pointing device while the pointer is held (relative mode): it adds to the
    // pending delta and moves nothing. Outside relative mode it does nothing.
    void injectMouseDelta(int32_t dx, int32_t dy);
    // A key by X key code; the text fields come from the layout.
    void key(HeadlessWindow& w, uint32_t keyCode, bool down, uint32_t modifiers = 0, bool repeat = false);
    void keyTap(HeadlessWindow& w, uint32_t keyCode, uint32_t modifiers = 0);
    void flagsChanged(HeadlessWindow& w, uint32_t keyCode, uint32_t modifiers);
    // An interactive resize to a content size: the client may change it, then it is applied.
    void proposeResize(HeadlessWindow& w, int32_t width, int32_t height);
    // The close button: the client is asked, and a window it lets go is closed.
    void requestClose(HeadlessWindow& w);
    // Microseconds added to the clock of click counting between two presses (virtual clock).
    void setClickGap(uint64_t micros) { m_iClickGap = micros; }

    // Scripts run, in order, one each time a modal run starts (after the loop ran once); a
    // modal run with no work left and no script aborts instead of waiting forever.
    void pushModalScript(std::function<void(NativeWindow&)> fn) { m_modalScripts.push_back(std::move(fn)); }
    size_t modalDepth() const { return m_modalStops.size(); }

    bool isPointerHidden() const { return m_bRelative; }
    int32_t pointerX() const { return m_iPointerX; }
    int32_t pointerY() const { return m_iPointerY; }
    size_t cursorCount() const { return m_cursors.size(); }
    const Image* cursorImage(CursorId id) const;

    bool hasPendingPosts() const;
    size_t timerCount() const;
    size_t delayedCount() const;
    uint32_t terminateRequests() const;
    std::vector<LaunchRequest> launchRequests() const;

private:
    struct Delayed {
        uint64_t due;
        std::function<void()> fn;
    };
    struct PeriodicTimer {
        uint64_t periodMicros;
        uint64_t due;
        std::function<void()> fn;
    };

    // Earliest due time of a timer or task, or UINT64_MAX.
    uint64_t nextDue() const;
    // Under the mutex, after the posts, tasks or timers changed.
    void noteReadyTime();
    friend class HeadlessWindow;
    void forget(HeadlessWindow* w);
    void paintWindows();
    void deliverMouse(HeadlessWindow& w, PlatformEvent& e);
    PlatformEvent mouseEvent(ePlatformEvent type, int32_t x, int32_t y, int32_t button, uint32_t modifiers);

    std::map<uint64_t, HeadlessWindow*> m_windows;
    std::vector<uint64_t> m_stacking;
    std::map<uint64_t, SurfaceRect> m_hostViews;
    std::map<const void*, MouseMonitor> m_monitors;
    std::vector<DisplayInfo> m_displays{DisplayInfo{{0, 0, 1440, 900}, {0, 23, 1440, 900}, 1.0f}};
    std::function<void(uint32_t)> m_displayHandler;
    std::map<CursorId, Image> m_cursors;
    std::deque<std::function<void(NativeWindow&)>> m_modalScripts;
    std::vector<int32_t> m_modalStops;  // one per running modal run: 0 running, else its answer
    std::vector<uint64_t> m_modalWindows;  // the window of each modal run
    bool acceptsInput(const HeadlessWindow& w) const;
    Keyboard m_keyboard;
    ClickCounter m_clicks;
    FrameInsets m_titleInsets{0, 22, 0, 0};
    uint64_t m_iNextWindow = 1;
    uint64_t m_iNextCursor = 0x1000;
    uint64_t m_iKeyWindow = 0;
    uint64_t m_iClickGap = 100000;
    uint64_t m_iClickClock = 0;
    CursorId m_iCurrentCursor = 0;
    uint32_t m_iModifiers = 0;
    uint32_t m_iButtons = 0;
    int32_t m_iPointerX = 0, m_iPointerY = 0;
    int32_t m_iHoldX = 0, m_iHoldY = 0;
    int32_t m_iDeltaX = 0, m_iDeltaY = 0;
    bool m_bRelative = false;

    const eClock m_eClock;
    const bool m_bRecordLaunches;
    const std::chrono::steady_clock::time_point m_origin;
    uint64_t m_iVirtualMicros = 0;
    std::atomic<std::thread::id> m_mainThread;
    // 0 while posts are queued, else the earliest due time (UINT64_MAX: none): read without
    // the mutex by hasReadyWork.
    std::atomic<uint64_t> m_iReadyAt{UINT64_MAX};
    bool m_bRunningReady = false;  // main thread only

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_cvPosted;
    std::deque<std::function<void()>> m_posts;
    std::multimap<uint64_t, TaskId> m_delayedOrder;  // due -> id, FIFO within equal times
    std::map<TaskId, Delayed> m_delayed;
    std::map<TaskId, PeriodicTimer> m_timers;
    TaskId m_iNextId = 1;
    uint32_t m_iTerminateRequests = 0;
    std::vector<LaunchRequest> m_launches;
};

// Installs a backend for the life of a scope (tests).
class ScopedWindowSystem {
public:
    explicit ScopedWindowSystem(IWindowSystem& ws) : m_pPrevious(installWindowSystem(&ws)) {}
    ~ScopedWindowSystem() { installWindowSystem(m_pPrevious); }
    ScopedWindowSystem(const ScopedWindowSystem&) = delete;
    ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;

private:
    IWindowSystem* m_pPrevious;
};

}  // namespace ZT::WINSYS
