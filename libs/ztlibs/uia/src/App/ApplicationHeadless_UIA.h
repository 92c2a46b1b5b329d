#pragma once
// The application for hosts without a window system: its events run from an owned event queue
// that the host's idle call polls. While it exists, headless cross-thread posts go to it.
#include "EventTarget_UIA.h"
#include "EventTimerManager_UIA.h"
#include "IApplication_UIA.h"

#include <memory>

namespace ZT::UIA {

class ApplicationHeadless : public EventTarget, public IApplication {
public:
    ApplicationHeadless();
    ~ApplicationHeadless() override;
    ApplicationHeadless(const ApplicationHeadless&) = delete;
    ApplicationHeadless& operator=(const ApplicationHeadless&) = delete;

    // Runs every handler that is ready once, without waiting. An error of the queue is thrown
    // as std::system_error. Call on the thread that owns the application.
    void pollEventLoop();

    void setModuleOwner(AppModule* module) override { m_pModuleOwner = module; }
    int32_t run() override { return -1; }
    bool init() override { return true; }
    void deInit(bool) override {}
    void postQuit() override {}
    void executeOnMainThread(std::function<void()> f) override;
    void setMasterTimerTimeout(uint32_t ms) override;
    uint32_t getMasterTimerTimeout() override;
    TimerHandle executeAfter(uint64_t microseconds, std::function<void()> f) override;
    void cancelTimer(TimerHandle handle) override;

    AppModule* getModuleOwner() const { return m_pModuleOwner; }

private:
    struct Impl;
    AppModule* m_pModuleOwner = nullptr;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace ZT::UIA
