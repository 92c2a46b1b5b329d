/*
 * Runs an event loop without a display: posts, one-shot delayed tasks and periodic timers, on the
 * real clock or on a virtual one that moves only when told to. The queues are guarded by one
 * mutex, and callbacks run with it released, so they can post, cancel or stop timers themselves.
 * pump does one round, runUntilIdle repeats rounds, and advance and jump move virtual time and
 * then run what came due. Changes to the queues end in noteReadyTime, which keeps an atomic ready
 * time that hasReadyWork checks first.
 */
#include "HeadlessWindowSystem_LINUX.h"

#include "Launch_LINUX.h"

#include <time.h>

#include <limits>

namespace ZT::WINSYS {

namespace {
// Stands for nothing due; as the largest value it is also the starting point when searching for
// the earliest time.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
}

HeadlessWindowSystem::HeadlessWindowSystem(eClock clock, bool recordLaunches)
    : m_eClock(clock),
      m_bRecordLaunches(recordLaunches),
      m_origin(std::chrono::steady_clock::now()),
      m_mainThread(std::this_thread::get_id()) {}

HeadlessWindowSystem::~HeadlessWindowSystem() {
    // Windows outliving the backend must not call back into it.
    for (auto& [id, w] : m_windows) w->m_bClosed = true;
}

uint64_t HeadlessWindowSystem::nextDueMicros() const {
    std::lock_guard lock(m_mutex);
    return nextDue();
}

// Returns at a post, at the due time or at the timeout, whichever comes first, and runs nothing
// itself. On the virtual clock the due time is ignored, since real waiting does not bring it
// closer.
void HeadlessWindowSystem::waitForPost(uint64_t dueMicros, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    auto wake = std::chrono::steady_clock::now() + timeout;
    if (m_eClock == eClock::Real && dueMicros != kNever) {
        auto dueTime = m_origin + std::chrono::microseconds(dueMicros);
        if (dueTime < wake) wake = dueTime;
    }
    m_cvPosted.wait_until(lock, wake, [this] { return !m_posts.empty(); });
}

// Takes the mutex on the virtual clock, so it must be called before locking, as the methods here
// do.
uint64_t HeadlessWindowSystem::nowMicros() const {
    if (m_eClock == eClock::Virtual) {
        std::lock_guard lock(m_mutex);
        return m_iVirtualMicros;
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - m_origin)
                                     .count());
}

void HeadlessWindowSystem::adoptCurrentThreadAsMain() { m_mainThread.store(std::this_thread::get_id()); }

bool HeadlessWindowSystem::isMainThread() const { return std::this_thread::get_id() == m_mainThread.load(); }

size_t HeadlessWindowSystem::runReady() {
    return runReadyGuarded(m_bRunningReady, [this] { return runUntilIdle(); });
}

size_t HeadlessWindowSystem::runOneReady() {
    return runReadyGuarded(m_bRunningReady, [this] { return runOne(); });
}

// Runs at most one callback and returns how many ran. Posts go first, then the earliest delayed
// task that is due, then the timer that has been overdue longest.
size_t HeadlessWindowSystem::runOne() {
    const uint64_t now = nowMicros();
    std::function<void()> fn;
    TaskId timer = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_posts.empty()) {
            fn = std::move(m_posts.front());
            m_posts.pop_front();
        } else if (!m_delayedOrder.empty() && m_delayedOrder.begin()->first <= now) {
            const TaskId id = m_delayedOrder.begin()->second;
            m_delayedOrder.erase(m_delayedOrder.begin());
            auto it = m_delayed.find(id);
            fn = std::move(it->second.fn);
            m_delayed.erase(it);
        } else {
            uint64_t earliest = kNever;
            for (const auto& [id, t] : m_timers) {
                if (t.due <= now && t.due < earliest) {
                    earliest = t.due;
                    timer = id;
                    // Copied, not moved, because the timer will need its function again.
                    fn = t.fn;
                }
            }
        }
        noteReadyTime();
    }
    if (!fn) return 0;
    fn();
    if (timer != 0) {
        const uint64_t after = nowMicros();
        std::lock_guard lock(m_mutex);
        // Looked up afresh, because the callback may have stopped its own timer. The next run
        // counts from the end of the callback: with a period of 10 ms and an end at 25 ms it is
        // due at 35 ms.
        auto it = m_timers.find(timer);
        if (it != m_timers.end()) it->second.due = after + it->second.periodMicros;
        noteReadyTime();
    }
    return 1;
}

void HeadlessWindowSystem::post(std::function<void()> fn) {
    // An empty function must not be queued: runOne reads an empty fn as nothing to run.
    if (!fn) return;
    {
        std::lock_guard lock(m_mutex);
        m_posts.push_back(std::move(fn));
        noteReadyTime();
    }
    // Notified after the lock is released, so the woken thread does not at once block on the
    // mutex.
    m_cvPosted.notify_one();
}

