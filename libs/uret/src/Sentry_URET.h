#pragma once
// Marks a run of the application, so that a later run can tell whether this one ended without
// deInit. Each run has a file of its own in "<state domain>.runs/" beside the preference files,
// locked (flock) while the run lives and removed at its end: a file that nobody holds locked was
// left by a run that was killed or crashed. Runs that overlap (two hosts with the product open)
// therefore never take each other for unfinished. The flag "uret-init" (1 while a run is active,
// in a preference domain of its own) is still written for earlier builds, and read only until
// this build has made the runs' folder, or while a link stands at the folder's name: the folder is
// never used through a link (one trace line tells of it).
#include <string>

namespace zt::uret {

class Sentry {
public:
    explicit Sentry(const std::string& applicationName);
    ~Sentry();
    Sentry(const Sentry&) = delete;
    Sentry& operator=(const Sentry&) = delete;

    bool previousRunUnfinished() const { return m_bPreviousRunUnfinished; }

    // For tests: called between the making of this run's fresh file (in the runs' folder) and
    // its locking.
    static void (*s_beforeLockingForTest)(int folderFd, const char* name);

private:
    // Opens (and makes) the runs' folder, which stays open while the run lives; answers whether
    // the folder existed before this run.
    bool openRunsFolderExisted();
    void markThisRun();
    // True when a run's file was left by a run that did not end; those files are removed.
    bool findUnfinishedRuns();

    std::string m_registryName;  // of the state domain
    std::string m_runsFolder;    // empty when the preferences folder is unknown
    int m_runsFd = -1;
    std::string m_runName;       // in the runs' folder
    int m_runFd = -1;
    bool m_bPreviousRunUnfinished = false;
};

}  // namespace zt::uret
