#pragma once
// The application object of an image: owns the master timer, menu bar, accelerators and power
// notifications, routes events that windows left unhandled, handles the quit command and offers
// main-thread dispatch (now, or after a delay with cancellation).
#include "AcceleratorManager_UIA.h"
#include "EventTarget_UIA.h"
#include "EventTimerManager_UIA.h"
#include "IApplication_UIA.h"
#include "Menu_UIA.h"
#include "PowerManager_UIA.h"

#include <memory>
#include <string>

namespace ZT::UIA {

namespace DETAIL {
class ImplApplication;
}

class Application : public EventTarget, public IApplication {
public:
    // The main window is held as its event target (a window is one).
    struct WndEventExtra {
        EventTarget* mainWindow = nullptr;
    };

    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application attached to the current module, or null.
    static Application* getApplication();

    // Main thread. Routes to onWndEvent with the main window; a newly accepted quit asks the
    // window system to end a stand-alone application (never the host of a plug-in).
    bool sendEvent(uint32_t id, EventData* data) override;
    // Main thread. Handles the 'quit' command (asks 10002 first); the rest is not handled.
    bool onEvent(uint32_t id, EventData* data) override;

    bool init() override;
    void deInit(bool initResult) override;
    // Main thread: runs what the window system has ready now (posts, delayed calls, the master
    // timer) without waiting, for a plug-in whose host owns the loop and lends it through its
    // calls. Does nothing on any other thread. Returns the number of functions run.
    size_t pollEventLoop();
    void postQuit() override;
    void executeOnMainThread(std::function<void()> f) override;
    virtual const char* getHostName();
    virtual uint32_t getHostVersion();
    virtual std::string getHostVersionString();
    uint32_t getMasterTimerTimeout() override;
    void setMasterTimerTimeout(uint32_t ms) override;
    TimerHandle executeAfter(uint64_t microseconds, std::function<void()> f) override;
    void cancelTimer(TimerHandle handle) override;
    // Commands (1200..1299) go to the main window first; unhandled ones to onEvent.
    virtual bool onWndEvent(uint32_t id, EventData* data, const WndEventExtra& extra);
    virtual void onSystemSleep() {}
    virtual void onSystemWake() {}
    void setModuleOwner(AppModule* module) override { m_pModuleOwner = module; }
    int32_t run() override { return -1; }  // a plug-in has no run loop of its own

    bool sendWndEvent(uint32_t id, EventData* data, const WndEventExtra& extra) {
        return onWndEvent(id, data, extra);
    }

    AppModule* getModuleOwner() const { return m_pModuleOwner; }
    void setApplicationTitle(const char* title) { m_title = title ? title : ""; }
    const std::string& getApplicationTitle() const { return m_title; }
    void setMainWindow(EventTarget* window) { m_pMainWindow = window; }
    EventTarget* getMainWindow() const { return m_pMainWindow; }
    bool isQuitting() const { return m_bQuitting; }

    // Records the host kind (2 VST, 3 VST 3, 5 AU, 8 AAX are plug-ins; 1 stand-alone).
    void setGPTarget(uint32_t kind);
    // Process set-up of the host kind. A plug-in leaves the host's process limits alone.
    void initPlatform(bool plugIn);

    HMenuBar& getMenuBar() { return m_menuBar; }
    AcceleratorManager& getAcceleratorManager() { return m_accelerators; }
    EventTimerManager& getEventTimerManager() { return m_masterTimer; }

private:
    void requestTermination();

    AppModule* m_pModuleOwner = nullptr;
    std::string m_title;
    EventTarget* m_pMainWindow = nullptr;
    bool m_bQuitting = false;
    PowerManager m_powerManager;
    HMenuBar m_menuBar;
    AcceleratorManager m_accelerators;
    EventTimerManager m_masterTimer;
    std::unique_ptr<DETAIL::ImplApplication> m_pImpl;  // last: destroyed first
};

}  // namespace ZT::UIA
