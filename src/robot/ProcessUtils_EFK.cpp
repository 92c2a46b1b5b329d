/*
 * Gets the current process id from getpid and a process's name from Linux's /proc/<pid>/comm.
 */
#include "ProcessUtils_EFK.h"

#include <fcntl.h>
#include <unistd.h>

namespace ZT::EFK {

int ProcessUtils::getProcessId() { return static_cast<int>(::getpid()); }

std::string ProcessUtils::getProcessName(int pid) {
    if (pid <= 0) return {};
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return {};
    // The kernel ends comm with a newline, which the loop below strips: "bash\n" becomes "bash".
    std::string name(buffer, size_t(n));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
    return name;
}

}  // namespace ZT::EFK
