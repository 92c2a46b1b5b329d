// The framework's parameter-bound controls driven by injected input: polling, gestures with
// the host's automation touch, hidden-cursor drags with deltas from the headless window
// system, stepping, the split range, value labels, the switch, the value edit and the XY pad.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../CompTestSupport.h"
#include "EventTimerManager_UIA.h"
#include "Form_TGK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Init_TGK.h"
#include "LabelControl_TGK.h"
#include "SelectorControlEFKSplitRange_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"
#include "ValueEditControlEFK_EFK.h"
#include "XYControl_EFK.h"

namespace ZT::EFK::TEST {
namespace {

using GUI::SelectorControlEFK;
using GUI::SelectorControlEFKSplitRange;
using ZT::UIA::kMouseDoubleClick;
using ZT::UIA::kMouseDown;
using ZT::UIA::kMouseLeft;
using ZT::UIA::kMouseUp;

// Each test puts controls on a bare Form without a window, feeds them mouse, wheel and timer
// events, and compares the control's position, the bound parameter and the recorded automation
// gestures. In a hidden-cursor drag the distance comes from the HeadlessWindowSystem installed by
// SetUp: a delta is injected first, and the move event that follows makes the control use it.
// Polling happens on timer events, so a test that changes a parameter has to tick the control
// before the control shows it. No real time passes; a second is simply a number of ticks.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZT::TGK::Lib::init());
        ASSERT_TRUE(instance.ok);
        instance.comp.setMouseCursorHiding(true);  // touch-screen mode elsewhere may have cleared it
        // The call returns the window system it replaces. It is kept for TearDown, because ws is a
        // member and must not stay installed once the fixture is gone.
        previous = ZT::WINSYS::installWindowSystem(&ws);
        form = std::make_unique<ZT::TGK::Form>();
        form->init();
    }
    void TearDown() override
    {
        // The order matters: controls go while ws is still installed, since removing one in
        // mid-drag has to bring back the pointer that ws hides. The previous window system returns
        // next, and the toolkit shuts down last.
        form->removeAllControls();
        form.reset();
        ZT::WINSYS::installWindowSystem(previous);
        ZT::TGK::Lib::deInit();
    }
    // A vertical selector 128 high (drag scale 1, 127 pixels of travel) over 0..1.
    template <class C = SelectorControlEFK>
    C* addSelector(uint32_t id, ZT::GP::Rect rect = ZT::GP::Rect(0, 0, 20, 128))
    {
        auto* c = new C();
        c->setID(id);
        c->setPosition(rect);
        c->setSteps(1000);
        form->addControl(c);
        return c;
    }
    // The class is deduced from the pointer, so the caller gets its own type back. Unlike
    // addSelector, this sets no step count.
    template <class C>
    C* add(C* c, uint32_t id, ZT::GP::Rect rect)
    {
        c->setID(id);
        c->setPosition(rect);
        form->addControl(c);
        return c;
    }
    // The event goes to the control directly, not through the form, so the control's own hit test
    // decides: a press at x = 50 on a knob 20 wide returns false.
    static bool button(ZT::TGK::Control& c, ZT::UIA::eMouseButtonState state, int32_t x, int32_t y,
                       uint32_t modifiers = 0, ZT::UIA::eMouseButton b = kMouseLeft)
    {
        ZT::UIA::MouseButtonEventData d;
        d.point = {x, y};
        d.button = b;
        d.state = state;
        d.modifiers = modifiers;
        return c.sendEvent(ZT::UIA::kEventMouseButton, &d);
    }
    static bool move(ZT::TGK::Control& c, int32_t x, int32_t y, uint32_t modifiers = 0)
    {
        ZT::UIA::MouseMoveEventData d;
        d.point = {x, y};
        d.modifiers = modifiers;
        return c.sendEvent(ZT::UIA::kEventMouseMove, &d);
    }
    // A hidden-cursor drag step: the device moves, the view reports a move.
    void drag(ZT::TGK::Control& c, int32_t dx, int32_t dy, uint32_t modifiers = 0)
    {
        ws.injectMouseDelta(dx, dy);
        // The point stays at 5, 5 for each step. What moves the control is the injected delta, so
        // a test reads only the delta when it works out the expected value.
        move(c, 5, 5, modifiers);
    }
    // One timer event stands for one poll, so n of them stand for n timer periods that pass at
    // once.
    static void tick(ZT::TGK::Control& c, int n = 1)
    {
        ZT::UIA::TimerEventData t;
        for (int i = 0; i < n; ++i) c.sendEvent(ZT::UIA::kEventTimer, &t);
    }
    std::string gestures()
    {
        std::string s;
        // Entries of kind 'c' are skipped, so one complete touch and release reads "tr" however
        // many of them lie in between.
        for (const auto& g : instance.iface.gestures)
            if (g.kind != 'c') s += g.kind;
        return s;
    }
    float value(const char* id)
    {
        float v = 0;
        instance.param(id).getValue(v);
        return v;
    }

