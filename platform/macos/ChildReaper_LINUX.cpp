#include "ChildReaper_LINUX.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace ZT::MACOS {

namespace {

// True once the child is reaped, here or by the host (one that ignores SIGCHLD, or reaps all).
bool reaped(pid_t pid, bool block) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    return got == pid || (got < 0 && errno == ECHILD);
}

// The pid travels in the argument itself: nothing is allocated that a process ending meanwhile
// would leave behind.
void* waiter(void* argument) {
    reaped(pid_t(reinterpret_cast<intptr_t>(argument)), true);
    return nullptr;
}

}  // namespace

bool keepThisModuleLoaded() noexcept {
    static std::once_flag s_once;
    static bool s_bKept = false;
    try {
        std::call_once(s_once, [] {
            Dl_info info{};
            if (dladdr(reinterpret_cast<void*>(&keepThisModuleLoaded), &info) == 0 || !info.dli_fname) return;
            // The reference is never given back: with it the module is not unmapped by any dlclose.
            s_bKept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
        });
    } catch (...) {
    }
    return s_bKept;
}

bool reapIfEnded(pid_t pid) noexcept { return reaped(pid, false); }

void reapWhenEnded(pid_t pid) noexcept {
    if (pid <= 0 || reaped(pid, false)) return;
    keepThisModuleLoaded();
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_t thread;
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0)
        pthread_create(&thread, &attributes, &waiter, reinterpret_cast<void*>(intptr_t(pid)));
    pthread_attr_destroy(&attributes);
}

}  // namespace ZT::MACOS
