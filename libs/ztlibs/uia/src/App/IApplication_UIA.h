#pragma once
// The interface through which the module drives its application.
#include <cstdint>
#include <functional>

namespace ZT::UIA {

class AppModule;
using TimerHandle = uint64_t;  // id of a delayed call, 0, 1, 2, ... per application

class IApplication {
public:
    virtual ~IApplication() = default;
    virtual void setModuleOwner(AppModule* module) = 0;
    virtual int32_t run() = 0;
    virtual bool init() = 0;
    virtual void deInit(bool initResult) = 0;
    virtual void postQuit() = 0;
    // Any thread. Always asynchronous: f runs later on the main thread.
    virtual void executeOnMainThread(std::function<void()> f) = 0;
    virtual void setMasterTimerTimeout(uint32_t ms) = 0;
    virtual uint32_t getMasterTimerTimeout() = 0;
    // Any thread. f runs on the main thread once the delay (microseconds) has passed.
    virtual TimerHandle executeAfter(uint64_t microseconds, std::function<void()> f) = 0;
    // Any thread. A handle that is not pending is ignored.
    virtual void cancelTimer(TimerHandle handle) = 0;
};

}  // namespace ZT::UIA
