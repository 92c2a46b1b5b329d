#include "VolumeManager_GP.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DeviceNotification_GP.h"

namespace ZT::GP {

std::recursive_mutex volumeInfoMutex;

namespace {

constexpr const char* kHomeIdentifier = "HomeFolder";
constexpr size_t kMaxHomePath = 1024;

// The home folder as given by HOME (tests redirect it), else the password database.
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || std::strlen(home) >= kMaxHomePath)
        throw std::filesystem::filesystem_error("Home folder cannot be inferred",
                                                std::make_error_code(std::errc::invalid_argument));
    return std::filesystem::path(home);
}

class Helper : public DeviceNotificationListener {
public:
    void onDeviceNotification(bool, const char*) override {}
};
Helper s_aDeviceNotificationHelper;

}  // namespace

bool VolumeManager::init() {
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    s_bInit = true;
    rescanInternal();
    DeviceNotification::addListener(&s_aDeviceNotificationHelper);
    return true;
}

void VolumeManager::deInit() {
    if (!s_bInit) return;
    if (DeviceNotification::isInitialized()) DeviceNotification::removeListener(&s_aDeviceNotificationHelper);
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    s_collVolumeInfos.clear();
    s_bInit = false;
}

void VolumeManager::rescanInternal() {
    s_collVolumeInfos.clear();
    const std::filesystem::path home = homeFolder();
    std::error_code ec;
    if (std::filesystem::is_directory(home, ec))
        s_collVolumeInfos.push_back({home.filename().string(), kHomeIdentifier, 64});
}

uint32_t VolumeManager::getVolumeCount() {
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    return static_cast<uint32_t>(s_collVolumeInfos.size());
}

bool VolumeManager::getVolumeInfo(uint32_t index, VolumeInfo& out) {
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    if (index >= s_collVolumeInfos.size()) return false;
    out = s_collVolumeInfos[index];
    return true;
}

}  // namespace ZT::GP
