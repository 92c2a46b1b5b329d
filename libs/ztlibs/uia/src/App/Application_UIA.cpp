/*
 * Routes events and handles quitting for an application with a window system. sendEvent passes an
 * event to onWndEvent, which offers commands to the main window and otherwise falls back to
 * onEvent. An accepted quit only sets m_bQuitting there; sendEvent turns that change into a
 * termination request once the handlers have returned. Timers and dispatch are passed on to
 * m_pImpl, m_masterTimer and the window system.
 */
#include "Application_UIA.h"

#include "DisplayManager_UIA.h"

#include "AppModule_UIA.h"
#include "AppTarget_UIA.h"
#include "DragDropDelegate_UIA.h"
#include "EventData_UIA.h"
#include "ImplApplication_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

Application::Application()
    : m_powerManager([this] { onSystemSleep(); }, [this] { onSystemWake(); }),
      m_pImpl(std::make_unique<DETAIL::ImplApplication>(this)) {
    // Drags are read and started through the windowing layer from now on.
    setDragDropDelegate(makeWindowingDragDropDelegate());
}

// Defined here because deleting m_pImpl needs the complete ImplApplication, which the header only
// declares.
Application::~Application() = default;

Application* Application::getApplication() {
    AppModule* module = AppModule::getCurrentModule();
    if (!module) return nullptr;
    // Null too when the attached application is of another class, such as ApplicationHeadless.
    return dynamic_cast<Application*>(module->getApplication());
}

bool Application::sendEvent(uint32_t id, EventData* data) {
    // Only a change from false to true requests termination below, so events sent after an
    // accepted quit do not repeat the request.
    const bool wasQuitting = m_bQuitting;
    const bool handled = onWndEvent(id, data, WndEventExtra{m_pMainWindow});
    if (!wasQuitting && m_bQuitting) requestTermination();
    return handled;
}

bool Application::onWndEvent(uint32_t id, EventData* data, const WndEventExtra& extra) {
    if (id >= kEventRangeCommandFirst && id <= kEventRangeCommandLast && extra.mainWindow &&
        extra.mainWindow->sendEvent(id, data))
        return true;
    return onEvent(id, data);
}

bool Application::onEvent(uint32_t id, EventData* data) {
    if (id == kEventCommand && data && static_cast<CommandEventData*>(data)->command == kCommandQuit) {
        BoolEventData mayQuit;
        onEvent(kEventMayQuit, &mayQuit);  // virtual: derived applications answer
        if (mayQuit.answer) {
            // Later events sent through sendEvent no longer reach the window. A refused quit
            // leaves both members alone but still counts as handled.
            m_pMainWindow = nullptr;
            m_bQuitting = true;
        }
        return true;
    }
    return EventTarget::onEvent(id, data);
}

bool Application::init() {
    DisplayManager::init();
    return true;
}

void Application::deInit(bool) { DisplayManager::deInit(); }

size_t Application::pollEventLoop() { return WINSYS::windowSystem().runReady(); }

// Quits without asking kEventMayQuit, and leaves the main window set.
void Application::postQuit() {
    m_bQuitting = true;
    requestTermination();
}

void Application::requestTermination() {
    // Inside a plug-in the host owns the process: quitting never ends it.
    if (AppTarget::instance().isPlugIn()) return;
    WINSYS::windowSystem().requestTerminate();
}

void Application::executeOnMainThread(std::function<void()> f) { m_pImpl->executeOnMainThread(std::move(f)); }

const char* Application::getHostName() { return "Standalone"; }

uint32_t Application::getHostVersion() { return 0; }

std::string Application::getHostVersionString() { return std::string(); }

uint32_t Application::getMasterTimerTimeout() { return m_masterTimer.getMasterTimerTimeout(); }

void Application::setMasterTimerTimeout(uint32_t ms) { m_masterTimer.setMasterTimerTimeout(ms); }

TimerHandle Application::executeAfter(uint64_t microseconds, std::function<void()> f) {
    return m_pImpl->executeAfter(microseconds, std::move(f));
}

void Application::cancelTimer(TimerHandle handle) { m_pImpl->cancelTimer(handle); }

// Needed before the first quit: until a plug-in kind is recorded, isPlugIn() is false and
// requestTermination goes through to the window system.
void Application::setGPTarget(uint32_t kind) {
    AppTarget::instance().set(kind);
    initPlatform(AppTarget::isPlugInKind(kind));
}

void Application::initPlatform(bool) {
    // Nothing to set up for either kind: a plug-in must not change the host's process limits
    // (open-file limit included), and a stand-alone application runs with the defaults.
}

}  // namespace ZT::UIA
