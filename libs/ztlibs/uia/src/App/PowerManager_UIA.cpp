/*
 * Routes system power notices to two stored callbacks. The watch turns each notice into a message
 * for the static notify(), which needs no PowerManager object because it reads the slots and the
 * global flag.
 */
#include "PowerManager_UIA.h"

#include "SystemPower_LINUX.h"

namespace ZT::UIA {

bool g_sleepModeEnabled = true;

namespace {
std::function<void()>& sleepSlot() {
    static std::function<void()> s_fn;
    return s_fn;
}
std::function<void()>& wakeSlot() {
    static std::function<void()> s_fn;
    return s_fn;
}
}  // namespace

// The slots are filled before the watch exists, so a notice that arrives at once finds its
// function.
PowerManager::PowerManager(std::function<void()> onSleep, std::function<void()> onWake) {
    sleepSlot() = std::move(onSleep);
    wakeSlot() = std::move(onWake);
    m_pWatch = std::make_unique<MACOS::SystemPowerWatch>([](MACOS::SystemPowerWatch::eNotice notice) {
        notify(notice == MACOS::SystemPowerWatch::eNotice::WillSleep ? kSystemWillSleep : kSystemHasPoweredOn);
    });
}

PowerManager::~PowerManager() {
    m_pWatch.reset();
    sleepSlot() = nullptr;
    wakeSlot() = nullptr;
}

bool PowerManager::isRegistered() const { return m_pWatch && m_pWatch->isWatching(); }

bool PowerManager::notify(eMessage message) {
    switch (message) {
        case kSystemHasPoweredOn:
            // An empty slot is skipped and the message still returns true.
            if (wakeSlot()) wakeSlot()();
            return true;
        case kSystemWillSleep:
            if (sleepSlot()) sleepSlot()();
            return true;
        case kCanSystemSleep:
            return g_sleepModeEnabled;
    }
    return true;
}

}  // namespace ZT::UIA