    Instance instance;
    ZT::WINSYS::HeadlessWindowSystem ws;
    ZT::WINSYS::IWindowSystem* previous = nullptr;
    std::unique_ptr<ZT::TGK::Form> form;
};

// Each case sets knob and parameter, marks the knob's bit by hand and polls once. The poll must
// clear the bit whether or not the knob moves.
TEST_F(ControlsTest, PollingMovesTheKnobOnlyForAChangeAboveTheThreshold)
{
    COMP::ParameterBase& gain = instance.param("GAIN");
    gain.setValue(0.5f);
    SelectorControlEFK* knob = addSelector(1);
    knob->setParameter(&gain);
    const uint32_t bit = knob->getSubscriptionBit();
    // With an empty bit the mask check in the loop would compare 0 with 0 and prove nothing.
    ASSERT_NE(bit, 0u);
    struct Case {
        float knob;   // what the knob shows before the change
        float value;  // the parameter's new value
        float shown;
    };
    // In the first case 1e-21 is still an ordinary float, not an underflow to 0. EXPECT_FLOAT_EQ
    // allows only four units in the last place, so a knob that did move to 1e-21 would fail
    // against 0.
    const Case cases[] = {
        {0.0f, 1e-21f, 0.0f},  // a change of 1e-21 from what the knob shows
        {0.0f, 0.25f, 0.25f},
        {0.5f, 0.5f, 0.5f},  // only the bit: nothing to move
    };
    for (const Case& c : cases) {
        // Uses up a bit still pending from the binding or from the case before, so that the second
        // poll answers only this case's change.
        tick(*knob);
        knob->setValue(c.knob);
        gain.setValue(c.value);
        gain.getPendingRefreshMask().fetch_or(bit);  // as any change sets it
        tick(*knob);
        EXPECT_EQ(gain.getPendingRefreshMask().load() & bit, 0u) << c.value;
        EXPECT_FLOAT_EQ(knob->getPositionValue(), c.shown) << c.value;
    }
}

TEST_F(ControlsTest, ThirtySecondPollerGetsTheEmptyMaskAndIsNeverUpdated)
{
    COMP::ParameterBase& gain = instance.param("GAIN");
    gain.setValue(0.0f);
    std::vector<SelectorControlEFK*> knobs;
    for (uint32_t i = 0; i < 32; ++i) {
        knobs.push_back(addSelector(100 + i));
        knobs.back()->setParameter(&gain);
    }
    // Knob 0 has bit 1 and knob 30 has 0x40000000. The 32nd knob gets no bit 31 but an empty mask.
    for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(knobs[i]->getSubscriptionBit(), 1u << i);
    EXPECT_EQ(knobs[31]->getSubscriptionBit(), 0u);
    for (auto* k : knobs) tick(*k);
    gain.setValue(0.75f);
    // The knob without a bit polls first, while the change from 0 to 0.75 is still pending, and
    // must stay at 0. Knob 0 then polls the same change and follows it.
    tick(*knobs[31]);
    tick(*knobs[0]);
    EXPECT_FLOAT_EQ(knobs[31]->getPositionValue(), 0.0f);
    EXPECT_FLOAT_EQ(knobs[0]->getPositionValue(), 0.75f);
    // One poll clears one bit: the other thirty are still due.
    EXPECT_EQ(gain.getPendingRefreshMask().load() & 0x7FFFFFFFu, 0x7FFFFFFEu);
}

