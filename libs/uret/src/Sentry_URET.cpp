#include "Sentry_URET.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "AtomicFile_LINUX.h"
#include "DebugTrace_GP.h"
#include "EndpointConfiguration_URET.h"
#include "Preferences_LINUX.h"
#include "Registry_GP.h"

namespace zt::uret {

namespace {

const std::string kRunPrefix = "run.";
const std::string kNewPrefix = "new.";
// A run's file is made under a "new." name and renamed once locked: one that a killed run left
// there within those microseconds is removed after a minute. Younger ones are not even opened:
// a start that locked another's fresh file for a moment would keep that run from marking itself.
constexpr time_t kStaleNewSeconds = 60;
// Only a scan of an earlier build locks a fresh file, for microseconds; tries 1 ms apart leave
// a loaded machine's scheduler ample room (at least 200 ms).
constexpr int kLockTries = 200;

const char* const kTraceGroup = "+ZT.uret";

std::string runsFolderOf(const std::string& registryName) {
    std::string file = ZT::MACOS::Preferences::domainFilePath(ZT::GP::makePreferenceDomainName(registryName),
                                                              ZT::MACOS::Preferences::eCurrentUserAnyHost);
    const std::string suffix = ".plist";
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
    return file.substr(0, file.size() - suffix.size()) + ".runs";
}

std::string uniqueName() {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(ZT::MACOS::unpredictableNumber()));
    return text;
}

bool startsWith(const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

int openFolderAt(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void (*Sentry::s_beforeLockingForTest)(int, const char*) = nullptr;

Sentry::Sentry(const std::string& applicationName)
    : m_registryName(cfg::stateRegistryName(applicationName)), m_runsFolder(runsFolderOf(m_registryName)) {
    // The flag is read before the folder is looked for: a run of this build makes the folder
    // before it sets the flag, so a flag set without the folder is an earlier build's.
    bool running = false;
    const bool flagged = reg::getRegistryFlag(m_registryName, "uret-init", running);
    // An earlier build kept the flag beside the user's choice: read there once, and left there,
    // since that file is not rewritten for it.
    bool legacyRunning = false;
    if (!flagged) reg::getRegistryFlag(applicationName, "uret-init", legacyRunning);
    const bool runsKnown = openRunsFolderExisted();
    markThisRun();
    m_bPreviousRunUnfinished = runsKnown ? findUnfinishedRuns() : flagged ? running : legacyRunning;
    if (!(flagged && running)) reg::setRegistryFlag(m_registryName, "uret-init", true, reg::eNoDiskWait);
}

// The flag is written as the host opens or ends a bundle: a busy disk must not hold either up.
Sentry::~Sentry() {
    if (m_runFd >= 0) {
        // Removed while still locked: a run that meets the file afterwards finds it gone.
        ::unlinkat(m_runsFd, m_runName.c_str(), 0);
        ::close(m_runFd);
    }
    if (m_runsFd >= 0) ::close(m_runsFd);
    reg::setRegistryFlag(m_registryName, "uret-init", false, reg::eNoDiskWait);
}

// The folder is worked in by its descriptor, never through a link at its name: whatever another
// program links there is left alone, and the run falls back on the flag.
bool Sentry::openRunsFolderExisted() {
    const size_t slash = m_runsFolder.find_last_of('/');
    if (slash == std::string::npos || !ZT::MACOS::Preferences::ensurePreferencesFolder(ZT::MACOS::Preferences::eCurrentUserAnyHost))
        return false;
    const int parent = ::open(m_runsFolder.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return false;
    const char* name = m_runsFolder.c_str() + slash + 1;
    m_runsFd = openFolderAt(parent, name);
    const bool existed = m_runsFd >= 0;
    if (m_runsFd < 0 && errno == ENOENT && (::mkdirat(parent, name, 0700) == 0 || errno == EEXIST))
        m_runsFd = openFolderAt(parent, name);
    struct stat st {};
    if (m_runsFd < 0 && ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        // Once a process: a host opens the product again and again.
        static std::mutex s_mutex;
        static std::set<std::string> s_told;
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_told.insert(m_runsFolder).second)
            ZT::GP::DebugTrace::printLine(kTraceGroup, "runs folder " + m_runsFolder + " is a link: not used");
    }
    ::close(parent);
    return existed;
}

void Sentry::markThisRun() {
    if (m_runsFd < 0) return;
    const std::string name = uniqueName();
    const std::string fresh = kNewPrefix + name;
    const int fd = ::openat(m_runsFd, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (s_beforeLockingForTest) s_beforeLockingForTest(m_runsFd, fresh.c_str());
    bool locked = false;
    for (int attempt = 0; attempt < kLockTries && !locked; ++attempt) {
        locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string run = kRunPrefix + name;
    if (!locked || !ZT::MACOS::renameWithoutReplacing(m_runsFd, fresh, run)) {
        ::unlinkat(m_runsFd, fresh.c_str(), 0);
        ::close(fd);
        return;
    }
    m_runName = run;
    m_runFd = fd;
}

bool Sentry::findUnfinishedRuns() {
    if (m_runsFd < 0) return false;
    const int listFd = ::openat(m_runsFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    bool unfinished = false;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const bool isRun = startsWith(name, kRunPrefix);
        if ((!isRun && !startsWith(name, kNewPrefix)) || name == m_runName) continue;
        struct stat st {};
        if (!isRun && (::fstatat(m_runsFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || now - st.st_mtime < kStaleNewSeconds))
            continue;
        const int fd = ::openat(m_runsFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Locked: that run lives. Unlinked meanwhile: it ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0 && S_ISREG(st.st_mode)) {
            if (isRun) unfinished = true;
            if (isRun || now - st.st_mtime >= kStaleNewSeconds) ::unlinkat(m_runsFd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
    return unfinished;
}

}  // namespace zt::uret
