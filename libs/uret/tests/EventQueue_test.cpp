#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

#include "DebugTrace_GP.h"
#include "EventQueueManager_URET.h"
#include "HardLinks.h"
#include "PlannedRandom.h"
#include "JsonFile_URET.h"
#include "Json_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;
namespace fs = std::filesystem;

namespace {

Event named(const std::string& name, bool cacheable = true) { return Event(makeRootValue(name), cacheable); }

web::json::value props(const EventQueueManager::QueueItem& item) { return item.event.at("properties"); }

web::json::value sessionEvent(int session, int id) {
    web::json::value e = web::json::value::parse(R"({"event":"e","properties":{}})");
    if (session >= 0) json::setProperty(e, "Session ID", Value((long long)session));
    json::setProperty(e, "id", Value((long long)id));
    return e;
}

std::vector<long long> ids(const std::vector<web::json::value>& events) {
    std::vector<long long> out;
    for (const auto& e : events) out.push_back(e.at("properties").at("id").as_number().to_int64());
    return out;
}

struct CacheFolder {
    CacheFolder() : dir(uret_test::makeTempFolder("zt-uret-cache")), file(dir / "UserData.json") {}
    ~CacheFolder() {
        ::chmod(dir.c_str(), 0755);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, file;
};

}  // namespace

TEST(UretQueue, MergesStaticThenDynamicSuperPropertiesWithoutOverwriting) {
    EventQueueManager q;
    int calls = 0;
    q.addSuperProperty("Host name", std::string("super"));
    q.addSuperProperty("Static", 1ll);
    q.addDynSuperProperty("Dynamic", [&](void* ctx) -> Value {
        ++calls;
        return (long long)(reinterpret_cast<intptr_t>(ctx));
    });
    q.addDynSuperProperty("Own dynamic", [&](void*) -> Value {
        ++calls;
        return 0ll;
    });
    Event e = named("e");
    e["Host name"] = std::string("own");
    e["Own dynamic"] = 7ll;
    e["Was cached"] = 5ll;
    q.enqueue(e, reinterpret_cast<void*>(intptr_t(42)), true, {});
    Event plain = named("plain");
    q.enqueue(plain, nullptr, false, {});
    auto items = q.pop(10);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(props(items[0]).serialize(),
              R"({"Dynamic":42,"Host name":"own","Own dynamic":7,"Static":1,"Was cached":0})");
    EXPECT_EQ(calls, 1);  // a dynamic property is evaluated only when needed
    EXPECT_TRUE(items[0].cacheable);
    EXPECT_EQ(props(items[1]).serialize(), R"({"Was cached":0})");
}

TEST(UretQueue, StaticAndDynamicPropertiesOfOneNameReplaceEachOther) {
    EventQueueManager q;
    q.addDynSuperProperty("a", [](void*) -> Value { return std::string("dynamic"); });
    q.addSuperProperty("a", std::string("static"));
    q.addSuperProperty("b", std::string("static"));
    q.addDynSuperProperty("b", [](void*) -> Value { return std::string("dynamic"); });
    q.addSuperProperty("c", 1ll);
    q.addSuperProperty("c", 2ll);
    q.addSuperProperty("nan", std::nan(""));
    q.enqueue(named("e"), nullptr, true, {});
    EXPECT_EQ(props(q.pop(1)[0]).serialize(), R"({"Was cached":0,"a":"static","b":"dynamic","c":2,"nan":null})");
}

TEST(UretQueue, PopTakesFromTheFrontInOrder) {
    EventQueueManager q;
    EXPECT_TRUE(q.pop(50).empty());
    for (int i = 0; i < 10; ++i) q.enqueue(sessionEvent(-1, i));
    EXPECT_TRUE(q.pop(0).empty());
    EXPECT_EQ(q.size(), 10u);
    auto first = q.pop(3);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(props(first[0]).at("id").as_integer(), 0);
    EXPECT_EQ(props(first[2]).at("id").as_integer(), 2);
    EXPECT_EQ(q.pop(50).size(), 7u);
    EXPECT_EQ(q.size(), 0u);
}

TEST(UretQueue, TrimmingKeepsTheNewestEventsPastTheSessionAtTheCut) {
    const struct {
        std::vector<int> sessions;
        size_t limit;
        std::vector<long long> kept;
    } cases[] = {
        {{5, 5, 7, 7, 7, 9}, 3, {5}},           // the cut moves past session 7
        {{5, 5, 7, 8, 8, 9}, 3, {3, 4, 5}},     // the event before the cut is session 7 alone
        {{0, 0, 0, 0, 0}, 2, {3, 4}},           // group 0: exactly the newest L
        {{-1, -1, -1, -1}, 3, {1, 2, 3}},       // no group property: exactly the newest L
        {{7, 7, 7}, 2, {}},                      // one session over the limit: nothing
        {{1, 2}, 5, {0, 1}},                     // under the limit: all
    };
    for (const auto& c : cases) {
        std::vector<web::json::value> events;
        for (size_t i = 0; i < c.sessions.size(); ++i) events.push_back(sessionEvent(c.sessions[i], int(i)));
        EXPECT_EQ(ids(EventQueueManager::trimForCache(events, c.limit, "Session ID")), c.kept);
    }
}

TEST(UretQueue, ClearQueueAndPrepareCacheKeepsOnlyCacheableEvents) {
    EventQueueManager q;
    q.configureCache("/tmp/unused.json", 10, "Session ID");
    q.enqueue(named("keep"), nullptr, true, {});
    q.enqueue(named("drop", false), nullptr, true, [](bool, std::string) { FAIL() << "no callback at cache time"; });
    const auto events = q.clearQueueAndPrepareCache();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event").as_string(), "keep");
    EXPECT_EQ(q.size(), 0u);
}

TEST(UretCache, StoreAndRestoreMarkWasCachedAndSkipInvalidEvents) {
    CacheFolder f;
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.enqueue(named("a"), nullptr, true, {});
    q.enqueue(named("b", false), nullptr, true, {});
    ASSERT_TRUE(q.storeCache());
    EXPECT_EQ(q.size(), 0u);
    EXPECT_EQ(uret_test::readText(f.file), R"([{"event":"a","properties":{"Was cached":0}}])");

    EventQueueManager next;
    next.configureCache(f.file, 1500, "Session ID");
    next.restoreCache();
    auto items = next.pop(10);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].event.serialize(), R"({"event":"a","properties":{"Was cached":1}})");
    EXPECT_TRUE(items[0].cacheable);
    // Restored events are out of the cache, in a file of this start's until the service has them.
    EXPECT_FALSE(fs::exists(f.file));

    const struct {
        const char* content;
        size_t queued;
    } files[] = {
        {R"({"event":"a","properties":{}})", 0},
        {R"(["a","b"])", 0},
        {R"([{"event":"a","properties":{}},{"properties":{}},{"event":"","properties":{}}])", 1},
        {"", 0},
        {"[{\"event\":", 0},
    };
    for (const auto& c : files) {
        CacheFolder g;
        uret_test::writeText(g.file, c.content);
        EventQueueManager r;
        r.configureCache(g.file, 1500, "Session ID");
        r.restoreCache();
        EXPECT_EQ(r.size(), c.queued) << c.content;
    }
}

