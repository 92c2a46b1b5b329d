// The end of a host process seen from the bundles: a host that quits with instances still open
// ends with status 0 and nothing from the plug-ins on stderr (the test build runs it under the
// address and leak checkers), also while usage reporting runs for a user who opted in, whose
// events not sent stay in the offline cache, and while its helper program asks for the OpenGL
// version (killed at once, no graphics driver in the host); reporting adds at most three threads;
// and a module unloaded while a program it started still runs keeps the code that reaps that
// program.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UretTestSupport.h"

extern char** environ;

namespace {

const std::string kEQ = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst";
const std::string kEQTest = std::string(ZT_BUNDLE_DIR) + "/MirelEQTest.vst";
const std::string kBusComp = std::string(ZT_BUNDLE_DIR) + "/MirelBusComp.vst";

struct Outcome {
    int status = -1;
    std::string stderrText;
    std::string stdoutText;
    std::chrono::steady_clock::duration took{};
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quitting host with its preferences and data in a folder of its own; stderr and stdout into
// files. The folder lives as long as this object.
class QuitHost {
public:
    QuitHost() : m_root(std::filesystem::temp_directory_path() / ("zt_quithost_" + std::to_string(::getpid()))) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
        std::filesystem::create_directories(m_root / "home");
    }
    ~QuitHost() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // The user opts in to usage reporting for every product (the shared preference).
    void optIn() const {
        uret_test::writeText(m_root / "home/.config/com.velmoraaudioworks.Shared.plist",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>uret-allow-transfer</key><integer>1</integer></dict></plist>\n");
    }
    // The names of the events in a product's offline cache.
    std::vector<std::string> cached(const std::string& product) const {
        const std::string text = readAll(m_root / "home/.local/share" / product / "UserData.json");
        std::vector<std::string> names;
        std::error_code ec;
        const web::json::value v = web::json::value::parse(text, ec);
        if (!ec && v.is_array())
            for (const auto& e : v.as_array()) names.push_back(e.at("event").as_string());
        return names;
    }
    void forgetCache() const {
        std::error_code ec;
        std::filesystem::remove_all(m_root / "home/.local/share", ec);
    }

    Outcome run(const std::vector<std::string>& args) const {
        std::vector<std::string> env = {"HOME=" + (m_root / "home").string(),
                                        "XDG_CONFIG_HOME=" + (m_root / "home/.config").string(),
                                        "XDG_DATA_HOME=" + (m_root / "home/.local/share").string(),
                                        "XDG_DOCUMENTS_DIR=" + (m_root / "home/Documents").string(),
                                        "ZT_SYSTEM_DATA_DIR=" + (m_root / "system").string()};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("UBSAN_OPTIONS=", 0) == 0 || v.rfind("PATH=", 0) == 0 ||
                v.rfind("SSL_CERT_FILE=", 0) == 0)
                env.push_back(v);
        }
        std::vector<std::string> argv = {ZT_QUITHOST_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);

        const std::string errPath = (m_root / "stderr.txt").string();
        const std::string outPath = (m_root / "stdout.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Outcome out;
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        out.took = std::chrono::steady_clock::now() - start;
        posix_spawn_file_actions_destroy(&actions);
        out.stderrText = readAll(errPath);
        out.stdoutText = readAll(outPath);
        return out;
    }

private:
    std::filesystem::path m_root;
};

Outcome runQuitHost(const std::vector<std::string>& args) { return QuitHost().run(args); }

std::string describe(const std::vector<std::string>& args) {
    std::string what;
    for (const auto& a : args) what += a + " ";
    return what;
}

// The events the loopback service received in batches.
std::multiset<std::string> received(const uret_test::LoopbackServer& server) {
    std::multiset<std::string> names;
    for (const auto& r : server.posts()) {
        const web::json::value v = uret_test::decodeBody(r.body);
        if (v.is_array())
            for (const auto& e : v.as_array()) names.insert(e.at("event").as_string());
    }
    return names;
}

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

namespace {

// The loopback reporting service, serving its configuration, and the port of one that is gone.
struct Services {
    Services() {
        server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
        uret_test::LoopbackServer gone;
        gonePort = std::to_string(gone.port());
        gone.stop();
        port = std::to_string(server.port());
    }
    uret_test::LoopbackServer server;
    std::string port, gonePort;
};

}  // namespace

// A user who opted in: the host quits while the worker waits for the service, sends, or cannot
// reach it. Nothing aborts, the exit does not wait for the service, and every start event is
// either received by the service or kept in the offline cache for the next start.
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
        for (int run = 0; run < kRuns; ++run) {
            QuitHost host;
            host.optIn();
            const std::multiset<std::string> before = received(server);
            const Outcome out = host.run(c.args);
            const std::string what = describe(c.args) + c.mode + " run " + std::to_string(run);
            EXPECT_EQ(out.status, 0) << what;
            EXPECT_EQ(out.stderrText, "") << what;
            EXPECT_LT(out.took, std::chrono::seconds(10)) << what;  // the late answer comes after 20 s
            const std::string product = c.args.back() == kBusComp ? "Mirel Bus Comp" : "Mirel EQ";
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
        }
    }
}