TaskId HeadlessWindowSystem::postAfter(uint64_t delayMicros, std::function<void()> fn) {
    if (!fn) return 0;
    const uint64_t now = nowMicros();
    // Comparing with kNever - now detects the overflow without causing it. A delay too long to
    // represent is cut to kNever - 1 instead of wrapping round to a time already past.
    const uint64_t due = delayMicros > kNever - now ? kNever - 1 : now + delayMicros;
    TaskId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_iNextId++;
        m_delayed.emplace(id, Delayed{due, std::move(fn)});
        m_delayedOrder.emplace(due, id);
        noteReadyTime();
    }
    m_cvPosted.notify_one();
    return id;
}

// False also for a task that has started, since tasks leave the queues before they run. Periodic
// timers are not found here; stopTimer ends those.
bool HeadlessWindowSystem::cancel(TaskId id) {
    std::lock_guard lock(m_mutex);
    auto it = m_delayed.find(id);
    if (it == m_delayed.end()) return false;
    // Several tasks can share one due time, so the entries with that time are searched for the id.
    // Both containers must lose the task, because the loops look up in m_delayed each id they take
    // from m_delayedOrder.
    auto range = m_delayedOrder.equal_range(it->second.due);
    for (auto o = range.first; o != range.second; ++o) {
        if (o->second == id) {
            m_delayedOrder.erase(o);
            break;
        }
    }
    m_delayed.erase(it);
    noteReadyTime();
    return true;
}

TaskId HeadlessWindowSystem::startTimer(uint32_t periodMs, std::function<void()> fn) {
    // A period of 0 would leave the timer due again as soon as it had run.
    if (!fn || periodMs == 0) return 0;
    // Widened before multiplying, as 32 bits would overflow from 4294968 ms on.
    const uint64_t period = uint64_t(periodMs) * 1000;
    const uint64_t now = nowMicros();
    std::lock_guard lock(m_mutex);
    const TaskId id = m_iNextId++;
    m_timers.emplace(id, PeriodicTimer{period, now + period, std::move(fn)});
    noteReadyTime();
    return id;
}

void HeadlessWindowSystem::stopTimer(TaskId id) {
    std::lock_guard lock(m_mutex);
    m_timers.erase(id);
    noteReadyTime();
}

void HeadlessWindowSystem::requestTerminate() {
    std::lock_guard lock(m_mutex);
    ++m_iTerminateRequests;
}

bool HeadlessWindowSystem::openURL(const std::string& url) {
    // Checked before the mode is, so a URL refused for real launching is refused when recording
    // too.
    if (!isURLText(url)) return false;
    if (!m_bRecordLaunches) return spawnOpenURL(url);
    std::lock_guard lock(m_mutex);
    m_launches.push_back(LaunchRequest{url, {}, true});
    return true;
}

bool HeadlessWindowSystem::launchApplication(const std::string& path,
                                             const std::vector<std::string>& args) {
    if (path.empty()) return false;
    if (!m_bRecordLaunches) return spawnDetached(path, args);
    std::lock_guard lock(m_mutex);
    m_launches.push_back(LaunchRequest{path, args, false});
    return true;
}

// The caller must hold m_mutex. 0 means a post is waiting, kNever that nothing is scheduled, and
// other values are the earliest due time.
void HeadlessWindowSystem::noteReadyTime() { m_iReadyAt.store(m_posts.empty() ? nextDue() : 0); }

bool HeadlessWindowSystem::hasReadyWork() const {
    const uint64_t at = m_iReadyAt.load();
    if (at == 0) return true;
    if (at == kNever) return false;
    if (m_eClock == eClock::Virtual) return at <= nowMicros();
    // The coarse clock is read in user space and runs behind the loop's clock (steady_clock,
    // CLOCK_MONOTONIC here) by at most a tick.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const auto coarse = std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) +
                                                              std::chrono::nanoseconds(ts.tv_nsec));
    // A coarse time before the origin would give a negative difference, which as an unsigned
    // number would be huge and make everything look due.
    if (coarse <= m_origin) return false;
    // Because the coarse clock lags, work may be reported about a tick late, but not early.
    return at <= uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(coarse - m_origin).count());
}

// The caller must hold m_mutex. Posts are not considered here.
uint64_t HeadlessWindowSystem::nextDue() const {
    uint64_t due = kNever;
    if (!m_delayedOrder.empty()) due = m_delayedOrder.begin()->first;
    for (const auto& [id, t] : m_timers) due = std::min(due, t.due);
    return due;
}

