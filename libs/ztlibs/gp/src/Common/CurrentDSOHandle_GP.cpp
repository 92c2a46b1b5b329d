#include "CurrentDSOHandle_GP.h"

namespace ZT::GP {

namespace {
MACOS::Bundle* s_pCurrentBundle = nullptr;
}

MACOS::Bundle* resolveCurrentDSOHandle() {
    return MACOS::Bundle::createForAddress(reinterpret_cast<const void*>(&resolveCurrentDSOHandle));
}

MACOS::Bundle* getCurrentDSOHandle() {
    if (!s_pCurrentBundle) s_pCurrentBundle = resolveCurrentDSOHandle();
    return s_pCurrentBundle;
}

void releaseCurrentDSOHandle() {
    if (s_pCurrentBundle) {
        s_pCurrentBundle->release();
        s_pCurrentBundle = nullptr;
    }
}

}  // namespace ZT::GP
