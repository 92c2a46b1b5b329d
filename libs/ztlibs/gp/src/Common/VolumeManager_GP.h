#pragma once
// The list of volumes the system tracks (local disks, optical discs, network volumes, audio
// CDs and the user's home folder), rebuilt when a volume is mounted and kept without one that
// is unmounted. Readers may run on any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceNotification_GP.h"

namespace ZT::GP {

enum eVolumeChange : int32_t { eVolumeMounted = 0, eVolumeUnmounted = 1 };

struct VolumeInfo {
    enum eKind : int32_t {
        eLocalDisk = 1,
        eOpticalDisc = 2,
        eNetworkVolume = 16,
        eAudioCD = 32,
        eHomeFolder = 64,
    };

    std::string name;
    std::string identifier;  // the file system's UUID text; a fixed text for the home folder
    int32_t kind = 0;

    // Asked of the system at every call (nothing cached, no lock); 0 when the volume is gone
    // or the value is unavailable, and 0 for the home folder.
    uint64_t getTotalSpaceInBytes() const;
    uint64_t getFreeSpaceInBytes() const;
    // In KiB.
    uint64_t getTotalSpace() const { return getTotalSpaceInBytes() >> 10; }
    uint64_t getFreeSpace() const { return getFreeSpaceInBytes() >> 10; }
};

// Rebuilds the volume list on a mount, drops the volume on an unmount.
class DeviceNotificationHelper : public DeviceNotificationListener {
public:
    void onVolumeChanged(eState state, const std::string& mountPath) override;
};

class VolumeManager {
public:
    static constexpr const char* kHomeFolderIdentifier = "4e231f2a-ffb3-4b62-a859-69efdedd66c1";

    // Library start-up, after DeviceNotification::init. Scans the volumes and listens for
    // changes; throws std::filesystem::filesystem_error when the home folder cannot be taken
    // (the library start-up then undoes its steps).
    static bool init();
    static void deInit();
    static bool isInitialized() { return s_bInit; }
    static uint32_t getNumVolumes();
    // False for an index out of range; the output is then unchanged.
    static bool getVolumeInfo(uint32_t index, VolumeInfo& out);
    // A mount rescans; an unmount removes the volume that was mounted at mountPath. Nothing
    // happens before init.
    static void onVolumeChange(eVolumeChange change, const VolumeInfo& info, const std::string& mountPath);
    // Name and identifier of the volume mounted at mountPath; false when it is not mounted or
    // either is unknown.
    static bool findVolumeWithURL(const std::string& mountPath, std::string& name, std::string& identifier);

private:
    // Caller holds volumeInfoMutex. On an exception the list is left as it was.
    static void rescanInternal();

    static inline bool s_bInit = false;
    static inline std::vector<VolumeInfo> s_collVolumeInfos;
    // Where each listed volume is mounted (same order): an unmount event names only the path.
    static inline std::vector<std::string> s_collMountPaths;
    static DeviceNotificationHelper s_aDeviceNotificationHelper;
};

extern std::recursive_mutex volumeInfoMutex;

}  // namespace ZT::GP
