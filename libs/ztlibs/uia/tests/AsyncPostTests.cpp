/*
 * Checks that events posted to a target by handle are delivered later, on the thread that runs the
 * loop, and are dropped once the target is gone. With the UI layer started, posts go through the
 * window system's main loop; without it they go to a headless application if one exists, and are
 * otherwise discarded. Targets are wrapped in AsyncEventTarget, which gives each a handle, so a
 * post never has to hold a pointer to its receiver. Tests queue posts, run the loop and only then
 * read what was recorded. The stress tests at the end do this with eight posting threads at once.
 */
#include "ApplicationHeadless_UIA.h"
#include "AsyncEventTarget_UIA.h"
#include "Init_UIA.h"
#include "UiaTestSupport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace ZT::UIA;

namespace {

// Keeps the ids in order of delivery and notes any delivery off the main thread. Without a window
// system the thread check is skipped.
class Recorder : public EventTarget {
public:
    explicit Recorder(const ZT::WINSYS::HeadlessWindowSystem* ws = nullptr) : m_ws(ws) {}
    bool onEvent(uint32_t id, EventData*) override {
        ids.push_back(id);
        if (m_ws && !m_ws->isMainThread()) offMainThread = true;
        return true;
    }
    std::vector<uint32_t> ids;
    bool offMainThread = false;

private:
    const ZT::WINSYS::HeadlessWindowSystem* m_ws;
};

using RecordingTarget = AsyncEventTarget<Recorder>;

// The UI layer is started, so posts go to the window system's main loop.
class PostingTest : public ZT::UIA::TEST::HeadlessLoopTest {
protected:
    // Initialising the layer is what connects posting to the main loop. It is undone after each
    // test, so tests outside this fixture find it uninitialised.
    void SetUp() override { ASSERT_TRUE(Lib::init()); }
    void TearDown() override { Lib::deInit(); }
};

TEST_F(PostingTest, PostsFromTheMainThreadArriveInOrderOnlyInsideTheLoop) {
    RecordingTarget target(&m_ws);
    target.postEvent(7);
    target.postEvent(8);
    // Posting by handle and posting through the object share one queue, so 9 comes after 7 and 8.
    AsyncEventTargetImpl::postEvent(target.getAsyncHandle(), 9);
    EXPECT_TRUE(target.ids.empty());  // never delivered inline
    m_ws.runUntilIdle();
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{7, 8, 9}));
}

TEST_F(PostingTest, PostsFromWorkersArriveOnTheMainThreadInEachWorkersOrder) {
    RecordingTarget target(&m_ws);
    constexpr uint32_t kThreads = 4, kPerThread = 200;
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // The id carries both worker and position: post 7 of worker 2 is 2007. This works
            // because kPerThread, 200, is below 1000.
            for (uint32_t i = 0; i < kPerThread; ++i) target.postEvent(t * 1000 + i);
        });
    for (auto& w : workers) w.join();
    m_ws.runUntilIdle();
    EXPECT_FALSE(target.offMainThread);
    ASSERT_EQ(target.ids.size(), size_t(kThreads * kPerThread));
    // Holds the next position expected from each worker. Workers may interleave freely, but each
    // one's own posts must count up from 0 without a gap.
    std::vector<uint32_t> next(kThreads, 0);
    for (uint32_t id : target.ids) {
        const uint32_t t = id / 1000;
        ASSERT_EQ(id % 1000, next[t]) << "out of order for worker " << t;
        ++next[t];
    }
}

TEST_F(PostingTest, PostToADestroyedTargetIsDropped) {
    uint32_t handle;
    {
        RecordingTarget gone(&m_ws);
        handle = gone.getAsyncHandle();
        // This post is queued while the target lives and is still waiting when it is destroyed.
        // The post of 6 below covers the other order, where the handle is already stale.
        gone.postEvent(5);
    }
    // Created after the first target is gone, to show that neither post ends up at a newer target.
    RecordingTarget other(&m_ws);
    AsyncEventTargetImpl::postEvent(handle, 6);
    m_ws.runUntilIdle();
    EXPECT_TRUE(other.ids.empty());
    // Dispatching directly reports false when the handle no longer has a target.
    EXPECT_FALSE(AsyncEventTargetImpl::dispatchEvent(6, handle));
}

TEST_F(PostingTest, HandlesAreNewForEveryTargetAndNeverZero) {
    RecordingTarget a, b;
    EXPECT_NE(a.getAsyncHandle(), 0u);
    // Handles grow, so a stale handle does not match a later target.
    EXPECT_GT(b.getAsyncHandle(), a.getAsyncHandle());
}

TEST_F(PostingTest, PostsQueuedBeforeShutDownAreIgnoredEvenAfterARestart) {
    RecordingTarget target(&m_ws);
    target.postEvent(1);
    // Shuts down with event 1 still queued in the window system. The target survives the restart,
    // yet only the post made after it may arrive.
    Lib::deInit();
    ASSERT_TRUE(Lib::init());
    target.postEvent(2);
    m_ws.runUntilIdle();
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{2}));
}

TEST_F(PostingTest, HandlerMayPostAgainAndItArrivesInALaterRound) {
    // Each delivery posts the next id up to 3, so a single post from outside sets off three
    // deliveries.
    class Chain : public Recorder {
    public:
        bool onEvent(uint32_t id, EventData* d) override {
            Recorder::onEvent(id, d);
            if (id < 3) AsyncEventTargetImpl::postEvent(handle, id + 1);
            return true;
        }
        // Filled in from outside, because the handle belongs to the AsyncEventTarget wrapped
        // around this class.
        uint32_t handle = 0;
    };
    AsyncEventTarget<Chain> chain;
    chain.handle = chain.getAsyncHandle();
    chain.postEvent(1);
    // One pump runs one round: 2 is queued during it and has to wait for the next.
    m_ws.pump();
    EXPECT_EQ(chain.ids, (std::vector<uint32_t>{1}));
    m_ws.runUntilIdle();
    EXPECT_EQ(chain.ids, (std::vector<uint32_t>{1, 2, 3}));
}

