// Closing a bundle's last instance as a host does when the plug-in is taken off a track or its
// session closes, and a host's scan that loads, opens, closes and unloads a bundle again and
// again in one process: for a user who opted in to usage reporting these take no longer than
// for one who never did, beside whom each is measured in the same test, whether the service
// cannot be reached, its name server never answers, it refuses, hangs, is slow or answers, or
// another program holds the offline cache; and the start and end events the service did not
// take are kept for the next start, written without a wait for the disk; and the files that hold
// the user's choice about reporting are not rewritten by an open or a close.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "ServiceProcess.h"

using host_test::describe;
using host_test::HostProcess;
using host_test::kReportingAllowance;
using host_test::ms;
using host_test::Outcome;
using host_test::received;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kEQTest = std::string(ZT_BUNDLE_DIR) + "/MirelEQTest.vst";
const char* const kProduct = "Mirel EQ";

// The close host's cycles (effClose and dlclose of each, and whether the module stayed mapped),
// its waits for the disk while closing, and its whole run.
struct CloseReport {
    std::vector<Clock::duration> closes;
    std::vector<bool> mapped;
    long long diskWaits = -1;
    Clock::duration total{};
};

CloseReport parse(const std::string& text) {
    CloseReport r;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word == "cycle") {
            long long cycle = 0, close = 0, unload = 0;
            int mapped = 0;
            std::string closeWord, unloadWord, mappedWord;
            in >> cycle >> closeWord >> close >> unloadWord >> unload >> mappedWord >> mapped;
            r.closes.push_back(std::chrono::microseconds(close + unload));
            r.mapped.push_back(mapped != 0);
        } else if (word == "waits") {
            in >> r.diskWaits;
        } else if (word == "total") {
            long long total = 0;
            in >> total;
            r.total = std::chrono::microseconds(total);
        }
    }
    return r;
}

// A state of the network and the reporting service, as the close host reaches it.
struct Network {
    std::string name;
    std::vector<std::string> prefix;   // runs the host in another network namespace
    std::vector<std::string> service;  // the host's arguments that point the bundle at it
    const uret_test::LoopbackServer* server = nullptr;  // the service that may take events
};

bool canLeaveTheNetwork() { return uret_test::run("unshare -rn true"); }

struct HostRun {
    Outcome out;
    CloseReport report;
    std::vector<std::string> cached;
    std::multiset<std::string> sent;  // what the service received during the run
};

HostRun runCloseHost(const Network& n, bool optIn, const std::vector<std::string>& hostArgs) {
    HostProcess host;
    if (optIn) host.optIn();
    std::vector<std::string> args = n.prefix;
    std::string exe = ZT_CLOSEHOST_EXE;
    if (!args.empty()) {
        exe = args.front();
        args.erase(args.begin());
        args.push_back(ZT_CLOSEHOST_EXE);
    }
    args.insert(args.end(), n.service.begin(), n.service.end());
    args.insert(args.end(), hostArgs.begin(), hostArgs.end());
    args.push_back(kEQTest);
    HostRun r;
    const std::multiset<std::string> before = n.server ? received(*n.server) : std::multiset<std::string>{};
    r.out = host.run(exe, args);
    r.report = parse(r.out.stdoutText);
    r.cached = host.cached(kProduct);
    if (n.server) {
        const std::multiset<std::string> after = received(*n.server);
        for (const char* name : {"Application start", "Application end"})
            for (size_t k = before.count(name); k < after.count(name); ++k) r.sent.insert(name);
    }
    return r;
}

size_t count(const std::vector<std::string>& names, const std::string& name) {
    return size_t(std::count(names.begin(), names.end(), name));
}

