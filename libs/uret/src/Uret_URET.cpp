#include "Uret_URET.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Constants_URET.h"
#include "EndpointConfiguration_URET.h"
#include "EventQueueManager_URET.h"
#include "HttpClient_URET.h"
#include "Sentry_URET.h"
#include "Settings_URET.h"
#include "StringUtil_GP.h"
#include "SuperProperties_URET.h"
#include "WorkerThread_URET.h"

namespace zt::uret {

namespace {

using Clock = std::chrono::steady_clock;

struct SingletonWorker {
    HttpClient client;
    EventQueueManager queue;
    WorkerThread worker{queue, client};  // last: stopped and destroyed first
    std::atomic<bool> automaticStartEvent{true};
    std::atomic<bool> automaticEndEvent{true};
    Clock::time_point initTime = Clock::now();
    std::atomic<bool> initialised{false};
    // Guards starting the worker against a stop that happens meanwhile.
    std::mutex startMutex;
    uint64_t generation = 0;
};

std::mutex s_singletonMutex;
std::shared_ptr<SingletonWorker> s_singleton;
std::mutex s_sentryMutex;
std::unique_ptr<Sentry> s_sentry;
std::atomic<bool> s_exitHandlerRegistered{false};
std::atomic<bool> s_exited{false};
// An owner that is never given back: endAtExit leaves the singleton alive when its worker or a
// request had not ended in time, since they still use it while the static objects go.
std::shared_ptr<SingletonWorker>* s_leftRunning = nullptr;

unsigned msLeft(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? unsigned(left) : 0;
}

std::shared_ptr<SingletonWorker> instance() {
    std::lock_guard<std::mutex> lock(s_singletonMutex);
    if (!s_singleton) s_singleton = std::make_shared<SingletonWorker>();
    return s_singleton;
}

// Among the exit handlers (or at the module's unloading) when a host ends with reporting
// running: it was registered after the HTTP and TLS libraries were started, so it runs while
// they and the module's static objects still exist. It never throws and waits only for
// bounded times: no completion is called any more, the worker ends without waiting for the
// service, the requests under way are cancelled while those libraries can still end them, the events
// not sent stay in the offline cache for the next start, and the run counts as ended.
void endAtExit() noexcept {
    try {
        s_exited = true;
        // One bound for all of the waits below.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(settings().stopSettleMs);
        HttpClient::closeForExit(msLeft(until));
        std::shared_ptr<SingletonWorker> s;
        {
            std::lock_guard<std::mutex> lock(s_singletonMutex);
            s = s_singleton;
        }
        if (s) {
            const bool workerEnded = s->worker.stopAtExit(msLeft(until));
            // The client's own thread ends its requests and itself within the bound.
            const bool requestsEnded = s->client.endBy(until);
            s->queue.storeCacheOrKeepAside();
            if (!workerEnded || !requestsEnded) s_leftRunning = new std::shared_ptr<SingletonWorker>(s);
        }
        std::lock_guard<std::mutex> lock(s_sentryMutex);
        s_sentry.reset();
    } catch (...) {
    }
}

bool admit(SingletonWorker& s, Event event, void* context, EventQueueManager::Callback callback) {
    if (!isApplicationOptedIn()) return false;
    s.queue.enqueue(std::move(event), context, true, std::move(callback));
    s.worker.notify();
    return true;
}

// Fetches the configuration, then starts the worker whatever the outcome, unless reporting
// was stopped or shut down meanwhile.
void startReporting(const std::shared_ptr<SingletonWorker>& s) {
    if (s_exited) return;
    // The HTTP and TLS libraries first, then the exit handler: handlers run in the reverse order
    // of their making, so it runs while those libraries are still whole.
    HttpClient::prepareLibrary();
    if (!s_exitHandlerRegistered.exchange(true)) std::atexit(endAtExit);
    {
        // Marked only once the user has opted in: before that nothing is written.
        std::lock_guard<std::mutex> lock(s_sentryMutex);
        if (!s_sentry) s_sentry = std::make_unique<Sentry>(cfg::registryName());
    }
    s->queue.restoreCache();
    addIdentitySuperProperties(s->queue);
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(s->startMutex);
        generation = s->generation;
    }
    std::weak_ptr<SingletonWorker> weak = s;
    cfg::updateFromInternet(s->client, [weak, generation](bool) {
        const std::shared_ptr<SingletonWorker> alive = weak.lock();
        if (!alive) return;
        std::lock_guard<std::mutex> lock(alive->startMutex);
        if (alive->generation == generation && isApplicationOptedIn()) alive->worker.start();
    });
}

// The latest a stop starting now waits for reporting: the grace period, then the settle time
// for cancelled requests, all of the stop's waits together.
Clock::time_point stopBound() {
    const Settings st = settings();
    return Clock::now() + std::chrono::milliseconds(st.stopGraceMs + st.stopSettleMs);
}

void stopReporting(SingletonWorker& s, Clock::time_point until) {
    if (s_exited) {
        s.worker.stopAtExit(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.startMutex);
        ++s.generation;
    }
    s.worker.stop(settings().stopGraceMs, until);
}

}  // namespace

void configureOfflineCache(const std::filesystem::path& path, size_t maxEvents) {
    instance()->queue.configureCache(path, maxEvents, constants::property::session_id);
}

