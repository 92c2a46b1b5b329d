#pragma once
// The window system behind the platform UI layer. One interface with two backends: the
// headless backend that tests drive (HeadlessWindowSystem_LINUX.h) and the X11 one
// (X11WindowSystem_LINUX.h). The UI layer reaches the backend only through windowSystem().
//
// The interface holds the main loop (posts, delayed tasks, timers, modal runs), windows
// (NativeWindow_LINUX.h), displays, cursors and the pointer, the live input state and the
// keyboard layout. Unless a method says otherwise it is called on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Image_LINUX.h"
#include "NativeWindow_LINUX.h"

namespace ZT::WINSYS {

using TaskId = uint64_t;  // 0 is never issued
using CursorId = uint64_t;  // 0 is the arrow

// One display: its full area and the area without panels and docks, in screen coordinates.
struct DisplayInfo {
    SurfaceRect frame;
    SurfaceRect visible;
    float scale = 1.0f;  // device pixels per screen pixel
};

// Why the display list changed (bits of a change report; one report per touched display).
enum eDisplayChange : uint32_t {
    kDisplayBeginConfiguration = 0x1,
    kDisplayRemoved = 0x2,
    kDisplayMoved = 0x4,
    kDisplaySetMain = 0x8,
    kDisplaySetMode = 0x10,
    kDisplayAdded = 0x20,
    kDisplayEnabled = 0x100,
    kDisplayDisabled = 0x200,
    kDisplayMirror = 0x400,
    kDisplayUnmirror = 0x800,
    kDisplayDesktopShapeChanged = 0x1000,
};

// Cursors every backend offers.
enum class eSystemCursor : uint32_t {
    Arrow,
    Crosshair,
    OpenHand,
    IBeam,
    NotAllowed,
    ResizeUpDown,
    ResizeLeftRight,
    ResizeUp,
    PointingHand,
    ClosedHand,
    DragCopy,
    DragLink,
};

// Answer of a modal run.
constexpr int32_t kModalResponseStop = -1000;
constexpr int32_t kModalResponseAbort = -1001;

// Watches mouse presses, releases and wheel events of every window of the process before they
// are delivered; `target` is the window they are for. True consumes the event.
using MouseMonitor = std::function<bool(NativeWindow* target, const PlatformEvent& event)>;

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // Any thread. Queues fn to run on the main loop after what is already queued (FIFO across
    // all threads, in the order the calls took the queue lock). Never runs fn inline.
    virtual void post(std::function<void()> fn) = 0;

    // Any thread. Runs fn on the main loop once delayMicros have passed on the loop's clock.
    virtual TaskId postAfter(uint64_t delayMicros, std::function<void()> fn) = 0;
    // Any thread. Removes a pending postAfter; true when it was still pending.
    virtual bool cancel(TaskId id) = 0;

    // Main thread. A periodic timer that is re-armed from the time of each tick after fn ran,
    // so a loop that falls behind gets one tick, not a burst of them.
    virtual TaskId startTimer(uint32_t periodMs, std::function<void()> fn) = 0;
    virtual void stopTimer(TaskId id) = 0;

    // True on the thread that runs the main loop.
    virtual bool isMainThread() const = 0;
    // Makes the calling thread the one that runs the main loop (a plug-in's start-up: the
    // host's main thread).
    virtual void adoptCurrentThreadAsMain() {}
    // Main thread: runs what is ready now (posts, due tasks and timers) without waiting, for a
    // host that owns the real loop and lends it to the plug-in through its calls. Does nothing
    // on any other thread or inside a call of its own. Returns the number of functions run.
    virtual size_t runReady() { return 0; }
    // runReady for one function at most: the oldest post, else the earliest due task, else a due
    // timer. Returns 1 when one ran.
    virtual size_t runOneReady() { return 0; }
    // Any thread, without a system call: whether posts are queued or a delayed task or timer
    // is due, so that a host's frequent calls can skip runReady when nothing waits. A due time
    // may show a few milliseconds late (a coarse clock); window-system events do not count:
    // the editor's idle handles them.
    virtual bool hasReadyWork() const { return true; }
    // Any thread. The loop's clock in microseconds from an arbitrary start (virtual in tests).
    virtual uint64_t nowMicros() const;

