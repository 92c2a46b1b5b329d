#pragma once
// System sleep and wake notifications. The functions are kept in process-wide slots; the
// system's notices (SystemPower_LINUX.h) or a test report power changes through notify(), on
// the main thread.
#include <functional>
#include <memory>

namespace ZT::MACOS {
class SystemPowerWatch;
}

namespace ZT::UIA {

extern bool g_sleepModeEnabled;  // true: sleep is never refused

class PowerManager {
public:
    enum eMessage { kSystemHasPoweredOn, kSystemWillSleep, kCanSystemSleep };

    // Main thread. Stores the functions and registers for the system's notices.
    PowerManager(std::function<void()> onSleep, std::function<void()> onWake);
    ~PowerManager();
    PowerManager(const PowerManager&) = delete;
    PowerManager& operator=(const PowerManager&) = delete;

    // Main thread. Runs the matching function; for kCanSystemSleep returns whether sleep is
    // allowed (true unless g_sleepModeEnabled is false).
    static bool notify(eMessage message);

    // True when the system's notices are watched (there is a system bus).
    bool isRegistered() const;

private:
    std::unique_ptr<MACOS::SystemPowerWatch> m_pWatch;
};

}  // namespace ZT::UIA
