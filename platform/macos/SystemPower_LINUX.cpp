#include "SystemPower_LINUX.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <mutex>
#include <thread>

#include "WindowSystem_LINUX.h"

namespace ZT::MACOS {

namespace {
// Main thread only: the callback, and whether the watch still wants it.
struct Receiver {
    std::function<void(SystemPowerWatch::eNotice)> fn;
    bool alive = true;
};

enum class eStart { Starting, Subscribed, Failed };
}  // namespace

struct SystemPowerWatch::Impl {
    int stopFd = -1;
    std::string address;  // the system bus's, read when the watch is made
    std::shared_ptr<Receiver> receiver;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable started;
    eStart state = eStart::Starting;  // under mutex

    ~Impl() {
        if (stopFd >= 0) close(stopFd);
    }

    void setState(eStart s) {
        {
            std::lock_guard lock(mutex);
            if (state != eStart::Starting && s == eStart::Subscribed) return;
            state = s;
        }
        started.notify_all();
    }

    // Watcher thread (the only user of the bus).
    static int onSignal(sd_bus_message* m, void* user, sd_bus_error*) {
        auto* self = static_cast<Impl*>(user);
        int sleeping = 0;
        if (sd_bus_message_read(m, "b", &sleeping) < 0) return 0;
        const eNotice notice = sleeping ? eNotice::WillSleep : eNotice::HasPoweredOn;
        WINSYS::windowSystem().post([r = self->receiver, notice] {
            if (r->alive && r->fn) r->fn(notice);
        });
        return 0;
    }

    // The bus's answer to the subscription.
    static int onSubscribed(sd_bus_message* m, void* user, sd_bus_error*) {
        static_cast<Impl*>(user)->setState(sd_bus_message_is_method_error(m, nullptr) ? eStart::Failed
                                                                                       : eStart::Subscribed);
        return 0;
    }

    // Connects and subscribes without waiting for the bus, then serves it until stopped or the
    // bus goes away: a bus that accepts the connection and never answers costs nothing but
    // this thread's wait.
    void run() {
        sd_bus* bus = nullptr;
        sd_bus_slot* slot = nullptr;
        // As sd_bus_open_system connects, with the address read on the main thread.
        if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
            sd_bus_set_trusted(bus, 0) < 0 || sd_bus_start(bus) < 0 ||
            sd_bus_match_signal_async(bus, &slot, "org.freedesktop.login1", "/org/freedesktop/login1",
                                      "org.freedesktop.login1.Manager", "PrepareForSleep", &Impl::onSignal,
                                      &Impl::onSubscribed, this) < 0) {
            sd_bus_unref(bus);
            setState(eStart::Failed);
            return;
        }
        serve(bus);
        sd_bus_slot_unref(slot);
        // Not flushed: a flush waits for a bus that never answered, and nothing queued matters.
        sd_bus_close(bus);
        sd_bus_unref(bus);
        setState(eStart::Failed);  // stopped, or the bus went away: not watching any more
    }

    void serve(sd_bus* bus) {
        for (;;) {
            const int r = sd_bus_process(bus, nullptr);
            if (r < 0) return;  // the bus went away: nothing more to watch
            if (r > 0) continue;
            uint64_t until = 0;
            int timeoutMs = -1;
            if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const uint64_t nowUs = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
                timeoutMs = until > nowUs ? int((until - nowUs + 999) / 1000) : 0;
            }
            pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {stopFd, POLLIN, 0}};
            if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
        }
    }
};

SystemPowerWatch::SystemPowerWatch(std::function<void(eNotice)> fn) {
    WINSYS::windowSystem();  // the default loop takes this thread, never the watcher's, as main
    auto impl = std::make_unique<Impl>();
    impl->receiver = std::make_shared<Receiver>();
    impl->receiver->fn = std::move(fn);
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    impl->address = address && *address ? address : "unix:path=/run/dbus/system_bus_socket";
    impl->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->stopFd < 0) return;
    Impl* p = impl.get();
    impl->thread = std::thread([p] { p->run(); });
    // A bus that answers subscribes within the wait, so that a signal sent after construction
    // is seen; one that does not may take as long as it likes on the watcher thread.
    eStart state = eStart::Starting;
    {
        std::unique_lock lock(p->mutex);
        p->started.wait_for(lock, kStartWait, [p] { return p->state != eStart::Starting; });
        state = p->state;
    }
    if (state == eStart::Failed) {
        impl->thread.join();
        return;
    }
    m_pImpl = std::move(impl);
}

SystemPowerWatch::~SystemPowerWatch() {
    if (!m_pImpl) return;
    m_pImpl->receiver->alive = false;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_pImpl->stopFd, &one, sizeof one);  // cannot fill the counter
    if (m_pImpl->thread.joinable()) m_pImpl->thread.join();
}

bool SystemPowerWatch::isWatching() const {
    if (!m_pImpl) return false;
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->state == eStart::Subscribed;
}

}  // namespace ZT::MACOS
