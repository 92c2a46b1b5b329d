#include "AtomicFile_LINUX.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace ZT::MACOS {

namespace {

bool writeAll(int fd, std::string_view data) {
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A rename is only lasting once the folder that holds the name is on the disk.
bool syncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view data, unsigned diskWaits) {
    static std::atomic<unsigned> s_counter{0};
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(s_counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && (!(diskWaits & eSyncFile) || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    // A link takes a name only where none is; the temporary name then goes.
    if (ok) ok = diskWaits & eNoReplace ? ::link(temp.c_str(), path.c_str()) == 0 : std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok || (diskWaits & eNoReplace)) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        if (!ok) return false;
    }
    // The new file is in place either way; a folder that could not be synced is still reported.
    return !(diskWaits & eSyncFolder) || syncFolderOf(path);
}

}  // namespace ZT::MACOS