// The networks of a test: each service its own, as they run at once.
struct Networks {
    Networks() {
        hanging.setMode("stall");  // takes the configuration and the alias, then never answers a batch
        slow.setMode("200:1500");
        for (uret_test::LoopbackServer* s : {&hanging, &slow, &answering})
            s->setConfig("TrackingServiceURL = " + s->url("/track") + "\nVersion = 1\n");
        const std::string namedPort = std::to_string(answeringByName.port());
        answeringByName.setConfig("TrackingServiceURL = https://usage.test:" + namedPort + "/track\nVersion = 1\n");
        uret_test::LoopbackServer gone;
        const std::string gonePort = std::to_string(gone.port());
        gone.stop();
        if (canLeaveTheNetwork())
            list.push_back({"no network", {"/usr/bin/unshare", "-rn"}, {"--usage-service", gonePort}});
        else
            std::cout << "no network state left out: this machine gives no network namespace (unshare -rn)\n";
        list.push_back({"name lookup fails", {}, {"--usage-service", gonePort, "--usage-host", "usage.invalid"}});
        if (const std::vector<std::string> silent = host_test::nameService(true); !silent.empty())
            list.push_back({"name server silent", silent, {"--usage-service", gonePort, "--usage-host", "usage.test"}});
        else
            std::cout << "silent name server left out: this machine gives no network and mount namespace (unshare -rmn)\n";
        list.push_back({"refused", {}, {"--usage-service", gonePort}});
        list.push_back({"hanging", {}, {"--usage-service", std::to_string(hanging.port())}, &hanging});
        list.push_back({"slow", {}, {"--usage-service", std::to_string(slow.port())}, &slow});
        list.push_back({"answering", {}, {"--usage-service", std::to_string(answering.port())}, &answering});
        // Found by name at two addresses, the first of which (::1, where the machine has IPv6)
        // refuses.
        if (const std::vector<std::string> named = host_test::nameService(false, {"::1 usage.test", "127.0.0.1 usage.test"});
            !named.empty())
            list.push_back({"answering by name", named, {"--usage-service", namedPort, "--usage-host", "usage.test"},
                            &answeringByName});
        else
            std::cout << "service by name left out: this machine gives no mount namespace (unshare -rm)\n";
    }
    bool ready() const {
        return hanging.running() && slow.running() && answering.running() && answeringByName.running();
    }
    // Never opted in: nothing is asked of any service.
    Network never() const { return {"never opted in", {}, {"--usage-service", std::to_string(answering.port())}}; }

    uret_test::LoopbackServer hanging, slow, answering, answeringByName{"named"};
    std::vector<Network> list;
};

// Whether the service can have taken events: else both are in the cache, once.
bool unreachable(const Network& n) {
    return n.name != "slow" && n.name != "answering" && n.name != "answering by name";
}

}  // namespace

// The last instance closed 0.1, 0.5, 1 and 3 s after it opened (the first moments fall into the
// configuration, the alias and the graphics question, the last after the first batch) in every
// network state: the close is within the allowance of the same close never opted in, measured in
// the same round (and again, one after the other, when it is not), and the start and end events
// went to the service or are in the offline cache.
TEST(HostClose, ClosingTheLastOptedInInstanceWaitsForNoNetworkState) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    Networks networks;
    ASSERT_TRUE(networks.ready());
    std::vector<Network> all = networks.list;
    all.push_back(networks.never());
    const int moments[] = {100, 500, 1000, 3000};
    // Each network's closes one after another, the networks at once.
    std::map<std::string, std::vector<HostRun>> runs;
    for (const Network& n : all) runs[n.name];
    std::vector<std::thread> threads;
    for (const Network& n : all)
        threads.emplace_back([&, n] {
            std::vector<HostRun>& mine = runs.at(n.name);
            for (int moment : moments)
                mine.push_back(runCloseHost(n, n.name != "never opted in", {"--close-after", std::to_string(moment)}));
        });
    for (std::thread& t : threads) t.join();

    const std::vector<HostRun>& never = runs.at("never opted in");
    for (size_t m = 0; m < std::size(moments); ++m) {
        ASSERT_EQ(never[m].out.status, 0) << never[m].out.stderrText;
        ASSERT_EQ(never[m].report.closes.size(), 1u);
        EXPECT_TRUE(never[m].cached.empty());
    }
    for (const Network& n : networks.list) {
        for (size_t m = 0; m < std::size(moments); ++m) {
            const std::vector<std::string> closeAfter = {"--close-after", std::to_string(moments[m])};
            std::vector<HostRun> tries = {runs.at(n.name)[m]};
            Clock::duration optedIn = Clock::duration::max(), neverOptedIn = never[m].report.closes.at(0);
            for (;;) {
                const HostRun& r = tries.back();
                const std::string what = n.name + ", closed after " + std::to_string(moments[m]) + " ms: " + r.out.stdoutText;
                EXPECT_EQ(r.out.status, 0) << what;
                EXPECT_EQ(r.out.stderrText, "") << what;
                ASSERT_EQ(r.report.closes.size(), 1u) << what;
                // The events and the run's end are written, but never waited for on the disk.
                EXPECT_EQ(r.report.diskWaits, 0) << what;
                optedIn = std::min(optedIn, r.report.closes[0]);
                for (const char* name : {"Application start", "Application end"}) {
                    const size_t cached = count(r.cached, name);
                    EXPECT_LE(cached, 1u) << what << name;
                    if (unreachable(n)) {
                        EXPECT_EQ(cached, 1u) << what << name;
                    } else {
                        // A batch the service took while its answer was still out is kept as well.
                        EXPECT_GE(cached + r.sent.count(name), 1u) << what << name;
                    }
                }
                // A loaded machine delays a close now and then, a wait on the service every time:
                // a close over the allowance is measured again, after its never-opted-in twin.
                if (optedIn < neverOptedIn + kReportingAllowance || tries.size() == 3) break;
                const HostRun again = runCloseHost(networks.never(), false, closeAfter);
                if (again.report.closes.size() == 1) neverOptedIn = std::min(neverOptedIn, again.report.closes[0]);
                tries.push_back(runCloseHost(n, true, closeAfter));
            }
            EXPECT_LT(optedIn, neverOptedIn + kReportingAllowance)
                << n.name << ", closed after " << moments[m] << " ms, the quickest of " << tries.size() << ": "
                << ms(optedIn) << " ms, never opted in " << ms(neverOptedIn) << " ms";
        }
        // Each service was reached, by its name too (its certificate holds the name only).
        if (n.server) {
            EXPECT_FALSE(n.server->requests().empty()) << n.name;
        }
    }
}

