#pragma once
// The list of mounted volumes, kept up to date through device notifications.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ZT::GP {

struct VolumeInfo {
    std::string name;
    std::string identifier;
    uint32_t kind = 0;  // 64: the home folder
};

class VolumeManager {
public:
    // Main thread, library start-up. Scans the volumes; throws std::filesystem::filesystem_error
    // when the home folder cannot be taken (the library start-up then undoes its steps).
    static bool init();
    static void deInit();
    static bool isInitialized() { return s_bInit; }
    static uint32_t getVolumeCount();
    // False for an index out of range; the output is then unchanged.
    static bool getVolumeInfo(uint32_t index, VolumeInfo& out);

private:
    static void rescanInternal();

    static inline bool s_bInit = false;
    static inline std::vector<VolumeInfo> s_collVolumeInfos;
};

extern std::recursive_mutex volumeInfoMutex;

}  // namespace ZT::GP