using uret_test::TraceCapture;

TEST(UretCache, ADamagedFileIsKeptAsideOnceWithATraceLine) {
    const std::string big(64 * 1024, 'x');
    std::string oversized = "[";
    for (int i = 0; i < 70; ++i)
        oversized += std::string(i ? "," : "") + R"({"event":"e","properties":{"b":")" + big + "\"}}";
    oversized += "]";
    const struct {
        std::string content;
        bool damaged;
        bool keptAside = damaged;  // else removed: no copy above the bound is kept
    } files[] = {
        {"[{\"event\":", true},
        {R"({"event":"a","properties":{}})", true},
        {std::string("\0\xff[]", 4), true},
        {oversized, true, false},
        {"", false},
        {"[]", false},
        {R"(["a","b"])", false},  // an array whose events are invalid is ours: they are skipped
    };
    for (const bool restoring : {true, false}) {
        for (const auto& c : files) {
            SCOPED_TRACE(c.content.substr(0, 40) + (restoring ? " (restore)" : " (store)"));
            CacheFolder f;
            fs::path kept = f.file;
            kept += ".corrupt";
            uret_test::writeText(kept, "older");
            uret_test::writeText(f.file, c.content);
            TraceCapture trace;
            EventQueueManager q;
            q.configureCache(f.file, 1500, "Session ID");
            if (restoring) {
                q.restoreCache();
                EXPECT_EQ(q.size(), 0u);
            } else {
                q.enqueue(named("a"), nullptr, true, {});
                ASSERT_TRUE(q.storeCache());
                EXPECT_EQ(readJsonFromFile(f.file).size(), 1u);
            }
            EXPECT_EQ(uret_test::readText(kept), c.keptAside ? c.content : "older");
            if (c.keptAside)
                EXPECT_EQ(trace.text(), "ZT.uret: damaged usage cache " + f.file.string() + " kept as " +
                                            kept.string() + "\n");
            else if (c.damaged)
                EXPECT_EQ(trace.text(), "ZT.uret: damaged usage cache " + f.file.string() + " removed\n");
            else
                EXPECT_EQ(trace.text(), "");
        }
    }
}

