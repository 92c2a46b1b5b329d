// The selector: value model, gestures with their edit brackets, slider placement and records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Assertion_GP.h"
#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "GenericControl_TGK.h"
#include "Keys_UIA.h"
#include "ResourceManager_TGK.h"
#include "SelectorControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Every notice as (event id, cause, index, value); index and value only for 100001.
struct Notice {
    // The cause is the id of the input event behind the notice, copied from the event data. Rows
    // for the edit brackets keep index 0 and value 0, so expected tables can spell them out in
    // full.
    uint32_t id, cause, index;
    float value;
};

// Logs notices in arrival order, so a test can compare whole sequences and not just totals. The
// fixture registers it by address, so it has to stay alive while the control can still send.
class Recorder : public ControlListener {
public:
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        Notice n{eventId, data->event, 0, 0.0f};
        // Only a value notice carries SelectorValueEventData. The id has to be checked before the
        // downcast, since reading index or value from another event type would be undefined.
        if (eventId == kListenerValue) {
            const auto* v = static_cast<SelectorValueEventData*>(data);
            n.index = v->index;
            n.value = v->value;
        }
        notices.push_back(n);
        // Answers "not handled" for every notice, so recording does not claim the event.
        return false;
    }
    // Adds up the comparison results, each counting as 0 or 1.
    size_t count(uint32_t id) const
    {
        size_t k = 0;
        for (const Notice& n : notices)
            k += n.id == id;
        return k;
    }
    // Tests clear this after a set-up step whose notices should not count.
    std::vector<Notice> notices;
};

// Captures repaint requests as plain rectangles, which lets a test check how many there were and
// how large each was.
class RecordingForm : public Form {
public:
    // Does not forward to Form, so the rectangles are seen exactly as the control passed them,
    // before any merging into a region.
    void invalidateRect(const GP::Rect& rect) override { rects.push_back(rect); }
    std::vector<GP::Rect> rects;
};

// Appends a float as its 32-bit pattern, the way the records hold it: 1.0f goes in as 0x3F800000.
// Returns le so that calls can be chained.
Le& f32(Le& le, float v)
{
    uint32_t u = 0;
    // memcpy copies the bits without a numeric conversion and without breaking the aliasing rules,
    // which a pointer cast would do.
    std::memcpy(&u, &v, 4);
    return le.u32(u);
}

// Builds a full record for a read test: the common Control part, produced by the real writer,
// followed by the hand-made bytes in rest. Only the selector's own fields are therefore spelled
// out by hand.
Bytes withControlRecord(const GP::Rect& rect, const Bytes& rest)
{
    GenericControl c;
    c.setPosition(rect);
    WriteStream out;
    // The qualified name switches off virtual dispatch, so just the base class part is written.
    // Bytes from an override would sit in front of rest and shift every field after them.
    EXPECT_TRUE(c.Control::write(out));
    Bytes b = out.bytes();
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Holds one selector with a recorder attached. The selector starts without a form; tests that need
// capture or timers call attach first, while pure value tests build their own local controls.
class SelectorTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        // The toolkit is set up before the control is created, and TearDown undoes the two in the
        // opposite order.
        ToolkitTest::SetUp();
        sel = std::make_unique<SelectorControl>();
        sel->addEventListener(&rec);
    }
    void TearDown() override
    {
        // rec is declared after sel and would be destroyed before it. Resetting sel here ends the
        // control while its listener, its form and the toolkit still exist.
        sel.reset();
        ToolkitTest::TearDown();
    }
    // A selector in a form (capture and timers need one).
    void attach(const GP::Rect& rect)
    {
        sel->setPosition(rect);
        sel->onInit(&form);
    }
    // Passes any event data by its base class and returns the control's answer, true when it used
    // the event.
    bool send(uint32_t id, UIA::EventData& data) { return sel->sendEvent(id, &data); }

    // Declared before sel, so it also outlives the selector in plain member order.
    RecordingForm form;
    std::unique_ptr<SelectorControl> sel;
    Recorder rec;
};

