#include "ImplApplication_UIA.h"

#include "WindowSystem_LINUX.h"

namespace ZT::UIA::DETAIL {

ImplApplication::~ImplApplication() {
    std::lock_guard lock(m_mutex);
    for (const auto& [id, task] : m_pending) WINSYS::windowSystem().cancel(task);
    m_pending.clear();
}

void ImplApplication::executeOnMainThread(std::function<void()> f) {
    if (f) WINSYS::windowSystem().post(std::move(f));
}

TimerHandle ImplApplication::executeAfter(uint64_t microseconds, std::function<void()> f) {
    std::lock_guard lock(m_mutex);
    const TimerHandle id = m_iNextId++;
    if (!f) return id;  // nothing to run: the id is used up but nothing is scheduled
    // The lock is held until the task is in the map, so the task always finds its entry.
    const uint64_t task = WINSYS::windowSystem().postAfter(microseconds, [this, id, f = std::move(f)] {
        {
            std::lock_guard inner(m_mutex);
            if (m_pending.erase(id) == 0) return;  // cancelled meanwhile
        }
        f();
    });
    if (task != 0) m_pending.emplace(id, task);
    return id;
}

void ImplApplication::cancelTimer(TimerHandle handle) {
    std::lock_guard lock(m_mutex);
    auto it = m_pending.find(handle);
    if (it == m_pending.end()) return;
    WINSYS::windowSystem().cancel(it->second);
    m_pending.erase(it);
}

size_t ImplApplication::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

}  // namespace ZT::UIA::DETAIL
