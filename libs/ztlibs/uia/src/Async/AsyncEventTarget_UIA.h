#pragma once
// Cross-thread posting: any thread posts an event id to a target named by a numeric handle;
// the event is delivered later on the main thread through the target's sendEvent. A post that
// arrives after the target released its handle, or while no delivery path exists, is dropped.
#include "EventTarget_UIA.h"

#include <cstdint>

namespace ZT::UIA {

class AsyncEventTargetImpl {
public:
    // Any thread. A new handle mapped to target (the first handle is 1).
    static uint32_t getHandle(EventTarget* target);
    // Any thread. Blocks while an event of this handle is being delivered on another thread.
    static void releaseHandle(uint32_t handle);
    // Any thread. Delivered on the main thread after what is already queued.
    static void postEvent(uint32_t handle, uint32_t eventId);
    // Any thread. Posts to the headless application's event queue; dropped when there is none.
    static void postEventHeadless(uint32_t handle, uint32_t eventId);
    // Delivery thread. Sends eventId with empty data to the handle's target, under the table
    // lock (recursive, so the handler may post or take handles). False when no target.
    static bool dispatchEvent(uint32_t eventId, uint32_t handle);

    // Sets up (not headless: the window system's main loop) or removes the delivery path.
    static bool init(bool headless);
    static void deInit();
    static bool isInitialized();

private:
    static bool initPlatform(bool headless);
    static void deInitPlatform();
};

// An event target that owns one cross-thread handle for its whole life.
template <class Base = EventTarget>
class AsyncEventTarget : public Base {
public:
    template <class... Args>
    explicit AsyncEventTarget(Args&&... args)
        : Base(static_cast<Args&&>(args)...), m_iHandle(AsyncEventTargetImpl::getHandle(this)) {}
    ~AsyncEventTarget() override { AsyncEventTargetImpl::releaseHandle(m_iHandle); }
    AsyncEventTarget(const AsyncEventTarget&) = delete;
    AsyncEventTarget& operator=(const AsyncEventTarget&) = delete;

    uint32_t getAsyncHandle() const { return m_iHandle; }
    // Any thread.
    void postEvent(uint32_t eventId) const { AsyncEventTargetImpl::postEvent(m_iHandle, eventId); }

private:
    const uint32_t m_iHandle;
};

}  // namespace ZT::UIA
