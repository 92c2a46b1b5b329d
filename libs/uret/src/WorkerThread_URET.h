#pragma once
// The thread "URET_Worker": refreshes the endpoint configuration once, announces the tracking
// identity with an alias event, then sends the queue in batches of at most 50 events, puts
// cacheable events back after a failed transfer and backs off. Before its first batch it gathers
// the queue's deferred super properties. It never holds its mutex while it waits for a transfer
// or gathers, and a stop ends within the grace period plus a bounded settle time: a worker
// backing off after a failure does not try again, a gathering under way is cancelled (and
// gathers again at the next start).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EventQueueManager_URET.h"

namespace zt::uret {

class HttpClient;

class WorkerThread {
public:
    static constexpr size_t kBatchSize = 50;

    WorkerThread(EventQueueManager& queue, HttpClient& client);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread unless it runs or a stop is under way.
    void start();
    // Wakes the worker (a newly queued event, the end of a back-off).
    void notify();
    // Lets the worker send for the grace period (unless it backs off), then cancels what is under
    // way and joins it. A cancelled request is waited for until `until` at most, the bound the
    // caller sets for all of its waits on reporting; by default the settle time after the grace.
    void stop(unsigned graceMs);
    void stop(unsigned graceMs, std::chrono::steady_clock::time_point until);
    // For the end of the process: no grace and no call of the HTTP library. The transfer under
    // way counts as not delivered (its cacheable events go back to the queue), a gathering under
    // way is cancelled, the worker is waited for at most `waitMs` and never starts again. False
    // when it had not ended in time.
    bool stopAtExit(unsigned waitMs) noexcept;
    bool isRunning() const;

    // "ip=1&data=" + Base64 of the JSON text.
    static std::string assembleRequest(const std::string& jsonText);
    // Sets "token" on every item and answers the body of the batch (a JSON array).
    static std::string prepareTrackingRequest(std::vector<EventQueueManager::QueueItem>& items,
                                              const std::string& token);

private:
    struct Shared;
    void main();
    void track(std::unique_lock<std::mutex>& lock);
    bool transferRequest(std::unique_lock<std::mutex>& lock, const std::string& url, const std::string& body,
                         std::string& text);
    bool sendAliasEvent(std::unique_lock<std::mutex>& lock, const std::string& url, const std::string& token,
                        std::string& text);

    EventQueueManager& m_queue;
    HttpClient& m_client;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    std::mutex m_stopMutex;  // one stop at a time
};

}  // namespace zt::uret