TEST_F(ControlsTest, HiddenCursorDragWritesTheParameterInsideOneAutomationGesture)
{
    SelectorControlEFK* knob = addSelector(1);
    knob->setParameter(&instance.param("GAIN"));
    knob->setValue(0.5f);
    // Drops whatever binding and setting the knob recorded, so the final "tr" belongs to the drag
    // alone.
    instance.iface.gestures.clear();
    ASSERT_TRUE(button(*knob, kMouseDown, 5, 64));
    EXPECT_TRUE(ws.isPointerHidden());
    EXPECT_TRUE(knob->isCursorHidden());
    drag(*knob, 0, -40);  // the first delta after the press is dropped
    EXPECT_FLOAT_EQ(knob->getPositionValue(), 0.5f);
    // Integer division makes this -31 pixels. Over 127 pixels of travel that adds about 0.244, so
    // the knob stands near 0.744.
    drag(*knob, 0, -127 / 4 * 1);  // up: a quarter of the travel, near enough
    EXPECT_NEAR(knob->getPositionValue(), 0.5f + 31.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(value("GAIN"), knob->getValue(), 1e-6f);
    // 500 pixels are almost four times the whole travel, so an unclamped knob would end far below
    // 0.
    drag(*knob, 0, 500);  // far down: clamped
    EXPECT_FLOAT_EQ(knob->getPositionValue(), 0.0f);
    ASSERT_TRUE(button(*knob, kMouseUp, 5, 64));
    EXPECT_FALSE(ws.isPointerHidden());
    // The dropped, the normal and the clamped step all fall inside one touch and one release.
    EXPECT_EQ(gestures(), "tr");
}

TEST_F(ControlsTest, CursorAlwaysComesBack)
{
    enum Ending { eRelease, eCaptureLost, eViewClosed };
    for (Ending ending : {eRelease, eCaptureLost, eViewClosed}) {
        SelectorControlEFK* knob = addSelector(1);
        knob->setParameter(&instance.param("GAIN"));
        instance.iface.gestures.clear();
        ASSERT_TRUE(button(*knob, kMouseDown, 5, 64));
        ASSERT_TRUE(ws.isPointerHidden());
        if (ending == eRelease)
            button(*knob, kMouseUp, 5, 64);
        else if (ending == eCaptureLost)
            knob->sendEvent(ZT::TGK::kEventCaptureLost, nullptr);
        // Runs for each ending. For eViewClosed it is the only thing that ends the drag, so
        // removing the control must show the pointer and release the touch. For the other two the
        // drag is already over, and a second release would turn "tr" into "trr". It also frees id
        // 1 for the next round.
        form->removeAllControls();
        EXPECT_FALSE(ws.isPointerHidden()) << ending;
        EXPECT_EQ(gestures(), "tr") << ending;
    }
}

TEST_F(ControlsTest, ReleaseWithTrackingPutsTheCursorOnTheKnob)
{
    SelectorControlEFK* knob = addSelector(1, ZT::GP::Rect(10, 20, 30, 148));
    knob->setHiddenCursorPositionTracking(true, 4);
    knob->setValue(0.0f);
    // Parks the pointer well away from the knob, so a final position on the knob can only come
    // from the tracking.
    ws.warpPointer(300, 300);
    ASSERT_TRUE(button(*knob, kMouseDown, 15, 70));
    ws.injectMouseDelta(0, 5);  // dropped
    move(*knob, 15, 70);
    // 60 of 127 pixels upward bring the knob to about 0.472, high enough that its handle is
    // clearly off the bottom.
    drag(*knob, 0, -60);
    const float p = knob->getPositionValue();
    ASSERT_GT(p, 0.4f);
    button(*knob, kMouseUp, 15, 70);
    // No window: form and screen coordinates agree.
    EXPECT_EQ(ws.pointerX(), 15);
    // The track starts at top 20 plus margin 4 and is 128 - 8 = 120 pixels long, counted from the
    // top. At 0.472 that gives 24 + 120 * 0.528, about 87.3, cut to 87. The x, by contrast, is
    // simply that of the press.
    EXPECT_EQ(ws.pointerY(), int32_t(float(0 + 20 + 4) + float(128 - 8) * (1.0f - p)));

    knob->setHiddenCursorPositionTracking(false, 0);
    ws.warpPointer(300, 300);
    ASSERT_TRUE(button(*knob, kMouseDown, 15, 70));
    // The first delta after a press is dropped. This empty one takes that place, so the 30 pixels
    // that follow count in full.
    drag(*knob, 0, 0);
    drag(*knob, 0, 30);
    button(*knob, kMouseUp, 15, 70);
    EXPECT_EQ(ws.pointerX(), 300);  // where it was hidden
    EXPECT_EQ(ws.pointerY(), 300);
}

TEST_F(ControlsTest, CustomSteppingAndTheSplitStop)
{
    // Lower section: 10 steps over 0..0.5, 4 pixels each; upper: 4 steps over 0.5..1, 2 pixels each.
    auto* knob = addSelector<SelectorControlEFKSplitRange>(1);
    knob->setCustomStepping(10, 4, 1.0f, 1.0f, 4, 2, 0.5f);
    knob->setValue(0.0f);
    ASSERT_TRUE(button(*knob, kMouseDown, 5, 64));
    drag(*knob, 0, 0);
    struct Step {
        int32_t dy;
        float expected;
    };
    // The rows build on each other, because position and unused pixels carry over, so they can't
    // be reordered. 3 + 2 = 5 pixels pay for one 4-pixel step. Later, two upper steps down from
    // 0.625 would reach 0.375 but end at the split.
    const Step steps[] = {
        {-3, 0.0f},         // below one step: nothing
        {-2, 0.05f},        // 5 pixels in all: one step of 0.5 / 10
        {-40, 0.5f},        // ten steps would pass the split: stops there
        {-2, 0.5f + 0.125f},// at the split, upward: the upper section's step
        {4, 0.5f},          // down two upper steps: stops at the split
        {4, 0.45f},         // at the split, downward: a lower step
    };
    for (const Step& s : steps) {
        drag(*knob, 0, s.dy);
        EXPECT_NEAR(knob->getPositionValue(), s.expected, 1e-6f) << s.dy;
    }
    button(*knob, kMouseUp, 5, 64);
    // The knob stands at 0.45 and a lower step is 0.05, which gives index 9.
    EXPECT_EQ(knob->getIndex(), 9u);  // of the lower section's 10
}

TEST_F(ControlsTest, DoubleClickReturnsToTheLastLoadedValue)
{
    SelectorControlEFK* knob = addSelector(1);
    COMP::ParameterBase& gain = instance.param("GAIN");
    gain.setLastLoadedValue(0.3f);
    knob->setParameter(&gain);
    knob->setResetGesture(ZT::TGK::SelectorControl::eResetZeroOnDoubleClick);
    gain.setValue(0.9f);
    // Brings the knob to 0.9 first, so that 0.3 after the double click can only come from the
    // reset to the last loaded value.
    tick(*knob);
    EXPECT_TRUE(button(*knob, kMouseDoubleClick, 5, 64));
    button(*knob, kMouseUp, 5, 64);
    EXPECT_NEAR(value("GAIN"), 0.3f, 1e-3f);
    EXPECT_FALSE(ws.isPointerHidden());
    EXPECT_FALSE(button(*knob, kMouseDown, 50, 64));  // outside the sensitive area
}

TEST_F(ControlsTest, WheelTouchIsReleasedASecondAfterTheLastStep)
{
    SelectorControlEFK* knob = addSelector(1);
    knob->setParameter(&instance.param("GAIN"));
    knob->setValue(0.5f);
    instance.iface.gestures.clear();
    const int ticks = knob->getAutomationReleaseTicks();
    // 25 ticks of 40 ms make the second after which the touch is let go.
    ASSERT_EQ(ticks, 1000 / 40);
    ZT::UIA::MouseWheelEventData w;
    w.point = {5, 64};
    w.delta = 1000;
    knob->sendEvent(ZT::UIA::kEventMouseWheel, &w);
    EXPECT_NEAR(knob->getPositionValue(), 0.5f + 0.1f, 1e-6f);  // one notch: a tenth of the drag scale
    tick(*knob, ticks - 1);
    // By the next check 24 ticks have passed since this notch and 48 since the first, and still no
    // release: the count starts again with each notch. The second notch adds no touch of its own
    // either, and the release comes on the 25th tick after it.
    knob->sendEvent(ZT::UIA::kEventMouseWheel, &w);  // a second step restarts the second
    tick(*knob, ticks - 1);
    EXPECT_EQ(gestures(), "t");
    tick(*knob);
    EXPECT_EQ(gestures(), "tr");
    EXPECT_FALSE(knob->hasWheelTouch());
}

TEST_F(ControlsTest, WheelTouchCountsMasterTicksNotTimerEvents)
{
    // The wheel timer and the poll timer both reach the knob through the form.
    ZT::UIA::EventTimerManager timers;
    SelectorControlEFK* knob = addSelector(1);
    knob->setParameter(&instance.param("GAIN"));
    instance.iface.gestures.clear();
    ZT::UIA::MouseWheelEventData w;
    w.point = {5, 64};
    w.delta = -1000;
    knob->sendEvent(ZT::UIA::kEventMouseWheel, &w);
    ZT::UIA::TimerEventData t;
    // One master tick brings the knob two timer events, one from the timer manager's subscribers
    // and one through the form. If both counted, the release would come after about half the ticks
    // and the first check below would already see "tr".
    auto masterTick = [&] {
        timers.notifySubscribers();
        form->sendEvent(ZT::UIA::kEventTimer, &t);
    };
    // Counting from 1 runs 24 of the 25 ticks, which leaves the releasing one for the call after
    // the check.
    for (int i = 1; i < knob->getAutomationReleaseTicks(); ++i) masterTick();
    EXPECT_EQ(gestures(), "t");
    masterTick();
    EXPECT_EQ(gestures(), "tr");
}

TEST_F(ControlsTest, ValueLabelShowsTheValueWhileHoveredAndTheDefaultAfterLeaving)
{
    auto* label = add(new ZT::TGK::LabelControl(), 2, ZT::GP::Rect(0, 140, 60, 160));
    label->setText("Gain");
    SelectorControlEFK* knob = addSelector(1);
    COMP::ParameterBase& gain = instance.param("GAIN");
    gain.setValue(0.25f);
    knob->setParameter(&gain);
    knob->connectValueLabel(label);
    // Lets one full reset period pass, so that the label shows its default text before the hover
    // begins.
    tick(*knob, knob->getLabelResetTicks());
    EXPECT_EQ(label->getText(), "Gain");
    move(*knob, 5, 64);
    // 100 ticks are far more than the reset period of 12, so the hover itself must be what keeps
    // the value on the label.
    tick(*knob, 100);
    EXPECT_EQ(label->getText(), "0.25");  // shown as long as hovered
    // x = 50 lies outside the knob, which ends at 20, and the countdown starts: after 11 ticks the
    // value is still there, and the 12th brings the default back.
    move(*knob, 50, 64);
    tick(*knob, knob->getLabelResetTicks() - 1);
    EXPECT_EQ(label->getText(), "0.25");
    tick(*knob);
    EXPECT_EQ(label->getText(), "Gain");
    EXPECT_EQ(knob->getLabelResetTicks(), 500 / 40);
}

TEST_F(ControlsTest, TabButtonSwitchStaysOnAndThePollerFollowsTheParameter)
{
    auto* sw = add(new GUI::SwitchControlEFK(), 3, ZT::GP::Rect(0, 0, 20, 20));
    COMP::ParameterBase& mode = instance.param("MODE");
    // Cleared first, so the flag seen after setParameter must have been set by that call.
    mode.removeFlags(0x1);
    sw->setParameter(&mode);
    EXPECT_TRUE(mode.hasFlags(0x1));
    sw->setTabButtonBehavior(true);
    sw->setValue(1);
    mode.setValue(true);
    instance.iface.gestures.clear();
    ZT::TGK::SwitchValueEventData off;
    off.value = 0;
    // The switch gets its own report of being turned off. With tab behaviour on, it must take the
    // event, go back to 1 and leave the parameter true.
    EXPECT_TRUE(sw->onControlEvent(3, ZT::TGK::kListenerValue, &off));
    EXPECT_EQ(sw->getValue(), 1u);
    bool on = false;
    mode.getValue(on);
    EXPECT_TRUE(on);

    sw->setTabButtonBehavior(false);
    mode.setValue(false);
    // Without tab behaviour the switch may go to 0, and the poll takes that from the parameter.
    tick(*sw);
    EXPECT_EQ(sw->getValue(), 0u);
    button(*sw, kMouseDown, 5, 5);
    button(*sw, kMouseUp, 5, 5);
    mode.getValue(on);
    EXPECT_EQ(on, sw->getValue() != 0);
    // The gestures were last cleared before the refused switch-off, so a single "tr" also shows
    // that the refusal touched nothing.
    EXPECT_EQ(gestures(), "tr");
}

TEST_F(ControlsTest, ValueEditDragsLinearlyAndLogarithmically)
{
    struct Case {
        int32_t mode;
        float start;
        int32_t dy;
        float expected;
    };
    // The drag speed is 0.01 per pixel, taken off log10 in logarithmic mode: one pixel down from
    // 100 gives 10 to the power 1.99, about 97.7. In linear mode 3 pixels take off 0.03. The two
    // large drags would pass the limits and stop at 1000 and 10.
    const Case cases[] = {
        {ZT::TGK::ValueEditControl::eLogarithmic, 100.0f, 1, std::pow(10.0f, 1.99f)},
        {ZT::TGK::ValueEditControl::eLogarithmic, 100.0f, -1000, 1000.0f},
        {ZT::TGK::ValueEditControl::eLinear, 100.0f, 3, 99.97f},
        {ZT::TGK::ValueEditControl::eLinear, 100.0f, 100000, 10.0f},
    };
    for (const Case& c : cases) {
        auto* edit = add(new GUI::ValueEditControlEFK(), 4, ZT::GP::Rect(0, 0, 40, 16));
        edit->setMinimum(ZT::TGK::Value(10.0f));
        edit->setMaximum(ZT::TGK::Value(1000.0f));
        edit->setSliderMode(c.mode);
        edit->setDragSpeed(0.01f);
        edit->setValue(ZT::TGK::Value(c.start), false, 0, nullptr, true);
        ASSERT_TRUE(button(*edit, kMouseDown, 5, 5));
        EXPECT_TRUE(ws.isPointerHidden());
        // Only one delta is injected and it counts at once; the value edit doesn't drop the first
        // one after a press as the knob does.
        drag(*edit, 0, c.dy);
        EXPECT_NEAR(edit->getValue().getFloat(), c.expected, c.expected * 1e-5f) << c.mode << " " << c.dy;
        button(*edit, kMouseUp, 5, 5);
        EXPECT_FALSE(ws.isPointerHidden());
        form->removeControl(4);
    }
}

TEST_F(ControlsTest, XYPadDragsItsHandle)
{
    struct Case {
        uint32_t modifiers;
        float x, y;
    };
    // From y at the top: one pixel right and one down, finer in x than in y with Shift.
    for (const Case& c : {Case{ZT::UIA::kModShift, 0.1f, 0.5f}, Case{0, 1.0f, 0.0f}}) {
        auto* pad = add(new GUI::XYControl(), 5, ZT::GP::Rect(10, 10, 110, 110));
        std::vector<uint32_t> events;
        // A local class can't use the variables of the function around it, so the listener reaches
        // the event list through a pointer that is set below.
        struct Listener : ZT::TGK::ControlListener {
            std::vector<uint32_t>* events;
            float x = -1, y = -1;
            bool onControlEvent(uint32_t, uint32_t id, ZT::TGK::ControlEventData* d) override
            {
                events->push_back(id);
                // Only the value event is cast to XYValueEventData; for the begin and end events
                // the data pointer isn't touched.
                if (id == ZT::TGK::kListenerValue) {
                    x = static_cast<GUI::XYValueEventData*>(d)->x;
                    y = static_cast<GUI::XYValueEventData*>(d)->y;
                }
                return true;
            }
        } listener;
        listener.events = &events;
        pad->addEventListener(&listener);
        // Outside the handle (0..10 of the pad, offset by 1, 2): nothing.
        EXPECT_FALSE(button(*pad, kMouseDown, 10 + 1 + 10, 10 + 2 + 3));
        EXPECT_FALSE(pad->hasMouseCapture());
        EXPECT_TRUE(events.empty());
        // Three pixels into the handle in both directions. The refused press above was ten pixels
        // in, where the handle's right edge already counts as outside.
        ASSERT_TRUE(button(*pad, kMouseDown, 10 + 1 + 3, 10 + 2 + 3));
        EXPECT_TRUE(pad->hasMouseCapture());
        drag(*pad, 7, 7);  // dropped
        // Pushes y against the top, so the next step starts from exactly 1.
        drag(*pad, 0, -5);
        EXPECT_EQ(listener.y, 1.0f);
        // With Shift one pixel ends at 0.1 in x and takes y from 1 to 0.5. Without it the same
        // pixel crosses the range, to 1 in x and 0 in y.
        drag(*pad, 1, 1, c.modifiers);
        EXPECT_NEAR(listener.x, c.x, 1e-6f);
        EXPECT_NEAR(listener.y, c.y, 1e-6f);
        button(*pad, kMouseUp, 10, 10);
        EXPECT_FALSE(ws.isPointerHidden());
        // Three value events are expected between begin and end, although the first of the three
        // deltas moves nothing.
        EXPECT_EQ(events, (std::vector<uint32_t>{ZT::TGK::kListenerEditBegin, ZT::TGK::kListenerValue,
                                                 ZT::TGK::kListenerValue, ZT::TGK::kListenerValue,
                                                 ZT::TGK::kListenerEditEnd}));
        // The listener is local to this round, so it has to leave the pad before it goes out of
        // scope. Removing the control then frees id 5 for the next case.
        pad->removeEventListener(&listener);
        form->removeControl(5);
    }
}

}  // namespace
}  // namespace ZT::EFK::TEST
