/*
 * Checks timers that share one master timer, using a virtual clock that moves only when a test
 * advances it. An event target subscribes with an interval and a priority; the application's
 * manager rounds the interval to whole periods and sends timer events in priority order. The tests
 * record the time of each tick and then look at rounding, order, subscriptions killed or targets
 * destroyed during delivery, and when the underlying timer runs. An Application must exist before
 * a target can subscribe.
 */
#include "Application_UIA.h"
#include "EventData_UIA.h"
#include "UiaTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ZT::UIA;

namespace {

// Records the virtual time (ms) of every event 2 it receives.
class TickTarget : public EventTarget {
public:
    TickTarget(ZT::WINSYS::HeadlessWindowSystem& ws, std::vector<std::string>* log = nullptr,
               std::string name = {})
        : m_ws(ws), m_log(log), m_name(std::move(name)) {}

    bool onEvent(uint32_t id, EventData* data) override {
        if (id != kEventTimer) return EventTarget::onEvent(id, data);
        auto* t = static_cast<TimerEventData*>(data);
        // The clock counts microseconds; dividing by 1000 gives the milliseconds the tests
        // compare.
        times.push_back(m_ws.nowMicros() / 1000);
        lastInterval = t->interval;
        lastTimer = t->timer;
        if (m_log) m_log->push_back(m_name);
        // Called after the tick is recorded, so a handler that kills its own subscription still
        // leaves this tick in times.
        if (onTick) onTick(t);
        return true;
    }

