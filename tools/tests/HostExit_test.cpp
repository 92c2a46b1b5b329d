// The end of a host process seen from the bundles: a host that quits with instances still open
// ends with status 0 and nothing from the plug-ins on stderr (the test build runs it under the
// address and leak checkers), also while usage reporting runs for a user who opted in, whose
// events not sent stay in the offline cache, and while its helper program asks for the OpenGL
// version (killed at once, no graphics driver in the host), each exit as quick as the same one
// never opted in, and what it keeps written without a wait for the disk; reporting adds at most
// three threads;
// and a module unloaded while a program it started still runs keeps the code that reaps that
// program.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"

using host_test::describe;
using host_test::kReportingAllowance;
using host_test::ms;
using host_test::Outcome;
using host_test::received;

namespace {

const std::string kEQ = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst";
const std::string kEQTest = std::string(ZT_BUNDLE_DIR) + "/MirelEQTest.vst";
const std::string kBusComp = std::string(ZT_BUNDLE_DIR) + "/MirelBusComp.vst";

// The quitting host in a process of its own.
class QuitHost : public host_test::HostProcess {
public:
    Outcome run(const std::vector<std::string>& args) const { return HostProcess::run(ZT_QUITHOST_EXE, args); }
};

Outcome runQuitHost(const std::vector<std::string>& args) { return QuitHost().run(args); }

}  // namespace

TEST(HostExit, QuittingWithOpenInstancesOrClosingThemLateEndsCleanlyAndSilently) {
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{kEQ}},
        {{kBusComp}},
        {{"--instances", "3", kEQ, kBusComp}},
        {{"--exit", "--instances", "1", kBusComp, kEQ}},
        // A host that closes its instances from its own exit handlers, after the bundles' static
        // objects are gone.
        {{"--close-late", kEQ, kBusComp}},
        {{"--close-late", "--exit", kBusComp}},
    };
    for (const auto& c : cases) {
        const Outcome out = runQuitHost(c.args);
        EXPECT_EQ(out.status, 0) << describe(c.args);
        EXPECT_EQ(out.stderrText, "") << describe(c.args);
    }
}

using host_test::Services;

namespace {

// The rest of the host's report line that begins with `key` and a blank; empty when missing.
std::string reported(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return std::string();
}

// When the host printed its "quitting with" line; none when the line is missing.
std::optional<std::chrono::steady_clock::time_point> quitAt(const Outcome& out) {
    const std::string quitting = reported(out.stdoutText, "quitting with");
    const std::string marker = " children at ";
    const size_t at = quitting.find(marker);
    if (at == std::string::npos) return std::nullopt;
    return std::chrono::steady_clock::time_point{std::chrono::nanoseconds(std::stoll(quitting.substr(at + marker.size())))};
}

// From the host's "quitting with" line to the end of its process (its exit handlers, the
// bundles' static objects and the leak check among them); an hour when the line is missing.
std::chrono::steady_clock::duration quitTook(const Outcome& out) {
    const auto quit = quitAt(out);
    return quit ? out.ended - *quit : std::chrono::steady_clock::duration(std::chrono::hours(1));
}

// The service received a start event, in a batch of the posts after the first `skip`, before
// `moment`.
bool startReceivedBefore(const uret_test::LoopbackServer& server, size_t skip, std::chrono::steady_clock::time_point moment) {
    const std::vector<uret_test::Request> posts = server.posts();
    for (size_t i = skip; i < posts.size(); ++i) {
        if (posts[i].at >= moment) continue;
        const web::json::value v = uret_test::decodeBody(posts[i].body);
        if (v.is_array())
            for (const auto& e : v.as_array())
                if (e.at("event").as_string() == "Application start") return true;
    }
    return false;
}

}  // namespace