    // Asks the stand-alone application to end after the current event. Never called inside a
    // plug-in (the host owns the process).
    virtual void requestTerminate() = 0;

    // Hands a URL (already checked by the caller to be a URL) to the desktop's default handler,
    // or starts a program with an argument vector. True when the request was accepted.
    virtual bool openURL(const std::string& url) = 0;
    virtual bool launchApplication(const std::string& path, const std::vector<std::string>& args) = 0;

    // --- Main loop ---
    // Handles what is ready now (window-system events, posts, due tasks and timers) without
    // waiting; the editor's idle call of a plug-in. Returns the number of things handled.
    virtual size_t pollEventLoop() = 0;
    // Runs the loop for a window until stopModal or abortModal; re-entrant. Returns
    // kModalResponseStop or kModalResponseAbort. While it runs, input reaches only that window,
    // its children and transients, and windows that work when modal.
    virtual int32_t runModal(NativeWindow& window) = 0;
    // End the innermost modal run after the current event.
    virtual void stopModal() = 0;
    virtual void abortModal() = 0;
    virtual bool isModalRunning() const = 0;

    // --- Windows ---
    // A top-level window or a child of desc.foreignParent, unmapped; null when the window
    // system refuses. The client gets every report until it is replaced or the window closed.
    virtual std::unique_ptr<NativeWindow> createWindow(const NativeWindowDesc& desc, NativeWindowClient* client) = 0;
    // Installs or (with null fn) removes the monitor of an owner.
    virtual void setMouseMonitor(const void* owner, MouseMonitor fn) = 0;

    // --- Displays ---
    // The primary display first. Empty without a display.
    virtual std::vector<DisplayInfo> displays() = 0;
    // Called for every change report (eDisplayChange bits); null removes the handler.
    virtual void setDisplayChangeHandler(std::function<void(uint32_t flags)> fn) = 0;

    // --- Cursors and pointer ---
    virtual CursorId systemCursor(eSystemCursor cursor) = 0;
    // A cursor from a picture (0xAARRGGBB, not premultiplied); 0 when it cannot be made.
    virtual CursorId createCursor(const Image& image, int32_t hotX, int32_t hotY) = 0;
    virtual void releaseCursor(CursorId cursor) = 0;
    // The cursor of every window of the process until the next call; 0 is the arrow.
    virtual void setCurrentCursor(CursorId cursor) = 0;
    virtual CursorId currentCursor() const = 0;
    // Moves the pointer without an event.
    virtual void warpPointer(int32_t x, int32_t y) = 0;
    // Relative mode: the pointer is hidden and held where the mode began; each motion is
    // measured from there. takeMouseDelta gives the motion since the last call and resets it.
    virtual void setRelativePointer(bool on) = 0;
    virtual void takeMouseDelta(int32_t& dx, int32_t& dy) = 0;

    // --- Input state and keyboard ---
    virtual uint32_t currentModifierFlags() = 0;  // ePlatformModifier bits held now
    virtual uint32_t currentMouseButtons() = 0;   // bit 0 left, bit 1 right, bit 2 middle
    // The character a key position types without modifiers in the current layout, or 0.
    virtual char32_t keyCharacter(uint32_t keyCode) = 0;
    // Changes whenever the keyboard layout changes (a user switching layouts while the
    // program runs): what was read with keyCharacter is then to be read again.
    virtual uint32_t keyboardLayoutSerial() { return 0; }

protected:
    // runReady for a backend: `run` on the main thread only and never inside a call of its own
    // (`running` marks the call in progress); otherwise 0.
    template <class Run>
    size_t runReadyGuarded(bool& running, Run run) {
        if (!isMainThread() || running) return 0;
        running = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{running};
        return run();
    }
};

// The backend of this process image: the one installed last, else a process-wide headless
// backend running on the real clock whose main thread is the first thread that asked for it.
IWindowSystem& windowSystem();

// Installs a backend (not owned) and returns the previous one (null for the built-in default).
// Pass null to return to the default. Called on the main thread while no UI object is alive.
IWindowSystem* installWindowSystem(IWindowSystem* ws);

}  // namespace ZT::WINSYS
