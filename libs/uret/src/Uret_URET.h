#pragma once
// Usage reporting: properties that accompany every event, the events themselves, the offline
// cache and the user's opt-in. Nothing is queued, derived or sent before the user has opted
// in. Every function may be called from any thread; init, deInit and setApplicationOptIn run
// on the main thread and wait for no delivery: a stop lets the worker send for a short grace
// period, cancels what is under way and keeps what was not sent in the offline cache; all of a
// stop's waits share one bound (the grace period plus the settle time of Settings). A process
// that ends without deInit ends reporting from an exit handler, without waiting for the
// service; the events not sent stay in the offline cache for the next start.
#include <filesystem>
#include <functional>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "ApplicationFlavour_URET.h"
#include "Event_URET.h"
#include "VersionNumber_GP.h"

namespace zt::uret {

// Before init: the cache file and the most events it keeps.
void configureOfflineCache(const std::filesystem::path& path, size_t maxEvents);

void addSuperProperty(const std::string& name, const Value& value);
void addDynSuperProperty(const std::string& name, std::function<Value(void*)> function);
template <typename T>
void addDynSuperProperty(const std::string& name, std::function<T()> function) {
    addDynSuperProperty(name, std::function<Value(void*)>([f = std::move(function)](void*) -> Value {
                            if constexpr (std::is_same_v<T, std::string>) return f();
                            else return ValueArray(f());
                        }));
}
template <typename Map>
void addSuperProperties(const Map& properties) {
    for (const auto& [name, value] : properties) addSuperProperty(name, value);
}

void setAutomaticStartEvent(bool on);
void setAutomaticEndEvent(bool on);

void init(const std::string& applicationName, ZT::GP::VersionNumber version, ApplicationFlavour flavour,
          bool addSystemProperties);
// Queues the automatic end event (when switched on) for the offline cache, stops the worker and
// stores the cache. True when events were queued at the call.
bool deInit();

// Dropped unless the user has opted in.
void enqueue(Event event, void* context);
// Queues the event and waits up to the time-out for its transfer; false when it was dropped,
// not delivered or not delivered in time.
bool enqueueAndWait(Event event, void* context, unsigned timeoutMs);

// True only once the user has opted in; an undecided user counts as opted out.
bool isApplicationOptedIn();
void setApplicationOptIn(bool optIn);

Event makeStartEvent();
Event makeEndEvent();
Event makeOptOutEvent();

// For tests: whether the worker thread runs, and the number of queued events.
bool isWorkerRunning();
size_t queuedEventCount();

}  // namespace zt::uret
