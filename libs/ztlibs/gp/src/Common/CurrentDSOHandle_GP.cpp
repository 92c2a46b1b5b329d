#include "CurrentDSOHandle_GP.h"

#include <mutex>

namespace ZT::GP {

namespace {
// Instances on several host threads ask for the bundle at once.
std::mutex s_mutex;
MACOS::Bundle* s_pCurrentBundle = nullptr;
}  // namespace

MACOS::Bundle* resolveCurrentDSOHandle() {
    return MACOS::Bundle::createForAddress(reinterpret_cast<const void*>(&resolveCurrentDSOHandle));
}

MACOS::Bundle* getCurrentDSOHandle() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_pCurrentBundle) s_pCurrentBundle = resolveCurrentDSOHandle();
    return s_pCurrentBundle;
}

void releaseCurrentDSOHandle() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_pCurrentBundle) {
        s_pCurrentBundle->release();
        s_pCurrentBundle = nullptr;
    }
}

}  // namespace ZT::GP
