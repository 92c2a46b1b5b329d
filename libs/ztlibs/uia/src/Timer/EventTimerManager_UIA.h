#pragma once
// The master timer: one OS timer per image ticks at a fixed period and counts every
// subscription down; due subscriptions receive event 2, highest priority first. The OS timer
// exists exactly while at least one subscription exists. Main thread only; re-entrant ticks
// (a handler that runs a nested loop) are handled by the busy count and the killed mark.
#include "EventTarget_UIA.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ZT::UIA {

class EventTimerManager;

namespace DETAIL {
struct EventTimerSubscription {
    EventTimerSubscription* previous = nullptr;
    EventTimerSubscription* next = nullptr;
    int32_t interval = 0;   // ms, a multiple of the period
    int32_t countdown = 0;  // ms left until the next event 2
    int32_t priority = 0;   // larger runs earlier
    EventTarget* target = nullptr;  // not owned; null once the target is gone
    int32_t busyCount = 0;  // notifications currently running through this subscription
    bool killed = false;
};
}  // namespace DETAIL

// The OS side of the master timer.
class AbstractEventTimerManagerOsBridge {
public:
    explicit AbstractEventTimerManagerOsBridge(EventTimerManager& manager) : m_manager(manager) {}
    virtual ~AbstractEventTimerManagerOsBridge() = default;
    virtual void install(uint32_t periodMs) = 0;
    virtual void deinstall() = 0;
    void notifySubscribers();

protected:
    EventTimerManager& m_manager;
};

// Bridge onto the window system's periodic timer (re-armed after each tick).
class EventTimerManagerLinuxBridge : public AbstractEventTimerManagerOsBridge {
public:
    using AbstractEventTimerManagerOsBridge::AbstractEventTimerManagerOsBridge;
    ~EventTimerManagerLinuxBridge() override;
    void install(uint32_t periodMs) override;
    void deinstall() override;

private:
    uint64_t m_iTimer = 0;  // window-system timer id, 0 when none
};

class EventTimerManager {
public:
    static constexpr uint32_t kDefaultPeriodMs = 40;

    using BridgeFactory = std::function<std::unique_ptr<AbstractEventTimerManagerOsBridge>(EventTimerManager&)>;

    // Sets the process-wide singleton. Without a factory the bridge is the window system's timer.
    explicit EventTimerManager(const BridgeFactory& makeBridge = {});
    ~EventTimerManager();
    EventTimerManager(const EventTimerManager&) = delete;
    EventTimerManager& operator=(const EventTimerManager&) = delete;

    static EventTimerManager* getSingleton();
    static void setSingleton(EventTimerManager* manager);

    HEventTimer subscribe(EventTarget* target, int32_t intervalMs, int32_t priority);
    void unsubscribe(EventTarget* target, HEventTimer timer);
    // Ends every subscription of a target that is being destroyed.
    void removeTarget(EventTarget* target);

    uint32_t getMasterTimerTimeout() const { return m_iPeriodMs; }
    // Takes effect only for a non-zero value while no subscription exists.
    void setMasterTimerTimeout(uint32_t ms);

    // One master tick; called by the OS bridge.
    void notifySubscribers();

    // The interval a subscription of intervalMs gets at the current period.
    int32_t snapInterval(int32_t intervalMs) const;
    bool hasSubscriptions() const { return m_pFirst != nullptr; }
    std::chrono::steady_clock::time_point lastTick() const { return m_lastTick; }

private:
    void unlinkAndFree(DETAIL::EventTimerSubscription* s);

    std::unique_ptr<AbstractEventTimerManagerOsBridge> m_pBridge;
    uint32_t m_iPeriodMs = kDefaultPeriodMs;
    std::chrono::steady_clock::time_point m_lastTick{};
    DETAIL::EventTimerSubscription* m_pFirst = nullptr;
    DETAIL::EventTimerSubscription* m_pLast = nullptr;
};

}  // namespace ZT::UIA
