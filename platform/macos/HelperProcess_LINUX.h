#pragma once
// A short-lived helper program whose short answer on standard output is all that is wanted: it
// runs in a process of its own (posix_spawn, safe in a host full of threads), with standard
// input and error on /dev/null and no other descriptor of this process, for a bounded time, and
// it is always reaped. Another thread may cancel the wait: the helper is killed at once, and a
// killed helper is reaped by a waiter of its own, so its end is never waited for.
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ZT::MACOS {

class HelperProcess {
public:
    enum Outcome {
        eAnswered,    // ended on its own within the bound; the output is what it printed
        eNotStarted,  // missing, not executable, or no pipe or process to be had
        eOversized,   // printed more than the answer may hold: killed
        eTimedOut,    // had not ended at the bound: killed
        eCancelled,   // cancelled before or while it ran: killed (or never started)
    };
    struct Result {
        Outcome outcome = eNotStarted;
        std::string output;  // only with eAnswered
        pid_t pid = -1;      // the process that ran, reaped (a killed one once it ends); -1: none started
        bool killed = false;
    };

    // Holds nothing between runs: a process-wide one needs no start-up and no teardown.
    constexpr HelperProcess() = default;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Runs `path` with `args` and reads its standard output, at most `maxBytes`, until it ends or
    // `timeoutMs` has passed. Its exit status is not looked at: what a sanitizer or a library
    // prints or returns at the helper's end does not change the answer. One run at a time.
    Result run(const std::string& path, const std::vector<std::string>& args, size_t maxBytes, unsigned timeoutMs);

    // Any thread, never blocks: a run under way ends at once (its helper killed, and reaped by a
    // detached waiter once it has ended), and every later run answers eCancelled without starting
    // anything, until resume().
    void cancel() noexcept;
    void resume() noexcept;
    bool isCancelled() const noexcept;

private:
    mutable std::mutex m_mutex;  // held only for the two fields, never while waiting
    bool m_cancelled = false;
    int m_runFd = -1;  // the run's eventfd, written to cancel it
};

}  // namespace ZT::MACOS
