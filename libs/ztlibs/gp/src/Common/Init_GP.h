#pragma once
// Start-up and shut-down of the general-purpose library, once per module start-up.
#include "FileTypeMacMagic_GP.h"

namespace ZT::GP {

class Lib {
public:
    // Main thread. Stores the signature and name (null keeps the name), then starts system
    // information, file types, device notifications and volumes. A failing step undoes all of
    // them and gives false. A second init without deInit is a failed assertion.
    static bool init(FileTypeMacMagic signature, const char* name);
    // Main thread. Shuts down the registry and every service; harmless when not started.
    static void deInit();
    // May be called before init.
    static void initLocale(const char* locale);
    static const char* getLocale();

    static bool isInitialized() { return s_bInitialized; }

    static inline bool s_bInitialized = false;
    static inline bool s_bInitializeDeviceNotifications = true;
};

}  // namespace ZT::GP
