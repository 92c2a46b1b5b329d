#include "WorkerThread_URET.h"

#include <algorithm>

#include "Constants_URET.h"
#include "EndpointConfiguration_URET.h"
#include "EventQueueManager_URET.h"
#include "Hash_GP.h"
#include "HttpClient_URET.h"
#include "Identity_URET.h"
#include "Json_URET.h"
#include "Settings_URET.h"
#include "Thread_GP.h"

namespace zt::uret {

using Clock = std::chrono::steady_clock;

struct WorkerThread::Shared {
    std::mutex mutex;
    std::condition_variable condition;
    bool running = false;
    bool finished = false;  // the worker's loop has returned
    bool exiting = false;   // the process ends: no flush, no settling, no new start
    Clock::time_point flushDeadline{};
    Clock::time_point settleDeadline{};  // a configuration download is waited for until then
    unsigned backOffMs = 0;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> requestInFlight{false};
    bool aliasSent = false;
    bool configurationUpdated = false;
    bool configurationRequestOutstanding = false;
    uint64_t notifications = 0;  // any notification ends a wait
    std::shared_ptr<AsyncHttpResult> current;  // the transfer under way

    void notifyAll() {
        ++notifications;
        condition.notify_all();
    }
};

namespace {

// The waiter of a transfer is told at once that it was cancelled, unless its outcome has arrived.
void cancelWaiter(const std::shared_ptr<AsyncHttpResult>& current) {
    if (!current) return;
    std::lock_guard<std::mutex> resultLock(current->mutex);
    if (current->completed) return;
    current->success = false;
    current->message = HttpClient::kCancelled;
    current->completed = true;
    current->condition.notify_all();
}

}  // namespace

WorkerThread::WorkerThread(EventQueueManager& queue, HttpClient& client)
    : m_queue(queue), m_client(client), m_shared(std::make_shared<Shared>()) {}

WorkerThread::~WorkerThread() {
    if (!m_thread.joinable()) return;
    try {
        stop(0);
    } catch (...) {
    }
    if (m_thread.joinable()) m_thread.detach();
}

bool WorkerThread::isRunning() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running;
}

void WorkerThread::start() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->stopRequested || m_shared->exiting || m_shared->running || m_thread.joinable()) return;
    m_shared->running = true;
    m_shared->finished = false;
    m_shared->backOffMs = 0;  // a stop may have ended a back-off early
    m_queue.cancelDeferredGathering(false);  // a stop cancelled it
    m_thread = std::thread(&WorkerThread::main, this);
}

void WorkerThread::notify() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->notifyAll();
}

void WorkerThread::stop(unsigned graceMs) {
    stop(graceMs, Clock::now() + std::chrono::milliseconds(graceMs + settings().stopSettleMs));
}

void WorkerThread::stop(unsigned graceMs, Clock::time_point until) {
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    const Clock::time_point deadline = std::min(until, Clock::now() + std::chrono::milliseconds(graceMs));
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->stopRequested = true;
        m_shared->settleDeadline = until;
        m_shared->notifyAll();
        // The worker keeps sending while the grace period lasts; one that has finished (or was
        // never started) is not waited for.
        if (m_thread.joinable())
            m_shared->condition.wait_until(lock, deadline, [this] { return m_shared->finished; });
    }
    std::shared_ptr<AsyncHttpResult> current;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->running = false;
        m_shared->flushDeadline = deadline;
        current = m_shared->current;
        m_shared->notifyAll();
    }
    // What is still under way is cancelled, and its waiter told at once even when the HTTP
    // library is slow to give up; a gathering ends at once.
    m_client.cancel();
    cancelWaiter(current);
    m_queue.cancelDeferredGathering(true);
    if (m_thread.joinable()) m_thread.join();
    m_client.waitIdleUntil(until);
    m_client.reset();
    m_shared->stopRequested = false;
}

bool WorkerThread::stopAtExit(unsigned waitMs) noexcept {
    try {
        std::shared_ptr<AsyncHttpResult> current;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->exiting = true;
            m_shared->stopRequested = true;
            m_shared->running = false;
            m_shared->flushDeadline = Clock::time_point{};
            current = m_shared->current;
            m_shared->notifyAll();
        }
        // The request itself is ended by the client's own thread: its completion is no longer called.
        cancelWaiter(current);
        // The graphics facts are asked in a helper process: it is killed, and the worker's wait
        // for it ends at once.
        m_queue.cancelDeferredGathering(true);
        if (!m_thread.joinable()) return true;
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(m_shared->mutex);
            ended = m_shared->condition.wait_for(lock, std::chrono::milliseconds(waitMs),
                                                 [this] { return m_shared->finished; });
        }
        // A worker still busy is left to end on its own; it touches nothing but its queue then.
        if (ended) m_thread.join();
        else m_thread.detach();
        return ended;
    } catch (...) {
        return false;
    }
}

std::string WorkerThread::prepareTrackingRequest(std::vector<EventQueueManager::QueueItem>& items,
                                                const std::string& token) {
    // Serialised one by one into the array's text: no event is copied.
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        json::setProperty(items[i].event, constants::property::token, token);
        if (i) text += ',';
        text += items[i].event.serialize();
    }
    text += ']';
    return assembleRequest(text);
}

std::string WorkerThread::assembleRequest(const std::string& jsonText) {
    return "ip=1&data=" +
           ZT::GP::binaryToBase64(zt::array_ref<unsigned char const>(
               reinterpret_cast<const unsigned char*>(jsonText.data()), jsonText.size()));
}