// Checks how a set value becomes an index and a reported value, and that the raw position is kept
// apart from both.
TEST_F(SelectorTest, ValueModelQuantisesAndHandlesDegenerateRanges)
{
    struct Case {
        float minimum, maximum;
        uint32_t steps;
        float set;
        uint32_t index;
        float value;
    } cases[] = {
        {0, 1, 1, 0.49f, 0, 0.0f},  // the default 1 step: only the ends
        {0, 1, 1, 0.5f, 1, 1.0f},
        {0, 10, 4, 6.0f, 2, 5.0f},
        {0, 1, 4, 1.7f, 7, 1.0f},    // outside the range: value still clamped
        {0, 1, 4, -0.5f, 0, 0.0f},
        {2, 2, 4, 7.0f, 0, 2.0f},    // zero width
        {0, 1, 0, 0.7f, 0, 0.0f},    // 0 steps
    };
    // A new control per row keeps one row's range from affecting the next. Worked row: 6.0 in
    // 0..10 with 4 steps is 0.6 x 4 = 2.4, nearest index 2, reported as 2 / 4 x 10 = 5.0. For 1.7
    // in 0..1, 6.8 rounds to index 7, and only the value is held at the maximum 1.0.
    for (const Case& c : cases) {
        SelectorControl s;
        s.setRange(c.minimum, c.maximum);
        s.setSteps(c.steps);
        s.setValue(c.set);
        EXPECT_EQ(s.getIndex(), c.index) << c.set;
        EXPECT_FLOAT_EQ(s.getValue(), c.value) << c.set;
    }
    SelectorControl s;
    s.setValue(1.7f);
    EXPECT_FLOAT_EQ(s.getPositionValue(), 1.7f);  // not clamped
    // NaN has to be rejected on entry. Once stored it would compare unequal to everything, and no
    // later index or value could be derived from it.
    s.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.getPositionValue(), 1.7f);
    s.setValue(1.70005f);  // within 0.0001: ignored
    // The float comparison tolerates 4 units in the last place, about 5e-7 here, so an accepted
    // change of 0.00005 would show up as a failure.
    EXPECT_FLOAT_EQ(s.getPositionValue(), 1.7f);
    // Unlike the position, the default value is clamped to the range: 5.0 becomes the maximum 1.0.
    // NaN then leaves that 1.0 in place.
    s.setDefaultValue(5.0f);
    EXPECT_FLOAT_EQ(s.getDefaultValue(), 1.0f);
    s.setDefaultValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.getDefaultValue(), 1.0f);
}

// Follows one drag from press to release. During the moves the position is continuous while the
// notices already carry the quantised value; the release brings the position onto the step as
// well.
TEST_F(SelectorTest, DragReportsQuantisedValuesAndTheReleaseSnaps)
{
    // A height of 101 gives 101 - 1 = 100 pixels of travel, so each pixel is worth 0.01.
    attach(GP::Rect(0, 0, 10, 101));
    sel->setSteps(4);
    // The press only marks the start of the drag. It reports the current value 0 and does not jump
    // to the pointer, although y = 50 is halfway up.
    auto down = press(5, 50);
    EXPECT_TRUE(send(UIA::kEventMouseButton, down));
    EXPECT_TRUE(sel->hasMouseCapture());
    auto m1 = moveTo(5, 25);  // up by a quarter of the travel
    EXPECT_TRUE(send(UIA::kEventMouseMove, m1));
    EXPECT_FLOAT_EQ(sel->getPositionValue(), 0.25f);
    // 50 - 12 = 38 pixels above the press, hence 0.38. With 4 steps that is 1.52, so the notice
    // reports index 2 and 0.5 while the position stays at 0.38.
    auto m2 = moveTo(5, 12);
    send(UIA::kEventMouseMove, m2);
    EXPECT_NEAR(sel->getPositionValue(), 0.38f, 1e-6);
    // Releasing at the same point adds no movement, so the change from 0.38 to 0.5 comes from
    // snapping alone.
    auto up = press(5, 12, UIA::kMouseLeft, UIA::kMouseUp);
    EXPECT_TRUE(send(UIA::kEventMouseButton, up));
    EXPECT_FALSE(sel->hasMouseCapture());
    EXPECT_FLOAT_EQ(sel->getPositionValue(), 0.5f);
    // Cause 1000 belongs to the press and the release, 1002 to the moves. The edit brackets
    // enclose all value notices, so a host can treat the drag as one change. The release repeats
    // index 2, as the position moved even though the step did not.
    const std::vector<Notice> expected = {
        {kListenerEditBegin, 1000, 0, 0}, {kListenerValue, 1000, 0, 0.0f},  {kListenerValue, 1002, 1, 0.25f},
        {kListenerValue, 1002, 2, 0.5f},  {kListenerValue, 1000, 2, 0.5f}, {kListenerEditEnd, 1000, 0, 0},
    };
    // A fatal check, because the loop below indexes both vectors by the expected size.
    ASSERT_EQ(rec.notices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rec.notices[i].id, expected[i].id) << i;
        EXPECT_EQ(rec.notices[i].cause, expected[i].cause) << i;
        EXPECT_EQ(rec.notices[i].index, expected[i].index) << i;
        EXPECT_FLOAT_EQ(rec.notices[i].value, expected[i].value) << i;
    }
    // A release without the capture is not this control's.
    EXPECT_FALSE(send(UIA::kEventMouseButton, up));
}

