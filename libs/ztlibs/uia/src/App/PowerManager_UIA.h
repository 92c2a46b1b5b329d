#pragma once
// System sleep and wake notifications. The functions are kept in process-wide slots; the
// window system (or a test) reports power changes through notify().
#include <functional>

namespace ZT::UIA {

extern bool g_sleepModeEnabled;  // true: sleep is never refused

class PowerManager {
public:
    enum eMessage { kSystemHasPoweredOn, kSystemWillSleep, kCanSystemSleep };

    PowerManager(std::function<void()> onSleep, std::function<void()> onWake);
    ~PowerManager();
    PowerManager(const PowerManager&) = delete;
    PowerManager& operator=(const PowerManager&) = delete;

    // Main thread. Runs the matching function; for kCanSystemSleep returns whether sleep is
    // allowed (true unless g_sleepModeEnabled is false).
    static bool notify(eMessage message);
};

}  // namespace ZT::UIA
