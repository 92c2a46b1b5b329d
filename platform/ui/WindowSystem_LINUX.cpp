#include "WindowSystem_LINUX.h"

#include "HeadlessWindowSystem_LINUX.h"

#include <atomic>
#include <chrono>

namespace ZT::WINSYS {

namespace {
std::atomic<IWindowSystem*> s_pInstalled{nullptr};

IWindowSystem& defaultWindowSystem() {
    // Real clock, real launches: the backend of a plug-in that has no display connection.
    static HeadlessWindowSystem s_default(HeadlessWindowSystem::eClock::Real, false);
    return s_default;
}
}  // namespace

uint64_t IWindowSystem::nowMicros() const {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

IWindowSystem& windowSystem() {
    IWindowSystem* ws = s_pInstalled.load(std::memory_order_acquire);
    return ws ? *ws : defaultWindowSystem();
}

IWindowSystem* installWindowSystem(IWindowSystem* ws) {
    return s_pInstalled.exchange(ws, std::memory_order_acq_rel);
}

}  // namespace ZT::WINSYS
