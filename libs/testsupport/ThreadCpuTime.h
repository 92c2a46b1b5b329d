#pragma once
// The calling thread's CPU time: a time bound a test checks is charged only for the work of the
// thread it measures, so a loaded machine (other jobs, a sanitizer) cannot fail it at random.
#include <chrono>
#include <ctime>

namespace ZT::TEST {

inline std::chrono::nanoseconds threadCpuTime() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace ZT::TEST
