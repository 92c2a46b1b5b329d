#pragma once
// What a program started now (fork and exec, as a host starts one) holds open: one line per
// descriptor, "<number> <what it leads to>" (a path, "socket:[...]", "pipe:[...]"). Its standard
// output is the pipe it answers through, and its own listing opens a folder under /proc.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ZT::TEST {

inline std::string descriptorsOfAChild() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl("/bin/sh", "sh", "-c", "exec find /proc/self/fd -mindepth 1 -printf '%f %l\\n'", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

}  // namespace ZT::TEST
