/*
 * Events are turned into JSON when queued, wait in one vector under m_mutex, leave through pop,
 * and those not sent are merged into the cache file by store. restoreCache queues the events of
 * claimed files, and each such item carries its claim's id, so that a file goes only when
 * delivered has counted down its last event or a store has written them anew. Cache files are read
 * and written outside the mutex, so that enqueue does not wait for them. Until configureCache has
 * given a path and a limit, store and restoreCache do nothing.
 */
#include "EventQueueManager_URET.h"

#include <algorithm>
#include <system_error>

#include "DebugTrace_GP.h"
#include "JsonFile_URET.h"
#include "Json_URET.h"
#include "OfflineCacheFiles_URET.h"

namespace zt::uret {

namespace {

const std::string kWasCached = "Was cached";

// The low 32 bits of an integer property, else 0.
int32_t groupOf(const web::json::value& event, const std::string& name) {
    web::json::value v;
    if (!json::getProperty(event, name, v) || !v.is_integer()) return 0;
    const web::json::number& n = v.as_number();
    // Higher bits are cut off: 2^32 + 5 gives 5, and 2^32 gives 0, which cacheCut takes as no
    // session. A negative value goes through to_int64, so -1 stays -1.
    return static_cast<int32_t>(static_cast<uint32_t>(n.is_int64() ? uint64_t(n.to_int64()) : n.to_uint64()));
}

// The first event kept when the newest `limit` are cached, moved forward past the session of
// the event just before the cut.
size_t cacheCut(const std::vector<const web::json::value*>& events, size_t limit, const std::string& groupProperty) {
    const size_t n = events.size();
    if (n <= limit) return 0;
    // With 10 events and a limit of 4 the cut starts at 6. If event 5 has a nonzero group that
    // events 6 and 7 share, it moves to 8 and two events stay. When the session runs to the end,
    // nothing is kept. As n > limit, cut is at least 1 and cut - 1 is a valid index.
    size_t cut = n - limit;
    const int32_t group = groupOf(*events[cut - 1], groupProperty);
    if (group != 0)
        while (cut < n && groupOf(*events[cut], groupProperty) == group) ++cut;
    return cut;
}

// The text of a cache file holding the newest `limit` events, moved forward past the session cut
// at the border, and of them the newest that fit the file's bound.
std::string cacheText(const std::vector<const web::json::value*>& events, size_t limit, const std::string& groupProperty) {
    const size_t first = cacheCut(events, limit, groupProperty);
    std::vector<std::string> texts;
    texts.reserve(events.size() - first);
    // Two brackets, then one separator for each event. Three texts of 10 bytes count as 35 while
    // the result has 34, so the sum never falls short of the real size. If no event fits, the
    // result is "[]".
    size_t total = 2;
    for (size_t i = first; i < events.size(); ++i) {
        texts.push_back(events[i]->serialize());
        total += texts.back().size() + 1;
    }
    // The oldest go first until the file fits its bound.
    size_t drop = 0;
    while (total > kMaxCacheFileBytes && drop < texts.size()) total -= texts[drop++].size() + 1;
    std::string text;
    text.reserve(total);
    text += '[';
    for (size_t i = drop; i < texts.size(); ++i) {
        if (i > drop) text += ',';
        text += texts[i];
    }
    text += ']';
    return text;
}

}  // namespace

// Takes no lock: no other thread may still be using the manager.
EventQueueManager::~EventQueueManager() {
    // What was not sent stays in its files, for the next start.
    for (auto& [id, claim] : m_claims) releaseClaim(claim.file, false);
}

// store and restoreCache copy these values under the mutex and work on the copies, so a change
// reaches only the next store or restore.
void EventQueueManager::configureCache(const std::filesystem::path& path, size_t limit,
                                       const std::string& groupProperty) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cachePath = path;
    m_cacheLimit = limit;
    m_groupProperty = groupProperty;
}

void EventQueueManager::enqueue(Event event, void* context, bool withSuperProperties, Callback callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The event must have the shape makeRootValue builds: boost::get throws on another type and at
    // on a missing property map, both before the queue is touched.
    ValueMap& root = boost::get<ValueMap>(event.root);
    ValueMap& props = boost::get<ValueMap>(root.at(Event::propertyKey));
    std::vector<std::pair<std::string, web::json::value>> fields;
    fields.reserve(props.size() + (withSuperProperties ? m_static.size() + m_dynamic.size() : 0) + 1);
    for (const auto& [name, value] : props)
        if (name != kWasCached) fields.emplace_back(name, toJson(value));
    if (withSuperProperties) {
        // fields is a vector and does not merge equal names, so precedence is settled by skipping:
        // the event's own value wins over a static one, and a static one over a dynamic one.
        for (const auto& [name, value] : m_staticJson)
            if (!props.count(name)) fields.emplace_back(name, value);
        // The functions must not call back into this manager, because m_mutex is held and is not
        // recursive.
        for (const auto& [name, function] : m_dynamic)
            if (!props.count(name) && !m_static.count(name)) fields.emplace_back(name, toJson(function(context)));
    }
    fields.emplace_back(kWasCached, web::json::value::number(uint64_t(0)));
    std::vector<std::pair<std::string, web::json::value>> top;
    top.reserve(2);
    auto nameIt = root.find(Event::eventKey);
    top.emplace_back(Event::eventKey, nameIt != root.end() ? toJson(nameIt->second) : web::json::value::null());
    top.emplace_back(Event::propertyKey, web::json::value::object(std::move(fields)));
    m_queue.push_back({web::json::value::object(std::move(top)), event.cacheable, std::move(callback)});
}

