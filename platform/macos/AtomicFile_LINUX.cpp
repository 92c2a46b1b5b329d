#include "AtomicFile_LINUX.h"

#include "RandomBytes_LINUX.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

// A hard link where the file system has them, else a rename that replaces nothing.
bool renameWithoutReplacing(int folderFd, const std::string& from, const std::string& to) {
    if (::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
        ::unlinkat(folderFd, from.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return false;
    return ::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    return renameWithoutReplacing(AT_FDCWD, from, to);
}

uint64_t unpredictableNumber() noexcept {
    uint64_t n = 0;
    if (randomBytes(&n, sizeof n)) return n;
    // Without the kernel's entropy: unique in this process at least.
    static std::atomic<uint64_t> s_counter{0};
    const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now * 0x9E3779B97F4A7C15ull) ^ (uint64_t(::getpid()) << 40) ^ s_counter++;
}

bool writeFileAtomically(const std::string& path, std::string_view data, unsigned diskWaits) {
    // Made here and never through a link: whatever another program put at a name is left alone,
    // and another name is tried.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(unpredictableNumber());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && (!(diskWaits & eSyncFile) || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = diskWaits & eNoReplace ? renameWithoutReplacing(temp, path) : std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The new file is in place whatever the folder's sync gives: a caller must not take it for
    // a file not written.
    if (diskWaits & eSyncFolder) syncFolderOf(path);
    return true;
}

}  // namespace ZT::MACOS
