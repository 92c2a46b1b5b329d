// Event delivery inside a form: hit tests front first, walks that survive list changes, keys,
// commands, hints, timers, capture and hover.
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

class RoutingTest : public FormInContainerTest {
protected:
    // The form owns the control, so the returned pointer is good only until the control is
    // removed. The probes share the default layer 3, where a later control lies in front of an
    // earlier one, so the order of the add calls runs from back to front.
    ProbeControl* add(const char* name, GP::Rect rect, uint32_t id = 0)
    {
        auto* c = new ProbeControl(name, &log, rect);
        c->setID(id);
        form->addControl(c);
        return c;
    }
    // Outlives the probes that point to it, because TearDown deletes the form before the fixture's
    // members are destroyed.
    EventLog log;
};

TEST_F(RoutingTest, PressGoesFrontFirstThenBehindAndFrontBecomesHover)
{
    add("back", GP::Rect(0, 0, 50, 50));
    auto* front = add("front", GP::Rect(10, 10, 60, 60));
    // The point (20, 20) lies in both rectangles, so both controls are candidates.
    auto p = press(20, 20);
    EXPECT_FALSE(form->sendEvent(UIA::kEventMouseButton, &p));
    EXPECT_EQ(log.namesFor(1000), (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(form->getHoverControl(), front);
    EXPECT_EQ(log.namesFor(1004), std::vector<std::string>{"front"});
    log.events.clear();
    // A control that answers true ends the walk, so back no longer sees the press.
    front->answers = true;
    EXPECT_TRUE(form->sendEvent(UIA::kEventMouseButton, &p));
    EXPECT_EQ(log.namesFor(1000), std::vector<std::string>{"front"});
}

TEST_F(RoutingTest, ControlRemovingItselfLetsTheWalkGoOn)
{
    add("back", GP::Rect(0, 0, 50, 50));
    auto* front = add("front", GP::Rect(0, 0, 50, 50), 7);
    Form* f = form.get();
    // The hook deletes the control whose onEvent is still running. The walk must not touch it
    // afterwards, yet must still find its way to the control behind.
    front->onEventHook = [f](uint32_t id, UIA::EventData*) {
        if (id == UIA::kEventMouseButton)
            f->removeControl(7);
        return false;
    };
    auto p = press(5, 5);
    form->sendEvent(UIA::kEventMouseButton, &p);
    EXPECT_EQ(log.namesFor(1000), (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(form->getControl(7), nullptr);
}

TEST_F(RoutingTest, ControlRemovingTheNextControlEndsTheWalk)
{
    add("back", GP::Rect(0, 0, 50, 50), 1);
    add("middle", GP::Rect(0, 0, 50, 50), 2);
    auto* front = add("front", GP::Rect(0, 0, 50, 50), 3);
    Form* f = form.get();
    // The difference from the test above is that the control removed is the next one in the walk.
    // The walk then ends, so back gets nothing although it is still in the form.
    front->onEventHook = [f](uint32_t id, UIA::EventData*) {
        if (id == UIA::kEventMouseButton)
            f->removeControl(2);
        return false;
    };
    auto p = press(5, 5);
    form->sendEvent(UIA::kEventMouseButton, &p);
    EXPECT_EQ(log.namesFor(1000), std::vector<std::string>{"front"});
}

TEST_F(RoutingTest, KeysGoToTheFrontEnabledControlCommandsToEveryVisibleOne)
{
    auto* back = add("back", GP::Rect(0, 0, 5, 5));
    auto* middle = add("middle", GP::Rect(0, 0, 5, 5));
    auto* front = add("front", GP::Rect(0, 0, 5, 5));
    auto* hidden = add("hidden", GP::Rect(0, 0, 5, 5));
    // Hidden and disabled controls differ here. The key passes over both and lands on middle,
    // while the command passes over the hidden one but still reaches the disabled front.
    hidden->setVisible(false);
    front->setEnable(false);
    back->answers = middle->answers = true;
    UIA::KeyDownEventData key;
    EXPECT_TRUE(form->sendEvent(1100, &key));
    EXPECT_EQ(log.namesFor(1100), std::vector<std::string>{"middle"});
    UIA::CommandEventData command;
    EXPECT_TRUE(form->sendEvent(1200, &command));
    // The command goes on to back after middle has answered true, whereas the key stopped at the
    // first control that answered.
    EXPECT_EQ(log.namesFor(1200), (std::vector<std::string>{"front", "middle", "back"}));
}

TEST_F(RoutingTest, HintOverDisabledControlAndTheFormsOwnHint)
{
    auto* c = add("c", GP::Rect(0, 0, 50, 50));
    c->setHintText("Control hint");
    // A disabled control gets no press but must still supply its hint.
    c->setEnable(false);
    form->setHintText("Form hint");
    HintRequestEventData over;
    over.point = GP::Point(10, 10);
    EXPECT_TRUE(form->sendEvent(kEventHintRequest, &over));
    EXPECT_EQ(over.text, "Control hint");
    HintRequestEventData outside;
    // Outside the control's 50 by 50 rectangle, so the form's own hint is the fallback.
    outside.point = GP::Point(100, 100);
    EXPECT_TRUE(form->sendEvent(kEventHintRequest, &outside));
    EXPECT_EQ(outside.text, "Form hint");
    EXPECT_TRUE(outside.lookup);
    form->setHintText("");
    HintRequestEventData none;
    none.point = GP::Point(100, 100);
    // With no control under the point and the form's hint empty, the request goes unanswered.
    EXPECT_FALSE(form->sendEvent(kEventHintRequest, &none));
}

TEST_F(RoutingTest, TimerIntervalsSkipTicks)
{
    auto* every = add("every", GP::Rect());
    auto* third = add("third", GP::Rect());
    // The second argument is the number of ticks to skip between firings: 0 fires on each tick,
    // and 2 fires on ticks 3, 6 and 9.
    every->setTimer(1, 0);
    third->setTimer(1, 2);
    std::vector<int> thirdTicks;
    int everyCount = 0;
    for (int tick = 1; tick <= 9; ++tick) {
        log.events.clear();
        UIA::EventData data;
        // Event 2 is the timer tick, and the test sends it by hand, so no real time is involved.
        form->sendEvent(2, &data);
        for (const auto& [name, id] : log.events) {
            if (name == "third")
                thirdTicks.push_back(tick);
            if (name == "every")
                ++everyCount;
        }
    }
    EXPECT_EQ(everyCount, 9);
    EXPECT_EQ(thirdTicks, (std::vector<int>{3, 6, 9}));
    // Both controls use timer id 1. Deleting it on one must leave the other's entry in place, so
    // ids belong to their control.
    third->deleteTimer(1);
    EXPECT_EQ(form->getTimerListenerCount(), 1u);
}

TEST_F(RoutingTest, RemovedControlsTimerEntryNeverFiresAlsoDuringATick)
{
    auto* first = add("first", GP::Rect(), 1);
    auto* victim = add("victim", GP::Rect(), 2);
    auto* last = add("last", GP::Rect(), 3);
    first->setTimer(0, 0);
    victim->setTimer(0, 0);
    last->setTimer(0, 0);
    Form* f = form.get();
    // The first listener removes the second in the middle of a tick, before its turn has come. The
    // deleted control must be skipped and the last one must still be reached.
    first->onEventHook = [f](uint32_t id, UIA::EventData*) {
        if (id == 2)
            f->removeControl(2);
        return false;
    };
    UIA::EventData data;
    form->sendEvent(2, &data);
    EXPECT_EQ(log.namesFor(2), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(form->getTimerListenerCount(), 2u);
    form->removeAllControls();
    EXPECT_EQ(form->getTimerListenerCount(), 0u);
    // A tick with no listeners left must simply return.
    form->sendEvent(2, &data);
}

TEST_F(RoutingTest, CaptureKeepsTheHoverControl)
{
    auto* a = add("a", GP::Rect(0, 0, 10, 10));
    add("b", GP::Rect(20, 0, 30, 10));
    auto m = moveTo(5, 5);
    form->sendEvent(UIA::kEventMouseMove, &m);
    EXPECT_EQ(form->getHoverControl(), a);
    a->setMouseCapture();
    EXPECT_TRUE(a->hasMouseCapture());
    EXPECT_EQ(container.getCaptureForm(), form.get());
    log.events.clear();
    // The point lies over b, but a holds the capture. Comparing the complete log also proves that
    // no enter or leave event was sent to either control.
    auto over = moveTo(25, 5);
    form->sendEvent(UIA::kEventMouseMove, &over);
    EXPECT_EQ(log.events, (std::vector<std::pair<std::string, uint32_t>>{{"a", 1002}}));
    EXPECT_EQ(form->getHoverControl(), a);
    EXPECT_TRUE(a->releaseMouseCapture());
    EXPECT_EQ(container.getCaptureForm(), nullptr);
}

TEST_F(RoutingTest, LeaveReachesTheHoverControlOnce)
{
    add("a", GP::Rect(0, 0, 10, 10));
    auto m = moveTo(5, 5);
    form->sendEvent(UIA::kEventMouseMove, &m);
    log.events.clear();
    UIA::MouseEventData leave;
    form->sendEvent(UIA::kEventMouseLeave, &leave);
    // The first leave already cleared the hover control, so the second finds nobody to tell.
    form->sendEvent(UIA::kEventMouseLeave, &leave);
    EXPECT_EQ(log.namesFor(1005), std::vector<std::string>{"a"});
    EXPECT_EQ(form->getHoverControl(), nullptr);
}

TEST_F(RoutingTest, HiddenEnabledControlGetsAPressDisabledDoesNot)
{
    auto* hidden = add("hidden", GP::Rect(0, 0, 10, 10));
    hidden->setVisible(false);
    // Added last, so it lies in front, but being disabled it is passed over and the press falls
    // through to the hidden one. Presses depend on the enabled state and not on visibility.
    auto* disabled = add("disabled", GP::Rect(0, 0, 10, 10));
    disabled->setEnable(false);
    auto p = press(5, 5);
    form->sendEvent(UIA::kEventMouseButton, &p);
    EXPECT_EQ(log.namesFor(1000), std::vector<std::string>{"hidden"});
}

}  // namespace
}  // namespace ZT::TGK::TEST
