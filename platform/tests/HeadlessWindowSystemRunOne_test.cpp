#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "HeadlessWindowSystem_LINUX.h"

using ZT::WINSYS::HeadlessWindowSystem;

// A host's call lending the loop one job: each runOneReady runs the oldest post, then due delayed
// tasks, one at a time, and nothing that is not due; not from another thread, nor from inside a
// job it runs.
TEST(HeadlessWindowSystem, RunOneReadyRunsOneReadyFunctionAtATime) {
    HeadlessWindowSystem ws;
    std::string ran;
    size_t nested = 99;
    ws.post([&] {
        ran += 'a';
        nested = ws.runOneReady();
    });
    ws.post([&] { ran += 'b'; });
    ws.postAfter(0, [&] { ran += 'c'; });
    ws.postAfter(5000, [&] { ran += 'd'; });
    size_t fromAnotherThread = 99;
    std::thread([&] { fromAnotherThread = ws.runOneReady(); }).join();
    EXPECT_EQ(fromAnotherThread, 0u);
    const struct {
        size_t ran;
        const char* after;
    } steps[] = {{1, "a"}, {1, "ab"}, {1, "abc"}, {0, "abc"}};
    for (const auto& step : steps) {
        EXPECT_EQ(ws.runOneReady(), step.ran);
        EXPECT_EQ(ran, step.after);
    }
    EXPECT_EQ(nested, 0u);
    EXPECT_FALSE(ws.hasReadyWork());
}