void addSuperProperty(const std::string& name, const Value& value) { instance()->queue.addSuperProperty(name, value); }

void addDynSuperProperty(const std::string& name, std::function<Value(void*)> function) {
    instance()->queue.addDynSuperProperty(name, std::move(function));
}

void setAutomaticStartEvent(bool on) { instance()->automaticStartEvent = on; }
void setAutomaticEndEvent(bool on) { instance()->automaticEndEvent = on; }

void init(const std::string& applicationName, ZT::GP::VersionNumber version, ApplicationFlavour flavour,
          bool addSystemProperties) {
    cfg::resetConfiguration(applicationName);
    {
        // The old run ends (flag 0) before a new one is marked.
        std::lock_guard<std::mutex> lock(s_sentryMutex);
        s_sentry.reset();
    }
    const std::shared_ptr<SingletonWorker> s = instance();
    s->initTime = Clock::now();
    s->client.setRequestTimeout(settings().requestTimeoutMs);
    if (addSystemProperties) {
        addGpSuperProperties(s->queue, version, flavour);
        const Clock::time_point start = s->initTime;
        s->queue.addDynSuperProperty(constants::property::time_since_start, [start](void*) -> Value {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
        });
    }
    if (flavour == eBeta || flavour == eTest) cfg::overrideTrackingServiceToken(settings().internalToken);
    s->initialised = true;
    if (!isApplicationOptedIn()) return;
    startReporting(s);
    if (s->automaticStartEvent) admit(*s, makeStartEvent(), nullptr, {});
}

bool deInit() {
    const std::shared_ptr<SingletonWorker> s = instance();
    const bool hadEvents = !s->queue.empty();
    // Queued without waking the worker, and never waited for: a worker at rest sends it within
    // the stop's grace period, one backing off leaves it to the offline cache and the next start.
    if (s->automaticEndEvent && isApplicationOptedIn()) s->queue.enqueue(makeEndEvent(), nullptr, true, {});
    if (s_exited) {
        // Closed from the host's own exit handlers: the HTTP library may be gone, and the
        // singleton stays as endAtExit left it.
        s->queue.storeCacheOrKeepAside();
        std::lock_guard<std::mutex> lock(s_sentryMutex);
        s_sentry.reset();
        return hadEvents;
    }
    const Clock::time_point until = stopBound();
    stopReporting(*s, until);
    // A configuration download of init that is still under way ends here, within the same bound;
    // one that ends later finds this module kept loaded.
    s->client.endBy(until);
    // The queue goes with the singleton: while another process holds the cache, to a file of
    // this process's own beside it.
    s->queue.storeCacheOrKeepAside();
    {
        std::lock_guard<std::mutex> lock(s_singletonMutex);
        s_singleton.reset();
    }
    {
        std::lock_guard<std::mutex> lock(s_sentryMutex);
        s_sentry.reset();
    }
    cfg::resetConfiguration(cfg::Configuration::sharedRegistryKey);
    return hadEvents;
}

void enqueue(Event event, void* context) {
    const std::shared_ptr<SingletonWorker> s = instance();
    admit(*s, std::move(event), context, {});
}

bool enqueueAndWait(Event event, void* context, unsigned timeoutMs) {
    const std::shared_ptr<SingletonWorker> s = instance();
    auto result = std::make_shared<AsyncHttpResult>();
    if (!admit(*s, std::move(event), context, asyncCompletionCallback(result))) return false;
    if (s_exited) return false;  // nothing is sent any more
    result->waitForResult(timeoutMs);
    std::lock_guard<std::mutex> lock(result->mutex);
    return result->success;
}

bool isApplicationOptedIn() { return cfg::getOptInStatus() == cfg::eOptedIn; }

void setApplicationOptIn(bool optIn) {
    const std::shared_ptr<SingletonWorker> s = instance();
    const bool wasIn = isApplicationOptedIn();
    if (wasIn && !optIn) {
        admit(*s, makeOptOutEvent(), nullptr, {});
        stopReporting(*s, stopBound());
    }
    const int requested = optIn ? cfg::eOptedIn : cfg::eOptedOut;
    if (cfg::getOptInStatus() != requested) {
        cfg::setOptInStatus(requested);
        cfg::storeOptInChoice(optIn);
    }
    if (!wasIn && optIn && s->initialised) {
        startReporting(s);
        // The session's start, which init could not queue before the opt-in: an end event
        // without one is of no use.
        if (s->automaticStartEvent) admit(*s, makeStartEvent(), nullptr, {});
    }
}

Event makeStartEvent() {
    Event e(makeRootValue(constants::event::start), true);
    bool unfinished = false;
    {
        std::lock_guard<std::mutex> lock(s_sentryMutex);
        unfinished = s_sentry && s_sentry->previousRunUnfinished();
    }
    e[constants::property::abnormal_terminate] = static_cast<long long>(unfinished ? 1 : 0);
    return e;
}

Event makeEndEvent() { return Event(makeRootValue(constants::event::end), true); }

Event makeOptOutEvent() {
    return Event(makeRootValue(ZT::GP::StringUtil::fromAscii(constants::event::opt_out)), true);
}

bool isWorkerRunning() { return instance()->worker.isRunning(); }
size_t queuedEventCount() { return instance()->queue.size(); }

}  // namespace zt::uret
