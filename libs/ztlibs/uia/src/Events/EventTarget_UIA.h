#pragma once
// Receiver of numbered events. Events are sent and handled synchronously on the main thread;
// the id alone says what the event means and which record `data` points to.
#include <cstdint>

namespace ZT::UIA {

// Base of every event record. Created by the sender (usually on its stack), valid only during
// the call; an event without data passes a pointer to an empty EventData.
struct EventData {};

namespace DETAIL {
struct EventTimerSubscription;
}
// A subscription to the master timer; null means none.
using HEventTimer = DETAIL::EventTimerSubscription*;

class EventTarget {
public:
    EventTarget() = default;
    EventTarget(const EventTarget&) : EventTarget() {}  // subscriptions are not copied
    EventTarget& operator=(const EventTarget&) { return *this; }
    // Main thread. Ends the timer subscriptions still held, so none calls a dead target.
    virtual ~EventTarget();

    // Main thread. Entry for senders; the base calls onEvent. True when handled.
    virtual bool sendEvent(uint32_t id, EventData* data);
    // Main thread. Observer notification about an event another target handles.
    virtual void sendObserverEvent(uint32_t id, EventData* data);
    // Main thread. The handler; the base handles nothing.
    virtual bool onEvent(uint32_t id, EventData* data);
    virtual void onObserverEvent(uint32_t id, EventData* data);

    // Main thread. Subscribes this target to timer event 2 at the nearest whole multiple of the
    // master period (interval <= period, 0 included: every period). Larger priority runs first.
    // Null when no master timer exists (no application).
    HEventTimer setEventTimer(int32_t intervalMs, int32_t priority);
    // Main thread. Ends a subscription; null or another target's handle is ignored.
    void killEventTimer(HEventTimer timer);

private:
    friend class EventTimerManager;
    // Live subscriptions of this target, so that destruction only walks the list when needed.
    uint32_t m_iTimerSubscriptions = 0;
};

}  // namespace ZT::UIA