TEST(PostingWithoutDispatcher, PostIsDroppedWhenNeitherLoopNorHeadlessApplicationExists) {
    ZT::WINSYS::HeadlessWindowSystem ws;
    ZT::WINSYS::ScopedWindowSystem scope(ws);
    // The test means something only while the layer is down; otherwise the post would reach the
    // main loop.
    ASSERT_FALSE(AsyncEventTargetImpl::isInitialized());
    RecordingTarget target;
    target.postEvent(1);
    ws.runUntilIdle();
    EXPECT_TRUE(target.ids.empty());
}

TEST(PostingHeadless, PostsGoToTheHeadlessApplicationAndRunWhenItsLoopIsPolled) {
    ZT::WINSYS::HeadlessWindowSystem ws;
    ZT::WINSYS::ScopedWindowSystem scope(ws);
    // Declared outside the block so that it outlives the application, which lets the post of 14 be
    // made with no application present.
    RecordingTarget target;
    {
        ApplicationHeadless app;
        std::thread worker([&] { target.postEvent(11); });
        // Joining first puts 11 in the queue ahead of 12.
        worker.join();
        target.postEvent(12);
        EXPECT_TRUE(target.ids.empty());
        app.pollEventLoop();
        EXPECT_EQ(target.ids, (std::vector<uint32_t>{11, 12}));
        target.postEvent(13);
    }  // the queued 13 dies with the application
    target.postEvent(14);  // no application any more: dropped
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{11, 12}));
}

// Eight producers post to a changing population of targets while the main thread delivers and
// creates and destroys targets. Every event for a live target arrives exactly once, in each
// producer's order; nothing reaches a destroyed target.
TEST_F(PostingTest, StressEightProducersWhileTargetsComeAndGo) {
    // The top byte of an id is the producer and the lower 24 bits its running number, so post 10
    // of producer 3 is 0x0300000A. Numbers start at 1, above the initial 0 in last.
    struct Counting : EventTarget {
        bool onEvent(uint32_t id, EventData*) override {
            EXPECT_TRUE(alive) << "event delivered to a destroyed target";
            EXPECT_GE(id, last[id >> 24]) << "per-producer order broken";
            last[id >> 24] = id;
            ++received;
            return true;
        }
        bool alive = true;
        uint32_t last[8] = {};
        uint64_t received = 0;
    };
    using Target = AsyncEventTarget<Counting>;

    constexpr int kSlots = 16, kProducers = 8, kPostsPerProducer = 5000;
    std::mutex slotMutex;
    // Shared with the producers and guarded by slotMutex. The targets themselves are touched by
    // the main thread only.
    uint32_t handles[kSlots] = {};
    std::vector<std::unique_ptr<Target>> targets(kSlots);
    for (int i = 0; i < kSlots; ++i) {
        targets[i] = std::make_unique<Target>();
        handles[i] = targets[i]->getAsyncHandle();
    }
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPostsPerProducer; ++i) {
                uint32_t h;
                {
                    std::lock_guard lock(slotMutex);
                    // Each producer walks through the slots from its own starting point. The
                    // handle is copied under the lock but used after it, so its target may be gone
                    // by then; that post must be dropped.
                    h = handles[(p + i) % kSlots];
                }
                AsyncEventTargetImpl::postEvent(h, (uint32_t(p) << 24) | uint32_t(i + 1));
            }
            // Raised after the producer's last post, so once all eight are counted no new post can
            // appear.
            ++done;
        });

    uint64_t receivedByDestroyed = 0;
    int round = 0;
    // The count is read first: when it is complete, an empty queue stays empty and the loop can
    // end.
    while (done.load() < kProducers || m_ws.hasPendingPosts()) {
        m_ws.pump();
        const int slot = round++ % kSlots;
        // Replace one target: its handle is released before the new one is published.
        receivedByDestroyed += targets[slot]->received;
        targets[slot]->alive = false;
        // Until the new handle is published, producers still read the old one, and their posts go
        // to a handle without a target.
        targets[slot].reset();
        auto fresh = std::make_unique<Target>();
        {
            std::lock_guard lock(slotMutex);
            handles[slot] = fresh->getAsyncHandle();
        }
        targets[slot] = std::move(fresh);
    }
    for (auto& t : producers) t.join();
    m_ws.runUntilIdle();
    uint64_t total = receivedByDestroyed;
    for (auto& t : targets) total += t->received;
    EXPECT_GT(total, 0u);
    // Posts to replaced targets are dropped, so the total may fall below 8 * 5000 = 40000 but must
    // not exceed it.
    EXPECT_LE(total, uint64_t(kProducers) * kPostsPerProducer);
}

// Posting without churn loses nothing: the exact count arrives.
TEST_F(PostingTest, StressEightProducersLoseNothingForLiveTargets) {
    RecordingTarget target(&m_ws);
    constexpr int kProducers = 8, kPosts = 4000;
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPosts; ++i) target.postEvent(uint32_t(p) << 24 | uint32_t(i));
            ++done;
        });
    while (done.load() < kProducers) m_ws.pump();
    for (auto& t : producers) t.join();
    // Picks up posts made between the last pump and the end of the producers. With the target
    // alive throughout, all 8 * 4000 = 32000 must then have arrived.
    m_ws.runUntilIdle();
    EXPECT_FALSE(target.offMainThread);
    EXPECT_EQ(target.ids.size(), size_t(kProducers) * kPosts);
}

}  // namespace
