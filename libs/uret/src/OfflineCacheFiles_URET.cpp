#include "OfflineCacheFiles_URET.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>

#include "AtomicFile_LINUX.h"
#include "DebugTrace_GP.h"
#include "JsonFile_URET.h"
#include "Json_URET.h"

namespace zt::uret {

namespace {

const char* const kTraceGroup = "+ZT.uret";
const std::string kKeptInfix = ".kept.";

constexpr time_t kStaleTemporarySeconds = 10 * 60;            // a writer holds its temporary for milliseconds
constexpr time_t kStaleDamagedSeconds = 30 * 24 * 60 * 60;    // long enough for anyone to look at it

void trace(const std::string& text) { ZT::GP::DebugTrace::printLine(kTraceGroup, text); }
// What a held lock brings about in the normal course, printed only when asked for.
void traceDropped(const std::string& path) {
    ZT::GP::DebugTrace::printLine(kTraceGroup + 1, "usage events " + path + " dropped: too many kept");
}

bool isNumber(const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<number>.<number>".
bool isNumberPair(const std::string& t) {
    const size_t dot = t.find('.');
    return dot != std::string::npos && isNumber(t.substr(0, dot)) && isNumber(t.substr(dot + 1));
}

int openForReading(const std::filesystem::path& path) {
    // Not blocking on a FIFO another program put at the name.
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

bool readAll(int fd, size_t size, std::string& out) {
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    out.resize(done);
    return done == size;
}

// The valid events of an open file; `damaged` when it is no JSON array or above the bound.
std::vector<web::json::value> readEvents(int fd, const struct stat& st, bool& damaged) {
    std::vector<web::json::value> out;
    damaged = false;
    if (st.st_size == 0) return out;
    if (uintmax_t(st.st_size) > kMaxCacheFileBytes) {
        damaged = true;
        return out;
    }
    std::string text;
    if (!readAll(fd, size_t(st.st_size), text)) return out;
    try {
        std::istringstream in(text);
        web::json::value v = readJson(in);
        damaged = !v.is_array();
        if (!damaged)
            for (web::json::value& e : v.as_array())
                if (json::validateEvent(e)) out.push_back(std::move(e));
    } catch (const std::exception&) {
        damaged = true;
    }
    return out;
}

// A damaged cache is kept as "<file>.corrupt", replacing one kept before, so that it can still
// be looked at; one above the bound is only removed. Under the cache's lock.
void setAsideDamagedCache(const std::filesystem::path& path, uintmax_t size) {
    if (size > kMaxCacheFileBytes) {
        if (::unlink(path.c_str()) == 0) trace("damaged usage cache " + path.string() + " removed");
        return;
    }
    std::filesystem::path kept = path;
    kept += ".corrupt";
    if (std::rename(path.c_str(), kept.c_str()) == 0)
        trace("damaged usage cache " + path.string() + " kept as " + kept.string());
    else
        trace("damaged usage cache " + path.string() + " could not be kept aside");
}

// Opens the cache file and reads its events; fd stays open when `keepOpen` and the file was read.
std::vector<web::json::value> openCacheFile(const std::filesystem::path& cache, bool keepOpen, int& fd) {
    fd = openForReading(cache);
    if (fd < 0) {
        if (errno == ELOOP) setAsideDamagedCache(cache, 0);  // a link is no cache of ours
        return {};
    }
    struct stat st {};
    bool damaged = false;
    std::vector<web::json::value> events;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        events = readEvents(fd, st, damaged);
        if (damaged) setAsideDamagedCache(cache, uintmax_t(st.st_size));
    }
    if (!keepOpen || damaged) {
        ::close(fd);
        fd = -1;
    }
    return events;
}

struct Entry {
    std::filesystem::path path;
    timespec modified{};
    uintmax_t size = 0;
};

// The regular files beside the cache whose names continue its own after `infix` as `matches`
// tells, oldest first.
template <typename Matches>
std::vector<Entry> filesBeside(const std::filesystem::path& cache, const std::string& infix, Matches matches) {
    const std::string prefix = cache.filename().string() + infix;
    std::vector<Entry> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cache.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !matches(name.substr(prefix.size()))) continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back({entry.path(), st.st_mtim, uintmax_t(st.st_size)});
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec < b.modified.tv_nsec;
        return a.path < b.path;
    });
    return out;
}

std::vector<Entry> keptFiles(const std::filesystem::path& cache) { return filesBeside(cache, kKeptInfix, isNumberPair); }

