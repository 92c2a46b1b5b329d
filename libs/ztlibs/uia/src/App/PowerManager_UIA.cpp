#include "PowerManager_UIA.h"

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

PowerManager::PowerManager(std::function<void()> onSleep, std::function<void()> onWake) {
    sleepSlot() = std::move(onSleep);
    wakeSlot() = std::move(onWake);
}

PowerManager::~PowerManager() {
    sleepSlot() = nullptr;
    wakeSlot() = nullptr;
}

bool PowerManager::notify(eMessage message) {
    switch (message) {
        case kSystemHasPoweredOn:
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
