#pragma once
// Start-up and shut-down of the sound-container library, once per module start-up.
#include <cstdint>

#include "VersionNumber_GP.h"

namespace ZT::SOUND {

class ItemFactory;

class Lib {
public:
    // Main thread. Records the authoring application and the item factory of new containers.
    // A second init without deInit is a failed assertion.
    static bool init(uint32_t authoringAppId, ZT::GP::VersionNumber authoringAppVersion, ItemFactory* factory);
    static void deInit();
    static bool isInitialized() { return s_bInitialized; }
    static uint32_t getAuthoringAppId() { return s_iAuthoringAppId; }
    static const ZT::GP::VersionNumber& getAuthoringAppVersion() { return s_authoringAppVersion; }
    static ItemFactory* getItemFactory() { return s_pItemFactory; }

    // The container library's own version, 1.7.14 (10700014 as major * 10^7 + minor * 10^5 +
    // patch), stamped into repository roots and sound-info records.
    static inline const ZT::GP::VersionNumber s_aCompiledVersion{10700014 / 10000000, (10700014 % 10000000) / 100000,
                                                                 10700014 % 100000, 0, false};

private:
    static inline bool s_bInitialized = false;
    static inline uint32_t s_iAuthoringAppId = 0;
    static inline ZT::GP::VersionNumber s_authoringAppVersion;
    static inline ItemFactory* s_pItemFactory = nullptr;
};

}  // namespace ZT::SOUND
