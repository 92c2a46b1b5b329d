#pragma once
// Start-up and shut-down of the sound-container library, once per module start-up.
#include <cstdint>

#include "VersionNumber_GP.h"

namespace ZT::SOUND {

class ItemFactory;

class Lib {
public:
    // Main thread, before any repository is created. Records the authoring application in
    // AuthoringApplicationInfo and makes the factory current (null leaves the current one).
    // A second init without deInit reports a failed assertion and then takes the new values.
    // Always true.
    static bool init(uint32_t authoringAppId, ZT::GP::VersionNumber authoringAppVersion, ItemFactory* factory);
    // Empties the authoring record; the current factory stays.
    static void deInit();
    static bool isInitialized() { return s_bInitialized; }
    static uint32_t getAuthoringAppId();
    static ZT::GP::VersionNumber getAuthoringAppVersion();
    static ItemFactory* getItemFactory() { return s_pItemFactory; }

    // The container library's own version, 1.7.14 (10700014 as major * 10^7 + minor * 10^5 +
    // patch), stamped into repository roots and sound-info records.
    static inline const ZT::GP::VersionNumber s_aCompiledVersion{10700014 / 10000000, (10700014 % 10000000) / 100000,
                                                                 10700014 % 100000, 0, false};

private:
    static inline bool s_bInitialized = false;
    static inline ItemFactory* s_pItemFactory = nullptr;
};

}  // namespace ZT::SOUND
