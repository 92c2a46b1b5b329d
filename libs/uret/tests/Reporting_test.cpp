/*
 * Runs reporting end to end against a loopback server: a test prepares settings and preferences,
 * starts reporting with init, queues events, and then looks at the requests the server received,
 * the preference values and the offline cache left after deInit. Reporting holds what one test
 * needs, a home folder, a server and a cache file, and is built anew for each test or loop pass.
 * Settings, display device roots and OpenGL probe overrides belong to the process, so they outlive
 * a test unless they are put back. Opting in beforehand has to come before the start, and the
 * cache is read only after deInit has returned.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <set>

#include "Application_GP.h"
#include "Constants_URET.h"
#include "DisplayDevices_LINUX.h"
#include "EndpointConfiguration_URET.h"
#include "HttpClient_URET.h"
#include "JsonFile_URET.h"
#include "OpenGLVersionProbe_LINUX.h"
#include "Settings_URET.h"
#include "SuperProperties_URET.h"
#include "SystemInfo_GP.h"
#include "Uret_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace p = zt::uret::constants::property;

namespace {

// Serves as application name, as preference domain and as folder name of the offline cache, so the
// checks on all three depend on this one value.
const char* const kApp = "UretTestApp";
// Differs from the internal token set below, so a productive run that sent the wrong one of the
// two would fail the token checks.
const char* const kToken = "00000000000000000000000000000abc";

// One test's surroundings. The members are built in the order of their declaration, home first,
// then server, before the constructor's body uses both; they go in reverse order, so the home
// folder outlasts the server.
struct Reporting {
    explicit Reporting(const std::string& cert = "good") : server(cert) {
        ZT::GP::Application::setName(kApp);
        // Starting from the defaults, not from the current settings, keeps the values of an
        // earlier test out of this one.
        Settings s = defaultSettings();
        s.configurationHost = "127.0.0.1";
        // The port is known only once the server exists, which is why the settings are filled in
        // the body and not before the server is built.
        s.configurationPort = server.port();
        s.allowedTrackingHosts = {"127.0.0.1"};
        s.projectToken = kToken;
        s.internalToken = "11111111111111111111111111111111";
        s.salt = "test-salt-of-24-chars-xx";
        s.transferTimeoutMs = 3000;
        s.requestTimeoutMs = 5000;
        s.backOffMs = 5000;
        s.stopGraceMs = 50;
        setSettings(s);
        // The downloaded configuration names the tracking address, so events can reach the server
        // only after this text has been fetched and accepted. A test that needs another address
        // replaces it before the start.
        server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
        cacheFile = home.dataDir() / kApp / "UserData.json";
        fs::create_directories(cacheFile.parent_path());
        // The OpenGL version from the helper program the bundles carry: this program is no bundle.
        if (ZT::MACOS::OpenGLVersionProbe::s_helperPathOverride != ZT_OPENGL_HELPER_EXE) {
            // The condition holds only until the path is set, so later instances skip this block
            // and do not call forget, which would throw away the OpenGL version the probe had
            // already found.
            ZT::MACOS::OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
            ZT::MACOS::OpenGLVersionProbe::s_timeoutMsOverride = 60000;  // a sanitizer build on a busy machine
            ZT::MACOS::OpenGLVersionProbe::forget();
        }
    }
    // Puts back the settings only. It does not stop reporting, so a test calls deInit before the
    // instance leaves its scope, while the server and the home folder still exist.
    ~Reporting() { setSettings(defaultSettings()); }
    // Writes the choice straight to the application's preferences, so that init already finds it.
    // It must run after the constructor, which provides the temporary home, and before start.
    void optInBeforehand() {
        reg::setRegistryFlag(kApp, "uret-allow-transfer", true);
        // Gathered once per process, before the first send: here, so that the tests' timed
        // sends and stops do not wait for the graphics stack to load on a slow machine.
        displaySuperProperties();
    }
    // The start event is sent only on request and the end event is off, so the tests can count
    // exact numbers of posts and cached events. It may be called again after deInit: the second
    // run then reads the same cache file.
    void start(bool startEvent = false) {
        configureOfflineCache(cacheFile, 1500);
        setAutomaticStartEvent(startEvent);
        setAutomaticEndEvent(false);
        init(kApp, ZT::GP::VersionNumber{1, 2, 3, 4, true}, eProductive, true);
    }
    // The number ends up among the event's properties as "n", where a test can read it back to
    // check the order of delivery.
    static Event event(const std::string& name, long long n = 0) {
        Event e(makeRootValue(name), true);
        e["n"] = n;
        return e;
    }
    // A missing file and an empty one both mean no events; testing the size first keeps the parser
    // away from an empty text. The values are copied out, as the parsed document ends with this
    // call.
    std::vector<web::json::value> cached() const {
        if (!fs::exists(cacheFile) || fs::file_size(cacheFile) == 0) return {};
        const auto v = readJsonFromFile(cacheFile);
        return std::vector<web::json::value>(v.as_array().begin(), v.as_array().end());
    }
    uret_test::TempHome home;
    uret_test::LoopbackServer server;
    fs::path cacheFile;
};

// While it lives, the machine's display devices are those of a tree shaped like the kernel's DRM
// cards: two cards, the second named by its driver with 32752 MiB of video memory.
struct FixtureDisplayDevices {
    // The roots are changed before anything is forgotten, so the next gathering reads the fixture
    // tree. The destructor uses the same order, which keeps the two fixture cards out of later
    // tests.
    FixtureDisplayDevices() {
        const std::string fixtures = ZT_PLATFORM_TEST_DATA_DIR;
        ZT::MACOS::DisplayDevices::setRoots(fixtures + "/drm/two", fixtures + "/pci.ids");
        forget();
    }
    ~FixtureDisplayDevices() {
        ZT::MACOS::DisplayDevices::resetRoots();
        forget();
    }
    // The facts are held in three places: the names, the memory sizes and the properties made from
    // them. All three have to be cleared together, or a later gathering could still answer with
    // the earlier devices.
    static void forget() {
        ZT::GP::SystemInfo2::s_gpuNames.clear();
        ZT::GP::SystemInfo2::s_gpuMemorySizes.clear();
        detail::forgetDisplaySuperProperties();
    }
};

// A fatal failure in SetUp makes GoogleTest skip the test body, so without usable certificates a
// test fails here and not later in a confusing wait for posts.
struct ReportingFixture : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(uret_test::TestPki::instance().ok()); }
};

std::string eventName(const web::json::value& e) { return e.at("event").as_string(); }

}  // namespace

TEST_F(ReportingFixture, OptedInSendsTheAliasThenBatchesOfFiftyWithTokenAndSuperProperties) {
    Reporting r;
    r.optInBeforehand();
    // Comes after optInBeforehand, which has already gathered the machine's own devices. The
    // constructor forgets those, so the worker gathers again and finds the two fixture cards.
    // Being declared after r, it is also undone before r.
    const FixtureDisplayDevices displays;
    addSuperProperty("Host name", std::string("TestHost"));
    // The configuration is held until all events are queued, so that the worker sends them in
    // whole batches however slowly this machine queues them.
    r.server.holdConfig();
    r.start();
    for (long long i = 0; i < 120; ++i) enqueue(Reporting::event("Test event", i), nullptr);
    r.server.releaseConfig();
    // Four posts are the alias and three batches, as 120 events make 50 + 50 + 20.
    ASSERT_TRUE(r.server.waitForPosts(4));
    // Leaves time for a surplus request to arrive. Together with the two configuration downloads
    // the four posts make six requests, and one more would fail the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto requests = r.server.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/tracking.cfg");
    EXPECT_EQ(requests[1].path, "/tracking.cfg");  // the worker's own download
    const web::json::value alias = uret_test::decodeBody(requests[2].body);
    ASSERT_TRUE(alias.is_object()) << requests[2].body;
    EXPECT_EQ(eventName(alias), "$create_alias");
    EXPECT_EQ(alias.at("properties").at("token").as_string(), kToken);
    EXPECT_EQ(alias.at("properties").at("distinct_id").as_string().rfind("ALIAS", 0), 0u);
    // The alias event ties this id to the one starting with "ALIAS"; each event in the batches
    // below must carry the same id as its distinct_id.
    const std::string id = alias.at("properties").at("alias").as_string();
    EXPECT_EQ(id.size(), 67u);

    const size_t sizes[] = {50, 50, 20};
    // Runs on across the batches instead of starting again at 0: the second batch must begin with
    // 50 and the third with 100, so a lost, repeated or reordered event shows at once.
    long long n = 0;
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(requests[size_t(3 + b)].path, "/track");
        const web::json::value batch = uret_test::decodeBody(requests[size_t(3 + b)].body);
        ASSERT_TRUE(batch.is_array());
        ASSERT_EQ(batch.size(), sizes[b]);
        for (const auto& e : batch.as_array()) {
            const auto& props = e.at("properties");
            EXPECT_EQ(eventName(e), "Test event");
            EXPECT_EQ(props.at("n").as_number().to_int64(), n++);
            EXPECT_EQ(props.at("token").as_string(), kToken);
            EXPECT_EQ(props.at("Was cached").as_number().to_int64(), 0);
            EXPECT_EQ(props.at("Host name").as_string(), "TestHost");
            EXPECT_EQ(props.at("distinct_id").as_string(), id);
        }
    }
    // Kept in a variable of its own because first is a reference into it; taken from a temporary,
    // the reference would dangle.
    const web::json::value firstBatch = uret_test::decodeBody(requests[3].body);
    const web::json::value& first = firstBatch.at(0).at("properties");
    for (const std::string* name :
         {&p::time, &p::hashing, &p::distinct_id, &p::session_id, &p::uret_version, &p::uret_machine_id, &p::app_name,
          &p::app_version_major, &p::app_version_minor, &p::app_version_micro, &p::app_version_build, &p::app_flavour,
          &p::app_architecture, &p::os_name, &p::os_version_major, &p::os_version_minor, &p::os_version_micro,
          &p::os_version_build, &p::os_architecture, &p::device_type, &p::model_id, &p::cpu_name, &p::cpu_speed,
          &p::cpu_packs, &p::cpu_physical_cores, &p::cpu_logical_cores, &p::ram_size, &p::gpu_count, &p::gpu_names,
          &p::gpu_memory_sizes, &p::opengl_version_major, &p::opengl_version_minor, &p::disk_count, &p::disk_free,
          &p::disk_total, &p::time_since_start})
        EXPECT_TRUE(first.has_field(*name)) << *name;
    EXPECT_EQ(first.at("URET version").as_string(), "1.3.4");
    EXPECT_EQ(first.at("App name").as_string(), kApp);
    EXPECT_EQ(first.at("App version micro").as_integer(), 3);
    EXPECT_EQ(first.at("App flavour").as_string(), "Productive");
    EXPECT_EQ(first.at("OS name").as_string(), "osx");
    EXPECT_EQ(first.at("Hashing").as_string(), "machine");
    // The machine id is compared with the one in the "Shared" domain, not in the application's own
    // domain.
    EXPECT_EQ(first.at("URET machine id").as_string(), reg::getRegistryString("Shared", "uret-machine-id"));
    EXPECT_EQ(first.at("GPU count").as_integer(), 2);
    EXPECT_EQ(first.at("GPU names").serialize(),
              "[\"Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]\",\"Radeon Pro W6800\"]");
    // The first card counts as 0 here and is not left out, so that each size stands at the same
    // position as its name in the list above.
    EXPECT_EQ(first.at("GPU memory sizes (MiB)").serialize(), "[0,32752]");
    // A 3.2 core-profile context: Mesa's software renderer where there is no graphics device.
    EXPECT_GE(first.at("OpenGL version major").as_integer() * 100 + first.at("OpenGL version minor").as_integer(), 302);
    const auto startCall = Clock::now();
    deInit();
    EXPECT_LT(Clock::now() - startCall, std::chrono::seconds(3));
    bool running = true;
    // The flag must exist and be false: an orderly close clears the run's mark, and a missing
    // entry would mean that the run had not been marked at all.
    ASSERT_TRUE(reg::getRegistryFlag(cfg::stateRegistryName(kApp), "uret-init", running));
    EXPECT_FALSE(running);
    EXPECT_TRUE(r.cached().empty());
}

// Nobody has opted in here, and the start event is requested on purpose: that request, too, must
// lead to no event, no download and no file.
TEST_F(ReportingFixture, AFreshHomeSendsNothingDownloadsNothingAndDerivesNoIdentity) {
    Reporting r;
    r.start(true);
    EXPECT_FALSE(isApplicationOptedIn());
    for (int i = 0; i < 5; ++i) enqueue(Reporting::event("Test event", i), nullptr);
    // Answers false although a second of waiting is allowed, since the event is not taken into the
    // queue without the user's consent; the count on the next line confirms it.
    EXPECT_FALSE(enqueueAndWait(Reporting::event("Waited"), nullptr, 1000));
    EXPECT_EQ(queuedEventCount(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(isWorkerRunning());
    // No worker ever ran, so a stop has nobody to grant a grace period to: a minute of it
    // must not hold up the shut-down (a plug-in's last close).
    Settings longGrace = settings();
    // One minute of grace against a bound of 20 seconds below: a shut-down that waited for the
    // grace period could not pass, while a slow machine still has plenty of room.
    longGrace.stopGraceMs = 60000;
    setSettings(longGrace);
    const auto start = Clock::now();
    deInit();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(r.server.requests().empty());
    for (const std::string& domain : {std::string("Shared"), std::string(kApp), cfg::stateRegistryName(kApp)})
        for (const char* value : {"uret-machine-id", "uret-distinct-id", "uret-allow-transfer", "uret-configuration"})
            EXPECT_EQ(reg::getRegistryString(domain, value), "") << domain << " " << value;
    // Stricter than the empty values above, which a file without these entries would also give:
    // the files themselves must not have been created.
    EXPECT_FALSE(fs::exists(r.home.prefsFile("Shared")));
    EXPECT_FALSE(fs::exists(r.home.prefsFile(kApp)));
    EXPECT_FALSE(fs::exists(r.home.prefsFile(cfg::stateRegistryName(kApp))));  // not even the run flag
    EXPECT_FALSE(fs::exists(r.cacheFile));
}

TEST_F(ReportingFixture, OptingOutSendsTheOptOutEventThenNothingAndPersistsTheChoice) {
    Reporting r;
    Settings s = settings();
    s.stopGraceMs = 1500;  // room for the opt-out event on a loaded machine
    setSettings(s);
    r.start();
    EXPECT_FALSE(isApplicationOptedIn());
    // Opting in after init has to start the sending by itself; there is no second init between
    // this call and the event delivered below.
    setApplicationOptIn(true);
    EXPECT_TRUE(isApplicationOptedIn());
    bool allowed = false;
    ASSERT_TRUE(reg::getRegistryFlag(kApp, "uret-allow-transfer", allowed));
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(enqueueAndWait(Reporting::event("Before"), nullptr, 10000));
    ASSERT_TRUE(r.server.waitForPosts(2));  // alias and the event
    setApplicationOptIn(false);
    EXPECT_FALSE(isApplicationOptedIn());
    ASSERT_TRUE(r.server.waitForPosts(3));
    const auto posts = r.server.posts();
    // The first two posts are the alias and "Before", so the opt-out event is the third. It still
    // goes out although the choice already counts as withdrawn, and it comes as a batch, hence the
    // array.
    const auto optOut = uret_test::decodeBody(posts[2].body);
    ASSERT_TRUE(optOut.is_array());
    EXPECT_EQ(eventName(optOut.at(0)), "Opt out");
    ASSERT_TRUE(reg::getRegistryFlag(kApp, "uret-allow-transfer", allowed));
    EXPECT_FALSE(allowed);
    enqueue(Reporting::event("After"), nullptr);
    EXPECT_EQ(queuedEventCount(), 0u);
    // Time in which "After" could still arrive. The count after deInit must stay at three, so the
    // shut-down sends nothing more either.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    deInit();
    EXPECT_EQ(r.server.posts().size(), 3u);
}

TEST_F(ReportingFixture, UnverifiedServersAndUnsafeAddressesStoreNothingAndSendNothing) {
    // The first two cases fail on the server's certificate and the last two on the tracking
    // address, once for plain http to a listed host and once for https to a host that is not
    // listed.
    const struct {
        const char* cert;
        const char* url;  // empty: the server's own https address
    } cases[] = {{"otherca", ""}, {"otherhost", ""}, {"good", "http://127.0.0.1/track"},
                 {"good", "https://unlisted.example/track"}};
    for (const auto& c : cases) {
        Reporting r(c.cert);
        r.optInBeforehand();
        // Replaces the text set by the constructor, and does so before the start, so the worker
        // cannot fetch the valid address first.
        if (*c.url) r.server.setConfig(std::string("TrackingServiceURL = ") + c.url + "\nVersion = 3\n");
        r.start(true);
        for (int i = 0; i < 3; ++i) enqueue(Reporting::event("Test event", i), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        deInit();
        EXPECT_TRUE(r.server.posts().empty()) << c.cert << " " << c.url;
        EXPECT_EQ(reg::getRegistryString(cfg::stateRegistryName(kApp), "uret-configuration"), "") << c.cert << " " << c.url;
        // The start event and the three queued ones make four.
        EXPECT_EQ(r.cached().size(), 4u) << c.cert << " " << c.url;  // nothing lost
    }
}

TEST_F(ReportingFixture, FailedBatchesGoBackWithoutTokenBehindNewerEventsAndBackOff) {
    for (const char* status : {"500", "404"}) {
        Reporting r;
        r.optInBeforehand();
        r.server.setMode(std::string(status) + ":400");
        r.start();
        enqueue(Reporting::event("A"), nullptr);
        enqueue(Reporting::event("B"), nullptr);
        ASSERT_TRUE(r.server.waitForPosts(2)) << status;  // alias and the batch under way
        // C enters the queue while A and B are out with the worker, so the failed batch has to
        // line up behind it. This gives the order C, A, B checked in the cache below.
        enqueue(Reporting::event("C"), nullptr);
        // The failed batch is queued again behind C, and the worker backs off (5 s).
        EXPECT_TRUE(uret_test::waitUntil([] { return queuedEventCount() == 3; })) << queuedEventCount();
        EXPECT_EQ(r.server.posts().size(), 2u) << "backing off";
        // The back-off lasts 5 seconds and the bound is 3, so deInit passes only if it interrupts
        // the back-off instead of sitting it out.
        const auto start = Clock::now();
        deInit();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        const auto cached = r.cached();
        ASSERT_EQ(cached.size(), 3u) << status;
        const char* order[] = {"C", "A", "B"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(eventName(cached[i]), order[i]);
            // The token is added for sending and must be gone again before the events reach the
            // disk.
            EXPECT_FALSE(cached[i].at("properties").has_field("token"));
            // Going back into the queue does not count as cached; the mark becomes 1 only when a
            // later run restores the event from the file.
            EXPECT_EQ(cached[i].at("properties").at("Was cached").as_integer(), 0);
        }
    }
}

TEST_F(ReportingFixture, NoContentIsDeliveredAndANewEventEndsTheBackOff) {
    Reporting r;
    r.optInBeforehand();
    r.server.setMode("500");
    r.start();
    enqueue(Reporting::event("A"), nullptr);
    ASSERT_TRUE(r.server.waitForPosts(2));
    // A failed, and queued again: the worker backs off.
    ASSERT_TRUE(uret_test::waitUntil([] { return queuedEventCount() == 1; }));
    r.server.setMode("204");
    const auto start = Clock::now();
    // The wait of 4 seconds is shorter than the back-off of 5, so success means that B woke the
    // worker early.
    EXPECT_TRUE(enqueueAndWait(Reporting::event("B"), nullptr, 4000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));  // well before the 5 s back-off
    const auto batch = uret_test::decodeBody(r.server.posts().back().body);
    // A was already back in the queue when B arrived, so one batch carries both, A first.
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(eventName(batch.at(0)), "A");
    EXPECT_EQ(eventName(batch.at(1)), "B");
    deInit();
    EXPECT_TRUE(r.cached().empty());
}

TEST_F(ReportingFixture, StalledOrStoppedServersTimeOutAndShutDownInTimeWithEverythingCached) {
    Reporting r;
    Settings s = settings();
    // Shorter than the 3 seconds set by the constructor, so the stalled transfer is given up soon
    // and its two events, the start event and A, return to the queue.
    s.transferTimeoutMs = 500;
    setSettings(s);
    r.optInBeforehand();
    r.server.setMode("stall");
    r.start(true);
    enqueue(Reporting::event("A"), nullptr);
    ASSERT_TRUE(r.server.waitForPosts(2));
    // Timed out and queued again.
    EXPECT_TRUE(uret_test::waitUntil([] { return queuedEventCount() == 2; })) << queuedEventCount();
    // Stalled: deInit ends by its deadline.
    enqueue(Reporting::event("B"), nullptr);
    auto start = Clock::now();
    deInit();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    auto cached = r.cached();
    ASSERT_EQ(cached.size(), 3u);
    EXPECT_EQ(eventName(cached[0]), "Application start");

    // Stopped: the next run restores them (marked as cached) and shuts down in time again.
    r.server.stop();
    // Runs on the same home and cache file as before, so the three events of the first run are
    // restored ahead of C: 3 + 1 = 4. No start event is requested this time.
    r.start();
    enqueue(Reporting::event("C"), nullptr);
    start = Clock::now();
    deInit();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    cached = r.cached();
    ASSERT_EQ(cached.size(), 4u);
    EXPECT_EQ(cached[0].at("properties").at("Was cached").as_integer(), 1);
    // C was queued in this run and only written at its end, so it is still unmarked, unlike the
    // restored events in front of it.
    EXPECT_EQ(cached[3].at("properties").at("Was cached").as_integer(), 0);
}

TEST_F(ReportingFixture, TheRunAfterAKillReportsAbnormalTermination) {
    Reporting r;
    r.optInBeforehand();
    // The child is forked before this process starts reporting, and after the opt-in: without
    // consent no run flag would be written, and the wait below would run into its limit.
    const pid_t pid = ::fork();
    if (pid == 0) {
        init(kApp, ZT::GP::VersionNumber{1, 0, 0, 0, true}, eProductive, false);
        // Keeps the child alive until the kill, so that it cannot reach deInit and clear its flag.
        for (;;) ::pause();
    }
    // Killed once it has marked its run.
    bool running = false;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Polls the preference file, the only sign the child gives. Both conditions are needed, as the
    // entry may be absent or false; the limit of 10 seconds stops the loop if the child fails.
    while (Clock::now() < end && !(reg::getRegistryFlag(cfg::stateRegistryName(kApp), "uret-init", running) && running))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(running);
    r.start(true);
    ASSERT_TRUE(r.server.waitForPosts(2));
    // The first post is the alias, so the start event is in the second.
    const auto batch = uret_test::decodeBody(r.server.posts()[1].body);
    ASSERT_TRUE(batch.is_array());
    EXPECT_EQ(eventName(batch.at(0)), "Application start");
    EXPECT_EQ(batch.at(0).at("properties").at("Abnormal termination").as_integer(), 1);
    deInit();
    ASSERT_TRUE(reg::getRegistryFlag(cfg::stateRegistryName(kApp), "uret-init", running));
    EXPECT_FALSE(running);
}

TEST_F(ReportingFixture, AnIdleWorkerSendsNothingAndStopsInAboutTheGracePeriod) {
    Reporting r;
    r.optInBeforehand();
    r.start();
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && !isWorkerRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(isWorkerRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(r.server.posts().empty());  // not even the alias event
    // Taken after the worker has started, so that only the repeated opt-in below could change the
    // file's time.
    const auto before = fs::last_write_time(r.home.prefsFile(kApp));
    setApplicationOptIn(true);  // already opted in: nothing written, nothing started
    EXPECT_EQ(fs::last_write_time(r.home.prefsFile(kApp)), before);
    EXPECT_TRUE(isWorkerRunning());
    const auto start = Clock::now();
    deInit();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(r.server.posts().empty());
}

// A close while the configuration download's completion cannot run (the HTTP library's one
// thread is busy elsewhere): the close waits for the cancelled request once, until its one bound
// (the grace period and the settle time together), not at each of its waits; the completion that
// runs later finds reporting gone, and the start event is in the cache.
TEST_F(ReportingFixture, ACloseWaitsForACancelledRequestOnlyUntilItsOneBound) {
    Reporting r;
    Settings s = settings();
    // With 50 ms of grace the one bound is 350 ms, and the check allows 600. Waiting for that
    // bound twice would take 700 ms and fail.
    s.stopSettleMs = 300;
    setSettings(s);
    r.optInBeforehand();
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    HttpClient busy;
    busy.get(r.server.url("/tracking.cfg"), [&entered, released](bool, std::string) {
        // The callback holds the HTTP library's thread until release is set. It keeps its own copy
        // of the shared future, but entered only by reference, so entered must outlive the
        // request.
        entered.set_value();
        released.wait();
    });
    // Without this wait reporting could start while the thread is still free, and its download
    // might complete normally.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    r.start(true);
    const auto start = Clock::now();
    deInit();
    const auto took = Clock::now() - start;
    // Set only after the time has been taken, which proves that deInit did not need the blocked
    // thread, and before the checks, so the thread is free again whatever they find.
    release.set_value();
    EXPECT_LT(took, std::chrono::milliseconds(s.stopGraceMs + s.stopSettleMs + 250));
    const auto cached = r.cached();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(eventName(cached[0]), "Application start");
}

TEST_F(ReportingFixture, EnqueueAndWaitWithoutTimeOutAnswersAtOnce) {
    Reporting r;
    r.optInBeforehand();
    r.start();
    const auto start = Clock::now();
    EXPECT_FALSE(enqueueAndWait(Reporting::event("Zero"), nullptr, 0));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
    // The same call with time to wait succeeds, so the false answer above came from the zero
    // time-out and not from a server out of reach.
    EXPECT_TRUE(enqueueAndWait(Reporting::event("Waited"), nullptr, 10000));
    deInit();
}

// The offline cache's and a kept file's events are sent by the next start, marked as cached, and
// their files go once the service has them.
TEST_F(ReportingFixture, CachedAndKeptEventsLeaveTheirFilesOnceDelivered) {
    Reporting r;
    r.optInBeforehand();
    uret_test::writeText(r.cacheFile, R"([{"event":"Cached","properties":{"Was cached":0}}])");
    uret_test::writeText(r.cacheFile.string() + ".kept.1.2", R"([{"event":"Kept","properties":{"Was cached":0}}])");
    // Counts the cache file itself and whatever kept files lie beside it; each comparison adds 0
    // or 1, so zero means that both sources are gone.
    auto filesLeft = [&] {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(r.cacheFile.parent_path()))
            n += entry.path().filename().string().rfind("UserData.json.kept.", 0) == 0 || entry.path() == r.cacheFile;
        return n;
    };
    r.start();
    ASSERT_TRUE(r.server.waitForPosts(2));  // the alias, then the batch
    EXPECT_TRUE(uret_test::waitUntil([&] { return filesLeft() == 0; })) << filesLeft();
    const web::json::value batch = uret_test::decodeBody(r.server.posts()[1].body);
    ASSERT_TRUE(batch.is_array());
    // The order between the two files is left open, but a multiset still shows an event that was
    // sent twice.
    std::multiset<std::string> names;
    for (const auto& e : batch.as_array()) {
        names.insert(eventName(e));
        EXPECT_EQ(e.at("properties").at("Was cached").as_integer(), 1);
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"Cached", "Kept"}));
    deInit();
    EXPECT_TRUE(r.cached().empty());
}
