/*
 * Drives an application object through its event entry point and checks what comes back: command
 * routing, the quit decision, delayed and cross-thread calls, and loop polling. The fixture
 * supplies m_ws, a headless window system whose time moves only through advance and whose queued
 * calls wait until the loop is run, so results do not depend on a real clock. Quitting depends on
 * the target kind, which is held in one shared AppTarget, so the fixture sets it before a test and
 * resets it afterwards. The last tests cover the kind names, the accelerator table, power
 * notifications and the headless application, which is polled by hand.
 */
#include "AppTarget_UIA.h"
#include "Application_UIA.h"
#include "ApplicationHeadless_UIA.h"
#include "EventData_UIA.h"
#include "UiaTestSupport.h"

#include <stdexcept>
#include <thread>
#include <vector>

using namespace ZT::UIA;

namespace {

// Logs the ids reaching the application's own handler, so a test can tell an event that stopped at
// the window from one that went on. Only the quit question is answered here; the rest takes the
// base class path.
class TestApplication : public Application {
public:
    bool onEvent(uint32_t id, EventData* data) override {
        seen.push_back(id);
        if (id == kEventMayQuit) {
            // The verdict goes back inside the event data. The return value only says that the
            // question was handled, so a refusal returns true as well. The cast requires that this
            // id is sent with BoolEventData.
            static_cast<BoolEventData*>(data)->answer = allowQuit;
            return true;
        }
        return Application::onEvent(id, data);
    }
    bool allowQuit = true;
    std::vector<uint32_t> seen;
};

// Main window double: logs what it is offered and accepts or declines all of it according to
// handles.
class Window : public EventTarget {
public:
    bool onEvent(uint32_t id, EventData*) override {
        seen.push_back(id);
        return handles;
    }
    bool handles = false;
    std::vector<uint32_t> seen;
};

class ApplicationTest : public ZT::UIA::TEST::HeadlessLoopTest {
protected:
    // Termination is requested only for the standalone kind, so the tests that count requests need
    // it set first.
    void SetUp() override { AppTarget::instance().set(AppTarget::kStandalone); }
    void TearDown() override { AppTarget::instance().set(AppTarget::kUndefined); }
    TestApplication m_app;
};

// Follows one accepted quit from the command to the termination request, then repeats it to show
// that the second has no further effect.
TEST_F(ApplicationTest, AcceptedQuitCommandSetsQuittingAndRequestsTerminationOnce) {
    Window window;
    m_app.setMainWindow(&window);
    CommandEventData quit;
    quit.command = kCommandQuit;
    EXPECT_TRUE(m_app.sendEvent(kEventCommand, &quit));
    EXPECT_TRUE(m_app.isQuitting());
    // Quitting also drops the main window pointer, so the second command below is not offered to
    // the window.
    EXPECT_EQ(m_app.getMainWindow(), nullptr);
    EXPECT_EQ(window.seen, (std::vector<uint32_t>{kEventCommand}));  // offered to the window first
    EXPECT_EQ(m_ws.terminateRequests(), 1u);
    // A repeated quit still counts as handled, but the request count stays at 1.
    EXPECT_TRUE(m_app.sendEvent(kEventCommand, &quit));
    EXPECT_EQ(m_ws.terminateRequests(), 1u);
}

TEST_F(ApplicationTest, RefusedQuitIsStillHandledButChangesNothing) {
    m_app.allowQuit = false;
    CommandEventData quit;
    quit.command = kCommandQuit;
    EXPECT_TRUE(m_app.sendEvent(kEventCommand, &quit));
    EXPECT_FALSE(m_app.isQuitting());
    EXPECT_EQ(m_ws.terminateRequests(), 0u);
    // The command arrives first, and handling it raises the quit question through the same
    // onEvent. Refusing there leaves both the quitting flag and the request count untouched.
    EXPECT_EQ(m_app.seen, (std::vector<uint32_t>{kEventCommand, kEventMayQuit}));
}

TEST_F(ApplicationTest, QuitInsidePlugInNeverEndsTheHostProcess) {
    for (uint32_t kind : {AppTarget::kVST, AppTarget::kVST3, AppTarget::kAU, AppTarget::kAAX}) {
        // Each kind gets its own application, because the quitting flag set by one pass would
        // otherwise carry into the next.
        TestApplication app;
        app.setGPTarget(kind);
        CommandEventData quit;
        quit.command = kCommandQuit;
        EXPECT_TRUE(app.sendEvent(kEventCommand, &quit));
        // Both ways of quitting, the command and the direct call, are tried before the shared
        // request count is checked after the loop.
        app.postQuit();
        EXPECT_TRUE(app.isQuitting());
    }
    EXPECT_EQ(m_ws.terminateRequests(), 0u);
}

TEST_F(ApplicationTest, PostQuitRequestsTerminationInAStandaloneApplication) {
    m_app.postQuit();
    EXPECT_TRUE(m_app.isQuitting());
    EXPECT_EQ(m_ws.terminateRequests(), 1u);
}

TEST_F(ApplicationTest, CommandsGoToTheMainWindowFirstAndOtherEventsDoNot) {
    Window window;
    m_app.setMainWindow(&window);
    CommandEventData cmd;
    cmd.command = 42;
    EXPECT_FALSE(m_app.sendEvent(kEventCommand, &cmd));  // window declines, app does not handle
    EXPECT_EQ(m_app.seen, (std::vector<uint32_t>{kEventCommand}));
    window.handles = true;
    EXPECT_TRUE(m_app.sendEvent(kEventCommand, &cmd));
    EXPECT_EQ(m_app.seen.size(), 1u);  // routing ended at the window
    EventData none;
    // Only commands take the detour through the main window. This event leaves the window's log at
    // the two commands sent before it.
    EXPECT_FALSE(m_app.sendEvent(kEventDisplaysChanged, &none));
    EXPECT_EQ(window.seen, (std::vector<uint32_t>{kEventCommand, kEventCommand}));
}

// Delays count thousandths of one advance step: after 4 steps the delay of 5000 is not yet due,
// and after 4 + 6 = 10 steps the delay of 10000 is.
TEST_F(ApplicationTest, ExecuteAfterIssuesIdsInOrderAndRunsWhenTheDelayHasPassed) {
    std::vector<int> ran;
    EXPECT_EQ(m_app.executeAfter(10000, [&] { ran.push_back(0); }), 0u);
    EXPECT_EQ(m_app.executeAfter(5000, [&] { ran.push_back(1); }), 1u);
    EXPECT_EQ(m_app.executeAfter(0, {}), 2u);  // empty function: id used, nothing scheduled
    EXPECT_EQ(m_app.executeAfter(20000, [&] { ran.push_back(3); }), 3u);
    m_ws.advance(4);
    EXPECT_TRUE(ran.empty());
    m_ws.advance(6);
    // Calls run by due time, not by id: id 1 is due at 5000 and id 0 at 10000.
    EXPECT_EQ(ran, (std::vector<int>{1, 0}));
    m_app.cancelTimer(3);
    m_app.cancelTimer(0);   // already ran: ignored
    m_app.cancelTimer(99);  // never issued: ignored
    // Goes far past the 20000 of id 3, which would have run by now without the cancel.
    m_ws.advance(100);
    EXPECT_EQ(ran, (std::vector<int>{1, 0}));
}

TEST_F(ApplicationTest, ExecuteOnMainThreadIsAlwaysAsynchronousAndWorksFromAnyThread) {
    std::vector<int> ran;
    m_app.executeOnMainThread([&] { ran.push_back(1); });
    EXPECT_TRUE(ran.empty());
    // The join before the loop runs fixes the expected order: 1 was queued before the worker
    // started, and 2 is queued by the time it ends.
    std::thread worker([&] { m_app.executeOnMainThread([&] { ran.push_back(2); }); });
    worker.join();
    m_ws.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(ApplicationTest, DestroyingTheApplicationCancelsPendingDelayedCalls) {
    bool ran = false;
    {
        // The inner scope ends the application while its call is still waiting. The flag lives
        // outside, so it can be checked afterwards.
        TestApplication app;
        app.executeAfter(1000, [&] { ran = true; });
    }
    m_ws.advance(10);
    EXPECT_FALSE(ran);
    // The entry must be gone from the window system, not merely have no effect when its time
    // comes.
    EXPECT_EQ(m_ws.delayedCount(), 0u);
}

TEST_F(ApplicationTest, HostInformationDefaultsAndTitle) {
    EXPECT_STREQ(m_app.getHostName(), "Standalone");
    EXPECT_EQ(m_app.getHostVersion(), 0u);
    EXPECT_EQ(m_app.getHostVersionString(), "");
    EXPECT_EQ(m_app.run(), -1);
    m_app.setApplicationTitle("Mirel");
    EXPECT_EQ(m_app.getApplicationTitle(), "Mirel");
    // A null title is accepted and gives an empty one.
    m_app.setApplicationTitle(nullptr);
    EXPECT_EQ(m_app.getApplicationTitle(), "");
}

TEST(AppTarget, NamesEveryKind) {
    struct Case {
        uint32_t kind;
        const char* name;
        bool plugIn;
    };
    // Kinds are given as plain numbers. 4 has no name of its own, so it reads as undefined and is
    // not a plug-in.
    const Case cases[] = {{1, "Standalone", false}, {2, "VST", true}, {3, "VST3", true},
                          {5, "AU", true},          {8, "AAX", true}, {4, "undefined", false}};
    for (const Case& c : cases) {
        AppTarget::instance().set(c.kind);
        EXPECT_STREQ(AppTarget::instance().asString(), c.name);
        EXPECT_EQ(AppTarget::instance().isPlugIn(), c.plugIn) << c.kind;
    }
    // The kind is shared by the whole process, so it must not leak into later tests.
    AppTarget::instance().set(AppTarget::kUndefined);
}

TEST(Accelerators, ExactKeyFirstThenKeyWithoutKeypadMarkThenZero) {
    AcceleratorManager acc;
    const uint32_t shift5 = kModShift | '5';
    const uint32_t keypadMark = 0x00020000;  // one of bits 17 to 23
    acc.add(shift5, 501);
    acc.add(kModCommand | 'S', 600);
    acc.add(kModCommand | 'S', 601);  // overwrites
    EXPECT_EQ(acc.getCommand(shift5), 501);
    // No entry has the mark yet, so the lookup is repeated without it and finds 501. Once 502 is
    // added under the marked key, the exact match wins.
    EXPECT_EQ(acc.getCommand(shift5 | keypadMark), 501);
    acc.add(shift5 | keypadMark, 502);
    EXPECT_EQ(acc.getCommand(shift5 | keypadMark), 502);
    EXPECT_EQ(acc.getCommand(kModCommand | 'S'), 601);
    // Only the keypad mark may be dropped in the second lookup. Another modifier is a different
    // key, and 0 means no command.
    EXPECT_EQ(acc.getCommand(kModControl | '5'), 0);
    acc.removeAll();
    EXPECT_EQ(acc.getCommand(shift5), 0);
}

TEST(PowerManager, SleepAndWakeReachTheApplicationHooksAndSleepIsNeverRefused) {
    struct App : Application {
        void onSystemSleep() override { ++sleeps; }
        void onSystemWake() override { ++wakes; }
        int sleeps = 0, wakes = 0;
    } app;
    // Asking whether sleep is possible is answered with true. The totals of one sleep and one wake
    // below show that the question does not count as a second sleep.
    EXPECT_TRUE(PowerManager::notify(PowerManager::kCanSystemSleep));
    PowerManager::notify(PowerManager::kSystemWillSleep);
    PowerManager::notify(PowerManager::kSystemHasPoweredOn);
    EXPECT_EQ(app.sleeps, 1);
    EXPECT_EQ(app.wakes, 1);
}

TEST(ApplicationHeadless, DelayedAndImmediateCallsRunWhenPolledAndCancelledOnesNever) {
    ZT::WINSYS::HeadlessWindowSystem ws;
    ZT::WINSYS::ScopedWindowSystem scope(ws);
    ApplicationHeadless app;
    std::vector<int> ran;
    app.executeOnMainThread([&] { ran.push_back(1); });
    // Ids start at 0 and go to delayed calls only; the immediate call queued before took none.
    EXPECT_EQ(app.executeAfter(0, [&] { ran.push_back(2); }), 0u);
    EXPECT_EQ(app.executeAfter(0, [&] { ran.push_back(3); }), 1u);
    app.cancelTimer(1);
    EXPECT_TRUE(ran.empty());
    app.pollEventLoop();
    // The second poll picks up anything left for a later round, and shows that finished calls are
    // not run again.
    app.pollEventLoop();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(app.getMasterTimerTimeout(), 40u);
}

}  // namespace

TEST_F(ApplicationTest, PollingTheLoopRunsReadyWorkOnTheMainThreadOnlyAndNeverNested) {
    int posts = 0;
    // Starts at a value other than 0, so the check for 0 below proves that the nested poll really
    // ran and returned.
    size_t nested = 99;
    m_app.executeOnMainThread([&] {
        ++posts;
        nested = m_app.pollEventLoop();  // a handler that polls again runs nothing
    });
    m_app.executeOnMainThread([&] { ++posts; });
    size_t fromOther = 99;
    // A poll from another thread returns 0 and leaves the queue alone, so posts is still 0 after
    // the join.
    std::thread([&] { fromOther = m_app.pollEventLoop(); }).join();
    EXPECT_EQ(fromOther, 0u);
    EXPECT_EQ(posts, 0);
    // The result is the number of calls run: the two queued ones, the first of which made the
    // nested poll.
    EXPECT_EQ(m_app.pollEventLoop(), 2u);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(nested, 0u);
    EXPECT_EQ(m_app.pollEventLoop(), 0u);  // nothing left
}
