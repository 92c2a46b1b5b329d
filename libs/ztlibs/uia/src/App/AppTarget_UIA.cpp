/*
 * Holds the one host kind shared by the whole image and classifies it; a stored number without an
 * enumerator, such as 4, reads as "undefined" and is no plug-in.
 */
#include "AppTarget_UIA.h"

namespace ZT::UIA {

AppTarget& AppTarget::instance() {
    static AppTarget s_target;
    return s_target;
}

const char* AppTarget::asString() const {
    switch (m_eTarget) {
        case kStandalone: return "Standalone";
        case kVST: return "VST";
        case kVST3: return "VST3";
        case kAU: return "AU";
        case kAAX: return "AAX";
        default: return "undefined";
    }
}

bool AppTarget::isPlugInKind(uint32_t kind) {
    return kind == kVST || kind == kVST3 || kind == kAU || kind == kAAX;
}

}  // namespace ZT::UIA