// Covers a drag that runs past the minimum. The overshoot must be travelled back before the value
// moves again, which keeps the pointer and the value in step.
TEST_F(SelectorTest, DragBeyondAnEndWaitsForThePointerToComeBack)
{
    attach(GP::Rect(0, 0, 10, 101));
    // One step per pixel of travel, so quantising cannot hide a movement of a few pixels.
    sel->setSteps(100);
    auto down = press(5, 50);
    send(UIA::kEventMouseButton, down);
    auto past = moveTo(5, 60);  // already at 0: nothing
    send(UIA::kEventMouseMove, past);
    EXPECT_FLOAT_EQ(sel->getPositionValue(), 0.0f);
    auto back = moveTo(5, 55);  // still below where the end was reached
    send(UIA::kEventMouseMove, back);
    EXPECT_FLOAT_EQ(sel->getPositionValue(), 0.0f);
    // 50 - 40 = 10 pixels above the press, so 0.1. Had the start been moved to the overshoot at
    // 60, the pointer at 55 would already have given 0.05 and this move 0.2.
    auto up = moveTo(5, 40);
    send(UIA::kEventMouseMove, up);
    EXPECT_FLOAT_EQ(sel->getPositionValue(), 0.1f);
}

// Runs each reset gesture with the button, click state and modifiers that trigger it. Rows start
// at 0.5 with a default of 0.25: a result of 0.25 means a reset to the default, and gesture 1 on a
// double-click leaves the 0.5 alone.
TEST_F(SelectorTest, ResetGestures)
{
    struct Case {
        uint32_t gesture, mode;
        float minimum;
        UIA::eMouseButton button;
        UIA::eMouseButtonState state;
        uint32_t modifiers;
        float value;
    } cases[] = {
        {0, 0, 0.0f, UIA::kMouseLeft, UIA::kMouseDoubleClick, 0, 0.5f},    // 0 not inside 0..1
        {0, 0, -1.0f, UIA::kMouseLeft, UIA::kMouseDoubleClick, 0, 0.0f},   // -1..1: zero
        {1, 0, -1.0f, UIA::kMouseLeft, UIA::kMouseDoubleClick, 0, 0.5f},
        {2, 0, 0.0f, UIA::kMouseLeft, UIA::kMouseDoubleClick, 0, 0.25f},
        {3, 0, 0.0f, UIA::kMouseRight, UIA::kMouseDown, UIA::kModCommand, 0.25f},
        {3, 1, 0.0f, UIA::kMouseLeft, UIA::kMouseDown, UIA::kModCommand, 0.75f},  // the click wins
        {4, 0, 0.0f, UIA::kMouseRight, UIA::kMouseDown, 0, 0.25f},
        {4, 0, 0.0f, UIA::kMouseRight, UIA::kMouseDoubleClick, 0, 0.25f},
    };
    for (const Case& c : cases) {
        // Declared before s, so the form is destroyed after the control initialised with it.
        RecordingForm f;
        SelectorControl s;
        s.setPosition(GP::Rect(0, 0, 10, 117));  // click travel 117 - 16 - 1 = 100
        s.onInit(&f);
        s.setRange(c.minimum, 1.0f);
        s.setSteps(100);
        s.setValue(0.5f);
        s.setDefaultValue(0.25f);
        s.setResetGesture(c.gesture);
        s.setMouseMode(c.mode);
        // The margin of 8 plus 25 of the 100 travel pixels, measured from the top: a click here
        // means 1 - 25 / 100 = 0.75. That is the result of the row with mode 1, where the command
        // key does not turn the left click into a reset.
        auto d = press(5, 8 + 25, c.button, c.state);
        d.modifiers = c.modifiers;
        s.sendEvent(UIA::kEventMouseButton, &d);
        EXPECT_NEAR(s.getValue(), c.value, 1e-6) << c.gesture << " " << c.mode << " " << c.button;
        // Drops a capture that the press may have taken, before the control and its form go out of
        // scope.
        s.releaseMouseCapture();
    }
}

// Tracks with no usable travel must give back the current position, as there is no length to
// divide by. With a height of 16 the click travel is 16 - 16 - 1 = -1; with a height of 1 the drag
// travel is 0.
TEST_F(SelectorTest, DegenerateTracksLeaveThePosition)
{
    SelectorControl s;
    s.setValue(0.4f);
    s.setPosition(GP::Rect(0, 0, 10, 16));  // shorter than two margins of 8
    EXPECT_FLOAT_EQ(s.calculateMouseClickPos(5, 3, true), 0.4f);
    s.setPosition(GP::Rect(0, 0, 10, 1));
    // The pair stands for one drag: the call with true marks the start, the call with false is the
    // movement of 30 pixels upwards.
    s.calculateMouseDragPos(5, 0, true, 1.0f);
    EXPECT_FLOAT_EQ(s.calculateMouseDragPos(5, -30, false, 1.0f), 0.4f);
}