namespace {

int envOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

}  // namespace

// Hosts that close an opted-in bundle's last instance, unload the bundle and go on with their
// session, three at once in every network state, closed while the first requests are under way
// and after the first batch: none ends by a signal, whatever phase a request was in. The close
// ends every request on the client's own thread and joins it, so a bundle stays mapped only
// where a thread of its own may still run (a name lookup given up on, the graphics helper's
// reaper); one never opted in is unmapped. By hand,
// ZT_HOSTCLOSE_RUN_ON_MS (1000) and ZT_HOSTCLOSE_UNLOAD_ROUNDS (1) make each host run on longer
// and the rounds more.
TEST(HostClose, AHostThatUnloadsAnOptedInBundleAndRunsOnNeverCrashes) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    Networks networks;
    ASSERT_TRUE(networks.ready());
    const std::string runOn = std::to_string(envOr("ZT_HOSTCLOSE_RUN_ON_MS", 1000));
    const int rounds = envOr("ZT_HOSTCLOSE_UNLOAD_ROUNDS", 1);
    constexpr int kCopies = 3;
    std::mutex mutex;
    std::vector<std::string> failures;
    int runs = 0;
    std::vector<std::thread> threads;
    for (const Network& n : networks.list)
        for (int copy = 0; copy < kCopies; ++copy)
            threads.emplace_back([&, n] {
                for (int round = 0; round < rounds; ++round)
                    for (const char* moment : {"100", "3000"}) {
                        const HostRun r = runCloseHost(n, true, {"--close-after", moment, "--run-on", runOn});
                        std::lock_guard<std::mutex> lock(mutex);
                        ++runs;
                        if (r.out.status != 0 || !r.out.stderrText.empty() || r.report.mapped.size() != 1)
                            failures.push_back(n.name + ", closed after " + moment + " ms: status " +
                                               std::to_string(r.out.status) + "\n" + r.out.stdoutText +
                                               r.out.stderrText);
                    }
            });
    for (std::thread& t : threads) t.join();
    const HostRun never = runCloseHost(networks.never(), false, {"--close-after", "100", "--run-on", runOn});
    EXPECT_EQ(never.out.status, 0) << never.out.stderrText;
    EXPECT_EQ(never.report.mapped, std::vector<bool>{false});
    EXPECT_EQ(runs, int(networks.list.size()) * kCopies * rounds * 2);
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// A host's scan: twelve cycles of dlopen, open, close and dlclose in one process, opted in with
// the service refusing or answering or the name server silent, against the same scan never opted
// in: the whole scan and its middle close within the allowance per cycle, and every cycle's start
// and end events sent or in the offline cache.
TEST(HostClose, AScanOfManyCyclesInOneProcessWaitsForNoService) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    Networks networks;
    ASSERT_TRUE(networks.ready());
    constexpr size_t kCycles = 12;
    std::vector<Network> scanned;
    for (const Network& n : networks.list)
        if (n.name == "refused" || n.name == "name server silent" || n.name == "answering") scanned.push_back(n);
    scanned.push_back(networks.never());
    // The scans run side by side, so that each meets the load the never-opted-in one meets.
    auto scanAll = [&] {
        std::vector<HostRun> runs(scanned.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < scanned.size(); ++i)
            threads.emplace_back([&, i] {
                runs[i] =
                    runCloseHost(scanned[i], scanned[i].name != "never opted in", {"--cycles", std::to_string(kCycles)});
            });
        for (std::thread& t : threads) t.join();
        return runs;
    };
    const std::vector<HostRun> runs = scanAll();
    // A loaded machine slows a whole scan now and then, a wait on the service every time: a scan
    // over the allowance is made again, up to twice, beside a fresh never-opted-in one, and the
    // least difference counts.
    std::vector<Clock::duration> least(scanned.size(), Clock::duration::max());
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<HostRun> again = attempt == 0 ? runs : scanAll();
        bool over = false;
        for (size_t i = 0; i + 1 < scanned.size(); ++i) {
            least[i] = std::min(least[i], again[i].report.total - again.back().report.total);
            over = over || least[i] >= kReportingAllowance * int(kCycles);
        }
        if (!over) break;
    }

    const HostRun& never = runs.back();
    ASSERT_EQ(never.out.status, 0) << never.out.stderrText;
    ASSERT_EQ(never.report.closes.size(), kCycles);
    auto median = [](std::vector<Clock::duration> closes) {
        std::sort(closes.begin(), closes.end());
        return closes[closes.size() / 2];
    };
    for (size_t i = 0; i + 1 < scanned.size(); ++i) {
        const HostRun& r = runs[i];
        const std::string what = scanned[i].name + ": " + r.out.stdoutText + "never opted in: " + never.out.stdoutText;
        EXPECT_EQ(r.out.status, 0) << what;
        EXPECT_EQ(r.out.stderrText, "") << what;
        ASSERT_EQ(r.report.closes.size(), kCycles) << what;
        EXPECT_EQ(r.report.diskWaits, 0) << what;
        EXPECT_LT(median(r.report.closes), median(never.report.closes) + kReportingAllowance) << what;
        EXPECT_LT(least[i], kReportingAllowance * int(kCycles)) << what;
        for (const char* name : {"Application start", "Application end"}) {
            const size_t cached = count(r.cached, name);
            if (unreachable(scanned[i])) {
                EXPECT_EQ(cached, kCycles) << what << name;
            } else {
                EXPECT_GE(cached + r.sent.count(name), kCycles) << what << name;
            }
        }
    }
}

