#pragma once
// A file system without hard links (FAT, some network shares) for a test program: while
// `refused()` is set, link() and linkat() fail with EPERM as it does there, and counts the refusal. The
// definition below replaces the C library's for the whole program, so this header is included by
// exactly one source file of a test program.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace hard_links {

inline std::atomic<bool>& refused() {
    static std::atomic<bool> r{false};
    return r;
}

inline std::atomic<int>& refusals() {
    static std::atomic<int> n{0};
    return n;
}

// Hard links refused for the scope's life.
class Refused {
public:
    Refused() { refused() = true; }
    ~Refused() { refused() = false; }
    Refused(const Refused&) = delete;
    Refused& operator=(const Refused&) = delete;
};

}  // namespace hard_links

extern "C" int link(const char* from, const char* to) {
    if (hard_links::refused()) {
        ++hard_links::refusals();
        return errno = EPERM, -1;
    }
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "link"));
    return real ? real(from, to) : (errno = ENOSYS, -1);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (hard_links::refused()) {
        ++hard_links::refusals();
        return errno = EPERM, -1;
    }
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(::dlsym(RTLD_NEXT, "linkat"));
    return real ? real(fromFolder, from, toFolder, to, flags) : (errno = ENOSYS, -1);
}
