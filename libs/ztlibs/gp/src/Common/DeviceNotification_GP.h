#pragma once
// Process-wide notifications of mounted and unmounted volumes.
#include <mutex>
#include <vector>

namespace ZT::GP {

class DeviceNotificationListener {
public:
    virtual ~DeviceNotificationListener() = default;
    // Main thread. mounted false: unmounted.
    virtual void onDeviceNotification(bool mounted, const char* path) = 0;
};

class DeviceNotification {
public:
    // Main thread, library start-up. True, also when already running.
    static bool init();
    static void deInit();
    static bool isInitialized() { return m_bInit; }
    // Ignored before init; a listener added twice is called twice.
    static void addListener(DeviceNotificationListener* listener);
    // Removes the first occurrence.
    static void removeListener(DeviceNotificationListener* listener);

private:
    static inline bool m_bInit = false;
    static inline std::vector<DeviceNotificationListener*> m_collListeners;
};

extern std::recursive_mutex deviceNotificationListenerMutex;

}  // namespace ZT::GP
