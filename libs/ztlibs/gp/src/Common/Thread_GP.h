#pragma once
// Naming and scheduling of threads.
#include <pthread.h>

#include <string>

namespace zt::this_thread {
pthread_t native_handle() noexcept;
// Names the calling thread; throws std::invalid_argument("Thread name is too long.") when the
// system refuses the name (on Linux at most 15 bytes).
void set_name(const std::string& name);
}  // namespace zt::this_thread

namespace zt::thread {
// Moves the thread to plain time-sharing, then marks it as a batch (non-interactive) thread.
// Failures are reported on standard error; the call always returns.
void set_low_priority(pthread_t handle);
}  // namespace zt::thread
