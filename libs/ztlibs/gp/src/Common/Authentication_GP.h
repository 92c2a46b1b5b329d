#pragma once
// Whether the process runs with administrator rights, and the cached administrator
// authorisation for system-wide preference writes. On this platform no privileged helper is
// ever run: a system-wide write succeeds only for a process that already runs as root.
#include <mutex>

namespace ZT::GP {

class Authentication {
public:
    // Main thread, library start-up. Refreshes the elevated flag; false when already started.
    static bool init();
    static void deInit();
    static bool isProcessElevated() { return s_bProcessElevated; }
    // Any thread. Obtains (and caches) the administrator authorisation; false when the process
    // cannot hold administrator rights. Caller holds DETAIL::s_mutex.
    static bool obtainAdminRights();

    static inline bool s_bProcessElevated = false;
    static inline bool s_bInited = false;
    // The cached authorisation; non-null only while held.
    static inline void* s_pInterface = nullptr;
};

namespace DETAIL {
// Serialises privileged preference runs and the creation of the cached authorisation.
extern std::recursive_mutex s_mutex;
}

}  // namespace ZT::GP
