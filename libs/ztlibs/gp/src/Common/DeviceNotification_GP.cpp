/*
 * Passes volume events from a single watcher to the registered listeners. init starts the watcher
 * with a callback that turns its mounted flag into a listener state and calls onVolumeChanged,
 * which walks the list under the listener mutex. pollOS has the same watcher compare at once on
 * the caller's thread.
 */
#include "DeviceNotification_GP.h"

#include <algorithm>

#include "Mounts_LINUX.h"

namespace ZT::GP {

std::recursive_mutex deviceNotificationListenerMutex;

namespace {

ZT::MACOS::MountWatcher& watcher()
{
    static ZT::MACOS::MountWatcher s_watcher;
    return s_watcher;
}

}  // namespace

bool DeviceNotification::init()
{
    if (!m_bInit) {
        initOS();
        m_bInit = true;
    }
    return true;
}

// Must not be called from a listener on the watcher thread, nor with the listener mutex held,
// since the join would then wait for a thread that cannot finish.
void DeviceNotification::deInit()
{
    if (!m_bInit)
        return;
    // Not under the listener mutex: the watcher thread may be delivering and is joined here.
    deInitOS();
    m_bInit = false;
}

bool DeviceNotification::initOS()
{
    return watcher().start([](bool mounted, const std::string& path) {
        onVolumeChanged(mounted ? DeviceNotificationListener::eMounted : DeviceNotificationListener::eUnmounted,
                        path);
    });
}

void DeviceNotification::deInitOS()
{
    watcher().stop();
}

void DeviceNotification::pollOS()
{
    if (m_bInit)
        watcher().check();
}

void DeviceNotification::addListener(DeviceNotificationListener* listener)
{
    if (!m_bInit || listener == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(deviceNotificationListenerMutex);
    m_collListeners.push_back(listener);
}

void DeviceNotification::removeListener(DeviceNotificationListener* listener)
{
    // Waits for a delivery on another thread to end, so a listener added once gets no further
    // calls after this returns and may then be destroyed.
    std::lock_guard<std::recursive_mutex> lock(deviceNotificationListenerMutex);
    auto it = std::find(m_collListeners.begin(), m_collListeners.end(), listener);
    if (it != m_collListeners.end())
        m_collListeners.erase(it);
}

void DeviceNotification::onVolumeChanged(DeviceNotificationListener::eState state, const std::string& mountPath)
{
    std::lock_guard<std::recursive_mutex> lock(deviceNotificationListenerMutex);
    // By index, re-reading the size: a listener may add listeners while being called.
    for (size_t i = 0; i < m_collListeners.size(); ++i)
        m_collListeners[i]->onVolumeChanged(state, mountPath);
}

}  // namespace ZT::GP
