#pragma once
// Reading and writing whole JSON files. Writers replace the file through a temporary file in
// the same folder, so a reader (or a kill) never meets half a file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <cpprest/json.h>

namespace zt::uret {

// Files above this size are not read as caches.
constexpr std::uintmax_t kMaxCacheFileBytes = 4u << 20;

// Throws std::invalid_argument("file: <path> does not exist.") when the path does not exist,
// and what readJson throws for bad content.
web::json::value readJsonFromFile(const std::filesystem::path& path);
// Throws std::invalid_argument("<path> is not a valid filename.") for a relative path, and
// std::runtime_error when the temporary file cannot be written or renamed; the old file is
// then untouched.
void writeJsonToFile(const std::filesystem::path& path, const web::json::value& value);
// The same with the JSON text already made.
void writeJsonTextToFile(const std::filesystem::path& path, const std::string& text);

// How long a cache file's lock is tried for before the caller goes on without it: another
// process may hold it for as long as it likes (stopped in a debugger, on a stalled disk).
constexpr std::chrono::milliseconds kCacheLockWait{40};

// An exclusive advisory lock on "<path>.lock" beside a cache file, shared with other processes,
// tried for at most `wait`; locked() tells whether it was had.
class CacheFileLock {
public:
    explicit CacheFileLock(const std::filesystem::path& cacheFile, std::chrono::milliseconds wait = kCacheLockWait);
    ~CacheFileLock();
    CacheFileLock(const CacheFileLock&) = delete;
    CacheFileLock& operator=(const CacheFileLock&) = delete;
    bool locked() const { return m_bLocked; }

private:
    int m_fd = -1;
    bool m_bLocked = false;
};

}  // namespace zt::uret
