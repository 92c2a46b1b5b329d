/*
 * Puts its own versions of the C library's sync calls in front, so that a host can count those
 * that block while its plug-ins run. Each wrapper calls note(), which raises a shared counter only
 * while countDiskWaits has switched counting on, then forwards to the next definition, looked up
 * once and kept. The flag and the counter are atomic because calls may come from several threads.
 */
#include "DiskWaits_TOOLS.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> s_counting{false};
std::atomic<size_t> s_count{0};

void note() {
    if (s_counting.load()) ++s_count;
}

// The next definition in the lookup order: the C library's.
template <typename F>
F next(const char* name) {
    // RTLD_NEXT searches behind this module; a default lookup could find the wrapper itself and
    // recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace ZT::TOOLS {

// Switching on does not reset the count: it adds up over all counted stretches.
void countDiskWaits(bool on) { s_counting = on; }
size_t diskWaitsCounted() { return s_count.load(); }

}  // namespace ZT::TOOLS

extern "C" {

int fsync(int fd) {
    note();
    static const auto real = next<int (*)(int)>("fsync");
    return real ? real(fd) : (errno = ENOSYS, -1);
}

int fdatasync(int fd) {
    note();
    static const auto real = next<int (*)(int)>("fdatasync");
    return real ? real(fd) : (errno = ENOSYS, -1);
}

int syncfs(int fd) {
    note();
    static const auto real = next<int (*)(int)>("syncfs");
    return real ? real(fd) : (errno = ENOSYS, -1);
}

void sync() {
    note();
    static const auto real = next<void (*)()>("sync");
    if (real) real();
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
    if (flags & SYNC_FILE_RANGE_WAIT_AFTER) note();
    static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return real ? real(fd, offset, count, flags) : (errno = ENOSYS, -1);
}

int msync(void* address, size_t length, int flags) {
    // MS_ASYNC does not wait for the disk, so such a call is forwarded uncounted.
    if (flags & MS_SYNC) note();
    static const auto real = next<int (*)(void*, size_t, int)>("msync");
    return real ? real(address, length, flags) : (errno = ENOSYS, -1);
}

}  // extern "C"
