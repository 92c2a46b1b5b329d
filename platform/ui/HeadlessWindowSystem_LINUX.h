#pragma once
// Headless backend: a main loop without a display. Work reaches it through a thread-safe post
// queue, delayed tasks and periodic timers; it runs only inside pump()/runUntilIdle() on the
// loop's main thread. With the virtual clock, time moves only by advance(), so tests decide
// exactly which timers are due.
#include "WindowSystem_LINUX.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace ZT::WINSYS {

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
    void requestTerminate() override;
    bool openURL(const std::string& url) override;
    bool launchApplication(const std::string& path, const std::vector<std::string>& args) override;

    // Main thread. Runs what is ready now, once: the posts queued before the call, then due
    // delayed tasks, then due timers. Returns the number of functions run.
    size_t pump();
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

    uint64_t nowMicros() const;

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

    const eClock m_eClock;
    const bool m_bRecordLaunches;
    const std::chrono::steady_clock::time_point m_origin;
    uint64_t m_iVirtualMicros = 0;
    std::atomic<std::thread::id> m_mainThread;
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