// A full turn starts at straight down and runs clockwise over left, up and right, so 0 and 1 meet
// at the bottom. Without wrap-around a jump over that seam is refused.
TEST_F(SelectorTest, CircleModeKeepsThePositionAcrossTheSeamUnlessItWraps)
{
    for (bool wrap : {false, true}) {
        SelectorControl s;
        s.setPosition(GP::Rect(0, 0, 40, 40));
        s.setMouseMode(SelectorControl::eCircle);
        s.setSteps(100);
        s.setWrapAround(wrap);
        s.setValue(0.2f);
        // Right of and below the centre: a reading of about 0.9.
        const float reading = s.calculateMouseCirclePos(23, 27);
        // The four axis readings further down put the centre at (14, 14), so (23, 27) is 9 right
        // and 13 below. atan(9 / 13) is 34.7 degrees, or 0.0964 of a turn before the seam: 1 -
        // 0.0964 = 0.9036. From 0.2 that is a leap of 0.7, accepted only with wrap-around.
        if (wrap)
            EXPECT_NEAR(reading, 0.9036f, 1e-3);
        else
            EXPECT_FLOAT_EQ(reading, 0.2f);
    }
    SelectorControl s;
    s.setPosition(GP::Rect(0, 0, 40, 40));
    // Starting at 0.5 keeps each of the four readings within half a turn, so none is the kind of
    // leap refused above.
    s.setValue(0.5f);
    EXPECT_NEAR(s.calculateMouseCirclePos(14, 30), 0.0f, 1e-6);   // straight down
    EXPECT_NEAR(s.calculateMouseCirclePos(0, 14), 0.25f, 1e-6);   // left
    EXPECT_NEAR(s.calculateMouseCirclePos(14, 0), 0.5f, 1e-6);    // up
    EXPECT_NEAR(s.calculateMouseCirclePos(30, 14), 0.75f, 1e-6);  // right
}

// Wheel steps have no release, so the end of the gesture comes from counting timer events. Each
// new step restarts the count, which joins a quick run into a single edit.
TEST_F(SelectorTest, ARunOfWheelStepsIsOneGestureEndingAtThe26thTimerEvent)
{
    attach(GP::Rect(0, 0, 10, 101));
    sel->setSteps(100);
    UIA::TimerEventData tick;
    for (int step = 0; step < 3; ++step) {
        UIA::MouseWheelEventData wheel;
        wheel.delta = 1000;
        EXPECT_TRUE(send(UIA::kEventMouseWheel, wheel));
        // Ten timer events follow each step. By the end of the loop 30 have passed but only 10
        // since the last step, so a count that was not restarted would already have closed the
        // edit.
        for (int k = 0; k < 10; ++k)
            sel->sendEvent(2, &tick);
    }
    EXPECT_EQ(form.getTimerListenerCount(), 1u);
    // 10 + 15 = 25 events since the last step, one short of the end.
    for (int k = 0; k < 15; ++k)
        sel->sendEvent(2, &tick);
    EXPECT_EQ(rec.count(kListenerEditEnd), 0u);
    sel->sendEvent(2, &tick);
    EXPECT_EQ(rec.count(kListenerEditBegin), 1u);
    EXPECT_EQ(rec.count(kListenerValue), 3u);
    EXPECT_EQ(rec.count(kListenerEditEnd), 1u);
    // The closing bracket names the timer event, id 2, as its cause and not the wheel.
    EXPECT_EQ(rec.notices.back().cause, 2u);
    // Three steps of 1000 move the position by 0.1 each.
    EXPECT_NEAR(sel->getPositionValue(), 0.3f, 1e-6);
    // -1 marks that no wheel gesture is running.
    EXPECT_EQ(sel->getWheelCountdown(), -1);
    sel->onDestroy();
    EXPECT_EQ(form.getTimerListenerCount(), 0u);
}