// A user who opted in: the host quits while the worker waits for the service, sends, or cannot
// reach it. Nothing aborts, the exit takes no longer than the same host's never opted in, and
// every start event is either received by the service or kept in the offline cache for the next
// start.
TEST(HostExit, QuittingWhileUsageReportingRunsEndsCleanlyAndKeepsUnsentEvents) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    Services services;
    ASSERT_TRUE(services.server.running());
    uret_test::LoopbackServer& server = services.server;
    const std::string& port = services.port;
    const std::string& gonePort = services.gonePort;
    const struct {
        const char* mode;  // how the service answers batches
        std::vector<std::string> args;
        bool mustBeCached;  // the start event cannot have been delivered
    } cases[] = {
        {"ok", {"--usage-service", port, "--threads-after", "300", kEQTest}, false},
        {"ok", {"--exit", "--usage-service", port, kEQTest}, false},
        // The batch is under way when the host quits.
        {"200:20000", {"--usage-service", port, "--threads-after", "1000", kEQTest}, true},
        {"200:20000", {"--exit", "--usage-service", port, "--threads-after", "1000", kEQTest}, true},
        // Nothing answers: a closed port, and the maker's service from the test machine.
        {"ok", {"--usage-service", gonePort, "--threads-after", "300", kEQTest}, true},
        {"ok", {"--threads-after", "300", kBusComp}, true},
        {"ok", {"--exit", "--instances", "1", kBusComp}, true},
    };
    const int kRuns = 2;
    for (const auto& c : cases) {
        server.setMode(c.mode);
        // The quit's moment is reported: no helper is waited for.
        std::vector<std::string> args = {"--quit-when-helper", "0", "--report-at-exit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const host_test::LeastExcess least(kRuns, [&](int run) -> host_test::Twins {
            const Outcome neverOut = runQuitHost(args);
            EXPECT_EQ(neverOut.status, 0) << describe(args);
            QuitHost host;
            host.optIn();
            const std::multiset<std::string> before = received(server);
            const Outcome out = host.run(args);
            const std::string what = describe(args) + c.mode + " run " + std::to_string(run) + ", never opted in " +
                                     std::to_string(ms(quitTook(neverOut))) + " ms";
            EXPECT_EQ(out.status, 0) << what;
            EXPECT_EQ(out.stderrText, "") << what;
            // What is kept is written, but never waited for on the disk.
            EXPECT_EQ(reported(out.stdoutText, "disk waits"), "0") << what;
            const std::string product = args.back() == kBusComp ? "Mirel Bus Comp" : "Mirel EQ";
            const std::vector<std::string> cached = host.cached(product);
            const size_t cachedStarts = size_t(std::count(cached.begin(), cached.end(), "Application start"));
            const size_t sentStarts = received(server).count("Application start") - before.count("Application start");
            // A batch received just before the quit, its answer not yet in, is also kept: the
            // service may see it twice, but never lose it.
            EXPECT_LE(cachedStarts, 1u) << what;
            if (c.mustBeCached) {
                EXPECT_EQ(cachedStarts, 1u) << what;
            }
            EXPECT_GE(cachedStarts + sentStarts, 1u) << what;
            return {quitTook(neverOut), quitTook(out)};
        });
        EXPECT_LT(least.excess(), kReportingAllowance) << describe(args) << c.mode << ": " << least.describe();
    }
}

// A user who opted in, whose name server takes the question for the service's name and never
// answers: the host quits while the lookup waits, returning from main or through exit, as quick
// as the same quit never opted in; nothing aborts or reports, and the start event is kept.
TEST(HostExit, QuittingWhileTheNameServerIsSilentEndsAtOnceAndKeepsTheStartEvent) {
    const std::vector<std::string> silent = host_test::nameService(true);
    if (silent.empty()) GTEST_SKIP() << "this machine gives no network and mount namespace (unshare -rmn)";
    for (const bool exitFromLoop : {false, true}) {
        std::vector<std::string> args(silent.begin() + 1, silent.end());
        args.push_back(ZT_QUITHOST_EXE);
        if (exitFromLoop) args.push_back("--exit");
        for (const char* a : {"--usage-service", "9", "--usage-host", "usage.test", "--quit-when-helper", "0",
                              "--quit-after", "300", "--report-at-exit"})
            args.push_back(a);
        args.push_back(kEQTest);
        const host_test::LeastExcess least(2, [&](int run) -> host_test::Twins {
            const Outcome neverOut = host_test::HostProcess().run(silent.front(), args);
            EXPECT_EQ(neverOut.status, 0) << describe(args) << neverOut.stderrText;
            host_test::HostProcess host;
            host.optIn();
            const Outcome out = host.run(silent.front(), args);
            const std::string what = describe(args) + "run " + std::to_string(run);
            EXPECT_EQ(out.status, 0) << what;
            EXPECT_EQ(out.stderrText, "") << what;
            EXPECT_EQ(reported(out.stdoutText, "disk waits"), "0") << what;
            const std::vector<std::string> cached = host.cached("Mirel EQ");
            EXPECT_EQ(std::count(cached.begin(), cached.end(), "Application start"), 1) << what;
            return {quitTook(neverOut), quitTook(out)};
        });
        EXPECT_LT(least.excess(), kReportingAllowance) << describe(args) << least.describe();
    }
}