void WorkerThread::main() {
    try {
        zt::this_thread::set_name("URET_Worker");
    } catch (const std::exception&) {
    }
    zt::thread::set_low_priority(zt::this_thread::native_handle());
    Shared& sh = *m_shared;
    std::unique_lock<std::mutex> lock(sh.mutex);
    auto waitNotified = [&](Clock::time_point until) {
        const uint64_t seen = sh.notifications;
        sh.condition.wait_until(lock, until, [&] { return sh.notifications != seen; });
    };
    auto waitNotifiedForever = [&] {
        const uint64_t seen = sh.notifications;
        sh.condition.wait(lock, [&] { return sh.notifications != seen; });
    };
    // At a stop, a worker backing off does not try again what has just failed: the queue goes to
    // the offline cache instead of keeping the stopping thread waiting on an unreachable service.
    auto done = [&] {
        return sh.stopRequested && (m_queue.empty() || sh.backOffMs != 0) && !sh.configurationRequestOutstanding;
    };
    while (sh.running) {
        if (done()) break;
        if (sh.backOffMs != 0) {
            waitNotified(Clock::now() + std::chrono::milliseconds(sh.backOffMs));
            if (!sh.stopRequested) sh.backOffMs = 0;
            continue;
        }
        if (m_queue.empty() || sh.requestInFlight) {
            waitNotifiedForever();
            continue;
        }
        track(lock);
    }
    while (Clock::now() < sh.flushDeadline) {
        if (done()) break;
        if (m_queue.empty() || sh.requestInFlight) waitNotified(sh.flushDeadline);
        else track(lock);
    }
    // A configuration download that outlives the stop is not waited for beyond the stop's bound,
    // nor at all when the process ends (its completion is no longer called then).
    if (!sh.exiting)
        sh.condition.wait_until(lock, sh.settleDeadline,
                                [&] { return sh.exiting || !sh.configurationRequestOutstanding; });
    sh.finished = true;
    sh.condition.notify_all();
}

bool WorkerThread::transferRequest(std::unique_lock<std::mutex>& lock, const std::string& url,
                                   const std::string& body, std::string& text) {
    Shared& sh = *m_shared;
    if (sh.exiting) {  // told under the mutex: nothing starts after the stop at exit
        text = HttpClient::kCancelled;
        return false;
    }
    const Settings s = settings();
    auto result = std::make_shared<AsyncHttpResult>();
    sh.requestInFlight = true;
    sh.current = result;
    lock.unlock();
    m_client.post(url, body, asyncCompletionCallback(result));
    result->waitForResult(s.transferTimeoutMs);
    bool delivered = false;
    {
        std::lock_guard<std::mutex> resultLock(result->mutex);
        delivered = result->success;
        text = result->message;
    }
    lock.lock();
    sh.current.reset();
    sh.requestInFlight = false;
    if (!delivered) sh.backOffMs = s.backOffMs;
    return delivered;
}

bool WorkerThread::sendAliasEvent(std::unique_lock<std::mutex>& lock, const std::string& url,
                                  const std::string& token, std::string& text) {
    const std::string id = ident::generateTrackingUserId().first;
    Event alias(makeRootValue(constants::event::alias), false);
    alias[constants::property::distinct_id] = ident::generateUserIdAlias();
    alias[constants::property::alias] = id;
    alias[constants::property::token] = token;
    return transferRequest(lock, url, assembleRequest(toJson(alias.root).serialize()), text);
}

void WorkerThread::track(std::unique_lock<std::mutex>& lock) {
    Shared& sh = *m_shared;
    if (sh.exiting) return;
    const cfg::TrackingServiceEndpointConfiguration configuration = cfg::loadTrackingServiceEndpointConfiguration();
    if (!sh.configurationUpdated && !sh.configurationRequestOutstanding) {
        sh.requestInFlight = true;
        sh.configurationRequestOutstanding = true;
        std::shared_ptr<Shared> shared = m_shared;
        const unsigned backOffMs = settings().backOffMs;
        // The completion may run at once on this thread: the mutex is free meanwhile.
        lock.unlock();
        cfg::updateFromInternet(m_client, [shared, backOffMs](bool ok) {
            std::lock_guard<std::mutex> l(shared->mutex);
            shared->configurationUpdated = ok;
            shared->configurationRequestOutstanding = false;
            shared->requestInFlight = false;
            if (!ok) shared->backOffMs = backOffMs;
            shared->notifyAll();
        });
        lock.lock();
    }
    std::string text;
    if (!sh.aliasSent) {
        if (sh.requestInFlight) {
            sh.notifyAll();
            return;
        }
        sh.aliasSent = sendAliasEvent(lock, configuration.trackingServiceURL, configuration.token, text);
        if (!sh.aliasSent) {
            sh.notifyAll();
            return;
        }
    }
    if (!m_queue.deferredSuperPropertiesGathered()) {
        // The first batch: gathering may take a second (a helper loads the graphics stack), and
        // events are queued and stops asked for meanwhile (a stop cancels it). The loop looks at
        // both again afterwards.
        lock.unlock();
        m_queue.gatherDeferredSuperProperties();
        lock.lock();
        sh.notifyAll();
        return;
    }
    std::vector<EventQueueManager::QueueItem> items = m_queue.pop(kBatchSize);
    if (items.empty()) {
        sh.notifyAll();
        return;
    }
    m_queue.addDeferredSuperProperties(items);
    const bool delivered =
        transferRequest(lock, configuration.trackingServiceURL, prepareTrackingRequest(items, configuration.token), text);
    // Restored events leave their files on disk only now that the service has them.
    if (delivered) m_queue.delivered(items);
    for (EventQueueManager::QueueItem& item : items) {
        if (!delivered && item.cacheable) {
            json::removeProperty(item.event, constants::property::token);
            m_queue.enqueue(std::move(item.event), item.claim);
        }
        if (item.callback) item.callback(delivered, text);
    }
    sh.notifyAll();
}

}  // namespace zt::uret