// Keys are used only when keyboard control is on and the control is highlighted; otherwise the
// event is returned unused and nothing is reported.
TEST_F(SelectorTest, KeysOnlyWithKeyboardControlWhileHighlighted)
{
    attach(GP::Rect(0, 0, 10, 101));
    sel->setSteps(10);
    UIA::KeyDownEventData home;
    home.key = UIA::kKeyHome;
    EXPECT_FALSE(send(UIA::kEventKeyDown, home));
    sel->setKeyboardControl(true);
    EXPECT_FALSE(send(UIA::kEventKeyDown, home));  // not highlighted
    EXPECT_TRUE(rec.notices.empty());
    HighlightEventData highlight;
    highlight.control = sel.get();
    send(kEventHighlight, highlight);
    // Drops whatever the highlight itself reported, so the bracket counts below belong to the Home
    // key.
    rec.notices.clear();
    // Home goes to the maximum. One key press is a complete gesture, with its own begin and end.
    EXPECT_TRUE(send(UIA::kEventKeyDown, home));
    EXPECT_FLOAT_EQ(sel->getValue(), 1.0f);
    EXPECT_EQ(rec.count(kListenerEditBegin), 1u);
    EXPECT_EQ(rec.count(kListenerEditEnd), 1u);
    // A key that changes nothing is answered with false, so the caller can use it elsewhere.
    EXPECT_FALSE(send(UIA::kEventKeyDown, home));  // already there
    UIA::KeyDownEventData down;
    down.key = UIA::kKeyPageDown;
    EXPECT_TRUE(send(UIA::kEventKeyDown, down));
    EXPECT_FLOAT_EQ(sel->getValue(), 0.0f);
    // From the minimum, one step of 10 on 0..1 is 0.1.
    down.key = UIA::kKeyUp;
    EXPECT_TRUE(send(UIA::kEventKeyDown, down));
    EXPECT_FLOAT_EQ(sel->getValue(), 0.1f);
}

// Losing the capture has to close the edit just as a release does. An open bracket would leave a
// host waiting for the end of a gesture that can no longer be finished.
TEST_F(SelectorTest, CaptureLossEndsTheGesture)
{
    attach(GP::Rect(0, 0, 10, 101));
    auto down = press(5, 50);
    send(UIA::kEventMouseButton, down);
    ASSERT_TRUE(sel->hasMouseCapture());
    UIA::EventData lost;
    EXPECT_TRUE(send(kEventCaptureLost, lost));
    EXPECT_FALSE(sel->hasMouseCapture());
    EXPECT_EQ(sel->getEditDepth(), 0u);
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(rec.notices.empty());
    EXPECT_EQ(rec.notices.back().id, kListenerEditEnd);
    EXPECT_EQ(rec.notices.back().cause, kEventCaptureLost);
}

// Both registered names have to produce this class. The caller owns the created object, and an
// unknown name fails too, as dynamic_cast of null is null.
TEST_F(SelectorTest, RegistryNamesMakeSelectors)
{
    for (const char* name : {"Selector", "selector.dll"}) {
        std::unique_ptr<Control> c(Control::createObject(name));
        EXPECT_NE(dynamic_cast<SelectorControl*>(c.get()), nullptr) << name;
    }
}

// Version 12 tail after the version: marker, picture, background, then the fields.
Bytes version12(uint32_t picture)
{
    // Gives the fields values that a mix-up would reveal, such as strip on with vertical off and a
    // circle offset with two different signs. The order of calls is the record layout, so a field
    // added or moved here shifts everything behind it.
    Le le;
    le.u32(12).u32(1).u32(picture);
    le.u32(1).u32(1).u32(0xFF102030).u32(1).u32(0);  // background: version 1, colour mode, no picture
    f32(le, -2.0f);
    f32(le, 3.0f);
    // Steps 50, strip on, vertical off, two further flags, then mouse mode 2.
    le.u32(50).u8(1).u8(0).u8(1).u8(1).u32(2);
    f32(le, 0.5f);
    // Click margin 4, circle offset (-3, 5) and a flag.
    le.u32(4).s32(-3).s32(5).u8(1);
    f32(le, 0.1f);
    // Default value 1.5, inside the range -2..3, followed by reset gesture 4.
    f32(le, 1.5f);
    le.u32(4);
    return le.b;
}

// Reads a record and writes it back. The getters show that fields land in the right place; the
// byte comparison also covers those without a check of their own. Picture id 0 means that no
// resources are needed.
TEST_F(SelectorTest, Version12ReadsAndWritesBackByteIdentical)
{
    SelectorControl s;
    const Bytes record = withControlRecord(GP::Rect(1, 2, 30, 40), version12(0));
    ReadStream in(record);
    ASSERT_TRUE(s.read(in));
    EXPECT_FLOAT_EQ(s.getMinimum(), -2.0f);
    EXPECT_EQ(s.getSteps(), 50u);
    EXPECT_TRUE(s.isStripMode());
    EXPECT_FALSE(s.isVertical());
    EXPECT_EQ(s.getMouseMode(), 2u);
    EXPECT_EQ(s.getCircleOffset(), GP::Point(-3, 5));
    EXPECT_EQ(s.getResetGesture(), 4u);
    EXPECT_FLOAT_EQ(s.getDefaultValue(), 1.5f);
    WriteStream out;
    ASSERT_TRUE(s.write(out));
    EXPECT_EQ(out.bytes(), record);
}