size_t HeadlessWindowSystem::pump() {
    size_t ran = 0;

    // Posts queued before this call; posts made while they run wait for the next round.
    std::deque<std::function<void()>> posts;
    {
        std::lock_guard lock(m_mutex);
        // Swapping out the whole queue bounds the round: a callback that posts itself again cannot
        // keep this loop going.
        posts.swap(m_posts);
        noteReadyTime();
    }
    for (auto& fn : posts) {
        fn();
        ++ran;
    }

    // Read once for the whole round, so tasks that come due while callbacks run wait for the next
    // one. On the virtual clock a postAfter with delay 0 made by a callback is due at this same
    // time and still runs below.
    const uint64_t now = nowMicros();
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_delayedOrder.empty() || m_delayedOrder.begin()->first > now) break;
            const TaskId id = m_delayedOrder.begin()->second;
            m_delayedOrder.erase(m_delayedOrder.begin());
            auto it = m_delayed.find(id);
            fn = std::move(it->second.fn);
            m_delayed.erase(it);
            noteReadyTime();
        }
        fn();
        ++ran;
    }

    // Timers due now, each once; re-armed from the tick so that missed periods are not caught up.
    std::vector<TaskId> due;
    {
        std::lock_guard lock(m_mutex);
        // Only ids are collected, since callbacks can add or erase timers while the list is worked
        // through.
        for (const auto& [id, t] : m_timers)
            if (t.due <= now) due.push_back(id);
    }
    for (TaskId id : due) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_timers.find(id);
            if (it == m_timers.end()) continue;  // stopped by an earlier callback
            fn = it->second.fn;
        }
        fn();
        ++ran;
        const uint64_t after = nowMicros();
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(id);
        if (it != m_timers.end()) it->second.due = after + it->second.periodMicros;
        noteReadyTime();
    }
    // Painting comes after the callbacks, so it sees their changes; it does not add to the count
    // returned.
    if (!m_windows.empty() && isMainThread()) paintWindows();
    return ran;
}

size_t HeadlessWindowSystem::runUntilIdle(size_t maxRounds) {
    size_t ran = 0;
    // The limit on rounds ends the loop even when callbacks keep posting new work.
    for (size_t round = 0; round < maxRounds; ++round) {
        {
            std::lock_guard lock(m_mutex);
            // On the real clock the check always passes, and a pump that runs nothing ends the
            // loop instead.
            const uint64_t now = m_eClock == eClock::Virtual ? m_iVirtualMicros : 0;
            const bool ready = !m_posts.empty() ||
                               (m_eClock == eClock::Virtual ? nextDue() <= now : true);
            if (!ready) break;
        }
        const size_t n = pump();
        ran += n;
        if (n == 0) break;
    }
    return ran;
}

// Moves virtual time from one due time to the next, so each callback sees the time it was due.
// With a 10 ms timer started at 0, advance(35) runs it at 10, 20 and 30 ms and leaves the clock at
// 35.
void HeadlessWindowSystem::advance(uint64_t ms) {
    if (m_eClock != eClock::Virtual) return;
    runUntilIdle();
    uint64_t target;
    {
        std::lock_guard lock(m_mutex);
        target = m_iVirtualMicros + ms * 1000;
    }
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            const uint64_t due = nextDue();
            if (due > target) break;
            // Work already overdue leaves the clock where it is; it is not set back.
            if (due > m_iVirtualMicros) m_iVirtualMicros = due;
        }
        if (runUntilIdle() == 0) break;  // nothing ran although due: avoid spinning
    }
    {
        std::lock_guard lock(m_mutex);
        m_iVirtualMicros = target;
    }
    runUntilIdle();
}

// Moves the clock in a single step, as if the loop had been held up. The 10 ms timer runs once
// after jump(35) and is next due at 45 ms.
void HeadlessWindowSystem::jump(uint64_t ms) {
    if (m_eClock != eClock::Virtual) return;
    {
        std::lock_guard lock(m_mutex);
        m_iVirtualMicros += ms * 1000;
    }
    runUntilIdle();
}

size_t HeadlessWindowSystem::waitAndPump(std::chrono::milliseconds timeout) {
    {
        // The due time is read and the wait begun under one lock, so a post cannot slip in between
        // unnoticed. The lock is released before the callbacks run.
        std::unique_lock lock(m_mutex);
        auto wake = std::chrono::steady_clock::now() + timeout;
        if (m_eClock == eClock::Real) {
            const uint64_t due = nextDue();
            if (due != kNever) {
                auto dueTime = m_origin + std::chrono::microseconds(due);
                if (dueTime < wake) wake = dueTime;
            }
        }
        m_cvPosted.wait_until(lock, wake, [this] { return !m_posts.empty(); });
    }
    return runUntilIdle();
}

// False does not mean idle: delayed tasks and timers that are due are not counted.
bool HeadlessWindowSystem::hasPendingPosts() const {
    std::lock_guard lock(m_mutex);
    return !m_posts.empty();
}

size_t HeadlessWindowSystem::timerCount() const {
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

size_t HeadlessWindowSystem::delayedCount() const {
    std::lock_guard lock(m_mutex);
    return m_delayed.size();
}

uint32_t HeadlessWindowSystem::terminateRequests() const {
    std::lock_guard lock(m_mutex);
    return m_iTerminateRequests;
}

// Returns a copy made under the lock, so the caller can go through it while further launches are
// recorded.
std::vector<HeadlessWindowSystem::LaunchRequest> HeadlessWindowSystem::launchRequests() const {
    std::lock_guard lock(m_mutex);
    return m_launches;
}

}  // namespace ZT::WINSYS
