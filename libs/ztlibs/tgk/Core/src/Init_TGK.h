#pragma once
#include <cstdint>

// Start-up and shut-down of the widget toolkit, called in the module's start-up order.
namespace ZT::TGK {

class Lib {
public:
    // Main thread. A second init without deInit is a failed assertion.
    static bool init();
    static void deInit();
    static bool isInitialized() { return s_bInitialized; }
    // Toolkit-wide settings, fixed in this system: pictures the toolkit loads composite with
    // the legacy rule; TrueType glyphs are neither hinted nor kerned; imported resource ids are
    // not shifted.
    static bool isSetUseLegacyAlphaCompositing() { return true; }
    static bool isSetUseFontHintingAndKerning() { return false; }
    static uint32_t getResourceImportOffset() { return 0; }

private:
    static inline bool s_bInitialized = false;
};

}  // namespace ZT::TGK
