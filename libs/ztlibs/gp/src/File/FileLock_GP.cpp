#include "FileLock_GP.h"

#include <sched.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace zt::filesystem {

namespace {

// Serialises the lock calls of this process. It is held only around calls that return at once:
// a thread waiting for a busy file waits outside it, or the unlock that would free the file
// could never run.
std::atomic<bool> thread_lock{false};

class SpinGuard {
public:
    SpinGuard() {
        while (thread_lock.exchange(true, std::memory_order_acquire)) sched_yield();
    }
    ~SpinGuard() { thread_lock.store(false, std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;
};

int descriptorOf(const file_handle& handle) {
    if (handle.fd >= 0) return handle.fd;
    return handle.file ? ::fileno(handle.file) : -1;
}

void reportInvalid() {
    std::cerr << "filesystem: invalid file or descriptor" << std::endl;
}

void reportErrno(int error) {
    std::cerr << "filesystem: " << std::strerror(error) << std::endl;
}

}  // namespace

bool lock_file(const file_handle handle) {
    int fd;
    {
        SpinGuard guard;
        fd = descriptorOf(handle);
        if (fd < 0) {
            reportInvalid();
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) {
            reportErrno(errno);
            return false;
        }
    }
    // Busy: wait without holding the spin lock.
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0) return true;
        if (errno != EINTR) break;
    }
    reportErrno(errno);
    return false;
}

bool try_lock_file(const file_handle handle) {
    SpinGuard guard;
    const int fd = descriptorOf(handle);
    if (fd < 0) {
        reportInvalid();
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) reportErrno(errno);
    return false;
}

bool unlock_file(const file_handle handle) {
    SpinGuard guard;
    const int fd = descriptorOf(handle);
    if (fd < 0) {
        reportInvalid();
        return false;
    }
    if (::flock(fd, LOCK_UN) == 0) return true;
    reportErrno(errno);
    return false;
}

}  // namespace zt::filesystem