// The cache's temporary files are written under its lock, which a start holds: any it finds were
// left by killed writers. Kept files are written without the lock: their temporary files go once
// no writer can still be at them, and a damaged cache kept aside goes after a month.
TEST(UretCache, StartingRemovesOnlyTheTemporaryFilesOfKilledWriters) {
    CacheFolder f;
    uret_test::writeText(f.file, R"([{"event":"a","properties":{}}])");
    const std::vector<std::string> stale = {"UserData.json.tmp.123.4", "UserData.json.tmp.99999999.0",
                                            "UserData.json.kept.5.6.tmp.5.7"};
    const std::vector<std::string> others = {"UserData.json.tmp.x.1", "UserData.json.tmp.12", "UserData.json.tmp.1.2.bak",
                                             "UserData.json.tmp..1", "Other.json.tmp.1.2", "UserData.json.lock2",
                                             "UserData.json.kept.5.8.tmp.5.9", "UserData.json.corrupt"};
    for (const auto& name : stale) uret_test::writeText(f.dir / name, std::string(1000, '['));
    for (const auto& name : others) uret_test::writeText(f.dir / name, "keep");
    // Made by a writer 11 minutes ago, and set aside 31 days ago: both go. Younger ones stay.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(f.dir / "UserData.json.kept.5.6.tmp.5.7", now - std::chrono::minutes(11));
    fs::last_write_time(f.dir / "UserData.json.kept.5.8.tmp.5.9", now - std::chrono::minutes(9));
    uret_test::writeText(f.dir / "Other.json.corrupt", "keep");
    fs::last_write_time(f.dir / "Other.json.corrupt", now - std::chrono::hours(24 * 31));
    fs::last_write_time(f.dir / "UserData.json.corrupt", now - std::chrono::hours(24 * 29));
    {
        CacheFolder g;
        uret_test::writeText(g.file.string() + ".corrupt", "old");
        fs::last_write_time(g.file.string() + ".corrupt", now - std::chrono::hours(24 * 31));
        EventQueueManager q;
        q.configureCache(g.file, 1500, "Session ID");
        q.restoreCache();
        EXPECT_FALSE(fs::exists(g.file.string() + ".corrupt"));
    }
    fs::create_directories(f.dir / "UserData.json.tmp.5.6");
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.restoreCache();
    EXPECT_EQ(q.size(), 1u);
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(f.dir / name)) << name;
    for (const auto& name : others) EXPECT_EQ(uret_test::readText(f.dir / name), "keep") << name;
    EXPECT_EQ(uret_test::readText(f.dir / "Other.json.corrupt"), "keep");
    EXPECT_TRUE(fs::is_directory(f.dir / "UserData.json.tmp.5.6"));
}

TEST(UretCache, DisabledCacheLeavesQueueAndFileAlone) {
    CacheFolder f;
    for (auto [path, limit] : {std::pair<fs::path, size_t>{f.file, 0}, {fs::path(), 1500}}) {
        EventQueueManager q;
        q.configureCache(path, limit, "Session ID");
        q.enqueue(named("a"), nullptr, true, {});
        EXPECT_FALSE(q.storeCache());
        EXPECT_EQ(q.size(), 1u);
        EXPECT_FALSE(fs::exists(f.file));
    }
}

