#pragma once
// Stand-in for the system's power registration. The system's notice is logind's
// PrepareForSleep signal on the system bus (true: about to sleep, false: woken), taken only from
// the bus name org.freedesktop.login1. A watcher thread owns the bus connection and hands each
// notice to the main loop (WINSYS::windowSystem().post), so the callback runs on the main
// thread when the loop is pumped. Without a system bus nothing is watched and nothing runs.
#include <chrono>
#include <functional>
#include <memory>

namespace ZT::MACOS {

class SystemPowerWatch {
public:
    enum class eNotice { WillSleep, HasPoweredOn };

    // Main thread. A watcher thread connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else
    // the standard socket) and subscribes; construction waits for that at most kStartWait, so a
    // signal sent after construction is seen when the bus answered in time. A bus that accepts
    // the connection and does not answer holds up nothing: notices arrive once it answers.
    explicit SystemPowerWatch(std::function<void(eNotice)> fn);
    // Main thread. Stops the watcher; notices still queued on the main loop are dropped.
    ~SystemPowerWatch();
    SystemPowerWatch(const SystemPowerWatch&) = delete;
    SystemPowerWatch& operator=(const SystemPowerWatch&) = delete;

    static constexpr std::chrono::milliseconds kStartWait{500};

    // True when connected and subscribed.
    bool isWatching() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace ZT::MACOS
