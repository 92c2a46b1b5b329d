/*
 * Keeps a doubly linked list of subscriptions sorted by priority and walks it on each tick, which
 * the bridge passes to the manager's notifySubscribers. The first subscription installs the
 * bridge's timer, and the removal of the last node stops it. A node with a running notification is
 * only marked killed, so that the walk can still read its next pointer, and the tick frees it
 * afterwards. Each target carries a count of its live subscriptions, lowered when a subscription
 * ends and not when its node is freed later.
 */
#include "EventTimerManager_UIA.h"

#include "EventData_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

namespace {
EventTimerManager* gEventTimerManagerSingleton = nullptr;
}

using DETAIL::EventTimerSubscription;

void AbstractEventTimerManagerOsBridge::notifySubscribers() { m_manager.notifySubscribers(); }

// The timer's callback captures this object, so the timer has to stop before the bridge goes.
EventTimerManagerLinuxBridge::~EventTimerManagerLinuxBridge() { deinstall(); }

void EventTimerManagerLinuxBridge::install(uint32_t periodMs) {
    // A second call while the timer runs changes nothing, not even the period.
    if (m_iTimer != 0) return;
    m_iTimer = WINSYS::windowSystem().startTimer(periodMs, [this] { notifySubscribers(); });
}

void EventTimerManagerLinuxBridge::deinstall() {
    if (m_iTimer == 0) return;
    WINSYS::windowSystem().stopTimer(m_iTimer);
    m_iTimer = 0;
}

// The bridge is built before the period and list members are initialised, so a factory may keep
// the manager reference but must not call the manager yet.
EventTimerManager::EventTimerManager(const BridgeFactory& makeBridge)
    : m_pBridge(makeBridge ? makeBridge(*this) : std::make_unique<EventTimerManagerLinuxBridge>(*this)) {
    setSingleton(this);
}

EventTimerManager::~EventTimerManager() {
    if (m_pFirst) {
        // No tick may arrive while the nodes are being freed.
        m_pBridge->deinstall();
        for (EventTimerSubscription* s = m_pFirst; s;) {
            EventTimerSubscription* next = s->next;
            // A killed subscription has already been taken off its target's count.
            if (s->target && !s->killed) --s->target->m_iTimerSubscriptions;
            delete s;
            s = next;
        }
        m_pFirst = m_pLast = nullptr;
    }
    if (gEventTimerManagerSingleton == this) setSingleton(nullptr);
    m_pBridge.reset();
}

EventTimerManager* EventTimerManager::getSingleton() { return gEventTimerManagerSingleton; }

void EventTimerManager::setSingleton(EventTimerManager* manager) { gEventTimerManagerSingleton = manager; }

void EventTimerManager::setMasterTimerTimeout(uint32_t ms) {
    // Stored intervals are multiples of the period, so it can change only while the list is empty.
    if (ms != 0 && !m_pFirst) m_iPeriodMs = ms;
}

int32_t EventTimerManager::snapInterval(int32_t intervalMs) const {
    const int32_t period = static_cast<int32_t>(m_iPeriodMs);
    // With a period of 40, 30 gives 40, 60 is an exact half and gives 40, and 61 gives 80.
    if (intervalMs <= period) return period;
    const int32_t rest = intervalMs % period;
    const int32_t base = intervalMs - rest;
    // Nearest multiple; an exact half goes down.
    return base + period / 2 < intervalMs ? base + period : base;
}

HEventTimer EventTimerManager::subscribe(EventTarget* target, int32_t intervalMs, int32_t priority) {
    if (!target) return nullptr;
    auto* s = new EventTimerSubscription;
    s->interval = snapInterval(intervalMs);
    s->countdown = s->interval;
    s->priority = priority;
    s->target = target;

    const bool wasEmpty = m_pFirst == nullptr;
    // In front of the first lower priority, so equal priorities keep subscription order.
    EventTimerSubscription* before = m_pFirst;
    while (before && before->priority >= priority) before = before->next;
    // With priorities 9, 5, 5 in the list, a new 7 goes before the first 5 and a new 5 goes to the
    // tail.
    if (before) {
        s->next = before;
        s->previous = before->previous;
        if (before->previous)
            before->previous->next = s;
        else
            m_pFirst = s;
        before->previous = s;
    } else {
        s->previous = m_pLast;
        if (m_pLast)
            m_pLast->next = s;
        else
            m_pFirst = s;
        m_pLast = s;
    }
    ++target->m_iTimerSubscriptions;
    if (wasEmpty) m_pBridge->install(m_iPeriodMs);
    return s;
}

void EventTimerManager::unlinkAndFree(EventTimerSubscription* s) {
    if (s->previous)
        s->previous->next = s->next;
    else
        m_pFirst = s->next;
    if (s->next)
        s->next->previous = s->previous;
    else
        m_pLast = s->previous;
    delete s;
}

void EventTimerManager::unsubscribe(EventTarget* target, HEventTimer timer) {
    // Only a live subscription of this target counts; a stale or foreign handle is ignored.
    EventTimerSubscription* s = m_pFirst;
    while (s && s != timer) s = s->next;
    if (!s || s->killed || s->target != target) return;
    --target->m_iTimerSubscriptions;
    // Only an idle node can go now; a busy one stays linked, so the timer keeps running until the
    // tick frees it.
    if (s->busyCount <= 0) {
        unlinkAndFree(s);
    } else {
        s->killed = true;
    }
    if (!m_pFirst) m_pBridge->deinstall();
}

void EventTimerManager::removeTarget(EventTarget* target) {
    for (EventTimerSubscription* s = m_pFirst; s;) {
        EventTimerSubscription* next = s->next;
        if (s->target == target && !s->killed) {
            --target->m_iTimerSubscriptions;
            if (s->busyCount <= 0) {
                unlinkAndFree(s);
            } else {
                // Being delivered: the tick frees it, and must no longer call the target.
                s->killed = true;
                s->target = nullptr;
            }
        }
        s = next;
    }
    if (!m_pFirst) m_pBridge->deinstall();
}

void EventTimerManager::notifySubscribers() {
    m_lastTick = std::chrono::steady_clock::now();
    const int32_t period = static_cast<int32_t>(m_iPeriodMs);
    for (EventTimerSubscription* s = m_pFirst; s;) {
        s->countdown -= period;
        ++s->busyCount;
        if (s->countdown <= 0 && !s->killed) {
            if (-2 * s->countdown > period) {
                // Far behind: skip this event rather than deliver it late.
                s->countdown += s->interval;
                if (s->countdown == 0) s->countdown = s->interval;
            } else {
                // Restarted before delivery, so a tick nested in the handler counts the new
                // interval down and does not find the old one expired.
                s->countdown = s->interval;
                TimerEventData data;
                data.timer = s;
                data.interval = s->interval;
                if (s->target) s->target->sendEvent(kEventTimer, &data);
            }
        }
        --s->busyCount;
        EventTimerSubscription* next = s->next;  // only now: the handler may have changed the list
        // With a nested tick the count can be 2; the inner walk leaves the node at 1 and the outer
        // one frees it.
        if (s->killed && s->busyCount < 1) {
            unlinkAndFree(s);
            if (!m_pFirst) m_pBridge->deinstall();
        }
        s = next;
    }
}

}  // namespace ZT::UIA
