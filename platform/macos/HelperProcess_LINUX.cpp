#include "HelperProcess_LINUX.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>

#include "ChildReaper_LINUX.h"

extern char** environ;

namespace ZT::MACOS {

namespace {

using Clock = std::chrono::steady_clock;

// At 3 or above: the child's 0, 1 and 2 are set up by number, and a host that closed one of its
// own would otherwise hand the pipe that number.
int aboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, INT_MAX));
}

// Through the system call: this C library's header for them lacks C linkage.
int pidfdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
void pidfdKill(int pidFd) { syscall(SYS_pidfd_send_signal, pidFd, SIGKILL, nullptr, 0); }

pid_t spawn(const std::string& path, const std::vector<std::string>& args, int stdoutFd) {
    std::vector<std::string> storage{path};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The pipe first: the two opens cannot take its number, which is 3 or above.
    bool ok = posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1) == 0 &&
              posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
              posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // The spawning thread's blocked and ignored signals are not the helper's business.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ok = ok && posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
         posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t pid = -1;
    if (ok && posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return ok ? pid : -1;
}

}  // namespace

void HelperProcess::cancel() noexcept {
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        if (m_runFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_runFd, &one, sizeof one);
        }
    } catch (...) {
    }
}

void HelperProcess::resume() noexcept {
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = false;
    } catch (...) {
    }
}

bool HelperProcess::isCancelled() const noexcept {
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelled;
    } catch (...) {
        return true;
    }
}

HelperProcess::Result HelperProcess::run(const std::string& path, const std::vector<std::string>& args,
                                         size_t maxBytes, unsigned timeoutMs) {
    Result result;
    const int cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        // A cancel from here on finds the descriptor; one before it, the flag.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cancelled) {
            if (cancelFd >= 0) close(cancelFd);
            result.outcome = eCancelled;
            return result;
        }
        m_runFd = cancelFd;
    }
    const auto endRun = [&] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_runFd = -1;
        }
        if (cancelFd >= 0) close(cancelFd);
    };
    int fds[2];
    if (path.empty() || cancelFd < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        endRun();
        return result;
    }
    const int readFd = aboveStandard(fds[0]);
    const int writeFd = aboveStandard(fds[1]);
    const pid_t pid = readFd >= 0 && writeFd >= 0 ? spawn(path, args, writeFd) : -1;
    if (writeFd >= 0) close(writeFd);
    if (pid < 0) {
        if (readFd >= 0) close(readFd);
        endRun();
        return result;
    }
    result.pid = pid;
    // Its end is told by a descriptor; without one (an old kernel), by looking every 10 ms.
    const int pidFd = pidfdOpen(pid);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Outcome outcome = eAnswered;
    bool endOfOutput = false, exited = false;
    while (!(endOfOutput && exited)) {
        pollfd p[3] = {{cancelFd, POLLIN, 0}, {readFd, POLLIN, 0}, {pidFd, POLLIN, 0}};
        if (endOfOutput) p[1].fd = -1;  // poll passes over negative descriptors
        if (exited) p[2].fd = -1;
        const int wait = pidFd < 0 && !exited ? std::min(millisecondsUntil(deadline), 10) : millisecondsUntil(deadline);
        if (poll(p, 3, wait) < 0 && errno != EINTR) {
            outcome = eTimedOut;
            break;
        }
        if (p[0].revents) {
            outcome = eCancelled;
            break;
        }
        if (p[1].revents) {
            char buffer[512];
            const ssize_t got = read(readFd, buffer, sizeof buffer);
            if (got > 0) {
                if (result.output.size() + size_t(got) > maxBytes) {
                    outcome = eOversized;
                    break;
                }
                result.output.append(buffer, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                endOfOutput = true;
            }
        }
        if (!exited && (pidFd < 0 || p[2].revents)) exited = reapIfEnded(pid);
        if (!(endOfOutput && exited) && Clock::now() >= deadline) {
            outcome = eTimedOut;
            break;
        }
    }
    if (!exited) {
        // Killed through its descriptor where there is one, so that no other process that
        // took its number after someone else reaped it can be hit.
        if (pidFd >= 0)
            pidfdKill(pidFd);
        else
            kill(pid, SIGKILL);
        result.killed = true;
        // Not waited for: a killed helper can take seconds to end (its last thread tears down
        // the driver's address space on a busy machine), and a cancel is to end the wait at once.
        reapWhenEnded(pid);
    }
    if (pidFd >= 0) close(pidFd);
    close(readFd);
    endRun();
    result.outcome = outcome;
    if (outcome != eAnswered) result.output.clear();
    return result;
}

}  // namespace ZT::MACOS