namespace {

// The rest of the host's report line that begins with `key` and a blank; empty when missing.
std::string reported(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return std::string();
}

}  // namespace

// A user who opted in: the host quits at moments throughout the graphics question of usage
// reporting, which a helper program of the bundle answers, or while the service cannot be
// reached or hangs. Each exit ends with status 0 and nothing on stderr, well before the helper
// would have answered; the helper is killed (ending or gone, its end not waited for) by the time
// the bundle's exit handler is done, no graphics library was ever mapped into the host, and the
// start event was either received or kept in the offline cache (kept whenever the quit came while
// the helper ran, since the first batch waits for the graphics facts).
TEST(HostExit, QuittingWhileTheGraphicsFactsAreGatheredEndsAtOnceWithTheHelperKilled) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    Services services;
    ASSERT_TRUE(services.server.running());
    uret_test::LoopbackServer& server = services.server;
    const std::string& port = services.port;
    const std::string& gonePort = services.gonePort;
    struct Case {
        const char* mode;  // how the service answers batches
        std::string port;
        bool exitCall;   // std::exit instead of returning from main
        int afterMs;     // how long after the helper started (or the instance opened) the host quits
        bool helperRuns;  // the service lets the worker reach the graphics question
        bool fromOpen = false;  // afterMs counts from the instance's opening
    };
    std::vector<Case> cases;
    for (bool exitCall : {false, true})
        for (int afterMs : {0, 2, 10, 40, 100, 250, 500})
            cases.push_back({"ok", port, exitCall, afterMs, true});
    // Steps through the first two seconds of an instance, the helper's end among them.
    for (int afterMs : {300, 700, 1000, 1400, 2000})
        cases.push_back({"ok", port, afterMs % 200 != 0, afterMs, true, true});
    // The service takes the alias but hangs on the batch; or nothing answers at all.
    cases.push_back({"stall", port, false, 0, true});
    cases.push_back({"stall", port, true, 100, true});
    cases.push_back({"ok", gonePort, false, 0, false});
    cases.push_back({"ok", gonePort, true, 0, false});
    for (const Case& c : cases) {
        server.setMode(c.mode);
        QuitHost host;
        host.optIn();
        const std::multiset<std::string> before = received(server);
        std::vector<std::string> args = {"--instances", "1", "--usage-service", c.port, "--quit-when-helper",
                                         c.fromOpen ? "0" : c.helperRuns ? "20000" : "1500", "--quit-after", std::to_string(c.afterMs),
                                         "--report-at-exit", kEQTest};
        if (c.exitCall) args.insert(args.begin(), "--exit");
        const Outcome out = host.run(args);
        const auto ended = std::chrono::steady_clock::now();
        const std::string what = describe(args) + c.mode + "\n" + out.stdoutText;
        EXPECT_EQ(out.status, 0) << what;
        EXPECT_EQ(out.stderrText, "") << what;
        if (c.helperRuns && !c.fromOpen) {
            EXPECT_EQ(reported(out.stdoutText, "helper"), "seen") << what;
        }
        EXPECT_EQ(reported(out.stdoutText, "running children"), "0") << what;
        EXPECT_EQ(reported(out.stdoutText, "graphics"), "none") << what;
        // The old exit waited for the driver: 1 to 12 s. Generous for a loaded machine.
        const std::string quitting = reported(out.stdoutText, "quitting with");
        const size_t at = quitting.find(" children at ");
        ASSERT_NE(at, std::string::npos) << what;
        const std::string quitAt = quitting.substr(at + std::string(" children at ").size());
        const std::chrono::steady_clock::time_point quit{std::chrono::nanoseconds(std::stoll(quitAt))};
        EXPECT_LT(ended - quit, std::chrono::seconds(3)) << what;

        const std::vector<std::string> cached = host.cached("Mirel EQ");
        const size_t cachedStarts = size_t(std::count(cached.begin(), cached.end(), "Application start"));
        const size_t sentStarts = received(server).count("Application start") - before.count("Application start");
        EXPECT_LE(cachedStarts, 1u) << what;
        EXPECT_GE(cachedStarts + sentStarts, 1u) << what;
        if (quitting.rfind("0 ", 0) != 0 || !c.helperRuns || std::string(c.mode) == "stall") {
            EXPECT_EQ(cachedStarts, 1u) << what;
        }
    }
}

// An opted-in instance adds its worker and what the HTTP library needs, at most three threads
// beside a never-opted-in one; the library's default pool would add forty.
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
