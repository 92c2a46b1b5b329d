#pragma once
// The process-wide queue of usage events in their JSON form, the super properties merged into
// every event when it is queued, and the offline cache file that keeps unsent events across
// runs. Any thread; every operation takes the manager's own mutex.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "Event_URET.h"
#include "OfflineCacheFiles_URET.h"

namespace zt::uret {

class EventQueueManager {
public:
    using Callback = std::function<void(bool, std::string)>;
    using DynamicProperty = std::function<Value(void*)>;

    struct QueueItem {
        web::json::value event;
        bool cacheable = false;
        Callback callback;  // may be empty
        uint64_t claim = 0;  // the file that holds the event on disk until it is delivered; 0: none
    };

    EventQueueManager() = default;
    // Lets go of the files that still hold undelivered events, leaving them for the next start.
    ~EventQueueManager();
    EventQueueManager(const EventQueueManager&) = delete;
    EventQueueManager& operator=(const EventQueueManager&) = delete;

    // Cache path, the most events the file keeps (0: no cache) and the integer property that
    // groups events into sessions when the oldest are dropped.
    void configureCache(const std::filesystem::path& path, size_t limit, const std::string& groupProperty);

    // Merges the super properties (static, then dynamic, each in name order) that the event
    // does not carry, sets "Was cached" 0 and appends it. Dynamic functions run under the mutex.
    void enqueue(Event event, void* context, bool withSuperProperties, Callback callback);
    // Appends a JSON event unchanged, cacheable and without callback; an event restored from the
    // cache goes back with its claim.
    void enqueue(web::json::value event, uint64_t claim = 0);
    // After the service took the items: the files that held their events go once none of those is
    // left to send.
    void delivered(const std::vector<QueueItem>& items);
    void addSuperProperty(const std::string& name, Value value);
    void addDynSuperProperty(const std::string& name, DynamicProperty function);
    // Super properties too costly to gather for events that are never sent: `gather` runs once,
    // on the sending thread before the first batch, and what it gives is merged into every sent
    // event that lacks it. It answers nothing when it was cancelled, and runs again at the next
    // gathering. `cancel` (may be empty) cancels a gathering under way and the later ones (true)
    // or allows them again (false). Replaces an earlier function that has not run yet.
    void setDeferredSuperProperties(std::function<std::optional<ValueMap>()> gather,
                                    std::function<void(bool)> cancel = {});
    // Any thread, never blocks: see `cancel` above.
    void cancelDeferredGathering(bool cancelled);
    // Whether the deferred properties are ready to merge (true when there are none).
    bool deferredSuperPropertiesGathered() const;
    // Runs the gathering when it is due. Slow the first time in a process: the caller holds no
    // lock that senders or a stop wait on.
    void gatherDeferredSuperProperties();
    // Merges the gathered deferred properties into the items' events that lack them.
    void addDeferredSuperProperties(std::vector<QueueItem>& items) const;

    // Up to `count` items from the front, oldest first.
    std::vector<QueueItem> pop(size_t count);
    size_t size() const;
    bool empty() const { return size() == 0; }

    // Empties the queue and answers its cacheable events, trimmed to the cache limit.
    std::vector<web::json::value> clearQueueAndPrepareCache();
    // Merges the cacheable queued events into the cache file (under the file's lock, replaced
    // through a temporary file) and only then empties the queue; when the file cannot be
    // written the queue keeps its events. Answers whether the events are in the file (true
    // without touching it when there is nothing to cache).
    // The cache file's lock is tried for a short while only: while another process holds it the
    // queue keeps its events too, for the next store.
    bool storeCache();
    // For the end of reporting (a close, the end of the process), after which the queue is gone:
    // as storeCache, but while another process holds the lock the events go to a new file of this
    // process's own beside the cache (see OfflineCacheFiles), which the next restore takes in.
    // A store that wrote the events lets go of the files restored events came from.
    bool storeCacheOrKeepAside();
    // Queues the valid events of the cache file and of the kept files beside it with "Was
    // cached" 1, and claims those files (see OfflineCacheFiles): their events stay on disk until
    // delivered or stored again, so a kill loses none of them (a batch may then be sent twice).
    // Nothing is queued while another process holds the cache's lock: the events wait in the
    // files for a later start. Removes what killed writers left beside the file. A damaged file,
    // found here or by a store, is set aside as "<file>.corrupt", replacing an older one, with a
    // trace line.
    void restoreCache();

    // The newest `limit` events, moved forward past the session cut at the border.
    static std::vector<web::json::value> trimForCache(std::vector<web::json::value> events, size_t limit,
                                                      const std::string& groupProperty);

private:
    struct Claim {
        ClaimedFile file;
        size_t outstanding = 0;  // of its events not yet delivered
    };
    bool store(bool keepAside);
    void releaseClaims(const std::vector<QueueItem>& stored);

    mutable std::mutex m_mutex;
    std::filesystem::path m_cachePath;
    size_t m_cacheLimit = 0;
    std::string m_groupProperty;
    std::vector<QueueItem> m_queue;
    std::map<std::string, Value> m_static;
    std::map<std::string, web::json::value> m_staticJson;  // m_static converted once
    std::map<std::string, DynamicProperty> m_dynamic;
    std::function<std::optional<ValueMap>()> m_gatherDeferred;  // empty once gathered, or when there are none
    std::function<void(bool)> m_cancelDeferred;
    std::map<std::string, web::json::value> m_deferredJson;
    std::map<uint64_t, Claim> m_claims;
    uint64_t m_nextClaim = 1;
};

}  // namespace zt::uret