// The kept file's descriptor, locked, when no live process claims it and it is still there.
int lockKeptFile(const std::filesystem::path& path, struct stat& st) {
    const int fd = openForReading(path);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Keeps the newest kept files within the bound; of the older ones, those no process claims are
// removed. With `taken` (under the cache's lock) the files kept are claimed and read into it, and
// files claimed by live processes, this one's among them, are neither counted nor touched; a
// writer without the lock counts every file, and locks only those it removes.
void boundKeptFiles(const std::filesystem::path& cache, std::vector<ClaimedFile>* taken) {
    std::vector<Entry> files = keptFiles(cache);
    const size_t takenBefore = taken ? taken->size() : 0;
    size_t count = 0;
    uintmax_t bytes = 0;
    bool full = false;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const bool fits = !full && count < kMaxKeptFiles && bytes + it->size <= kMaxKeptBytes;
        if (fits && !taken) {
            ++count;
            bytes += it->size;
            continue;
        }
        full = full || !taken;
        struct stat st {};
        const int fd = lockKeptFile(it->path, st);
        if (fd < 0) continue;  // claimed by a live process: it goes when that one is done
        if (!fits) {
            full = true;
            if (::unlink(it->path.c_str()) == 0) traceDropped(it->path.string());
            ::close(fd);
            continue;
        }
        ++count;
        bytes += it->size;
        bool damaged = false;
        std::vector<web::json::value> events = readEvents(fd, st, damaged);
        if (damaged || events.empty()) {
            if (damaged) trace("damaged usage events " + it->path.string() + " removed");
            ::unlink(it->path.c_str());
            ::close(fd);
            continue;
        }
        taken->push_back({it->path, fd, std::move(events)});
    }
    // Oldest first, as they were queued.
    if (taken) std::reverse(taken->begin() + std::ptrdiff_t(takenBefore), taken->end());
}

// A kept name of this process's that no file holds.
std::filesystem::path newKeptName(const std::filesystem::path& cache) {
    std::filesystem::path kept = cache;
    kept += kKeptInfix + std::to_string(::getpid()) + "." + std::to_string(ZT::MACOS::unpredictableNumber());
    return kept;
}

}  // namespace

std::vector<web::json::value> readCacheFile(const std::filesystem::path& cache) {
    int fd = -1;
    return openCacheFile(cache, false, fd);
}

std::vector<ClaimedFile> claimCacheFiles(const std::filesystem::path& cache) {
    std::vector<ClaimedFile> out;
    int fd = -1;
    std::vector<web::json::value> events = openCacheFile(cache, true, fd);
    if (fd >= 0) {
        // Locked before it takes a kept name, so that no other start takes it meanwhile.
        bool claimed = false;
        if (!events.empty() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (int attempt = 0; attempt < 4 && !claimed; ++attempt) {
                const std::filesystem::path kept = newKeptName(cache);
                claimed = ZT::MACOS::renameWithoutReplacing(cache.string(), kept.string());
                if (claimed) out.push_back({kept, fd, std::move(events)});
                else if (errno != EEXIST) break;
            }
        }
        if (!claimed) ::close(fd);
    }
    boundKeptFiles(cache, &out);
    return out;
}

void releaseClaim(ClaimedFile& claim, bool remove) {
    if (claim.fd < 0) return;
    // Removed while still locked: a start that meets the file afterwards finds it gone.
    if (remove) ::unlink(claim.path.c_str());
    ::close(claim.fd);
    claim.fd = -1;
}

bool writeKeptFile(const std::filesystem::path& cache, const std::string& text) {
    int error = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (ZT::MACOS::writeFileAtomically(newKeptName(cache).string(), text, ZT::MACOS::eNoSync | ZT::MACOS::eNoReplace)) {
            boundKeptFiles(cache, nullptr);
            return true;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    trace("usage events could not be kept beside " + cache.string() + ": " + std::strerror(error));
    return false;
}

void removeStaleCacheFiles(const std::filesystem::path& cache) {
    // Every write of the cache file happens under its lock, which the caller holds.
    for (const Entry& e : filesBeside(cache, ".tmp.", isNumberPair)) ::unlink(e.path.c_str());
    const time_t now = ::time(nullptr);
    auto isKeptTemporary = [](const std::string& rest) {
        const size_t tmp = rest.find(".tmp.");
        return tmp != std::string::npos && isNumberPair(rest.substr(0, tmp)) && isNumberPair(rest.substr(tmp + 5));
    };
    for (const Entry& e : filesBeside(cache, kKeptInfix, isKeptTemporary))
        if (now - e.modified.tv_sec >= kStaleTemporarySeconds) ::unlink(e.path.c_str());
    for (const Entry& e : filesBeside(cache, ".corrupt", [](const std::string& rest) { return rest.empty(); }))
        if (now - e.modified.tv_sec >= kStaleDamagedSeconds) ::unlink(e.path.c_str());
}

}  // namespace zt::uret
