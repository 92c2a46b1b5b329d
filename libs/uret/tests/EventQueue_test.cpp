#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

#include "DebugTrace_GP.h"
#include "EventQueueManager_URET.h"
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
    // Restored events are out of the file before anything sends them.
    EXPECT_EQ(uret_test::readText(f.file), "[]");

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
        uret_test::writeText(f.file, c.content);
        EventQueueManager r;
        r.configureCache(f.file, 1500, "Session ID");
        r.restoreCache();
        EXPECT_EQ(r.size(), c.queued) << c.content;
    }
}

// Trace lines go to a file while it lives.
struct TraceCapture {
    TraceCapture() : path(uret_test::makeTempFolder("zt-uret-trace") / "trace.txt") {
        ZT::GP::s_fErr = std::fopen(path.c_str(), "w");
    }
    ~TraceCapture() {
        std::fclose(ZT::GP::s_fErr);
        ZT::GP::s_fErr = nullptr;
        std::error_code ec;
        fs::remove_all(path.parent_path(), ec);
    }
    std::string text() const {
        std::fflush(ZT::GP::s_fErr);
        return uret_test::readText(path);
    }
    fs::path path;
};

TEST(UretCache, ADamagedFileIsKeptAsideOnceWithATraceLine) {
    const std::string big(64 * 1024, 'x');
    std::string oversized = "[";
    for (int i = 0; i < 70; ++i)
        oversized += std::string(i ? "," : "") + R"({"event":"e","properties":{"b":")" + big + "\"}}";
    oversized += "]";
    const struct {
        std::string content;
        bool damaged;
    } files[] = {
        {"[{\"event\":", true},
        {R"({"event":"a","properties":{}})", true},
        {std::string("\0\xff[]", 4), true},
        {oversized, true},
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
            EXPECT_EQ(uret_test::readText(kept), c.damaged ? c.content : "older");
            if (c.damaged)
                EXPECT_EQ(trace.text(), "ZT.uret: damaged usage cache " + f.file.string() + " kept as " +
                                            kept.string() + "\n");
            else
                EXPECT_EQ(trace.text(), "");
        }
    }
}

TEST(UretCache, StartingRemovesOnlyTheTemporaryFilesOfKilledWriters) {
    CacheFolder f;
    uret_test::writeText(f.file, R"([{"event":"a","properties":{}}])");
    const std::vector<std::string> stale = {"UserData.json.tmp.123.4", "UserData.json.tmp.99999999.0"};
    const std::vector<std::string> others = {"UserData.json.tmp.x.1", "UserData.json.tmp.12", "UserData.json.tmp.1.2.bak",
                                             "UserData.json.tmp..1", "Other.json.tmp.1.2", "UserData.json.lock2"};
    for (const auto& name : stale) uret_test::writeText(f.dir / name, std::string(1000, '['));
    for (const auto& name : others) uret_test::writeText(f.dir / name, "keep");
    fs::create_directories(f.dir / "UserData.json.tmp.5.6");
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.restoreCache();
    EXPECT_EQ(q.size(), 1u);
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(f.dir / name)) << name;
    for (const auto& name : others) EXPECT_EQ(uret_test::readText(f.dir / name), "keep") << name;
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
        // A file system that takes no more bytes (also for the super-user): the child's writes fail.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            EventQueueManager q;
            q.configureCache(f.file, 1500, "Session ID");
            q.enqueue(named("a"), nullptr, true, {});
            const bool stored = q.storeCache();
            ::_exit(!stored && q.size() == 1 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(uret_test::readText(f.file), R"([{"event":"old","properties":{}}])");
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
    // Nor are events restored from a file that cannot be emptied.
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

// A child restores, "sends" (logs) what it restored, queues new events and stores, in a loop,
// and is killed at a random moment. Whatever the moment, the file stays a valid array or is
// missing, and no restored event is ever restored twice.
TEST(UretCache, SurvivesKillsAtAnyMomentWithoutSendingARestoredEventTwice) {
    CacheFolder f;
    const fs::path log = f.dir / "sent.log";
    std::mt19937 random(1234);
    int nextId = 0;
    std::set<long long> sent;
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
                std::string line;
                for (const auto& item : q.pop(100000))
                    line += std::to_string(item.event.at("properties").at("id").as_integer()) + "\n";
                if (!line.empty()) {
                    // One write, so that a kill never leaves half a number.
                    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                    if (::write(fd, line.data(), line.size()) < 0) ::_exit(1);
                    ::close(fd);
                }
                for (int k = 0; k < 5; ++k) q.enqueue(sessionEvent(-1, base + i * 5 + k));
                q.storeCache();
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
    // The last start restores what is left; together with everything sent, nothing twice.
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    q.restoreCache();
    std::istringstream in(uret_test::readText(log));
    std::multiset<long long> all;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.insert(std::stoll(line));
    for (const auto& item : q.pop(100000)) all.insert(item.event.at("properties").at("id").as_integer());
    for (long long id : all) ASSERT_EQ(all.count(id), 1u) << "event " << id << " sent twice";
    EXPECT_GT(all.size(), 0u);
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
    EXPECT_EQ(uret_test::readText(f.file), "[]");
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
    EXPECT_EQ(keptFileNames(f.dir), std::vector<std::string>{part.filename().string()});
    r.restoreCache();
    EXPECT_EQ(r.size(), 0u);
    // With the lock free an ending store writes the cache itself.
    r.enqueue(named("d"), nullptr, true, {});
    EXPECT_TRUE(r.storeCacheOrKeepAside());
    EXPECT_EQ(readJsonFromFile(f.file).size(), 1u);
}
