#pragma once
// Main-thread dispatch of an application: delayed calls with ids and cancellation on the
// window system's main loop.
#include "IApplication_UIA.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace ZT::UIA {
class Application;
}

namespace ZT::UIA::DETAIL {

class ImplApplication {
public:
    explicit ImplApplication(Application* owner) : m_pOwner(owner) {}
    // Cancels every delayed call still pending.
    ~ImplApplication();
    ImplApplication(const ImplApplication&) = delete;
    ImplApplication& operator=(const ImplApplication&) = delete;

    // Any thread.
    void executeOnMainThread(std::function<void()> f);
    TimerHandle executeAfter(uint64_t microseconds, std::function<void()> f);
    void cancelTimer(TimerHandle handle);
    size_t pendingCount() const;

private:
    Application* m_pOwner;
    mutable std::mutex m_mutex;
    std::map<TimerHandle, uint64_t> m_pending;  // id -> window-system task
    TimerHandle m_iNextId = 0;
};

}  // namespace ZT::UIA::DETAIL