namespace {

struct GraphicsCase {
    const char* mode;  // how the service answers batches
    bool gone;         // nothing answers at the service's port
    bool exitCall;     // std::exit instead of returning from main
    int afterMs;       // how long after the helper started (or the instance opened) the host quits
    bool helperRuns;   // the service lets the worker reach the graphics question
    bool fromOpen = false;  // afterMs counts from the instance's opening
};

std::vector<GraphicsCase> graphicsCases() {
    std::vector<GraphicsCase> cases;
    for (bool exitCall : {false, true})
        for (int afterMs : {0, 2, 10, 40, 100, 250, 500})
            cases.push_back({"ok", false, exitCall, afterMs, true});
    // Steps through the first two seconds of an instance, the helper's end among them.
    for (int afterMs : {300, 700, 1000, 1400, 2000})
        cases.push_back({"ok", false, afterMs % 200 != 0, afterMs, true, true});
    // The service takes the alias but hangs on the batch; or nothing answers at all.
    cases.push_back({"stall", false, false, 0, true});
    cases.push_back({"stall", false, true, 100, true});
    cases.push_back({"ok", true, false, 0, false});
    cases.push_back({"ok", true, true, 0, false});
    return cases;
}

std::string nameOf(const GraphicsCase& c) {
    return std::string(c.mode) + (c.gone ? "NoService" : "") + (c.exitCall ? "Exit" : "Return") +
           (c.fromOpen ? "AfterOpen" : "After") + std::to_string(c.afterMs) + "ms";
}

// Named, not printed as bytes: the test's listed name stays the same from one build to the next.
void PrintTo(const GraphicsCase& c, std::ostream* os) { *os << nameOf(c); }

// One case each, so that every one is timed on its own: all of them in a row take minutes, and
// many more on a busy machine.
class QuittingWhileTheGraphicsFactsAreGathered : public testing::TestWithParam<GraphicsCase> {};

}  // namespace

