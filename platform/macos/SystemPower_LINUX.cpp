#include "SystemPower_LINUX.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "WindowSystem_LINUX.h"

namespace ZT::MACOS {

namespace {
// Main thread only: the callback, and whether the watch still wants it.
struct Receiver {
    std::function<void(SystemPowerWatch::eNotice)> fn;
    bool alive = true;
};
}  // namespace

struct SystemPowerWatch::Impl {
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    int stopFd = -1;
    std::shared_ptr<Receiver> receiver;
    std::thread thread;

    ~Impl() {
        sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus);
        if (stopFd >= 0) close(stopFd);
    }

    // Watcher thread (the only user of the bus once it runs).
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

    void run() {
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
    if (sd_bus_open_system(&impl->bus) < 0) return;
    // A system bus that does not answer must not hold up start-up for the library's default 25 s.
    sd_bus_set_method_call_timeout(impl->bus, 2000000);
    if (sd_bus_match_signal(impl->bus, &impl->slot, "org.freedesktop.login1", "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager", "PrepareForSleep", &Impl::onSignal, impl.get()) < 0)
        return;
    impl->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->stopFd < 0) return;
    Impl* p = impl.get();
    impl->thread = std::thread([p] { p->run(); });
    m_pImpl = std::move(impl);
}

SystemPowerWatch::~SystemPowerWatch() {
    if (!m_pImpl) return;
    m_pImpl->receiver->alive = false;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_pImpl->stopFd, &one, sizeof one);  // cannot fill the counter
    if (m_pImpl->thread.joinable()) m_pImpl->thread.join();
}

}  // namespace ZT::MACOS
