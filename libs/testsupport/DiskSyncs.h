#pragma once
// Records the waits for the disk (fsync, fdatasync) that a test program makes: which file or
// folder each was for. The definitions below replace the C library's for the whole program and
// pass each call on, so this header is included by exactly one source file of a test program.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

namespace disk_syncs {

struct Sync {
    std::string path;  // as /proc/self/fd tells it
    bool folder = false;
};

inline std::mutex& mutex() {
    static std::mutex m;
    return m;
}

inline std::vector<Sync>& log() {
    static std::vector<Sync> l;
    return l;
}

inline void note(int fd) {
    Sync s;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    if (n > 0) s.path.assign(target, size_t(n));
    struct stat st {};
    s.folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    std::lock_guard<std::mutex> lock(mutex());
    log().push_back(std::move(s));
}

// The waits since the last call whose path starts with `prefix` (another test's threads may
// wait for files of their own meanwhile); forgets all.
inline std::vector<Sync> takeBelow(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex());
    std::vector<Sync> mine;
    for (Sync& s : log())
        if (s.path.compare(0, prefix.size(), prefix) == 0) mine.push_back(std::move(s));
    log().clear();
    return mine;
}

// While set, a wait for a folder fails with EIO after it is recorded, as on a failing disk.
inline std::atomic<bool>& failFolders() {
    static std::atomic<bool> fail{false};
    return fail;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace disk_syncs

extern "C" int fsync(int fd) {
    disk_syncs::note(fd);
    struct stat st {};
    if (disk_syncs::failFolders() && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return errno = EIO, -1;
    static const auto real = disk_syncs::next<int (*)(int)>("fsync");
    return real ? real(fd) : (errno = ENOSYS, -1);
}

extern "C" int fdatasync(int fd) {
    disk_syncs::note(fd);
    static const auto real = disk_syncs::next<int (*)(int)>("fdatasync");
    return real ? real(fd) : (errno = ENOSYS, -1);
}
