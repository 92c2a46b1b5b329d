#pragma once
// The calling thread's CPU time as a chrono clock: a benchmark that times two paths against each
// other in turn is not charged for the time its thread spends preempted on a busy machine.
#include <chrono>
#include <ctime>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(rep(ts.tv_sec) * 1000000000 + rep(ts.tv_nsec)));
    }
};