TEST(UretCache, FailedStoresKeepTheQueueAndTheOldFile) {
    CacheFolder f;
    {
        EventQueueManager q;
        q.configureCache("relative/UserData.json", 1500, "Session ID");
        q.enqueue(named("a"), nullptr, true, {});
        EXPECT_FALSE(q.storeCache());
        EXPECT_EQ(q.size(), 1u);
    }
    uret_test::writeText(f.file, R"([{"event":"old","properties":{}}])");
    {
        // A file system that takes no more bytes (also for the super-user): the child's writes
        // fail. At the end of reporting the events are lost then, which the trace tells.
        int trace[2];
        ASSERT_EQ(::pipe2(trace, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            ZT::GP::s_fErr = ::fdopen(trace[1], "w");
            EventQueueManager q;
            q.configureCache(f.file, 1500, "Session ID");
            q.enqueue(named("a"), nullptr, true, {});
            const bool stored = q.storeCache();
            const bool kept = q.storeCacheOrKeepAside();
            std::fflush(ZT::GP::s_fErr);
            ::_exit(!stored && !kept && q.size() == 1 ? 0 : 1);
        }
        ::close(trace[1]);
        std::string traced;
        char buffer[512];
        for (ssize_t n; (n = ::read(trace[0], buffer, sizeof buffer)) > 0;) traced.append(buffer, size_t(n));
        ::close(trace[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(uret_test::readText(f.file), R"([{"event":"old","properties":{}}])");
        EXPECT_EQ(traced, "ZT.uret: usage events dropped: " + f.file.string() + " cannot be written: cannot write " +
                              f.file.string() + ": " + std::strerror(EFBIG) + "\n");
    }
    ASSERT_EQ(::chmod(f.dir.c_str(), 0555), 0);
    if (::access(f.dir.c_str(), W_OK) == 0) return;  // the super-user writes anyway: the child covered it
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.enqueue(named("a"), nullptr, true, {});
    q.enqueue(named("b"), nullptr, true, {});
    EXPECT_FALSE(q.storeCache());
    EXPECT_EQ(q.size(), 2u);
    EXPECT_EQ(uret_test::readText(f.file), R"([{"event":"old","properties":{}}])");
    // Nor are events restored from a file that cannot be claimed.
    EventQueueManager r;
    r.configureCache(f.file, 1500, "Session ID");
    r.restoreCache();
    EXPECT_EQ(r.size(), 0u);
}

TEST(UretCache, BoundsTheFileByCountAndSizeAndReadsNoOversizedFile) {
    CacheFolder f;
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    for (int i = 0; i < 1600; ++i) q.enqueue(sessionEvent(-1, i));
    ASSERT_TRUE(q.storeCache());
    auto stored = readJsonFromFile(f.file).as_array();
    ASSERT_EQ(stored.size(), 1500u);
    EXPECT_EQ(stored.at(0).at("properties").at("id").as_integer(), 100);

    // Events of 64 KiB each: at most 4 MiB reach the file.
    const std::string big(64 * 1024, 'x');
    for (int i = 0; i < 80; ++i) {
        web::json::value e = sessionEvent(-1, 2000 + i);
        json::setProperty(e, "blob", Value(big));
        q.enqueue(e);
    }
    ASSERT_TRUE(q.storeCache());
    EXPECT_LE(fs::file_size(f.file), kMaxCacheFileBytes);
    const auto bounded = readJsonFromFile(f.file).as_array();
    EXPECT_EQ(bounded.at(bounded.size() - 1).at("properties").at("id").as_integer(), 2079);

    // A file above the bound (made by something else) is not read.
    std::string huge = "[";
    for (int i = 0; i < 70; ++i) huge += std::string(i ? "," : "") + R"({"event":"e","properties":{"b":")" + big + "\"}}";
    huge += "]";
    uret_test::writeText(f.file, huge);
    EventQueueManager r;
    r.configureCache(f.file, 1500, "Session ID");
    r.restoreCache();
    EXPECT_EQ(r.size(), 0u);
}

TEST(UretCache, TwoManagersSharingTheFileKeepEachOthersEvents) {
    CacheFolder f;
    EventQueueManager a, b;
    a.configureCache(f.file, 1500, "Session ID");
    b.configureCache(f.file, 1500, "Session ID");
    // A store that finds the lock busy for long keeps its events for the next one.
    std::thread ta([&] {
        for (int i = 0; i < 20; ++i) {
            a.enqueue(sessionEvent(-1, i));
            a.storeCache();
        }
        while (!a.storeCache()) {
        }
    });
    std::thread tb([&] {
        for (int i = 0; i < 20; ++i) {
            b.enqueue(sessionEvent(-1, 1000 + i));
            b.storeCache();
        }
        while (!b.storeCache()) {
        }
    });
    ta.join();
    tb.join();
    const auto events = readJsonFromFile(f.file).as_array();
    std::set<long long> seen;
    for (const auto& e : events) seen.insert(e.at("properties").at("id").as_integer());
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(events.size(), 40u);
}

// A child restores, "sends" (logs) what it restored and tells the queue it was delivered,
// queues new events and stores them (logging them once stored), in a loop, and is killed at a
// random moment. Whatever the moment, the file stays a valid array or is missing, and every
// stored event is sent or restored by the last start: a kill between a send and its delivery may
// only send a batch twice.
TEST(UretCache, SurvivesKillsAtAnyMomentWithoutLosingAStoredEvent) {
    CacheFolder f;
    const fs::path sentLog = f.dir / "sent.log", storedLog = f.dir / "stored.log";
    // One write, so that a kill never leaves half a number.
    auto append = [](const fs::path& log, const std::string& line) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (::write(fd, line.data(), line.size()) < 0) ::_exit(1);
        ::close(fd);
    };
    auto idsIn = [](const fs::path& log) {
        std::istringstream in(uret_test::readText(log));
        std::multiset<long long> all;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) all.insert(std::stoll(line));
        return all;
    };
    std::mt19937 random(1234);
    int nextId = 0;
    for (int round = 0; round < 200; ++round) {
        const int base = nextId;
        nextId += 1000;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            EventQueueManager q;
            q.configureCache(f.file, 1500, "Session ID");
            for (int i = 0;; ++i) {
                if (i == 1 && ::write(ready[1], "r", 1) != 1) ::_exit(1);  // one round done
                q.restoreCache();
                const std::vector<EventQueueManager::QueueItem> items = q.pop(100000);
                std::string line;
                for (const auto& item : items) line += std::to_string(item.event.at("properties").at("id").as_integer()) + "\n";
                if (!line.empty()) append(sentLog, line);
                q.delivered(items);
                line.clear();
                for (int k = 0; k < 5; ++k) {
                    q.enqueue(sessionEvent(-1, base + i * 5 + k));
                    line += std::to_string(base + i * 5 + k) + "\n";
                }
                if (q.storeCache()) append(storedLog, line);
            }
        }
        // Killed at a random moment after its first round, however slowly it started.
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(started);
        ::waitpid(pid, nullptr, 0);
        if (fs::exists(f.file)) {
            const std::string text = uret_test::readText(f.file);
            std::error_code ec;
            const web::json::value v = web::json::value::parse(text, ec);
            ASSERT_FALSE(ec) << "round " << round << ": " << text.substr(0, 200);
            ASSERT_TRUE(v.is_array());
        }
    }
    // The last start restores what is left; with everything sent, every stored event is there.
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.restoreCache();
    std::multiset<long long> reached = idsIn(sentLog);
    for (const auto& item : q.pop(100000)) reached.insert(item.event.at("properties").at("id").as_integer());
    const std::multiset<long long> stored = idsIn(storedLog);
    EXPECT_GT(stored.size(), 0u);
    for (long long id : stored) ASSERT_EQ(reached.count(id) > 0, true) << "event " << id << " lost";
    // Nor do the killed writers' temporary files outlive a start.
    for (const auto& entry : fs::directory_iterator(f.dir))
        EXPECT_EQ(entry.path().filename().string().find("UserData.json.tmp."), std::string::npos) << entry.path();
}

