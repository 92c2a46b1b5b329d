/*
 * Counts the open instances and ties the module's life to that count: the open that finds 0
 * initializes the module, and the close that finds 1 deinitializes it. A failed open leaves the
 * count as it was, so only a successful one may be paired with a close.
 */
#include "StartupComponentAU_EFK.h"

#include "AppModule_UIA.h"
#include "CurrentDSOHandle_GP.h"

namespace ZT::EFK::APP {

bool StartupComponent::openOne() {
    if (s_iInstanceCount == 0) {
        bool started = false;
        try {
            started = ZT::UIA::DETAIL::AppModuleStartup::init();
        } catch (...) {
            started = false;
        }
        if (!started) {
            // The module has undone its own steps; this clears what the platform layer left.
            try {
                ZT::UIA::DETAIL::AppModuleStartup::deInit();
            } catch (...) {
            }
            ZT::GP::releaseCurrentDSOHandle();
            return false;
        }
        ++s_iStartups;
    }
    ++s_iInstanceCount;
    return true;
}

void StartupComponent::closeOne() {
    if (s_iInstanceCount == 1) {
        // Taken before the count is lowered below, so a shutdown is recorded here as 1, not 0.
        s_iCountAtLastShutdown = s_iInstanceCount;
        ++s_iShutdowns;
        try {
            ZT::UIA::DETAIL::AppModuleStartup::deInit();
        } catch (...) {
        }
    }
    // A surplus close stays at 0 instead of going negative, so the next open still starts the
    // module.
    if (s_iInstanceCount > 0) --s_iInstanceCount;
    ZT::GP::releaseCurrentDSOHandle();
}

void StartupComponent::shutdown() {
    s_bWillTerminate = true;
    ZT::GP::releaseCurrentDSOHandle();
}

}  // namespace ZT::EFK::APP
