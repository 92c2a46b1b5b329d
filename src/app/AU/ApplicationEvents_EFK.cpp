/*
 * Keeps one observer per key and runs its callback when the key is unregistered with the
 * registered type. A posted notification takes that same path through applicationWillTerminate,
 * and since the entry is erased before the call, a callback runs at most once per registration.
 */
#include "ApplicationEvents_EFK.h"

#include <vector>

namespace ZT::AU {

std::map<const void*, std::unique_ptr<ApplicationEvents::Observer>>& ApplicationEvents::registry() {
    static std::map<const void*, std::unique_ptr<Observer>> s_registry;
    return s_registry;
}

void ApplicationEvents::registerListener(const void* key, Callback callback, uint32_t type) {
    auto& r = registry();
    if (r.count(key)) return;  // the first registration stays
    r.emplace(key, std::make_unique<Observer>(EventCallback{callback, type, key}));
}

void ApplicationEvents::unregisterListener(const void* key, uint32_t type) {
    auto& r = registry();
    const auto it = r.find(key);
    if (it == r.end()) return;
    // Copied, because the erase below frees the observer together with the record it owns.
    const EventCallback record = *it->second->m_pCallback;
    r.erase(it);  // the observer goes before its callback runs
    if (type == record.type && record.callback) record.callback();
}

bool ApplicationEvents::isRegistered(const void* key) { return registry().count(key) != 0; }

size_t ApplicationEvents::size() { return registry().size(); }

void ApplicationEvents::Observer::applicationWillTerminate() {
    // This call destroys the observer itself, so no member may be used after it.
    if (m_pCallback && m_pCallback->key) unregisterListener(m_pCallback->key, eWillTerminate);
}

void ApplicationEvents::postWillTerminate() {
    // Keys first: each observer removes itself while the notification goes round.
    std::vector<const void*> watching;
    for (const auto& [key, observer] : registry())
        if (observer->m_pCallback->type == eWillTerminate) watching.push_back(key);
    for (const void* key : watching) {
        // Looked up again for each key, as a callback run earlier in this loop may have removed
        // it.
        const auto it = registry().find(key);
        if (it != registry().end()) it->second->applicationWillTerminate();
    }
}

}  // namespace ZT::AU
