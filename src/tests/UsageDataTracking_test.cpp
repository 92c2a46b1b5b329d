#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <new>

#include "ApplicationHeadless_UIA.h"
#include "Application_UIA.h"
#include "AppTarget_UIA.h"
#include "DisplayManager_UIA.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "EndpointConfiguration_URET.h"
#include "IInstrument_AB.h"
#include "JsonFile_URET.h"
#include "ProcessUtils_EFK.h"
#include "Settings_URET.h"
#include "SuperProperties_URET.h"
#include "UretProperties_EFK.h"
#include "UretTestSupport.h"
#include "Uret_URET.h"
#include "UsageDataTracking_EFK.h"

namespace udt = ZT::EFK::usage_data_tracking;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Counts the allocations of the thread that asks for it.
namespace {
thread_local bool t_counting = false;
thread_local size_t t_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined: the compiler would otherwise pair this free with the new expression it came from.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* const kProduct = "UdtTestProduct";

class HostApplication : public ZT::UIA::Application {
public:
    const char* getHostName() override { return "Test Host"; }
    std::string getHostVersionString() override { return ""; }
};

class OtherApplication : public ZT::UIA::IApplication {
public:
    void setModuleOwner(ZT::UIA::AppModule*) override {}
    int32_t run() override { return 0; }
    bool init() override { return true; }
    void deInit(bool) override {}
    void postQuit() override {}
    void executeOnMainThread(std::function<void()>) override {}
    void setMasterTimerTimeout(uint32_t) override {}
    uint32_t getMasterTimerTimeout() override { return 40; }
    ZT::UIA::TimerHandle executeAfter(uint64_t, std::function<void()>) override { return 0; }
    void cancelTimer(ZT::UIA::TimerHandle) override {}
};

struct Facade {
    Facade() {
        zt::uret::Settings s = zt::uret::defaultSettings();
        s.configurationHost = "127.0.0.1";
        s.configurationPort = server.port();
        s.allowedTrackingHosts = {"127.0.0.1"};
        s.projectToken = "0000000000000000000000000000beef";
        s.transferTimeoutMs = 3000;
        s.backOffMs = 5000;
        zt::uret::setSettings(s);
        server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
        cacheFile = home.dataDir() / kProduct / "UserData.json";
    }
    ~Facade() { zt::uret::setSettings(zt::uret::defaultSettings()); }
    void optInBeforehand() {
        zt::uret::reg::setRegistryFlag(kProduct, "uret-allow-transfer", true);
        // Gathered once per process, before the first send: here, so that the timed shut-downs
        // do not wait for the graphics question on a slow machine.
        zt::uret::displaySuperProperties();
    }
    udt::Config config(bool sendStartEvent) const {
        udt::Config c;
        c.name = kProduct;
        c.version = ZT::GP::VersionNumber{2, 1, 0, 7, true};
        c.sendStartEvent = sendStartEvent;
        c.defaultViewSize = 100;
        return c;
    }
    // Every event the server received, in order.
    std::vector<web::json::value> events() const {
        std::vector<web::json::value> out;
        for (const auto& r : server.posts()) {
            const web::json::value v = uret_test::decodeBody(r.body);
            if (v.is_array())
                for (const auto& e : v.as_array()) out.push_back(e);
        }
        return out;
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const auto& e : events()) n += e.at("event").as_string() == name;
        return n;
    }
    // The names of the events in the offline cache, in order.
    std::vector<std::string> cached() const {
        std::vector<std::string> names;
        if (!fs::exists(cacheFile) || fs::file_size(cacheFile) == 0) return names;
        const web::json::value events = zt::uret::readJsonFromFile(cacheFile);
        for (const auto& e : events.as_array()) names.push_back(e.at("event").as_string());
        return names;
    }
    size_t cachedCount(const std::string& name) const {
        const std::vector<std::string> names = cached();
        return size_t(std::count(names.begin(), names.end(), name));
    }
    uret_test::TempHome home;
    uret_test::LoopbackServer server;
    HostApplication app;
    fs::path cacheFile;
};

struct FacadeFixture : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(uret_test::TestPki::instance().ok()); }
};

}  // namespace

TEST_F(FacadeFixture, StartEventsAreQueuedOnceAndTheEndEventOnlyAfterOne) {
    for (const bool automatic : {false, true}) {
        Facade f;
        f.optInBeforehand();
        udt::init(f.app, f.config(automatic));
        EXPECT_EQ(udt::startEventWasEnqueued(), automatic);
        for (int i = 0; i < 3; ++i) udt::enqueueStartEvent();
        EXPECT_TRUE(udt::startEventWasEnqueued());
        udt::deInit();
        EXPECT_FALSE(udt::startEventWasEnqueued());
        // Sent, or kept for the next start: shut-down waits for neither. A batch whose answer
        // was still out is kept as well.
        for (const char* name : {"Application start", "Application end"}) {
            EXPECT_LE(f.cachedCount(name), 1u) << automatic << name;
            EXPECT_GE(f.count(name) + f.cachedCount(name), 1u) << automatic << name;
            EXPECT_LE(f.count(name), 1u) << automatic << name;
        }
    }
    Facade f;
    f.optInBeforehand();
    udt::init(f.app, f.config(false));
    udt::deInit();
    EXPECT_TRUE(f.server.posts().empty());  // no start event: no end event, nothing to send
    EXPECT_TRUE(f.cached().empty());
}