// Feeds hand-made records of versions 7 to 11 and checks what each old field turns into. The older
// layouts differ in field order and width as well as in meaning, so each family has its own
// builder.
TEST_F(SelectorTest, OlderRecordsMapTheirFields)
{
    struct Case {
        const char* name;
        Bytes tail;
        uint32_t steps, mode, margin;
        bool strip, vertical;
        float dragScale;
    };
    // The version 12 layout without its last three fields. Version 10 also lacks the background
    // block between the picture id and the range.
    auto v10or11 = [](uint32_t version) {
        Le le;
        le.u32(version).u32(1).u32(0);
        if (version == 11)
            le.u32(1).u32(1).u32(0xFF102030).u32(1).u32(0);
        f32(le, 0.0f);
        f32(le, 1.0f);
        le.u32(7).u8(0).u8(0).u8(0).u8(0).u32(1);
        f32(le, 2.0f);
        le.u32(3).s32(1).s32(1).u8(0);
        return le.b;
    };
    // Versions 8 and 9 differ in two places. Version 9 stores a 32-bit style and a float drag
    // scale, version 8 a one-byte circle flag and a one-byte drag flag.
    auto v8or9 = [](uint32_t version, uint32_t styleOrCircle, bool strip, bool drag) {
        Le le;
        le.u32(version);
        f32(le, 0.0f);
        f32(le, 1.0f);
        le.u32(9).u32(0).u8(strip).u32(0).s32(1).s32(1);
        if (version == 9)
            le.u32(styleOrCircle);
        else
            le.u8(uint8_t(styleOrCircle));
        // The last word, 5, is the click margin.
        le.u8(0).u8(0).u8(0).u32(0).u32(5);
        if (version == 9)
            f32(le, 3.0f);
        else
            le.u8(drag);
        return le.b;
    };
    // Version 7 stores its flags as 32-bit words and has two step counts. The strip row expects 20
    // from the first line, the track row 30 from the last.
    auto v7 = [](bool strip, bool circle, bool drag) {
        Le le;
        le.u32(7).u32(strip).u32(0).u32(0).u32(0).u32(20);
        le.u32(0).u32(0).u32(0).s32(1).s32(1).u32(0).u32(0).u32(0).s32(0).s32(0);
        le.u32(circle).u32(0).u32(0).u32(0).u32(0).u32(0).u32(30).u32(6).u32(0).u32(drag);
        return le.b;
    };
    // Style 1 becomes mode 1, style 2 the vertical mode 0 and style 4 the circle mode 2. In
    // version 8 the same circle byte gives mode 2 on a strip but a horizontal track without one.
    // Versions 7 and 8 have no scale of their own and end up with 1.0.
    const Case cases[] = {
        {"11", v10or11(11), 7, 1, 3, false, false, 2.0f},
        {"10", v10or11(10), 7, 1, 3, false, false, 2.0f},
        {"9 style 1", v8or9(9, 1, false, false), 9, 1, 5, false, false, 3.0f},
        {"9 style 2", v8or9(9, 2, false, false), 9, 0, 5, false, true, 3.0f},
        {"9 style 4", v8or9(9, 4, true, false), 9, 2, 5, true, false, 3.0f},
        {"8 strip circle", v8or9(8, 1, true, false), 9, 2, 5, true, true, 1.0f},
        {"8 track no drag", v8or9(8, 1, false, false), 9, 1, 5, false, false, 1.0f},
        {"7 strip", v7(true, true, false), 20, 2, 6, true, true, 1.0f},
        {"7 track", v7(false, true, false), 30, 1, 6, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        SelectorControl s;
        // Set to something other than 0 beforehand, so the check below proves that reading an
        // older record resets the gesture instead of leaving the old one.
        s.setResetGesture(3);
        ReadStream in(withControlRecord(GP::Rect(0, 0, 10, 10), c.tail));
        ASSERT_TRUE(s.read(in)) << c.name;
        EXPECT_EQ(s.getSteps(), c.steps) << c.name;
        EXPECT_EQ(s.getMouseMode(), c.mode) << c.name;
        EXPECT_EQ(s.getClickMargin(), c.margin) << c.name;
        EXPECT_EQ(s.isStripMode(), c.strip) << c.name;
        EXPECT_EQ(s.isVertical(), c.vertical) << c.name;
        EXPECT_FLOAT_EQ(s.getDragScale(), c.dragScale) << c.name;
        EXPECT_EQ(s.getResetGesture(), 0u) << c.name;
    }
    // Style 5 has no counterpart, so the whole read fails rather than picking a mode.
    SelectorControl bad;
    ReadStream style(withControlRecord(GP::Rect(0, 0, 10, 10), v8or9(9, 5, false, false)));
    EXPECT_FALSE(bad.read(style));
}

// Versions that are too old are refused with false, while one newer than 12 raises an assertion.
// The Control part comes first in the stream, so its position is already applied when the version
// is looked at.
TEST_F(SelectorTest, Versions0To6FailAndNewerOnesAssert)
{
    for (uint32_t version = 0; version <= 6; ++version) {
        SelectorControl s;
        ReadStream in(withControlRecord(GP::Rect(0, 0, 10, 10), Le().u32(version).u32(0).u32(0).b));
        EXPECT_FALSE(s.read(in)) << version;
        EXPECT_EQ(s.getPosition(), GP::Rect(0, 0, 10, 10)) << version;  // the Control part stays
    }
    SelectorControl s;
    // Nothing follows the 13, so the assertion has to come from the version number itself.
    ReadStream in(withControlRecord(GP::Rect(0, 0, 10, 10), Le().u32(13).b));
    EXPECT_THROW(s.read(in), GP::Assertion::exception);
}

// A slider picture of 4 x 6 with two frames (the second the disabled look).
class SelectorPictureTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(Lib::init());
        Props props;
        // Two frames share the image of 4 x 12 pixels, so each is 6 rows high. Rows 0 to 5 and 6
        // to 11 have different colours, which tells a test which frame was drawn.
        props.frames = 2;
        add("PM  ", 1, tableRecord(3, {{9, propsRecord(props)}}));
        add("XTGA", 9, tgaFile(4, 12, [](int, int y) { return y < 6 ? 0xFF0000FFu : 0xFF00FF00u; }));
        add("FM  ", 1, tableRecord(3, {}));
        install();
        // The manager reads what install() put in place, so the records have to be added first.
        // The form gets the manager last, before any control is initialised on it.
        ASSERT_TRUE(rm.init(1, 1));
        form.setResourceManager(&rm);
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp. Tests call onDestroy on their controls before this
        // point, so that pictures are given back while the manager still works.
        rm.deInit();
        Lib::deInit();
        ResourceTest::TearDown();
    }
    ResourceManager rm;
    RecordingForm form;
};

