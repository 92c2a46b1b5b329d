// Sleep and wake from the system bus: a private message bus stands in for the system's, and the
// test plays logind on it.
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Application_UIA.h"
#include "LateBus.h"
#include "PowerManager_UIA.h"
#include "ServiceProcess.h"
#include "UiaTestSupport.h"

using namespace ZT::UIA;

namespace {

// dbus-daemon on a socket in a temporary folder, with a policy that lets anyone own any name.
class PrivateBus {
public:
    PrivateBus() {
        char dirTemplate[] = "/tmp/zt-bus-XXXXXX";
        if (!mkdtemp(dirTemplate)) return;
        m_dir = dirTemplate;
        const std::string config = m_dir + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path="
                              << m_dir << "/socket</listen><auth>EXTERNAL</auth>"
                              << "<policy context=\"default\"><allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        // The daemon prints its address once it accepts connections.
        address = m_process.start({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config,
                                   "--print-address={fd}"},
                                  true);
    }
    ~PrivateBus() {
        m_process.stop();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    std::string address;  // empty when the daemon did not start

private:
    std::string m_dir;
    ZT::TEST::ServiceProcess m_process;
};

// Points the system bus at an address for the life of the object.
class SystemBusAddress {
public:
    explicit SystemBusAddress(const std::string& address) {
        if (const char* old = getenv("DBUS_SYSTEM_BUS_ADDRESS")) m_old = old, m_hadOld = true;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAddress() {
        if (m_hadOld) setenv("DBUS_SYSTEM_BUS_ADDRESS", m_old.c_str(), 1);
        else unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

// A client of the private bus that sends PrepareForSleep, under logind's name or its own.
class Emitter {
public:
    Emitter(const std::string& address, bool asLogind) {
        if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, address.c_str()) < 0 ||
            sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0)
            return;
        ok = !asLogind || sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) >= 0;
    }
    ~Emitter() { sd_bus_flush_close_unref(m_bus); }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Returns once the bus has taken the signal and everything this client sent before it.
    bool prepareForSleep(bool sleeping) {
        if (sd_bus_emit_signal(m_bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                               "b", int(sleeping)) < 0)
            return false;
        sd_bus_message* reply = nullptr;
        const int r = sd_bus_call_method(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.Peer", "Ping", nullptr, &reply, "");
        sd_bus_message_unref(reply);
        return r >= 0;
    }

    bool ok = false;

private:
    sd_bus* m_bus = nullptr;
};

class SystemPowerTest : public ZT::UIA::TEST::HeadlessLoopTest {
protected:
    // Pumps the loop until the application saw n notices or 10 s passed.
    template <class App>
    void pumpUntil(const App& app, size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (app.notices.size() < n && std::chrono::steady_clock::now() < end)
            m_ws.waitAndPump(std::chrono::milliseconds(100));
    }
};

struct PowerApp : Application {
    void onSystemSleep() override { note('S'); }
    void onSystemWake() override { note('W'); }
    void note(char c) {
        notices += c;
        if (std::this_thread::get_id() != mainThread) offMain = true;
    }
    std::string notices;
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMain = false;
};

TEST_F(SystemPowerTest, LogindsSignalReachesTheHooksOnTheMainThreadOnlyWhenTheLoopIsPumped) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start (is the dbus package installed?)";
    SystemBusAddress system(bus.address);
    PowerApp app;
    Emitter logind(bus.address, true), impostor(bus.address, false);
    ASSERT_TRUE(logind.ok && impostor.ok);

    // Another client's signal of the same name is not the system's notice.
    ASSERT_TRUE(impostor.prepareForSleep(true));
    ASSERT_TRUE(logind.prepareForSleep(true));
    ASSERT_TRUE(logind.prepareForSleep(false));
    // Nothing runs behind the loop's back: the notices wait for the pump.
    EXPECT_TRUE(app.notices.empty());
    pumpUntil(app, 2);
    m_ws.runUntilIdle();
    EXPECT_EQ(app.notices, "SW");
    EXPECT_FALSE(app.offMain);
}

TEST_F(SystemPowerTest, WithoutASystemBusNothingIsWatchedAndNotifyStillWorks) {
    SystemBusAddress system("unix:path=/nonexistent/zt-no-bus");
    int sleeps = 0;
    PowerManager manager([&] { ++sleeps; }, [] {});
    EXPECT_FALSE(manager.isRegistered());
    PowerManager::notify(PowerManager::kSystemWillSleep);
    EXPECT_EQ(sleeps, 1);
}

// A system bus that takes the connection and does not answer holds up the application's making
// no longer than the watch's start-up wait; once the bus answers, the watch subscribes and
// logind's notices arrive as usual.
TEST_F(SystemPowerTest, ABusThatDoesNotAnswerHoldsUpNothingAndIsWatchedOnceItAnswers) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    ZT::TEST::LateBus late;
    ASSERT_FALSE(late.address.empty());
    SystemBusAddress system(late.address);
    int sleeps = 0;
    const auto before = std::chrono::steady_clock::now();
    auto manager = std::make_unique<PowerManager>([&] { ++sleeps; }, [] {});
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_FALSE(manager->isRegistered());

    // The daemon's socket: its address up to the first comma, after "unix:path=".
    const std::string prefix = "unix:path=";
    ASSERT_EQ(bus.address.rfind(prefix, 0), 0u) << bus.address;
    late.answerFrom(bus.address.substr(prefix.size(), bus.address.find(',') - prefix.size()));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!manager->isRegistered() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(manager->isRegistered());
    Emitter logind(bus.address, true);
    ASSERT_TRUE(logind.ok);
    ASSERT_TRUE(logind.prepareForSleep(true));
    end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sleeps == 0 && std::chrono::steady_clock::now() < end) m_ws.waitAndPump(std::chrono::milliseconds(50));
    EXPECT_EQ(sleeps, 1);
    manager.reset();
}

// A notice still on the loop when the application goes reaches nobody.
TEST_F(SystemPowerTest, NoticeQueuedBeforeTheManagerWentIsDropped) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    SystemBusAddress system(bus.address);
    int sleeps = 0;
    {
        PowerManager manager([&] { ++sleeps; }, [] {});
        ASSERT_TRUE(manager.isRegistered());
        Emitter logind(bus.address, true);
        ASSERT_TRUE(logind.ok);
        ASSERT_TRUE(logind.prepareForSleep(true));
        // Wait (bounded) for the watcher to queue it, without running it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_ws.hasPendingPosts() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(m_ws.hasPendingPosts());
    }
    m_ws.runUntilIdle();
    EXPECT_EQ(sleeps, 0);
}

}  // namespace
