/*
 * Delivers events by looking a numeric handle up in a locked table at delivery time, so a queued
 * post holds no pointer to its target. postEvent picks the route: the window system's queue while
 * the dispatcher is initialised, the headless io_context otherwise. Both routes end in
 * dispatchEvent, which drops the event when the handle has gone.
 */
#include "AsyncEventTarget_UIA.h"

#include "HeadlessIOContext_UIA.h"
#include "WindowSystem_LINUX.h"

#include <boost/asio/post.hpp>

#include <atomic>
#include <map>
#include <mutex>

namespace ZT::UIA {

namespace {
struct HandleTable {
    std::recursive_mutex mutex;
    std::map<uint32_t, EventTarget*> targets;
    uint32_t counter = 0;
};

HandleTable& table() {
    // Lives for the whole image; never destroyed so late posts and handles stay safe.
    static HandleTable* s_pTable = new HandleTable;
    return *s_pTable;
}

std::atomic<bool> s_bDispatcherInitialized{false};
// Bumped by every set-up and tear-down: a queued post of an older generation is ignored.
std::atomic<uint32_t> s_iGeneration{0};
}  // namespace

uint32_t AsyncEventTargetImpl::getHandle(EventTarget* target) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    uint32_t handle = ++t.counter;
    // After 4294967295 the increment wraps to 0, and the second one yields 1.
    if (handle == 0) handle = ++t.counter;  // 0 never names a target
    t.targets[handle] = target;
    return handle;
}

void AsyncEventTargetImpl::releaseHandle(uint32_t handle) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    t.targets.erase(handle);
}

bool AsyncEventTargetImpl::dispatchEvent(uint32_t eventId, uint32_t handle) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.targets.find(handle);
    if (it == t.targets.end()) return false;
    EventData data;
    // The lock stays held during sendEvent, so a releaseHandle on another thread waits for the
    // handler to return.
    return it->second->sendEvent(eventId, &data);
}

void AsyncEventTargetImpl::postEvent(uint32_t handle, uint32_t eventId) {
    if (!s_bDispatcherInitialized.load(std::memory_order_acquire)) {
        postEventHeadless(handle, eventId);
        return;
    }
    // A task posted in generation 1 that runs after a shut-down and a new start finds 3 and does
    // nothing; the flag alone would be true again.
    const uint32_t generation = s_iGeneration.load(std::memory_order_acquire);
    WINSYS::windowSystem().post([handle, eventId, generation] {
        if (!s_bDispatcherInitialized.load(std::memory_order_acquire) ||
            s_iGeneration.load(std::memory_order_acquire) != generation)
            return;  // queued before a shut-down
        dispatchEvent(eventId, handle);
    });
}

void AsyncEventTargetImpl::postEventHeadless(uint32_t handle, uint32_t eventId) {
    std::lock_guard lock(DETAIL::ioContextMutex());
    boost::asio::io_context* io = DETAIL::ioContext();
    if (!io) return;  // no headless application: nowhere to deliver
    // post() never runs the handler inside the call, so this thread does not enter dispatchEvent
    // while it holds the io_context mutex.
    boost::asio::post(*io, [handle, eventId] { dispatchEvent(eventId, handle); });
}

bool AsyncEventTargetImpl::init(bool headless) { return initPlatform(headless); }

void AsyncEventTargetImpl::deInit() { deInitPlatform(); }

bool AsyncEventTargetImpl::isInitialized() { return s_bDispatcherInitialized.load(); }

bool AsyncEventTargetImpl::initPlatform(bool headless) {
    // The flag stays clear, which sends postEvent down the headless route.
    if (headless) return true;
    s_iGeneration.fetch_add(1, std::memory_order_acq_rel);
    s_bDispatcherInitialized.store(true, std::memory_order_release);
    return true;
}

void AsyncEventTargetImpl::deInitPlatform() {
    // A repeated shut-down, or one after a headless start, finds the flag clear and leaves the
    // generation alone.
    if (!s_bDispatcherInitialized.exchange(false, std::memory_order_acq_rel)) return;
    s_iGeneration.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace ZT::UIA