// Checks where the slider picture stands for a given value and how little is repainted when it
// moves.
TEST_F(SelectorPictureTest, SliderPlacementAndBandInvalidation)
{
    SelectorControl s;
    ReadStream in(withControlRecord(GP::Rect(0, 0, 10, 106), version12(9)));
    ASSERT_TRUE(s.read(in));
    // The record describes a horizontal strip with the range -2..3. These settings turn it into a
    // vertical slider over 0..1 before onInit fits the control to the picture.
    s.setStripMode(false);
    s.setVertical(true);
    s.setRange(0.0f, 1.0f);
    s.setSteps(100);
    s.onInit(&form);
    ASSERT_NE(s.getSliderPicture(), nullptr);
    EXPECT_EQ(s.getPosition(), GP::Rect(0, 0, 4, 106));  // a vertical slider's width
    // At the minimum the slider rests on the bottom edge: 106 - 6 = 100. Upwards it has 99 pixels
    // to go, so the maximum is 100 - 99 = 1.
    s.setValue(0.0f);
    EXPECT_EQ(s.sliderPoint(), GP::Point(0, 100));
    s.setValue(1.0f);
    EXPECT_EQ(s.sliderPoint(), GP::Point(0, 1));  // one pixel left at the top
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(4, 106, false));
    s.setValue(0.0f);
    s.onDraw(target);  // remembers where the slider is
    // Removes the requests made by the earlier changes, leaving only the next move to be counted.
    form.rects.clear();
    s.setValue(0.5f);  // 100 - trunc(0.5 x 99)
    ASSERT_EQ(form.rects.size(), 1u);
    // One band covers the old place, rows 100 to 106, and the new one from 100 - 49 = 51. At
    // 0.505, 49.995 is cut to 49 again, so the row does not change.
    EXPECT_EQ(form.rects[0], GP::Rect(0, 51, 4, 106));
    s.setValue(0.505f);  // same pixel row: nothing to repaint
    EXPECT_EQ(form.rects.size(), 1u);
    s.onDestroy();
}

