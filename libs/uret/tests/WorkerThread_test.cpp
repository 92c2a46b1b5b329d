// The worker's stop for the end of a process: it ends at once while the service stalls, calls
// nothing of the HTTP library, the batch under way counts as not delivered (its cacheable events
// go back to the queue for the offline cache) and the worker never starts again. A stop cancels
// the gathering of the graphics facts instead of waiting for it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "EventQueueManager_URET.h"
#include "HttpClient_URET.h"
#include "Settings_URET.h"
#include "UretTestSupport.h"
#include "WorkerThread_URET.h"

using namespace zt::uret;
using Clock = std::chrono::steady_clock;

TEST(UretWorkerThread, StopAtExitEndsAtOnceWithTheBatchUnderWayBackInTheQueue) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    uret_test::TempHome home;
    uret_test::LoopbackServer server;
    ASSERT_TRUE(server.running());
    server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
    server.setMode("stall");
    Settings s = defaultSettings();
    s.configurationHost = "127.0.0.1";
    s.configurationPort = server.port();
    s.allowedTrackingHosts = {"127.0.0.1"};
    s.transferTimeoutMs = 20000;
    setSettings(s);

    HttpClient client;
    EventQueueManager queue;
    WorkerThread worker(queue, client);
    for (const char* name : {"A", "B", "C"}) queue.enqueue(Event(makeRootValue(name), true), nullptr, false, {});
    bool called = false, delivered = true;
    std::string text;
    queue.enqueue(Event(makeRootValue("Not cacheable"), false), nullptr, false, [&](bool ok, std::string t) {
        called = true;
        delivered = ok;
        text = std::move(t);
    });
    worker.start();
    ASSERT_TRUE(server.waitForPosts(2));  // the alias event, then the batch, which stalls
    ASSERT_TRUE(queue.empty());

    const auto start = Clock::now();
    EXPECT_TRUE(worker.stopAtExit(1000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_TRUE(called);
    EXPECT_FALSE(delivered);
    EXPECT_EQ(text, HttpClient::kCancelled);
    worker.start();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_TRUE(worker.stopAtExit(0));  // again: nothing left to do
    setSettings(defaultSettings());
}

namespace {

// A gathering of the deferred super properties that lasts until it is cancelled, as the graphics
// question does while its helper runs.
struct BlockingGathering {
    std::mutex mutex;
    std::condition_variable condition;
    bool cancelled = false;
    int started = 0;

    void install(EventQueueManager& queue) {
        queue.setDeferredSuperProperties(
            [this]() -> std::optional<ValueMap> {
                std::unique_lock<std::mutex> lock(mutex);
                ++started;
                condition.notify_all();
                condition.wait(lock, [this] { return cancelled; });
                return std::nullopt;
            },
            [this](bool c) {
                std::lock_guard<std::mutex> lock(mutex);
                cancelled = c;
                condition.notify_all();
            });
    }
    bool waitStarted(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::seconds(20), [&] { return started >= count; });
    }
};

}  // namespace

// A stop, for the end of the process or not, cancels the gathering under way: the worker ends
// without waiting for it, the events stay queued, and the next start gathers again.
TEST(UretWorkerThread, AStopCancelsTheGatheringUnderWayAndTheNextStartGathersAgain) {
    ASSERT_TRUE(uret_test::TestPki::instance().ok());
    uret_test::TempHome home;
    uret_test::LoopbackServer server;
    ASSERT_TRUE(server.running());
    server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
    Settings s = defaultSettings();
    s.configurationHost = "127.0.0.1";
    s.configurationPort = server.port();
    s.allowedTrackingHosts = {"127.0.0.1"};
    setSettings(s);
    for (bool atExit : {false, true}) {
        HttpClient client;
        EventQueueManager queue;
        BlockingGathering gathering;
        gathering.install(queue);
        WorkerThread worker(queue, client);
        queue.enqueue(Event(makeRootValue("A"), true), nullptr, false, {});
        worker.start();
        ASSERT_TRUE(gathering.waitStarted(1)) << atExit;
        // Were the gathering waited for, neither stop would return.
        if (atExit) {
            EXPECT_TRUE(worker.stopAtExit(60000));
        } else {
            worker.stop(50);
        }
        EXPECT_FALSE(worker.isRunning()) << atExit;
        EXPECT_EQ(queue.size(), 1u) << atExit;
        EXPECT_FALSE(queue.deferredSuperPropertiesGathered()) << atExit;
        worker.start();
        if (!atExit) {
            EXPECT_TRUE(gathering.waitStarted(2));
            worker.stop(50);
        }
    }
    setSettings(defaultSettings());
}
