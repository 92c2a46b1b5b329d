/*
 * Brings the library's services up in a fixed order and takes them down again, with one flag
 * recording that start-up finished. Device notifications that report failure, or an exception from
 * the steps inside the try block, lead to the full shut-down and a false result.
 */
#include "Init_GP.h"

#include "Application_GP.h"
#include "Assertion_GP.h"
#include "Authentication_GP.h"
#include "DebugTrace_GP.h"
#include "DeviceNotification_GP.h"
#include "FileTypeManager_GP.h"
#include "GetTextLoader_GP.h"
#include "Registry_GP.h"
#include "SystemInfo_GP.h"
#include "VolumeManager_GP.h"

namespace ZT::GP {

bool Lib::init(FileTypeMacMagic signature, const char* name) {
    ZT_ASSERT_MSG(!s_bInitialized, "general-purpose library started twice");
    Application::setSignature(signature);
    if (name) Application::setName(name);
    try {
        Assertion::setSilent(false);
        SystemInfo::init();
        FileTypeManager::init();
        // With the switch off this step is skipped and start-up still goes on to the volumes.
        if (s_bInitializeDeviceNotifications && !DeviceNotification::init()) {
            deInit();
            return false;
        }
        VolumeManager::init();
    } catch (...) {
        deInit();
        return false;
    }
    Authentication::init();
    s_bInitialized = true;
    return true;
}

// Does not test the flag, because init calls this halfway through a start, while the flag is still
// false.
void Lib::deInit() {
    Registry::deInit();
    FileTypeManager::deInit();
    VolumeManager::deInit();
    DeviceNotification::deInit();
    Authentication::deInit();
    SystemInfo::deInit();
    Assertion::setSilent(true);
    DebugTrace::clearGroupFilter();
    s_bInitialized = false;
}

void Lib::initLocale(const char* locale) {
    GetTextLoader::initLocale(locale);
}

const char* Lib::getLocale() {
    return GetTextLoader::getLocale();
}

}  // namespace ZT::GP
