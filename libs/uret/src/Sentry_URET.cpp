#include "Sentry_URET.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "AtomicFile_LINUX.h"
#include "EndpointConfiguration_URET.h"
#include "Preferences_LINUX.h"
#include "Registry_GP.h"

namespace zt::uret {

namespace {

const std::string kRunPrefix = "run.";
const std::string kNewPrefix = "new.";
// A run's file is made under a "new." name and renamed once locked: one that a killed run left
// there within those microseconds is removed after a minute.
constexpr time_t kStaleNewSeconds = 60;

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

}  // namespace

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
    std::error_code ec;
    const bool runsKnown = !m_runsFolder.empty() && std::filesystem::is_directory(m_runsFolder, ec);
    markThisRun();
    m_bPreviousRunUnfinished = runsKnown ? findUnfinishedRuns() : flagged ? running : legacyRunning;
    if (!(flagged && running)) reg::setRegistryFlag(m_registryName, "uret-init", true, reg::eNoDiskWait);
}

// The flag is written as the host opens or ends a bundle: a busy disk must not hold either up.
Sentry::~Sentry() {
    if (m_runFd >= 0) {
        // Removed while still locked: a run that meets the file afterwards finds it gone.
        ::unlink(m_runFile.c_str());
        ::close(m_runFd);
    }
    reg::setRegistryFlag(m_registryName, "uret-init", false, reg::eNoDiskWait);
}

void Sentry::markThisRun() {
    if (m_runsFolder.empty() || !ZT::MACOS::Preferences::ensurePreferencesFolder(ZT::MACOS::Preferences::eCurrentUserAnyHost))
        return;
    if (::mkdir(m_runsFolder.c_str(), 0700) != 0 && errno != EEXIST) return;
    const std::string name = uniqueName();
    const std::string fresh = m_runsFolder + "/" + kNewPrefix + name;
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string run = m_runsFolder + "/" + kRunPrefix + name;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !ZT::MACOS::renameWithoutReplacing(fresh, run)) {
        ::unlink(fresh.c_str());
        ::close(fd);
        return;
    }
    m_runFile = run;
    m_runFd = fd;
}

bool Sentry::findUnfinishedRuns() {
    bool unfinished = false;
    const time_t now = ::time(nullptr);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_runsFolder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool isRun = name.compare(0, kRunPrefix.size(), kRunPrefix) == 0;
        if ((!isRun && name.compare(0, kNewPrefix.size(), kNewPrefix) != 0) || entry.path() == m_runFile) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Locked: that run lives. Unlinked meanwhile: it ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0 && S_ISREG(st.st_mode)) {
            if (isRun) {
                unfinished = true;
                ::unlink(entry.path().c_str());
            } else if (now - st.st_mtime >= kStaleNewSeconds) {
                ::unlink(entry.path().c_str());
            }
        }
        ::close(fd);
    }
    return unfinished;
}

}  // namespace zt::uret
