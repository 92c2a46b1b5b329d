/*
 * Guards the application's event loop with a thread check first, then the process-wide lock.
 */
#include "SharedEventLoop_EFK.h"

#include "Application_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::EFK::APP {

std::recursive_mutex& SharedEventLoop::lock() {
    // Recursive, so a thread already holding it can still pump; constructed on first use.
    static std::recursive_mutex s_lock;
    return s_lock;
}

void SharedEventLoop::pump() {
    if (!ZT::WINSYS::windowSystem().isMainThread()) return;
    std::unique_lock<std::recursive_mutex> held(lock(), std::try_to_lock);
    if (!held.owns_lock()) return;
    if (ZT::UIA::Application* app = ZT::UIA::Application::getApplication()) app->pollEventLoop();
}

void SharedEventLoop::pumpWhenReady() {
    ZT::WINSYS::IWindowSystem& ws = ZT::WINSYS::windowSystem();
    if (ws.isMainThread() && ws.hasReadyWork()) pump();
}

void SharedEventLoop::adoptCallingThread() {
    ZT::WINSYS::IWindowSystem& ws = ZT::WINSYS::windowSystem();
    // Once adopted, the calling thread passes the main-thread check in pump, and the previous one
    // no longer does.
    if (!ws.isMainThread()) ws.adoptCurrentThreadAsMain();
}

}  // namespace ZT::EFK::APP
