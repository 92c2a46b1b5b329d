#pragma once
// What the adapter learns about its host at construction: name, version and capabilities.
#include <cstdint>

class AudioEffectX;

namespace ZT::VST2 {

struct HostInfo {
    uint32_t m_iHostCode = 0;  // 0 without an effect, 99 for an unknown host
    char m_sVendor[256] = {};
    char m_sProduct[80] = {};
    int64_t m_iVendorVersion = 0;
    uint8_t m_iEventCaps = 0;  // sendVstEvents .. acceptIOChanges, bits 0..7
    uint8_t m_iHostCaps = 0;   // sizeWindow .. closeFileSelector, bits 0..7

    // Main thread: asks the host through the effect.
    void init(AudioEffectX* effect);
    static uint32_t hostCodeFor(const char* product, const char* vendor, int64_t version);
};

}  // namespace ZT::VST2