// The event goes to the back of the queue. Its claim must be one it already had, since the
// outstanding count is not raised here.
void EventQueueManager::enqueue(web::json::value event, uint64_t claim) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({std::move(event), true, {}, claim});
}

void EventQueueManager::delivered(const std::vector<QueueItem>& items) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const QueueItem& item : items) {
        // Claim 0 means the event came from no file. An id missing from the map was let go by a
        // store while the batch was under way; both are skipped.
        const auto it = item.claim ? m_claims.find(item.claim) : m_claims.end();
        if (it == m_claims.end()) continue;
        // For a file of three events, a batch of two leaves 1 outstanding and the file stays; the
        // third event brings 0 and the file goes.
        if (--it->second.outstanding == 0) {
            releaseClaim(it->second.file, true);
            m_claims.erase(it);
        }
    }
}

void EventQueueManager::addSuperProperty(const std::string& name, Value value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A name is either static or dynamic, and the later registration wins. The JSON form is made
    // before value is moved from.
    m_dynamic.erase(name);
    m_staticJson[name] = toJson(value);
    m_static[name] = std::move(value);
}

void EventQueueManager::addDynSuperProperty(const std::string& name, DynamicProperty function) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_static.erase(name);
    m_staticJson.erase(name);
    m_dynamic[name] = std::move(function);
}

void EventQueueManager::setDeferredSuperProperties(std::function<std::optional<ValueMap>()> gather,
                                                   std::function<void(bool)> cancel) {
    // Values from an earlier gathering stay in m_deferredJson; a new one replaces them name by
    // name.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gatherDeferred = std::move(gather);
    m_cancelDeferred = std::move(cancel);
}

void EventQueueManager::cancelDeferredGathering(bool cancelled) {
    std::function<void(bool)> cancel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Called on a copy after unlocking, so that a slow cancel function does not hold up the
        // queue.
        cancel = m_cancelDeferred;
    }
    if (cancel) cancel(cancelled);
}

bool EventQueueManager::deferredSuperPropertiesGathered() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_gatherDeferred;
}

void EventQueueManager::gatherDeferredSuperProperties() {
    std::function<std::optional<ValueMap>()> gather;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied, not moved out: a gathering that answers nothing leaves the function in place for
        // the next call. Only success clears it, which is what deferredSuperPropertiesGathered
        // tests.
        gather = m_gatherDeferred;
    }
    if (!gather) return;
    // Outside the mutex: events keep being queued meanwhile.
    const std::optional<ValueMap> gathered = gather();
    if (!gathered) return;
    std::map<std::string, web::json::value> converted;
    for (const auto& [name, value] : *gathered) converted.emplace(name, toJson(value));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [name, value] : converted) m_deferredJson[name] = std::move(value);
    m_gatherDeferred = nullptr;
}

void EventQueueManager::addDeferredSuperProperties(std::vector<QueueItem>& items) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_deferredJson.empty()) return;
    for (QueueItem& item : items) {
        // The check comes first because at throws when the properties are missing. An event that
        // fails it is left unchanged.
        if (!json::validateEvent(item.event)) continue;
        web::json::value& props = item.event.at(Event::propertyKey);
        for (const auto& [name, value] : m_deferredJson)
            if (!props.has_field(name)) props[name] = value;
    }
}

std::vector<EventQueueManager::QueueItem> EventQueueManager::pop(size_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t n = std::min(count, m_queue.size());
    std::vector<QueueItem> out(std::make_move_iterator(m_queue.begin()),
                               std::make_move_iterator(m_queue.begin() + std::ptrdiff_t(n)));
    // Popped items still count as outstanding in their claims, so their files stay until delivered
    // is called or a store takes them in.
    m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));
    return out;
}

size_t EventQueueManager::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

std::vector<web::json::value> EventQueueManager::trimForCache(std::vector<web::json::value> events, size_t limit,
                                                              const std::string& groupProperty) {
    std::vector<const web::json::value*> refs;
    refs.reserve(events.size());
    for (const auto& e : events) refs.push_back(&e);
    const size_t cut = cacheCut(refs, limit, groupProperty);
    return std::vector<web::json::value>(std::make_move_iterator(events.begin() + std::ptrdiff_t(cut)),
                                         std::make_move_iterator(events.end()));
}

