#pragma once
// Process-wide instance bookkeeping behind the Audio Unit entry points. Main thread only (hosts
// open, close and quit there), so the count needs no lock. The module starts with the first
// instance and shuts down when the last one closes; a will-terminate notification is only
// recorded, because instances that still live need the module until they are closed.
#include <atomic>
#include <cstdint>

namespace ZT::EFK::APP {

class StartupComponent {
public:
    // Count 0: starts the module. False when the start-up fails (the count stays). Otherwise
    // the count is raised.
    static bool openOne();
    // An instance is gone, or a creation failed after openOne: the last one shuts the module
    // down (while the count still reads 1), then the count is lowered.
    static void closeOne();
    // The will-terminate callback of every instance.
    static void shutdown();

    static inline int32_t s_iInstanceCount = 0;
    // What the count read when the module last shut down (-1: never).
    static inline int32_t s_iCountAtLastShutdown = -1;
    static inline int32_t s_iStartups = 0;
    static inline int32_t s_iShutdowns = 0;
    static inline bool s_bWillTerminate = false;

    static void onImageEnd() { s_bImageEnded.store(true); }
    static bool imageEnded() { return s_bImageEnded.load(); }

private:
    static inline std::atomic<bool> s_bImageEnded{false};
};

}  // namespace ZT::EFK::APP