namespace {

// Another program holding the offline cache's lock (another host stopped in a debugger, frozen,
// on a stalled disk): a process of its own that takes the lock, says so, and keeps it until it is
// let go, or for `maxSeconds` at most, so that a host that waits for it ends too.
class CacheLockHolder {
public:
    CacheLockHolder(const std::filesystem::path& cacheFile, int maxSeconds) {
        std::filesystem::create_directories(cacheFile.parent_path());
        const std::string script =
            "import fcntl, os, sys, time\n"
            "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o644)\n"
            "fcntl.flock(fd, fcntl.LOCK_EX)\n"
            "os.write(int(sys.argv[2]), b'held\\n')\n"
            "time.sleep(float(sys.argv[3]))\n";
        m_held = m_process.start({ZT_PYTHON3, "-c", script, cacheFile.string() + ".lock", "{fd}",
                                  std::to_string(maxSeconds)},
                                 true) == "held";
    }
    bool held() const { return m_held; }
    // The lock goes with the process.
    void letGo() { m_process.stop(); }

private:
    ZT::TEST::ServiceProcess m_process;
    bool m_held = false;
};

size_t keptFiles(const std::filesystem::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("UserData.json.kept.", 0) == 0) ++n;
    return n;
}

// Same inode and change time: neither replaced nor written in place.
struct Stamp {
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const Stamp& o) const {
        return inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

Stamp stampOf(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_ctim};
}

}  // namespace