// A user who opts in from an editor while the session runs: the session's start is queued then,
// once, so that its end has one; sent, or kept for the next start.
TEST_F(FacadeFixture, OptingInFromAnEditorQueuesTheSessionsStartBeforeItsEnd) {
    for (const bool automatic : {false, true}) {
        Facade f;
        udt::init(f.app, f.config(automatic));
        udt::enqueueStartEvent();  // an instance opened before the opt-in: nothing is queued
        EXPECT_EQ(zt::uret::queuedEventCount(), 0u) << automatic;
        udt::setEnabled(true);
        udt::enqueueStartEvent();  // a later instance
        udt::deInit();
        // A batch whose answer was still out at the end is kept as well.
        for (const char* name : {"Application start", "Application end"}) {
            EXPECT_GE(f.count(name) + f.cachedCount(name), 1u) << automatic << name;
            EXPECT_LE(f.count(name), 1u) << automatic << name;
            EXPECT_LE(f.cachedCount(name), 1u) << automatic << name;
        }
    }
}

TEST_F(FacadeFixture, EventsCarryTheFacadeProperties) {
    Facade f;
    f.optInBeforehand();
    udt::setSampleRate(44100);
    udt::setBufferSize(256);
    udt::onEditorOpened();
    udt::init(f.app, f.config(false));
    udt::setSampleRate(48000);
    udt::setBufferSize(128);
    udt::setBufferSize(512);
    udt::enqueueStartEvent();
    ASSERT_TRUE(f.server.waitForPosts(2));  // the alias, then the start event
    udt::deInit();
    udt::onEditorClosed();
    const auto events = f.events();
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].at("event").as_string(), "Application start");
    const auto& props = events[0].at("properties");
    EXPECT_EQ(props.at("Host name").as_string(), "Test Host");
    EXPECT_EQ(props.at("Host version").as_string(), "undefined");
    EXPECT_EQ(props.at("Default view size").as_integer(), 100);
    EXPECT_EQ(props.at("View size").serialize(), "[]");
    EXPECT_EQ(props.at("Sample rate").as_integer(), 48000);
    EXPECT_EQ(props.at("Buffer size").as_integer(), 512);
    EXPECT_EQ(uint64_t(props.at("Instance count").as_integer()), ZT::AB::IInstrument::numberOfInstances());
    EXPECT_EQ(props.at("Editors open count").as_integer(), 1);
    EXPECT_EQ(props.at("Screen count").as_integer(), 0);
    EXPECT_EQ(props.at("Screen resolutions (x, y)").serialize(), "[]");
    EXPECT_TRUE(props.has_field("PlugIn Type"));
    EXPECT_EQ(props.at("App version build").as_integer(), 7);
    EXPECT_EQ(props.at("App flavour").as_string(), "Productive");
    EXPECT_EQ(props.at("token").as_string(), "0000000000000000000000000000beef");
}

TEST_F(FacadeFixture, ABetaBuildDoesNotOptInAndAnUndecidedUserReportsNothing) {
    Facade f;
    udt::Config c = f.config(true);
    c.betaBuild = true;
    udt::init(f.app, c);
    EXPECT_FALSE(udt::isEnabled());
    udt::enqueueStartEvent();
    udt::deInit();
    EXPECT_TRUE(f.server.requests().empty());
    EXPECT_EQ(zt::uret::reg::getRegistryString("Shared", "uret-machine-id"), "");
    EXPECT_FALSE(fs::exists(f.cacheFile.parent_path()));
    EXPECT_FALSE(fs::exists(f.home.prefsFile(kProduct)));
}

