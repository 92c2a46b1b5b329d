#pragma once
// The files of the offline cache: the cache file itself, and beside it the kept files
// "<cache>.kept.<pid>.<n>" (n unpredictable, so that no name is made twice). A process whose end
// finds the cache's lock held by another keeps its events in such a file, for the next start
// that holds the lock. A start that takes events in holds each file it took them from as a claim:
// the cache file renamed to a kept name, or a kept file, locked (flock) by this process for as
// long as it sends their events, and removed once the service has them all. A kill or a crash
// lets go of the lock and leaves the events on disk for the next start; no other start takes a
// file that is claimed. Nothing here follows a link another program put at a name.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <cpprest/json.h>

namespace zt::uret {

// The most kept files beside one cache, and their bytes together: the oldest go first beyond.
constexpr size_t kMaxKeptFiles = 100;
constexpr size_t kMaxKeptBytes = size_t(4) << 20;

// A file whose events this process took in; its lock is held while `fd` is open.
struct ClaimedFile {
    std::filesystem::path path;
    int fd = -1;
    std::vector<web::json::value> events;
};

// The valid events of the cache file; nothing when it is missing or empty. A file that is no JSON
// array, a link, or larger than any this writer makes, is set aside ("<file>.corrupt", replacing
// an older one, with a trace line), or removed when it is above the bound. Under the cache's lock.
std::vector<web::json::value> readCacheFile(const std::filesystem::path& cache);

// Under the cache's lock: the cache file's events and those of the kept files no live process
// claims, newest files first within the kept files' bound (older ones are removed with a trace
// line), each file claimed. The cache file goes to a kept name of this process's.
std::vector<ClaimedFile> claimCacheFiles(const std::filesystem::path& cache);

// Lets go of a claim: the file is removed first when `remove`, else left for the next start.
void releaseClaim(ClaimedFile& claim, bool remove);

// Without the cache's lock: the text as a new kept file, whole or not at all, then the oldest
// kept files no process claims removed beyond the bound. False (with a trace line) when it could
// not be written.
bool writeKeptFile(const std::filesystem::path& cache, const std::string& text);

// Under the cache's lock: removes what killed writers left (the cache's temporary files, and the
// kept files' temporary files once they are 10 minutes old) and a set-aside damaged cache once
// it is 30 days old.
void removeStaleCacheFiles(const std::filesystem::path& cache);

}  // namespace zt::uret