// Another program holds the offline cache's lock while an opted-in host opens a bundle and closes
// it with the service unreachable: the whole run is within the allowance of the same run never
// opted in, beside which it is measured; the cache is left as the other program has it, and once
// that program lets go the next start takes in every run's start and end events, none twice.
TEST(HostClose, AnotherProgramHoldingTheOfflineCacheKeepsNoOpenOrCloseWaiting) {
    uret_test::LoopbackServer gone;
    const std::string gonePort = std::to_string(gone.port());
    gone.stop();
    const std::vector<std::string> args = {"--usage-service", gonePort, "--close-after", "100", kEQTest};
    HostProcess host;
    host.optIn();
    const std::filesystem::path folder = host.dataFolder(kProduct);
    std::filesystem::create_directories(folder);
    const std::string other = R"([{"event":"Stored by another","properties":{"Was cached":0}}])";
    uret_test::writeText(folder / "UserData.json", other);
    int runs = 0;
    const host_test::LeastExcess least(2, [&](int run) -> host_test::Twins {
        HostProcess neverHost;
        const Outcome never = neverHost.run(ZT_CLOSEHOST_EXE, args);
        EXPECT_EQ(never.status, 0) << never.stderrText;
        CacheLockHolder holder(folder / "UserData.json", 120);  // a host on a loaded machine takes tens of seconds
        EXPECT_TRUE(holder.held());
        const Outcome out = host.run(ZT_CLOSEHOST_EXE, args);
        holder.letGo();
        ++runs;
        const std::string what = "run " + std::to_string(run) + ": " + out.stdoutText;
        EXPECT_EQ(out.status, 0) << what;
        EXPECT_EQ(out.stderrText, "") << what;
        EXPECT_EQ(parse(out.stdoutText).diskWaits, 0) << what;
        EXPECT_EQ(uret_test::readText(folder / "UserData.json"), other) << what;
        return {never.took, out.took};
    });
    EXPECT_LT(least.excess(), kReportingAllowance) << least.describe();
    EXPECT_EQ(keptFiles(folder), size_t(runs));

    const Outcome next = host.run(ZT_CLOSEHOST_EXE, args);
    EXPECT_EQ(next.status, 0) << next.stderrText;
    const std::vector<std::string> cached = host.cached(kProduct);
    EXPECT_EQ(count(cached, "Stored by another"), 1u);
    EXPECT_EQ(count(cached, "Application start"), size_t(runs + 1));
    EXPECT_EQ(count(cached, "Application end"), size_t(runs + 1));
    EXPECT_EQ(keptFiles(folder), 0u);
}

// A host's scan of many cycles in one process while another program holds the offline cache's
// lock: every close keeps its events in a file of its own (no name is made twice, though the
// bundle is loaded again and again), the kept files stay within their bound (100), the oldest
// going first, and once the other program lets go the next start takes in what they hold and
// leaves none. By hand, ZT_HOSTCLOSE_LOCKED_SCAN_CYCLES (104) sets the cycles, 800 as a host's
// scan made them.
TEST(HostClose, AScanWhileAnotherProgramHoldsTheOfflineCacheKeepsItsEventsWithinTheBound) {
    uret_test::LoopbackServer gone;
    const std::string gonePort = std::to_string(gone.port());
    gone.stop();
    const size_t cycles = size_t(envOr("ZT_HOSTCLOSE_LOCKED_SCAN_CYCLES", 104));
    const size_t kept = std::min<size_t>(cycles, 100);
    HostProcess host;
    host.optIn();
    const std::filesystem::path folder = host.dataFolder(kProduct);
    {
        CacheLockHolder holder(folder / "UserData.json", 600);
        ASSERT_TRUE(holder.held());
        const Outcome out =
            host.run(ZT_CLOSEHOST_EXE, {"--usage-service", gonePort, "--cycles", std::to_string(cycles), kEQTest});
        holder.letGo();
        EXPECT_EQ(out.status, 0) << out.stderrText;
        EXPECT_EQ(out.stderrText, "");
        EXPECT_EQ(parse(out.stdoutText).closes.size(), cycles);
        EXPECT_EQ(keptFiles(folder), kept);
    }
    const Outcome next = host.run(ZT_CLOSEHOST_EXE, {"--usage-service", gonePort, kEQTest});
    EXPECT_EQ(next.status, 0) << next.stderrText;
    const std::vector<std::string> cached = host.cached(kProduct);
    EXPECT_EQ(count(cached, "Application start"), kept + 1);
    EXPECT_EQ(count(cached, "Application end"), kept + 1);
    EXPECT_EQ(keptFiles(folder), 0u);
}