std::vector<web::json::value> EventQueueManager::clearQueueAndPrepareCache() {
    std::vector<web::json::value> events;
    size_t limit = 0;
    std::string group;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Events that are not cacheable are dropped, and no callback is called. Claims are not
        // touched, so their files stay on disk.
        for (QueueItem& item : m_queue)
            if (item.cacheable) events.push_back(std::move(item.event));
        m_queue.clear();
        limit = m_cacheLimit;
        group = m_groupProperty;
    }
    return trimForCache(std::move(events), limit, group);
}

bool EventQueueManager::storeCache() { return store(false); }

bool EventQueueManager::storeCacheOrKeepAside() { return store(true); }

bool EventQueueManager::store(bool keepAside) {
    std::vector<QueueItem> items;
    std::filesystem::path path;
    size_t limit = 0;
    std::string group;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cachePath.empty() || m_cacheLimit == 0) return false;
        // Events queued from here on land in the emptied queue and are not part of this store.
        // items must outlive ours, which points into it.
        items.swap(m_queue);
        path = m_cachePath;
        limit = m_cacheLimit;
        group = m_groupProperty;
    }
    std::vector<const web::json::value*> ours;
    for (const QueueItem& item : items)
        if (item.cacheable) ours.push_back(&item.event);
    if (ours.empty()) {  // nothing to add: the file stays as it is
        releaseClaims(items);
        return true;
    }
    bool written = false;
    if (path.has_root_directory()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        // Held from the read to the replacement, so that no other holder of the lock can change
        // the file between them.
        CacheFileLock fileLock(path);
        if (fileLock.locked()) {
            // Another process may have stored its events meanwhile: they stay, ours follow.
            const std::vector<web::json::value> existing = readCacheFile(path);
            std::vector<const web::json::value*> events;
            events.reserve(existing.size() + ours.size());
            for (const auto& e : existing) events.push_back(&e);
            // File events come first, so they count as the oldest: 4 in the file and 3 of ours
            // with a limit of 5 drop the file's first two, and more if the cut splits a session.
            events.insert(events.end(), ours.begin(), ours.end());
            try {
                writeJsonTextToFile(path, cacheText(events, limit, group));
                written = true;
            } catch (const std::exception& e) {
                // At the end of reporting nothing keeps the events after this.
                if (keepAside)
                    ZT::GP::DebugTrace::printLine("+ZT.uret", "usage events dropped: " + path.string() +
                                                                  " cannot be written: " + e.what());
            }
        } else if (keepAside) {
            // Without the lock the cache file is not read, so the limit applies to our events
            // alone.
            written = writeKeptFile(path, cacheText(ours, limit, group));
        }
    }
    if (!written) {
        // Nothing lost: the events go back in front of whatever was queued meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.insert(m_queue.begin(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    } else {
        // Only after the write: releasing the claims earlier would let a kill in between lose the
        // restored events.
        releaseClaims(items);
    }
    return written;
}

void EventQueueManager::releaseClaims(const std::vector<QueueItem>& stored) {
    // With 3 events outstanding, 3 in the store let the file be removed; 2 leave it on disk, as
    // one is still with a sender. The caller must not hold m_mutex, which is taken below.
    std::map<uint64_t, size_t> inStore;
    for (const QueueItem& item : stored)
        if (item.claim) ++inStore[item.claim];
    std::lock_guard<std::mutex> lock(m_mutex);
    // A claim whose events are all in the store's file goes; one with events still under way
    // (a worker left running at the end of the process) stays on disk for the next start.
    for (auto& [id, claim] : m_claims) releaseClaim(claim.file, inStore[id] >= claim.outstanding);
    m_claims.clear();
}

void EventQueueManager::restoreCache() {
    std::filesystem::path path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cachePath.empty() || m_cacheLimit == 0) return;
        path = m_cachePath;
    }
    if (!path.has_root_directory()) return;
    std::vector<ClaimedFile> claims;
    {
        // Not had: the files' events wait in them for a later start.
        CacheFileLock fileLock(path);
        if (!fileLock.locked()) return;
        removeStaleCacheFiles(path);
        claims = claimCacheFiles(path);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (ClaimedFile& file : claims) {
        // Ids start at 1, because 0 marks an item without a file.
        const uint64_t id = m_nextClaim++;
        for (web::json::value& e : file.events) {
            json::setProperty(e, kWasCached, Value(1ull));
            // Restored events go behind those already queued, so restore before the first enqueue
            // if they are to be sent first.
            m_queue.push_back({std::move(e), true, {}, id});
        }
        // Counted before the clear; moving the events out has not changed the vector's size.
        const size_t count = file.events.size();
        file.events.clear();
        m_claims.emplace(id, Claim{std::move(file), count});
    }
}

}  // namespace zt::uret