// A user who opted in: the host quits at moments throughout the graphics question of usage
// reporting, which a helper program of the bundle answers, or while the service cannot be
// reached or hangs. Each exit ends with status 0 and nothing on stderr, well before the helper
// would have answered; the helper is killed (ending or gone, its end not waited for) by the time
// the bundle's exit handler is done, no graphics library was ever mapped into the host, and the
// start event was either received or kept in the offline cache (never received before a quit that
// came while the helper ran, since the first batch waits for the graphics facts).
TEST_P(QuittingWhileTheGraphicsFactsAreGathered, EndsAtOnceWithTheHelperKilled) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    Services services;
    ASSERT_TRUE(services.server.running());
    uret_test::LoopbackServer& server = services.server;
    const std::string& port = services.port;
    const GraphicsCase& c = GetParam();
    // The same quit never opted in (no helper, nothing reported), made just before each opted-in
    // one, so that both meet the same load, as long after opening as the quit counts from there:
    // an instance quit later has more of its own to end.
    auto neverOptedIn = [&](bool exitCall, int afterMs) {
        std::vector<std::string> args = {"--instances", "1", "--usage-service", port, "--quit-when-helper", "0",
                                         "--quit-after", std::to_string(afterMs), "--report-at-exit", kEQTest};
        if (exitCall) args.insert(args.begin(), "--exit");
        const Outcome out = runQuitHost(args);
        EXPECT_EQ(out.status, 0) << describe(args);
        return quitTook(out);
    };
    server.setMode(c.mode);
    std::vector<std::string> args = {"--instances", "1", "--usage-service", c.gone ? services.gonePort : port, "--quit-when-helper",
                                     c.fromOpen ? "0" : c.helperRuns ? "20000" : "1500", "--quit-after", std::to_string(c.afterMs),
                                     "--report-at-exit", kEQTest};
    if (c.exitCall) args.insert(args.begin(), "--exit");
    const host_test::LeastExcess least(2, [&](int) -> host_test::Twins {
        // Without a service no helper comes: the opted-in host waits its 1.5 s for one first.
        const int twinAfterMs = c.helperRuns ? c.afterMs : 1500 + c.afterMs;
        const std::chrono::steady_clock::duration twin = neverOptedIn(c.exitCall, twinAfterMs);
        QuitHost host;
        host.optIn();
        const std::multiset<std::string> before = received(server);
        const size_t postsBefore = server.posts().size();
        const Outcome out = host.run(args);
        const std::string what = describe(args) + c.mode + "\n" + out.stdoutText;
        EXPECT_EQ(out.status, 0) << what;
        EXPECT_EQ(out.stderrText, "") << what;
        if (c.helperRuns && !c.fromOpen) {
            EXPECT_EQ(reported(out.stdoutText, "helper"), "seen") << what;
        }
        EXPECT_EQ(reported(out.stdoutText, "running children"), "0") << what;
        EXPECT_EQ(reported(out.stdoutText, "graphics"), "none") << what;
        // What is kept is written, but never waited for on the disk.
        EXPECT_EQ(reported(out.stdoutText, "disk waits"), "0") << what;
        const std::string quitting = reported(out.stdoutText, "quitting with");
        EXPECT_NE(quitting.find(" children at "), std::string::npos) << what;
        const std::vector<std::string> cached = host.cached("Mirel EQ");
        const size_t cachedStarts = size_t(std::count(cached.begin(), cached.end(), "Application start"));
        const size_t sentStarts = received(server).count("Application start") - before.count("Application start");
        EXPECT_LE(cachedStarts, 1u) << what;
        EXPECT_GE(cachedStarts + sentStarts, 1u) << what;
        if (!c.helperRuns || std::string(c.mode) == "stall") {
            // Nothing answered a batch: the start event is kept.
            EXPECT_EQ(cachedStarts, 1u) << what;
        } else if (quitting.rfind("0 ", 0) != 0) {
            // The helper was there as the host quit (ended, it is a child until the worker
            // has read its answer and reaped it), so the first batch had not gone. It may
            // still go, and be answered, before the bundle's exit handler stops the worker.
            const auto quit = quitAt(out);
            EXPECT_TRUE(quit && !startReceivedBefore(server, postsBefore, *quit)) << what;
        }
        return {twin, quitTook(out)};
    });
    // The old exit waited for the driver: 1 to 12 s.
    EXPECT_LT(least.excess(), kReportingAllowance) << describe(args) << c.mode << ": " << least.describe();
}

INSTANTIATE_TEST_SUITE_P(HostExit, QuittingWhileTheGraphicsFactsAreGathered,
                         testing::ValuesIn(graphicsCases()),
                         [](const testing::TestParamInfo<GraphicsCase>& info) { return nameOf(info.param); });

// An opted-in instance adds its worker and the HTTP client's own thread (and a name lookup's
// while one runs), at most three threads beside a never-opted-in one.
TEST(HostExit, AnOptedInInstanceAddsAtMostThreeThreads) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    uret_test::LoopbackServer server;
    ASSERT_TRUE(server.running());
    server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
    auto threads = [&](bool optIn) {
        QuitHost host;
        if (optIn) host.optIn();
        const Outcome out =
            host.run({"--instances", "1", "--usage-service", std::to_string(server.port()), "--threads-after", "1500", kEQTest});
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.stdoutText.rfind("threads ", 0), 0u) << out.stdoutText;
        return std::atoi(out.stdoutText.c_str() + std::string("threads ").size());
    };
    const int never = threads(false);
    const int optedIn = threads(true);
    ASSERT_TRUE(server.waitForPosts(1));  // reporting ran: the alias event at least
    EXPECT_GE(optedIn, never + 1);
    EXPECT_LE(optedIn, never + 3);
}

TEST(HostExit, ModuleThatStartedAProgramStaysLoadedUntilTheProgramIsReaped) {
    void* probe = dlopen(ZT_LAUNCHPROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto launch = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(probe, "ZTProbeLaunch"));
    ASSERT_NE(launch, nullptr);
    ASSERT_EQ(launch("sleep", "0.3"), 1);
    dlclose(probe);
    // The host has unloaded it; the waiter of the running program still needs its code.
    void* still = dlopen(ZT_LAUNCHPROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still) dlclose(still);
    // The program ends and is reaped by the waiter: no child is left to this process.
    bool reaped = false;
    for (int i = 0; i < 100 && !reaped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reaped = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    }
    EXPECT_TRUE(reaped);
}
