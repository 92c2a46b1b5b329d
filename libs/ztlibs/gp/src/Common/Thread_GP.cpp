/*
 * Names the calling thread and lowers a given thread's scheduling class through the POSIX thread
 * calls.
 */
#include "Thread_GP.h"

#include <sched.h>

#include <iostream>
#include <stdexcept>

namespace zt::this_thread {

pthread_t native_handle() noexcept { return pthread_self(); }

void set_name(const std::string& name) {
    if (pthread_setname_np(pthread_self(), name.c_str()) != 0)
        throw std::invalid_argument("Thread name is too long.");
}

}  // namespace zt::this_thread

namespace zt::thread {

namespace {
// Takes the error as an argument because the pthread calls return it instead of setting errno.
void reportFailure(int err) {
    std::cerr << "Could not set thread priority! error: " << err << std::endl;
}
}  // namespace

void set_low_priority(pthread_t handle) {
    sched_param param{};
    // Both policies below accept only a static priority of 0.
    param.sched_priority = 0;
    if (const int err = pthread_setschedparam(handle, SCHED_OTHER, &param); err != 0) reportFailure(err);
    if (const int err = pthread_setschedparam(handle, SCHED_BATCH, &param); err != 0) reportFailure(err);
}

}  // namespace zt::thread
