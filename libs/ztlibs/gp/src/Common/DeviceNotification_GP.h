#pragma once
// Process-wide notifications of mounted and unmounted volumes. On this platform the events
// come from the mount-table watcher: on its thread, or on whichever thread calls pollOS().
#include <mutex>
#include <string>
#include <vector>

namespace ZT::GP {

class DeviceNotificationListener {
public:
    enum eState : int32_t { eMounted = 0, eUnmounted = 1 };

    virtual ~DeviceNotificationListener() = default;
    virtual void onDeviceChanged(eState) {}
    virtual void onDeviceChangedDetail(eState, const void*) {}
    // Called under deviceNotificationListenerMutex (recursive: a listener may add listeners).
    virtual void onVolumeChanged(eState state, const std::string& mountPath) = 0;
};

class DeviceNotification {
public:
    // Library start-up. Starts the platform watcher once; true, also when it was already
    // running or could not be started (events then never arrive).
    static bool init();
    static void deInit();
    static bool isInitialized() { return m_bInit; }
    // Ignored while not initialised; a listener added twice is called twice. The listener list
    // is kept across deInit.
    static void addListener(DeviceNotificationListener* listener);
    // Removes the first occurrence.
    static void removeListener(DeviceNotificationListener* listener);
    // Delivers one event to every listener in registration order, including listeners added
    // during the delivery.
    static void onVolumeChanged(DeviceNotificationListener::eState state, const std::string& mountPath);

    static bool initOS();
    static void deInitOS();
    // Compares the mount table with the last one seen and delivers the differences, on the
    // calling thread. Does nothing while not initialised.
    static void pollOS();

private:
    static inline bool m_bInit = false;
    static inline std::vector<DeviceNotificationListener*> m_collListeners;
};

extern std::recursive_mutex deviceNotificationListenerMutex;

}  // namespace ZT::GP