// In strip mode the whole control shows one frame chosen by the position. With the disabled look
// the last frame is set aside, which leaves 2 - 1 = 1 frame for values, so even 0.9 shows frame 0.
TEST_F(SelectorPictureTest, StripFramesFollowThePositionAndTheDisabledLook)
{
    struct Case {
        bool disabledLook, enabled;
        float position;
        uint32_t colour;
    } cases[] = {
        {false, true, 0.2f, 0xFF0000FFu},  // frame 0
        {false, true, 0.6f, 0xFF00FF00u},  // frame 1
        {false, true, 5.0f, 0xFF00FF00u},  // past the strip: its last frame
        {true, true, 0.9f, 0xFF0000FFu},   // only frame 0 shows a value
        {true, false, 0.1f, 0xFF00FF00u},  // disabled: the last frame
    };
    for (const Case& c : cases) {
        SelectorControl s;
        ReadStream in(withControlRecord(GP::Rect(0, 0, 10, 106), version12(9)));
        ASSERT_TRUE(s.read(in));
        // Replaces the range -2..3 of the record, so the positions in the table are fractions of
        // the strip.
        s.setRange(0.0f, 1.0f);
        s.setDisabledLook(c.disabledLook);
        s.setEnable(c.enabled);
        s.onInit(&form);
        EXPECT_EQ(s.getPosition(), GP::Rect(0, 0, 4, 6));  // one strip frame
        s.setValue(c.position);
        UIA::Picture target;
        ASSERT_TRUE(target.setSize(4, 6, false));
        // 0 is neither frame colour, so a draw that paints nothing fails in every row.
        target.clear(0);
        s.onDraw(target);
        EXPECT_EQ(target.getPixelUC(1, 1), c.colour) << c.position << " " << c.disabledLook;
        s.onDestroy();
    }
}

// Follows the picture reference through a change of id, before and after the control is on a form.
TEST_F(SelectorPictureTest, SettingTheStripIdLaterAcquiresItOnlyOnAForm)
{
    // Without a form the id is only stored (as a resource compiler sets it); onInit acquires it.
    SelectorControl stored;
    stored.setPosition(GP::Rect(0, 0, 10, 10));
    stored.setStripMode(true);
    stored.setSliderPictureID(9);
    EXPECT_EQ(stored.getSliderPictureID(), 9u);
    EXPECT_EQ(stored.getSliderPicture(), nullptr);
    EXPECT_EQ(stored.getPosition(), GP::Rect(0, 0, 10, 10));
    stored.onInit(&form);
    ASSERT_NE(stored.getSliderPicture(), nullptr);
    EXPECT_EQ(stored.getPosition(), GP::Rect(0, 0, 4, 6));  // one strip frame
    // On a form it is taken at once; another id releases the held picture.
    stored.setSliderPictureID(10);
    EXPECT_EQ(stored.getSliderPicture(), nullptr);  // no such picture
    // The old reference is given back even though the new id finds no picture; otherwise the entry
    // would stay in use for good.
    EXPECT_EQ(rm.getPictureManager()->getEntry(9)->getUseCount(), 0);
    stored.setSliderPictureID(9);
    ASSERT_NE(stored.getSliderPicture(), nullptr);
    stored.onDestroy();
}

// The opaque region tells which pixels the control surely covers. It shrinks from the whole
// control to the slider once the background is off, and to nothing without a picture.
TEST_F(SelectorPictureTest, OpaqueRegionIsTheBackgroundOrTheSliderWhereItStands)
{
    SelectorControl s;
    ReadStream in(withControlRecord(GP::Rect(0, 0, 10, 106), version12(9)));
    ASSERT_TRUE(s.read(in));
    s.setStripMode(false);
    s.setVertical(true);
    s.onInit(&form);
    // Starts with an empty region on each call and reports the control's answer through the
    // reference. That answer is valid only after the call, so it is checked on the following line.
    auto rects = [&](bool& answered) {
        GP::Region region;
        answered = s.getOpaqueRegion(region);
        std::vector<GP::Rect> out;
        for (const GP::Rect& r : region)
            out.push_back(r);
        return out;
    };
    bool answered = false;
    EXPECT_FALSE(s.isTransparent());  // opaque colour background
    EXPECT_EQ(rects(answered), std::vector<GP::Rect>{GP::Rect(0, 0, 4, 106)});
    EXPECT_TRUE(answered);
    s.getBackground().setDrawMode(DETAIL::PanelItem::eNone);
    EXPECT_TRUE(s.isTransparent());
    EXPECT_EQ(rects(answered), std::vector<GP::Rect>{GP::Rect(0, 100, 4, 106)});  // the slider at 0
    EXPECT_TRUE(answered);
    s.setStripMode(true);
    EXPECT_FALSE(s.isTransparent());  // a strip without alpha covers the control
    s.onDestroy();
    // Back to slider mode with the background still off, so after onDestroy neither source of
    // opaque pixels is left.
    s.setStripMode(false);
    GP::Region untouched;
    EXPECT_FALSE(s.getOpaqueRegion(untouched));  // no picture any more
}

}  // namespace
}  // namespace ZT::TGK::TEST
