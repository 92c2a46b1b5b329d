/*
 * Asks the host through the effect for its name, version and abilities, and reduces them to two
 * capability bytes and one numeric host code. init drives the work: it clears the record, fills
 * strings, version and capability bits, and at the end hands strings and version to hostCodeFor, a
 * lookup that keeps no state.
 */
#include "HostInfo_AB.h"

#include <cstring>

#include "AudioEffectX_VST2.h"
#include "ConfigVST2_AB.h"

namespace ZT::VST2 {

const char* s_pProductName = "";

// The first match wins, so the order counts: a product name tested above the vendor line beats the
// vendor, one tested below it loses to it.
uint32_t HostInfo::hostCodeFor(const char* product, const char* vendor, int64_t version) {
    auto is = [&](const char* s) { return std::strcmp(product, s) == 0; };
    auto starts = [&](const char* s) { return std::strncmp(product, s, std::strlen(s)) == 0; };
    if (is("ZTHOST")) return 1;
    if (is("ZT-DXi")) return 2;
    if (is("Cubase VST")) {
        // Each range includes its upper end: 5999 gives 11, 6000 gives 12, 8200 alone gives 14 and
        // 8201 gives 19.
        if (version <= 3700) return 10;
        if (version <= 5999) return 11;
        if (version <= 8199) return 12;
        return version == 8200 ? 14 : 19;
    }
    if (is("Logic")) return 30;
    if (is("Nuendo")) return 20;
    if (std::strcmp(vendor, "Audio Ease") == 0) return 40;
    if (is("Live")) return 50;
    if (is("REAPER")) return 51;
    if (starts("Tavunder")) return 3;
    if (starts("Tosk")) return 4;
    if (starts("com.motu.DigitalPerformer")) return 52;
    if (is("Fruity Wrapper")) return 53;
    return 99;
}

void HostInfo::init(AudioEffectX* effect) {
    *this = HostInfo{};
    if (!effect) return;
    // Hosts write up to the documented sizes; the rest of our buffers stays zero.
    effect->getHostVendorString(m_sVendor);
    effect->getHostProductString(m_sProduct);
    m_sVendor[sizeof m_sVendor - 1] = 0;
    m_sProduct[sizeof m_sProduct - 1] = 0;
    m_iVendorVersion = effect->getHostVendorVersion();
    static const char* const kEvents[8] = {"sendVstEvents",     "sendVstMidiEvent",    "sendVstTimeInfo",
                                           "receiveVstEvents",  "receiveVstMidiEvent", "receiveVstTimeInfo",
                                           "reportConnectionChanges", "acceptIOChanges"};
    static const char* const kHost[8] = {"sizeWindow", "asyncProcessing", "offline",  "supplyIdle",
                                         "supportShell", "openFileSelector", "editFile", "closeFileSelector"};
    for (int i = 0; i < 8; ++i) {
        // An answer of 0 or below leaves the bit clear. receiveVstEvents stands at index 3 and so
        // sets 0x08.
        if (effect->canHostDo(kEvents[i]) > 0) m_iEventCaps |= uint8_t(1u << i);
        if (effect->canHostDo(kHost[i]) > 0) m_iHostCaps |= uint8_t(1u << i);
    }
    m_iHostCode = hostCodeFor(m_sProduct, m_sVendor, m_iVendorVersion);
}

}  // namespace ZT::VST2
