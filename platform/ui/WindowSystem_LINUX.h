#pragma once
// The window system behind the platform UI layer. One interface with several backends: the
// headless backend that tests drive (HeadlessWindowSystem_LINUX.h) and, later, an X11 one.
// The UI layer reaches the backend only through windowSystem().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZT::WINSYS {

using TaskId = uint64_t;  // 0 is never issued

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

    // Asks the stand-alone application to end after the current event. Never called inside a
    // plug-in (the host owns the process).
    virtual void requestTerminate() = 0;

    // Hands a URL (already checked by the caller to be a URL) to the desktop's default handler,
    // or starts a program with an argument vector. True when the request was accepted.
    virtual bool openURL(const std::string& url) = 0;
    virtual bool launchApplication(const std::string& path, const std::vector<std::string>& args) = 0;
};

// The backend of this process image: the one installed last, else a process-wide headless
// backend running on the real clock whose main thread is the first thread that asked for it.
IWindowSystem& windowSystem();

// Installs a backend (not owned) and returns the previous one (null for the built-in default).
// Pass null to return to the default. Called on the main thread while no UI object is alive.
IWindowSystem* installWindowSystem(IWindowSystem* ws);

}  // namespace ZT::WINSYS
