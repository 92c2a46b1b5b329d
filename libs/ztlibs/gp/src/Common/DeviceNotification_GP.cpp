#include "DeviceNotification_GP.h"

#include <algorithm>

namespace ZT::GP {

std::recursive_mutex deviceNotificationListenerMutex;

bool DeviceNotification::init() {
    m_bInit = true;
    return true;
}

void DeviceNotification::deInit() {
    m_bInit = false;
}

void DeviceNotification::addListener(DeviceNotificationListener* listener) {
    if (!m_bInit || !listener) return;
    std::lock_guard<std::recursive_mutex> lock(deviceNotificationListenerMutex);
    m_collListeners.push_back(listener);
}

void DeviceNotification::removeListener(DeviceNotificationListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(deviceNotificationListenerMutex);
    auto it = std::find(m_collListeners.begin(), m_collListeners.end(), listener);
    if (it != m_collListeners.end()) m_collListeners.erase(it);
}

}  // namespace ZT::GP
