// ZTOpenGLVersion, the helper every bundle carries in Contents/Helpers: asks for the OpenGL
// version of a 3.2 core-profile context and prints it in the answer's short form ("OpenGL
// 4.5\n"), or nothing when there is none. The graphics driver, its compiler and its threads load
// here instead of in the host. It ends without running any exit handler or static destructor: the
// driver's teardown is nobody's business, and a leak checker has nothing to say after the answer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "OpenGLVersion_LINUX.h"

int main() {
    using ZT::MACOS::OpenGLVersion;
    // Whatever a driver prints goes to /dev/null: standard output carries the answer alone.
    const int answerFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answerFd < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(1);
    close(null);
    uint32_t major = 0, minor = 0;
    const std::string answer = OpenGLVersion::query(major, minor) ? OpenGLVersion::answerText(major, minor) : "";
    for (size_t done = 0; done < answer.size();) {
        const ssize_t n = write(answerFd, answer.data() + done, answer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(1);
        done += size_t(n);
    }
    _exit(answer.empty() ? 1 : 0);
}