// A hanging service, and one that refuses while the worker backs off: shut-down takes no longer
// than a never-opted-in one (within what hosts were promised) and both events are cached.
TEST_F(FacadeFixture, ShutDownWaitsForNoServiceAndCachesTheEventsNotSent) {
    Clock::duration never{};
    {
        Facade f;
        udt::init(f.app, f.config(true));
        const auto start = Clock::now();
        udt::deInit();
        never = Clock::now() - start;
    }
    const struct {
        const char* mode;
        std::vector<std::string> cached;
    } cases[] = {
        // Under way when the end event was queued: a failed batch goes to the back.
        {"stall", {"Application end", "Application start"}},
        {"500", {"Application start", "Application end"}},
    };
    for (const auto& [mode, cached] : cases) {
        Facade f;
        f.optInBeforehand();
        f.server.setMode(mode);
        udt::init(f.app, f.config(true));
        EXPECT_TRUE(udt::isEnabled());
        ASSERT_TRUE(f.server.waitForPosts(2));  // alias, then the start event stalls or fails
        // A failed start event is queued again before the end event is queued.
        if (std::string(mode) == "500") {
            EXPECT_TRUE(uret_test::waitUntil([] { return zt::uret::queuedEventCount() == 1; })) << mode;
        }
        const auto start = Clock::now();
        udt::deInit();
        EXPECT_LT(Clock::now() - start, never + std::chrono::milliseconds(300)) << mode;
        EXPECT_EQ(f.server.posts().size(), 2u) << mode;  // a worker backing off does not try again
        EXPECT_EQ(f.cached(), cached) << mode;
    }
}

TEST(UsageDataTrackingFacade, SetBufferSizeAndSampleRateAllocateNothing) {
    t_allocations = 0;
    t_counting = true;
    for (uint64_t i = 0; i < 100; ++i) {
        udt::setBufferSize(64 + i);
        udt::setSampleRate(44100 + i);
    }
    t_counting = false;
    EXPECT_EQ(t_allocations, 0u);
}

TEST(UretProperties, ReportScreensAndPlugInTypeByApplicationKind) {
    ZT::UIA::AppTarget::instance().set(ZT::UIA::AppTarget::kVST);
    HostApplication windowed;
    const auto props = ZT::UIA::readUretProperties(windowed, {{0, 0, 2560, 1440}, {2560, 0, 4480, 1080}});
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(boost::get<unsigned long long>(props.at("Screen count")), 2u);
    const auto& screens = boost::get<zt::uret::ValueArray>(props.at("Screen resolutions (x, y)"));
    ASSERT_EQ(screens.size(), 2u);
    const auto& first = boost::get<zt::uret::ValueArray>(screens[0]);
    const auto& second = boost::get<zt::uret::ValueArray>(screens[1]);
    EXPECT_EQ(boost::get<unsigned long long>(first[0]), 2560u);
    EXPECT_EQ(boost::get<unsigned long long>(first[1]), 1440u);
    EXPECT_EQ(boost::get<unsigned long long>(second[0]), 1920u);
    EXPECT_EQ(boost::get<unsigned long long>(second[1]), 1080u);
    EXPECT_EQ(boost::get<std::string>(props.at("PlugIn Type")), "VST");

    {
        // The displays of the platform UI layer, in its order.
        ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
        ZT::WINSYS::ScopedWindowSystem scope{ws};
        ws.setDisplays({{{2560, 0, 4480, 1080}, {2560, 0, 4480, 1080}, 1.0f},
                        {{0, 0, 2560, 1440}, {0, 23, 2560, 1440}, 2.0f}});
        ASSERT_TRUE(ZT::UIA::DisplayManager::init());
        const auto live = ZT::UIA::readUretProperties(windowed);
        EXPECT_EQ(boost::get<unsigned long long>(live.at("Screen count")), 2u);
        EXPECT_TRUE(boost::get<zt::uret::ValueArray>(live.at("Screen resolutions (x, y)")) == screens);
        ZT::UIA::DisplayManager::deInit();
    }
    const auto none = ZT::UIA::readUretProperties(windowed);
    EXPECT_EQ(boost::get<unsigned long long>(none.at("Screen count")), 0u);
    EXPECT_TRUE(boost::get<zt::uret::ValueArray>(none.at("Screen resolutions (x, y)")).empty());

    ZT::UIA::ApplicationHeadless headless;
    const auto headlessProps = ZT::UIA::readUretProperties(headless);
    ASSERT_EQ(headlessProps.size(), 1u);
    EXPECT_EQ(boost::get<std::string>(headlessProps.at("PlugIn Type")), "VST");
    OtherApplication other;
    EXPECT_TRUE(ZT::UIA::readUretProperties(other).empty());
    ZT::UIA::AppTarget::instance().set(ZT::UIA::AppTarget::kUndefined);
}

TEST(ProcessUtils, NamesProcessesByIdAndGivesEmptyNamesForMissingOnes) {
    const int self = ZT::EFK::ProcessUtils::getProcessId();
    EXPECT_EQ(self, int(::getpid()));
    const std::string comm = uret_test::readText("/proc/self/comm");
    EXPECT_EQ(ZT::EFK::ProcessUtils::getProcessName(self) + "\n", comm);
    for (int pid : {0, -1, 0x3ffffff0}) EXPECT_EQ(ZT::EFK::ProcessUtils::getProcessName(pid), "") << pid;
}