// Two hosts with the product open at once in one home, both ending normally, then a third: no
// start event, sent or kept, is marked as an abnormal termination.
TEST(HostClose, TwoHostsWithTheProductOpenAtOnceReportNoAbnormalTermination) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    host_test::Services services;
    ASSERT_TRUE(services.server.running());
    HostProcess host;
    host.optIn();
    const std::vector<std::string> args = {"--usage-service", services.port, "--close-after", "2000", kEQTest};
    std::vector<Outcome> both(2);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < both.size(); ++i)
        threads.emplace_back([&, i] { both[i] = host.run(ZT_CLOSEHOST_EXE, args, std::to_string(i)); });
    for (std::thread& t : threads) t.join();
    both.push_back(host.run(ZT_CLOSEHOST_EXE, args));
    for (const Outcome& out : both) {
        EXPECT_EQ(out.status, 0) << out.stderrText;
        EXPECT_EQ(out.stderrText, "");
    }
    std::vector<web::json::value> starts;
    for (const auto& r : services.server.posts()) {
        const web::json::value batch = uret_test::decodeBody(r.body);
        if (batch.is_array())
            for (const auto& e : batch.as_array())
                if (e.at("event").as_string() == "Application start") starts.push_back(e);
    }
    std::error_code ec;
    const web::json::value kept =
        web::json::value::parse(host_test::readAll(host.dataFolder(kProduct) / "UserData.json"), ec);
    if (!ec && kept.is_array())
        for (const auto& e : kept.as_array())
            if (e.at("event").as_string() == "Application start") starts.push_back(e);
    EXPECT_GE(starts.size(), 3u);
    for (const auto& e : starts) EXPECT_EQ(e.at("properties").at("Abnormal termination").as_integer(), 0) << e.serialize();
}

// After the first run, which makes the shared identifiers, opening and closing a bundle opted in
// (for every product and for this one), in processes of their own and in one process as a scan
// does, leaves every file that holds a choice about reporting as it was: the run's flag and the
// downloaded configuration are written to a file of their own.
TEST(HostClose, OpeningAndClosingLeaveTheFilesOfTheUsersChoiceUntouched) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    host_test::Services services;
    ASSERT_TRUE(services.server.running());
    HostProcess host;
    host.optIn();
    host.optInFor(kProduct);
    auto openAndClose = [&](const std::vector<std::string>& hostArgs) {
        std::vector<std::string> args = {"--usage-service", services.port};
        args.insert(args.end(), hostArgs.begin(), hostArgs.end());
        args.push_back(kEQTest);
        const Outcome out = host.run(ZT_CLOSEHOST_EXE, args);
        EXPECT_EQ(out.status, 0) << out.stderrText;
        EXPECT_EQ(out.stderrText, "") << describe(args);
    };
    openAndClose({"--close-after", "1000"});
    const std::filesystem::path choices[] = {host.preferencesFile("Shared"), host.preferencesFile(kProduct)};
    std::vector<Stamp> first;
    for (const auto& file : choices) {
        first.push_back(stampOf(file));
        ASSERT_NE(first.back().inode, 0u) << file;
    }
    const std::filesystem::path state = host.preferencesFile(std::string(kProduct) + ".UsageReportingState");
    const Stamp stateAfterFirst = stampOf(state);

    openAndClose({"--close-after", "100"});
    openAndClose({"--close-after", "1000", "--cycles", "2"});
    for (size_t i = 0; i < std::size(choices); ++i) EXPECT_TRUE(stampOf(choices[i]) == first[i]) << choices[i];
    // The runs reported (their start events sent or kept for the next start), and were marked in
    // their own file.
    EXPECT_NE(stateAfterFirst.inode, 0u);
    EXPECT_FALSE(stampOf(state) == stateAfterFirst);
    EXPECT_GE(received(services.server).count("Application start") + count(host.cached(kProduct), "Application start"), 1u);
}
