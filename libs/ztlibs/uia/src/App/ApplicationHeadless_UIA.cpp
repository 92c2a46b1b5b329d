/*
 * Runs timers and posted functions on a private boost::asio queue that advances only inside
 * pollEventLoop, on the calling thread. The master timer, delayed calls and executeOnMainThread
 * put their handlers there, and the constructor publishes the queue through ioContext for other
 * posters. Delayed calls are listed in pending under the mutex; whichever erases the entry first,
 * the handler or cancelTimer, decides whether the function runs.
 */
#include "ApplicationHeadless_UIA.h"

#include "HeadlessIOContext_UIA.h"
#include "HeadlessWindowSystem_LINUX.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <map>
#include <mutex>
#include <system_error>

namespace ZT::UIA {

namespace {
// Master timer of the headless application: a steady timer on its queue, re-armed per tick.
class HeadlessTimerBridge : public AbstractEventTimerManagerOsBridge {
public:
    HeadlessTimerBridge(EventTimerManager& manager, boost::asio::io_context& io)
        : AbstractEventTimerManagerOsBridge(manager), m_timer(io) {}
    ~HeadlessTimerBridge() override { deinstall(); }

    void install(uint32_t periodMs) override {
        m_period = std::chrono::milliseconds(periodMs);
        m_bInstalled = true;
        arm();
    }
    void deinstall() override {
        m_bInstalled = false;
        m_timer.cancel();
    }

private:
    void arm() {
        // Counted from now, not from the last deadline: with 40 ms, a tick handled at 45 is
        // followed by one at 85, so late polling causes no burst of catch-up ticks.
        m_timer.expires_after(m_period);
        m_timer.async_wait([this](const boost::system::error_code& ec) {
            // cancel() cannot recall a handler already queued with success, so the flag stops that
            // one too.
            if (ec || !m_bInstalled) return;
            arm();  // re-armed before the tick, as the tick may take longer than a period
            notifySubscribers();
        });
    }

    boost::asio::steady_timer m_timer;
    std::chrono::milliseconds m_period{40};
    bool m_bInstalled = false;
};
}  // namespace

struct ApplicationHeadless::Impl {
    // First member, so destroyed last: the timers below are bound to it.
    boost::asio::io_context io;
    std::unique_ptr<EventTimerManager> masterTimer;
    std::mutex mutex;  // guards the delayed calls
    std::map<TimerHandle, std::unique_ptr<boost::asio::steady_timer>> pending;
    TimerHandle nextId = 0;
};

ApplicationHeadless::ApplicationHeadless() : m_pImpl(std::make_unique<Impl>()) {
    boost::asio::io_context& io = m_pImpl->io;
    m_pImpl->masterTimer = std::make_unique<EventTimerManager>([&io](EventTimerManager& manager) {
        return std::make_unique<HeadlessTimerBridge>(manager, io);
    });
    std::lock_guard lock(DETAIL::ioContextMutex());
    DETAIL::ioContext() = &m_pImpl->io;
}

ApplicationHeadless::~ApplicationHeadless() {
    {
        std::lock_guard lock(DETAIL::ioContextMutex());
        // Another instance may have published its queue since; only this object's own is
        // withdrawn.
        if (DETAIL::ioContext() == &m_pImpl->io) DETAIL::ioContext() = nullptr;
    }
    {
        std::lock_guard lock(m_pImpl->mutex);
        for (auto& [id, timer] : m_pImpl->pending) timer->cancel();
    }
    m_pImpl->masterTimer.reset();
    m_pImpl->io.stop();
}

void ApplicationHeadless::pollEventLoop() {
    boost::system::error_code ec;
    // poll() leaves the context stopped when it runs out of work, and a stopped context runs
    // nothing until restart().
    if (m_pImpl->io.stopped()) m_pImpl->io.restart();
    m_pImpl->io.poll(ec);
    if (ec) throw std::system_error(ec.value(), std::generic_category(), ec.message());
    // Without a display the window system's queue is drained from the host's idle call too.
    if (auto* ws = dynamic_cast<WINSYS::HeadlessWindowSystem*>(&WINSYS::windowSystem()))
        if (ws->isMainThread()) ws->runUntilIdle();
}

void ApplicationHeadless::executeOnMainThread(std::function<void()> f) {
    if (f) boost::asio::post(m_pImpl->io, std::move(f));
}

void ApplicationHeadless::setMasterTimerTimeout(uint32_t ms) { m_pImpl->masterTimer->setMasterTimerTimeout(ms); }

uint32_t ApplicationHeadless::getMasterTimerTimeout() { return m_pImpl->masterTimer->getMasterTimerTimeout(); }

TimerHandle ApplicationHeadless::executeAfter(uint64_t microseconds, std::function<void()> f) {
    // Held until the timer is in pending: with a delay of 0, a handler polled on another thread
    // could otherwise find no entry and drop f.
    std::lock_guard lock(m_pImpl->mutex);
    const TimerHandle id = m_pImpl->nextId++;
    if (!f) return id;
    auto timer = std::make_unique<boost::asio::steady_timer>(m_pImpl->io);
    timer->expires_after(std::chrono::microseconds(microseconds));
    Impl* impl = m_pImpl.get();
    timer->async_wait([impl, id, f = std::move(f)](const boost::system::error_code& ec) {
        if (ec) return;  // cancelled
        {
            std::lock_guard inner(impl->mutex);
            // A missing entry means cancelTimer came after expiry but before this handler ran, so
            // f is dropped.
            if (impl->pending.erase(id) == 0) return;
        }
        // Called with the mutex released, as it is not recursive and f may itself call
        // executeAfter or cancelTimer.
        f();
    });
    m_pImpl->pending.emplace(id, std::move(timer));
    return id;
}

void ApplicationHeadless::cancelTimer(TimerHandle handle) {
    std::lock_guard lock(m_pImpl->mutex);
    auto it = m_pImpl->pending.find(handle);
    if (it == m_pImpl->pending.end()) return;
    it->second->cancel();
    m_pImpl->pending.erase(it);
}

}  // namespace ZT::UIA
