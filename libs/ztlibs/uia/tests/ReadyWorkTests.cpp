// Whether the main loop has work waiting: what a host's frequent calls look at, without a system
// call, before they run the loop. It must never miss a post, nor call a task due before its time.
#include "HeadlessWindowSystem_LINUX.h"
#include "X11WindowSystem_LINUX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ZT::WINSYS;

namespace {

// Waits (real clock) until the loop reports work, at most 5 s; whether it did.
bool waitForReadyWork(const IWindowSystem& ws) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ws.hasReadyWork()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(ReadyWork, PostsFromAnyThreadShowAtOnceAndTimedWorkOnlyOnceDue) {
    HeadlessWindowSystem ws(HeadlessWindowSystem::eClock::Virtual);
    EXPECT_FALSE(ws.hasReadyWork());
    int ran = 0;
    std::thread([&] { ws.post([&] { ++ran; }); }).join();
    EXPECT_TRUE(ws.hasReadyWork());
    ws.runUntilIdle();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(ws.hasReadyWork());

    const TaskId task = ws.postAfter(10000, [&] { ++ran; });
    const TaskId timer = ws.startTimer(40, [&] { ++ran; });
    EXPECT_FALSE(ws.hasReadyWork());
    ws.jump(9);  // runs nothing: nothing is due
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(ws.hasReadyWork());
    EXPECT_TRUE(ws.cancel(task));
    ws.jump(30);  // 39 ms: the timer is 1 ms away
    EXPECT_FALSE(ws.hasReadyWork());
    ws.advance(1);
    EXPECT_EQ(ran, 2);  // ticked, and re-armed 40 ms on
    EXPECT_FALSE(ws.hasReadyWork());
    ws.stopTimer(timer);
    ws.jump(100);
    EXPECT_FALSE(ws.hasReadyWork());
    EXPECT_EQ(ran, 2);
}

// The plug-ins' backend on the real clock, without a display: a delayed task shows as ready no
// sooner than its time, and a post from another thread at once.
TEST(ReadyWork, ThePlugInBackendTellsItsPostsAndDueTasksOnTheRealClock) {
    X11WindowSystem ws(nullptr, X11WindowSystem::eConnect::OnFirstWindow);
    EXPECT_FALSE(ws.hasReadyWork());
    int ran = 0;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    ws.postAfter(30000, [&] { ++ran; });
    ASSERT_TRUE(waitForReadyWork(ws));
    EXPECT_GE(std::chrono::steady_clock::now(), due);
    EXPECT_EQ(ws.runReady(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(ws.hasReadyWork());

    std::thread([&] { ws.post([&] { ++ran; }); }).join();
    EXPECT_TRUE(ws.hasReadyWork());
    EXPECT_EQ(ws.runReady(), 1u);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(ws.hasReadyWork());
}
