/*
 * Serves one disk file through a stdio stream and keeps the state that callers test instead of
 * catching errors. Both open forms close an earlier file, turn down paths that are not regular
 * files and hand the stream to finishOpen, which takes the lock and sets m_pFile. From then on a
 * failed transfer moves the state to eError, and a successful seek64 moves it back to eOpen. close
 * also has to run after a failed open, because eError is not eClosed.
 */
#include "FileStorage_GP.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "FileLock_GP.h"
#include "FileManager_GP.h"

namespace ZT::GP {

namespace {

// Null for eAccessNone or an unknown value, which both open forms use as their validity test.
const char* openMode(IStorage::eAccessMode access) {
    switch (access) {
        // "e": close-on-exec, so a program the host starts holds no file of ours.
        case IStorage::eRead: return "rbe";
        case IStorage::eWrite: return "wbe";
        case IStorage::eReadWrite: return "r+be";
        default: return nullptr;
    }
}

// False for an existing object that is not a regular file; a missing path is fine.
bool isRegularOrMissing(const std::string& path) {
    struct stat st{};
    // stat follows links, so a link to a regular file passes. Any stat failure counts as missing
    // and is left for fopen to report.
    if (::stat(path.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode);
}

// A signal can interrupt a waiting flock with EINTR, which is no refusal. With LOCK_NB a lock held
// elsewhere fails with another errno and ends the loop at once.
bool flockRetrying(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

FileStorage::~FileStorage() {
    if (m_state != eClosed) close();
}

// Takes ownership of file: a refused lock closes it here, so m_pFile is set only on success. With
// eNoLock, locked keeps its initial true.
bool FileStorage::finishOpen(std::FILE* file, eAccessMode access, eLockingMode locking, bool lockThroughFilesystem) {
    if (!file) {
        m_state = eError;
        return false;
    }
    bool locked = true;
    if (locking == eLockExclusiveNoWait || locking == eLockExclusiveWait) {
        if (lockThroughFilesystem) {
            const zt::filesystem::file_handle handle{file, -1};
            locked = locking == eLockExclusiveNoWait ? zt::filesystem::try_lock_file(handle)
                                                     : zt::filesystem::lock_file(handle);
        } else {
            locked = flockRetrying(::fileno(file), locking == eLockExclusiveNoWait ? LOCK_EX | LOCK_NB : LOCK_EX);
        }
    }
    if (!locked) {
        std::fclose(file);
        m_state = eError;
        return false;
    }
    m_pFile = file;
    m_bLocked = locking == eLockExclusiveNoWait || locking == eLockExclusiveWait;
    m_access = access;
    m_state = eOpen;
    return true;
}

bool FileStorage::open(const FileName& name, eAccessMode access, eLockingMode locking) {
    if (m_state != eClosed) close();
    if (!openMode(access)) return false;
    if (access == eWrite && (name.getMode() != FileName::eFile || !name.getType())) return false;
    // "r+be" does not create a file, so a missing one has to exist before fopen.
    if (access == eWrite || access == eReadWrite) FileManager::createFile(name);
    const std::string path = name.getSystemPath(true, true);
    if (!isRegularOrMissing(path)) return false;
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), openMode(access));
    if (!finishOpen(file, access, locking, false)) return false;
    setFileName(name);
    m_size = FileManager::getFileSize(m_fileName);
    return true;
}

bool FileStorage::open(const std::filesystem::path& path, eAccessMode access, eLockingMode locking) {
    if (m_state != eClosed) close();
    if (!isRegularOrMissing(path.native())) return false;
    if (!openMode(access)) return false;
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), openMode(access));
    if (!finishOpen(file, access, locking, true)) return false;
    m_path = path;
    m_fileName = FileName(path);
    struct stat st{};
    // Measures through the descriptor, so the size belongs to the opened file even if the path now
    // names another.
    m_size = ::fstat(::fileno(m_pFile), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    return true;
}

void FileStorage::close() {
    if (m_state == eClosed) return;
    if (m_pFile) {
        if (m_bLocked) {
            // Buffered bytes must reach the file before the lock goes; left to fclose, they would
            // be written after another holder could enter.
            std::fflush(m_pFile);
            zt::filesystem::unlock_file(zt::filesystem::file_handle{m_pFile, -1});
        }
        std::fclose(m_pFile);
    }
    m_pFile = nullptr;
    m_access = eAccessNone;
    m_state = eClosed;
    m_size = 0;
    m_fileName.clear();
    m_path.clear();
    m_bLocked = false;
}

void FileStorage::setFileName(const FileName& name) {
    m_fileName = name;
    m_path = name.getSystemPath(true, true);
}

size_t FileStorage::read(void* dst, size_t n) {
    if ((m_state != eOpen && m_state != eAtEnd) || !m_pFile) return 0;
    const size_t got = std::fread(dst, 1, n, m_pFile);
    // A short read is an error even at the end of the file: asking for 16 bytes with 10 left
    // returns 10 and sets eError.
    if (got < n) {
        m_state = eError;
        return got;
    }
    m_state = std::feof(m_pFile) ? eAtEnd : eOpen;
    return n;
}

size_t FileStorage::write(const void* src, size_t n) {
    if ((m_state != eOpen && m_state != eAtEnd) || !m_pFile) return 0;
    if (std::fwrite(src, 1, n, m_pFile) == n) {
        m_state = eOpen;
        return n;
    }
    m_state = eError;
    return 0;
}

int64_t FileStorage::getPos64() const {
    if (m_state == eClosed || !m_pFile) return -1;
    const off_t pos = ::ftello(m_pFile);
    // The interface's position query is const; a failure still marks the storage.
    if (pos < 0) const_cast<FileStorage*>(this)->m_state = eError;
    return static_cast<int64_t>(pos);
}

void FileStorage::seek64(int64_t offset, eSeekMode mode) {
    // The range check also guards the index into kOrigins.
    if (!m_pFile || mode < eSeekStart || mode > eSeekEnd) return;
    if (mode == eSeekCurrent && m_state != eOpen && m_state != eAtEnd) return;
    static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (::fseeko(m_pFile, static_cast<off_t>(offset), kOrigins[mode]) != 0) {
        m_state = eError;
        return;
    }
    if (m_state == eError) m_state = eOpen;
}

}  // namespace ZT::GP