namespace {

// The cache's lock held as another process holds it (a lock of an open description of its own),
// and let go after `holdFor` at the latest, so that a store that waited for it would end too.
class LockHolder {
public:
    LockHolder(const fs::path& cacheFile, std::chrono::milliseconds holdFor) {
        fs::path lockPath = cacheFile;
        lockPath += ".lock";
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
        m_timer = std::thread([this, holdFor] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait_for(lock, holdFor, [this] { return m_letGo; });
            ::flock(m_fd, LOCK_UN);
            m_letGo = true;
        });
    }
    ~LockHolder() {
        letGo();
        ::close(m_fd);
    }
    void letGo() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_letGo = true;
        }
        m_condition.notify_all();
        if (m_timer.joinable()) m_timer.join();
    }
    // Whether the holder has let go on its own meanwhile: a store that waited for it ended then.
    bool letGoAlready() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_letGo;
    }

private:
    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_letGo = false;
    std::thread m_timer;
};

std::multiset<std::string> eventNames(const std::vector<EventQueueManager::QueueItem>& items) {
    std::multiset<std::string> names;
    for (const auto& item : items) names.insert(item.event.at("event").as_string());
    return names;
}

std::vector<std::string> keptFileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("UserData.json.kept.", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// Another process holds the cache's lock (stopped in a debugger, on a stalled disk): a store
// keeps its events in the queue and a restore takes nothing from the file, neither waits for it;
// once the holder lets go the next store writes the file's events and the queue's together.
TEST(UretCache, AStoreOrRestoreWhileAnotherProcessHoldsTheLockGoesOnWithoutItAndLosesNothing) {
    CacheFolder f;
    const std::string old = R"([{"event":"old","properties":{}}])";
    uret_test::writeText(f.file, old);
    EventQueueManager q, r;
    q.configureCache(f.file, 1500, "Session ID");
    r.configureCache(f.file, 1500, "Session ID");
    q.enqueue(named("a"), nullptr, true, {});
    q.enqueue(named("b"), nullptr, true, {});
    {
        LockHolder holder(f.file, std::chrono::seconds(2));
        EXPECT_FALSE(q.storeCache());
        r.restoreCache();
        EXPECT_FALSE(holder.letGoAlready());
        EXPECT_EQ(q.size(), 2u);
        EXPECT_EQ(r.size(), 0u);
        EXPECT_EQ(uret_test::readText(f.file), old);
    }
    ASSERT_TRUE(q.storeCache());
    EXPECT_EQ(q.size(), 0u);
    r.restoreCache();
    EXPECT_EQ(eventNames(r.pop(10)), (std::multiset<std::string>{"old", "a", "b"}));
    EXPECT_FALSE(fs::exists(f.file));
}

// At the end of reporting in a process (a close, its exit) the queue goes: while the lock is held
// its events go to a file of the process's own beside the cache, one per store, never over
// another; the next restore under the lock takes them in once, with the cache's own.
TEST(UretCache, AnEndingStoreWhileTheLockIsHeldKeepsTheEventsInAFileOfItsOwnForTheNextStart) {
    CacheFolder f;
    uret_test::writeText(f.file, R"([{"event":"old","properties":{}}])");
    // Left by a process that was killed while writing one, and by one with this process's id.
    const fs::path part = f.dir / "UserData.json.kept.1.0.tmp.1.0";
    uret_test::writeText(part, "[{\"event\":");
    uret_test::writeText(f.dir / ("UserData.json.kept." + std::to_string(::getpid()) + ".1"),
                         R"([{"event":"earlier","properties":{}}])");
    EventQueueManager first, second;
    first.configureCache(f.file, 1500, "Session ID");
    second.configureCache(f.file, 1500, "Session ID");
    first.enqueue(named("a"), nullptr, true, {});
    first.enqueue(named("b", false), nullptr, true, {});
    second.enqueue(named("c"), nullptr, true, {});
    {
        LockHolder holder(f.file, std::chrono::seconds(2));
        EXPECT_TRUE(first.storeCacheOrKeepAside());
        EXPECT_TRUE(second.storeCacheOrKeepAside());
        EXPECT_FALSE(holder.letGoAlready());
        EXPECT_EQ(first.size() + second.size(), 0u);
        EXPECT_EQ(uret_test::readText(f.file), R"([{"event":"old","properties":{}}])");
        EXPECT_EQ(keptFileNames(f.dir).size(), 4u);
        EventQueueManager r;
        r.configureCache(f.file, 1500, "Session ID");
        r.restoreCache();
        EXPECT_EQ(r.size(), 0u);
    }
    EventQueueManager r;
    r.configureCache(f.file, 1500, "Session ID");
    r.restoreCache();
    const auto items = r.pop(10);
    EXPECT_EQ(eventNames(items), (std::multiset<std::string>{"old", "earlier", "a", "c"}));
    for (const auto& item : items) EXPECT_EQ(props(item).at("Was cached").as_integer(), 1);
    // Held until the service has them; a killed writer's young temporary file stays.
    EXPECT_EQ(keptFileNames(f.dir).size(), 5u);
    r.delivered(items);
    EXPECT_EQ(keptFileNames(f.dir), std::vector<std::string>{part.filename().string()});
    r.restoreCache();
    EXPECT_EQ(r.size(), 0u);
    // With the lock free an ending store writes the cache itself.
    r.enqueue(named("d"), nullptr, true, {});
    EXPECT_TRUE(r.storeCacheOrKeepAside());
    EXPECT_EQ(readJsonFromFile(f.file).size(), 1u);
}

// On a file system without hard links an ending store still keeps its events in a file of its
// own, and the next start takes them in.
TEST(UretCache, WithoutHardLinksAnEndingStoreStillKeepsItsEventsAside) {
    CacheFolder f;
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.enqueue(named("a"), nullptr, true, {});
    {
        const hard_links::Refused none;
        const int before = hard_links::refusals();
        LockHolder holder(f.file, std::chrono::seconds(2));
        EXPECT_TRUE(q.storeCacheOrKeepAside());
        EXPECT_GT(hard_links::refusals(), before);
        EXPECT_EQ(q.size(), 0u);
        EXPECT_EQ(keptFileNames(f.dir).size(), 1u);
    }
    EventQueueManager r;
    r.configureCache(f.file, 1500, "Session ID");
    r.restoreCache();
    EXPECT_EQ(eventNames(r.pop(10)), (std::multiset<std::string>{"a"}));
}

namespace {

std::string eventsText(const std::vector<std::string>& names) {
    std::string text = "[";
    for (size_t i = 0; i < names.size(); ++i)
        text += std::string(i ? "," : "") + R"({"event":")" + names[i] + R"(","properties":{}})";
    return text + "]";
}

}  // namespace

// A start takes the cache's and the kept files' events, and a host killed before the service has
// them loses none: while that start lives no other takes them, once it is gone the next does. A
// delivery lets go of the files whose events were all delivered, a store of the rest.
TEST(UretCache, AStartKeepsTheEventsItTookOnDiskUntilDeliveredAndAKillLosesNone) {
    CacheFolder f;
    const std::vector<std::string> cached = {"Application start", "Application end", "Application start",
                                             "Application end",   "Application start", "Application end"};
    uret_test::writeText(f.file, eventsText(cached));
    uret_test::writeText(f.dir / "UserData.json.kept.1.1", eventsText({"k1"}));
    uret_test::writeText(f.dir / "UserData.json.kept.2.2", eventsText({"k2", "k3"}));
    const std::multiset<std::string> all = {"Application start", "Application end", "Application start",
                                            "Application end",   "Application start", "Application end",
                                            "k1",                "k2",                "k3"};
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        EventQueueManager q;
        q.configureCache(f.file, 1500, "Session ID");
        q.restoreCache();
        const char n = char(q.pop(50).size());  // the batch under way when the host is killed
        if (::write(report[1], &n, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(report[1]);
    char taken = 0;
    ASSERT_EQ(::read(report[0], &taken, 1), 1);
    ::close(report[0]);
    EXPECT_EQ(taken, 9);
    {
        EventQueueManager other;
        other.configureCache(f.file, 1500, "Session ID");
        other.restoreCache();
        EXPECT_EQ(other.size(), 0u) << "taken by a start that lives";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    EventQueueManager next;
    next.configureCache(f.file, 1500, "Session ID");
    next.restoreCache();
    std::vector<EventQueueManager::QueueItem> items = next.pop(50);
    EXPECT_EQ(eventNames(items), all);
    // The delivery of the cache's six lets go of the cache's file alone.
    std::vector<EventQueueManager::QueueItem> fromCache, rest;
    for (auto& item : items) (item.event.at("event").as_string().rfind("Application", 0) == 0 ? fromCache : rest).push_back(item);
    next.delivered(fromCache);
    EXPECT_EQ(keptFileNames(f.dir).size(), 2u);
    for (auto& item : rest) next.enqueue(item.event, item.claim);
    ASSERT_TRUE(next.storeCache());
    EXPECT_TRUE(keptFileNames(f.dir).empty());
    EXPECT_EQ(readJsonFromFile(f.file).size(), 3u);
}

// The kept files' names are never made twice, also where files hold the names a writer's counter
// would give (a host that loads the bundle again and again), and they stay within their bound,
// the oldest going first, when kept and when taken in: a start reads no more than the bound
// whatever the folder holds.
TEST(UretCache, KeptFilesAreNamedOnceAndBoundedTheOldestGoingFirst) {
    CacheFolder f;
    const auto now = fs::file_time_type::clock::now();
    for (int n = 0; n < 100; ++n) {
        const fs::path planted = f.dir / ("UserData.json.kept." + std::to_string(::getpid()) + "." + std::to_string(n));
        uret_test::writeText(planted, eventsText({"planted"}));
        fs::last_write_time(planted, now - std::chrono::hours(1));
    }
    {
        LockHolder holder(f.file, std::chrono::seconds(60));
        for (int i = 0; i < 101; ++i) {
            EventQueueManager q;
            q.configureCache(f.file, 1500, "Session ID");
            q.enqueue(sessionEvent(-1, i));
            ASSERT_TRUE(q.storeCacheOrKeepAside()) << i;
        }
        EXPECT_EQ(keptFileNames(f.dir).size(), kMaxKeptFiles);
    }
    EventQueueManager r;
    r.configureCache(f.file, 1500, "Session ID");
    r.restoreCache();
    const std::vector<EventQueueManager::QueueItem> kept = r.pop(1000);
    const std::multiset<std::string> names = eventNames(kept);
    EXPECT_EQ(names.count("e"), kMaxKeptFiles);  // the planted ones were the oldest
    EXPECT_EQ(names.size(), kMaxKeptFiles);
    std::set<long long> seen;
    for (const auto& item : kept) seen.insert(props(item).at("id").as_integer());
    EXPECT_EQ(seen.size(), kMaxKeptFiles);

    // Taken in: the newest within the bound, the older ones removed; the cache itself, written
    // last and large, takes no kept file's place.
    CacheFolder g;
    for (int n = 0; n < 150; ++n) {
        const fs::path kept = g.dir / ("UserData.json.kept.7." + std::to_string(n));
        web::json::value e = sessionEvent(-1, n);
        json::setProperty(e, "blob", Value(std::string(24 * 1024, 'x')));
        uret_test::writeText(kept, web::json::value::array({e}).serialize());
        fs::last_write_time(kept, now - std::chrono::seconds(1000 - n));
    }
    web::json::value big = sessionEvent(-1, 1000);
    json::setProperty(big, "blob", Value(std::string(3 << 20, 'x')));
    uret_test::writeText(g.file, web::json::value::array({big}).serialize());
    EventQueueManager s;
    s.configureCache(g.file, 1500, "Session ID");
    s.restoreCache();
    const std::vector<EventQueueManager::QueueItem> items = s.pop(1000);
    std::set<long long> taken;
    for (const auto& item : items) taken.insert(props(item).at("id").as_integer());
    ASSERT_EQ(taken.size(), kMaxKeptFiles + 1);
    EXPECT_EQ(*taken.begin(), 50);
    EXPECT_EQ(*taken.rbegin(), 1000);
    s.delivered(items);
    EXPECT_TRUE(keptFileNames(g.dir).empty());

    // And in bytes: three files of 1.5 MiB keep two.
    CacheFolder h;
    {
        LockHolder holder(h.file, std::chrono::seconds(60));
        for (int i = 0; i < 3; ++i) {
            EventQueueManager q;
            q.configureCache(h.file, 1500, "Session ID");
            web::json::value e = sessionEvent(-1, i);
            json::setProperty(e, "blob", Value(std::string(1536 * 1024, 'x')));
            q.enqueue(e);
            ASSERT_TRUE(q.storeCacheOrKeepAside());
        }
        EXPECT_EQ(keptFileNames(h.dir).size(), 2u);
    }
}

// Links that another program put at the names of the lock, of the writer's temporary files (known
// here, as they are to nobody else), or of the cache itself: no write goes through them, and
// nothing outside the folder changes. The link at the lock goes, with a trace line: the folder
// is the plug-in's own, and no start could restore the cache while it stood.
TEST(UretCache, NoWriteGoesThroughALinkPlantedBesideTheCache) {
    CacheFolder f, outside;
    const fs::path victim = outside.dir / "victim", lockVictim = outside.dir / "lock";
    uret_test::writeText(victim, eventsText({"victim"}));
    fs::path lock = f.file;
    lock += ".lock";
    fs::create_symlink(lockVictim, lock);
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.enqueue(named("a"), nullptr, true, {});
    {
        TraceCapture trace;
        ASSERT_TRUE(q.storeCache());
        EXPECT_EQ(trace.text(), "ZT.uret: link at usage cache lock " + lock.string() + " removed\n");
    }
    EXPECT_FALSE(fs::exists(lockVictim));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    fs::remove(f.file);

    const std::string temporary = f.file.string() + ".tmp." + std::to_string(::getpid()) + ".";
    for (int n = 0; n < 3; ++n) fs::create_symlink(victim, temporary + std::to_string(1000 + n));
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, f.dir.c_str(), IN_CREATE), 0);
    q.enqueue(named("a"), nullptr, true, {});
    {
        planned_random::Plan plan({1000, 1001, 1002, 1003});
        ASSERT_TRUE(q.storeCache());
    }
    std::set<std::string> made;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            if (reinterpret_cast<inotify_event*>(p)->len > 0) made.insert(reinterpret_cast<inotify_event*>(p)->name);
    ::close(watch);
    // The temporary file took the first free name of those drawn, not one anybody could foresee.
    EXPECT_EQ(made, std::set<std::string>{fs::path(temporary + "1003").filename().string()});
    EXPECT_EQ(uret_test::readText(victim), eventsText({"victim"}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.file)));
    EXPECT_EQ(readJsonFromFile(f.file).size(), 1u);

    fs::remove(f.file);
    fs::create_symlink(victim, f.file);
    EventQueueManager r;
    r.configureCache(f.file, 1500, "Session ID");
    r.restoreCache();
    EXPECT_EQ(r.size(), 0u);  // not read through the link
    r.enqueue(named("b"), nullptr, true, {});
    ASSERT_TRUE(r.storeCache());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.file)));
    EXPECT_EQ(uret_test::readText(victim), eventsText({"victim"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.dir), fs::directory_iterator()), 1);
}