    std::vector<uint64_t> times;
    int32_t lastInterval = 0;
    HEventTimer lastTimer = nullptr;
    std::function<void(TimerEventData*)> onTick;

private:
    ZT::WINSYS::HeadlessWindowSystem& m_ws;
    std::vector<std::string>* m_log;
    std::string m_name;
};

class MasterTimerTest : public ZT::UIA::TEST::HeadlessLoopTest {
protected:
    // Targets local to a test body are destroyed before this member, so the manager is still there
    // when they drop their subscriptions.
    Application m_app;  // owns the master timer (period 40 ms)
};

// With a period of 40, 60 is one and a half periods and goes down to 40, while 61 goes up to 80;
// likewise 100 gives 80 and 101 gives 120. Requests that would round to nothing, such as 0, 20 or
// -5, get one period.
TEST_F(MasterTimerTest, SnapsIntervalsToTheNearestMultipleOfThePeriodWithHalvesGoingDown) {
    struct Case {
        int32_t requested;
        int32_t expected;
    };
    const Case cases[] = {{0, 40}, {20, 40}, {40, 40}, {60, 40}, {61, 80},
                          {100, 80}, {101, 120}, {119, 120}, {120, 120}, {-5, 40}};
    for (const Case& c : cases) {
        TickTarget target(m_ws);
        HEventTimer h = target.setEventTimer(c.requested, 0);
        ASSERT_NE(h, nullptr);
        // Three full intervals must give exactly three ticks; a wrongly rounded interval would
        // change the count or the spacing.
        m_ws.advance(static_cast<uint64_t>(c.expected) * 3);
        ASSERT_EQ(target.times.size(), 3u) << "requested " << c.requested;
        EXPECT_EQ(target.lastInterval, c.expected) << "requested " << c.requested;
        EXPECT_EQ(target.times[1] - target.times[0], uint64_t(c.expected)) << "requested " << c.requested;
        // Leaves no subscription, so the next case starts counting from the beginning of its own
        // interval.
        target.killEventTimer(h);
    }
}

// Priorities may be negative. a and c share priority 5 and keep the order in which they
// subscribed.
TEST_F(MasterTimerTest, NotifiesHigherPrioritiesFirstAndEqualPrioritiesInSubscriptionOrder) {
    std::vector<std::string> log;
    TickTarget a(m_ws, &log, "a5"), b(m_ws, &log, "b-10"), c(m_ws, &log, "c5"), d(m_ws, &log, "d7");
    a.setEventTimer(40, 5);
    b.setEventTimer(40, -10);
    c.setEventTimer(40, 5);
    d.setEventTimer(40, 7);
    m_ws.advance(40);
    EXPECT_EQ(log, (std::vector<std::string>{"d7", "a5", "c5", "b-10"}));
}

// Both subscriptions share one system timer, which starts with the first and stops only when the
// last is killed.
TEST_F(MasterTimerTest, RunsTheOsTimerExactlyWhileSubscriptionsExist) {
    TickTarget a(m_ws), b(m_ws);
    EXPECT_EQ(m_ws.timerCount(), 0u);
    HEventTimer ha = a.setEventTimer(40, 0);
    HEventTimer hb = b.setEventTimer(80, 0);
    EXPECT_EQ(m_ws.timerCount(), 1u);
    a.killEventTimer(ha);
    EXPECT_EQ(m_ws.timerCount(), 1u);
    b.killEventTimer(hb);
    EXPECT_EQ(m_ws.timerCount(), 0u);
    m_ws.advance(400);
    EXPECT_TRUE(a.times.empty());
    EXPECT_TRUE(b.times.empty());
}

TEST_F(MasterTimerTest, HandlerThatKillsItsOwnSubscriptionGetsNoFurtherTicks) {
    TickTarget a(m_ws);
    // The handle comes from the event itself, so the handler needs no copy of its own.
    a.onTick = [&](TimerEventData* t) { a.killEventTimer(t->timer); };
    a.setEventTimer(40, 0);
    m_ws.advance(400);
    EXPECT_EQ(a.times, (std::vector<uint64_t>{40}));
    EXPECT_EQ(m_ws.timerCount(), 0u);  // it was the last subscription
}

// All three are due in the same pass, and the first removes the second before its turn. The third
// must still be reached, so removal must not upset the walk through the list.
TEST_F(MasterTimerTest, HandlerThatKillsTheNextSubscriberDuringDeliverySkipsIt) {
    TickTarget first(m_ws), second(m_ws), third(m_ws);
    first.setEventTimer(40, 3);
    HEventTimer h2 = second.setEventTimer(40, 2);
    third.setEventTimer(40, 1);
    first.onTick = [&](TimerEventData*) {
        if (h2) second.killEventTimer(h2);
        // Cleared so the handler does not kill the same handle again at the second tick.
        h2 = nullptr;
    };
    m_ws.advance(80);
    EXPECT_EQ(first.times.size(), 2u);
    EXPECT_TRUE(second.times.empty());
    EXPECT_EQ(third.times.size(), 2u);
}

// At 40 only the victim's first subscription is due. At 80 both are, but the killer has the higher
// priority and destroys the victim first, so neither is delivered.
TEST_F(MasterTimerTest, TargetDestroyedInsideItsHandlerIsNeverCalledAgain) {
    auto victim = std::make_unique<TickTarget>(m_ws);
    TickTarget killer(m_ws);
    int victimTicks = 0;
    victim->onTick = [&](TimerEventData*) { ++victimTicks; };
    victim->setEventTimer(40, 1);
    victim->setEventTimer(80, 0);  // a second subscription of the same target
    // Later ticks reset an already empty pointer, which does nothing.
    killer.onTick = [&](TimerEventData*) { victim.reset(); };
    killer.setEventTimer(80, 2);  // runs first, at 80
    m_ws.advance(400);
    EXPECT_EQ(victimTicks, 1);  // only the tick at 40
    // 400 / 80 = 5: the killer's own ticks go on after it has destroyed another target during
    // delivery.
    EXPECT_EQ(killer.times.size(), 5u);
}

// The target never kills its timers; its destruction alone must remove both and stop the system
// timer.
TEST_F(MasterTimerTest, DestroyedTargetLeavesNoSubscriptionBehind) {
    {
        TickTarget gone(m_ws);
        gone.setEventTimer(40, 0);
        gone.setEventTimer(120, 0);
        EXPECT_EQ(m_ws.timerCount(), 1u);
    }
    EXPECT_EQ(m_ws.timerCount(), 0u);
    EXPECT_FALSE(m_app.getEventTimerManager().hasSubscriptions());
    m_ws.advance(400);  // would call a dead target if a subscription were left
}

TEST_F(MasterTimerTest, IgnoresKillWithNullOrAnotherTargetsHandle) {
    TickTarget a(m_ws), b(m_ws);
    HEventTimer ha = a.setEventTimer(40, 0);
    // The handle is valid but belongs to a, so b cannot use it to stop a's ticks.
    b.killEventTimer(ha);
    b.killEventTimer(nullptr);
    m_ws.advance(80);
    EXPECT_EQ(a.times.size(), 2u);
}

TEST_F(MasterTimerTest, PeriodChangesOnlyWhenNonZeroAndNoSubscriptionExists) {
    m_app.setMasterTimerTimeout(0);
    EXPECT_EQ(m_app.getMasterTimerTimeout(), 40u);
    m_app.setMasterTimerTimeout(10);
    EXPECT_EQ(m_app.getMasterTimerTimeout(), 10u);
    TickTarget a(m_ws);
    a.setEventTimer(25, 0);  // 20 or 30: exact half goes down to 20
    // Refused because a is subscribed; its interval was rounded to the period of 10 and the ticks
    // stay at multiples of 20.
    m_app.setMasterTimerTimeout(50);
    EXPECT_EQ(m_app.getMasterTimerTimeout(), 10u);
    m_ws.advance(60);
    EXPECT_EQ(a.times, (std::vector<uint64_t>{20, 40, 60}));
}

TEST_F(MasterTimerTest, LoopThatFallsBehindGetsOneTickNotABurst) {
    TickTarget a(m_ws);
    a.setEventTimer(40, 0);
    // Ten periods pass in one step, yet the target gets a single tick, stamped with the late time.
    // The next one follows a full period later, at 440.
    m_ws.jump(400);  // the loop was blocked for ten periods
    EXPECT_EQ(a.times, (std::vector<uint64_t>{400}));
    m_ws.advance(40);
    EXPECT_EQ(a.times, (std::vector<uint64_t>{400, 440}));
}

// An interval of 120 is three periods, so the slow target is called at every third tick: 360 ms
// give 9 fast ticks and 3 slow ones.
TEST_F(MasterTimerTest, SlowerSubscriptionsCountDownAcrossTicks) {
    TickTarget fast(m_ws), slow(m_ws);
    fast.setEventTimer(0, 0);  // every period
    slow.setEventTimer(120, 0);
    m_ws.advance(360);
    EXPECT_EQ(fast.times.size(), 9u);
    EXPECT_EQ(slow.times, (std::vector<uint64_t>{120, 240, 360}));
}

// No Application exists here, so there is no master timer and subscribing returns null; callers
// must be ready for that.
TEST(EventTimerWithoutApplication, SubscribingWithoutAMasterTimerGivesNoHandle) {
    EventTarget t;
    EXPECT_EQ(t.setEventTimer(40, 0), nullptr);
}

TEST(EventTarget, PlainTargetHandlesNothingAndLeavesQueryAnswersPreset) {
    EventTarget t;
    BoolEventData q;
    EXPECT_FALSE(t.sendEvent(kEventMayQuit, &q));
    // The answer starts as true, so a quit query that nobody handles reads as consent.
    EXPECT_TRUE(q.answer);
    EventData empty;
    EXPECT_FALSE(t.sendEvent(kEventPaint, &empty));
}

}  // namespace
