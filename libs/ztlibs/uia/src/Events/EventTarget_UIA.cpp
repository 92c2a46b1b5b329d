/*
 * Default behaviour of an event receiver. The send functions pass straight to the virtual
 * handlers, which here leave events unhandled, so a subclass overrides only what it needs. Timer
 * calls go to the one timer manager and do nothing without it.
 */
#include "EventTarget_UIA.h"

#include "EventTimerManager_UIA.h"

namespace ZT::UIA {

EventTarget::~EventTarget() {
    if (m_iTimerSubscriptions != 0) {
        // The manager may already be gone when a late target dies, hence the null test.
        if (EventTimerManager* manager = EventTimerManager::getSingleton()) manager->removeTarget(this);
    }
}

bool EventTarget::sendEvent(uint32_t id, EventData* data) { return onEvent(id, data); }

void EventTarget::sendObserverEvent(uint32_t id, EventData* data) { onObserverEvent(id, data); }

bool EventTarget::onEvent(uint32_t, EventData*) { return false; }

void EventTarget::onObserverEvent(uint32_t, EventData*) {}

HEventTimer EventTarget::setEventTimer(int32_t intervalMs, int32_t priority) {
    EventTimerManager* manager = EventTimerManager::getSingleton();
    return manager ? manager->subscribe(this, intervalMs, priority) : nullptr;
}

void EventTarget::killEventTimer(HEventTimer timer) {
    if (!timer) return;
    if (EventTimerManager* manager = EventTimerManager::getSingleton()) manager->unsubscribe(this, timer);
}

}  // namespace ZT::UIA
