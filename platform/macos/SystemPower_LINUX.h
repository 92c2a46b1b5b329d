#pragma once
// Stand-in for the system's power registration. The system's notice is logind's
// PrepareForSleep signal on the system bus (true: about to sleep, false: woken), taken only from
// the bus name org.freedesktop.login1. A watcher thread owns the bus connection and hands each
// notice to the main loop (WINSYS::windowSystem().post), so the callback runs on the main
// thread when the loop is pumped. Without a system bus nothing is watched and nothing runs.
#include <functional>
#include <memory>

namespace ZT::MACOS {

class SystemPowerWatch {
public:
    enum class eNotice { WillSleep, HasPoweredOn };

    // Main thread. Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the standard
    // socket) and subscribes before returning, so a signal sent after construction is seen.
    explicit SystemPowerWatch(std::function<void(eNotice)> fn);
    // Main thread. Stops the watcher; notices still queued on the main loop are dropped.
    ~SystemPowerWatch();
    SystemPowerWatch(const SystemPowerWatch&) = delete;
    SystemPowerWatch& operator=(const SystemPowerWatch&) = delete;

    // True when connected and subscribed.
    bool isWatching() const { return m_pImpl != nullptr; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace ZT::MACOS
