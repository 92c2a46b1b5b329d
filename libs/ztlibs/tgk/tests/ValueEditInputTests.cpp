// Operating the value field: dragging (linear, logarithmic, fine), the double-click reset,
// stepping keys, typing with its editing keys, commit and cancel, the clipboard, the cursor
// blink, and the events listeners see.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "HeadlessPasteboard_LINUX.h"
#include "Keys_UIA.h"
#include "ValueEditControl_TGK.h"
#include "WindowlessFrame.h"

namespace ZT::TGK::TEST {
namespace {

struct Seen {
    uint32_t id;
    uint32_t event;
    float value;
    bool final;
    // Ids and the final flag must match exactly; the value has a tolerance of 1e-5 because drags
    // compute it in floating point.
    bool operator==(const Seen& o) const
    {
        return id == o.id && event == o.event && std::abs(value - o.value) < 1e-5f && final == o.final;
    }
};
// Lets googletest print readable entries when two event lists differ.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{" << s.id << ", " << s.event << ", " << s.value << ", " << s.final << "}";
}

// Keeps the events in the order of arrival, so a test can compare the whole sequence and thereby
// also prove that nothing extra was sent.
struct Recorder : ControlListener {
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        Seen s{eventId, data->event, 0.0f, false};
        // The cast is valid for value events alone; other entries keep value 0 and final false,
        // which is what the expected lists contain for begin and end.
        if (eventId == kListenerValue) {
            s.value = static_cast<ValueEditEventData*>(data)->value.getFloat();
            s.final = static_cast<ValueEditEventData*>(data)->final;
        }
        seen.push_back(s);
        return false;
    }
    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> out;
        for (const auto& s : seen)
            out.push_back(s.id);
        return out;
    }
    std::vector<Seen> seen;
};

constexpr uint32_t kBegin = kListenerEditBegin;
constexpr uint32_t kValue = kListenerValue;
constexpr uint32_t kEnd = kListenerEditEnd;

class ValueEditInputTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        field.setPosition(GP::Rect(0, 0, 40, 12));
        field.setEnable(true);
        // Connects the field to the form, through which the tests observe mouse capture and timer
        // registration.
        field.onInit(&form);
        field.addEventListener(&rec);
    }
    void TearDown() override
    {
        field.onDestroy();
        ToolkitTest::TearDown();
    }
    bool mouse(int x, int y, UIA::eMouseButtonState state, UIA::eMouseButton button = UIA::kMouseLeft)
    {
        // Note the swapped order: press() takes the button before the state.
        UIA::MouseButtonEventData d = press(x, y, button, state);
        return field.onEvent(UIA::kEventMouseButton, &d);
    }
    bool move(int x, int y, uint32_t modifiers = 0)
    {
        UIA::MouseMoveEventData d = moveTo(x, y);
        d.modifiers = modifiers;
        return field.onEvent(UIA::kEventMouseMove, &d);
    }
    bool key(uint32_t code)
    {
        UIA::KeyDownEventData d;
        d.key = code;
        return field.onEvent(UIA::kEventKeyDown, &d);
    }
    bool type(const std::string& text)
    {
        UIA::TextEventData d;
        d.text = text;
        return field.onEvent(UIA::kEventText, &d);
    }
    void hover(bool over)
    {
        // Hovering is simulated by naming the field as the highlighted control, and leaving by a
        // null control. Key steps depend on this state.
        HighlightEventData d;
        d.control = over ? &field : nullptr;
        field.onEvent(kEventHighlight, &d);
    }
    // The limits go first because the value is held within them. Setting the value this way sends
    // no event, and tests that compare the full list right afterwards depend on that.
    void setFloat(float min, float max, float value)
    {
        field.setMinimum(Value(min));
        field.setMaximum(Value(max));
        field.setValue(Value(value), false, 0, nullptr, true);
    }

    Form form;
    ValueEditControl field;
    Recorder rec;
};

// At the default speed one pixel upwards adds 0.2, so ten pixels would take 0.5 to 2.5, which is
// held at 1. The move reports a provisional value and the release repeats it as final, between one
// begin and one end. The second number of an entry follows the input behind it: 1000 for press and
// release, 1002 for the move.
TEST_F(ValueEditInputTest, LinearDragClampsAndIsFinalOnlyAtTheRelease)
{
    setFloat(0.0f, 1.0f, 0.5f);
    EXPECT_TRUE(mouse(5, 5, UIA::kMouseDown));
    EXPECT_EQ(form.getCaptureControl(), &field);
    EXPECT_EQ(field.getEditState(), ValueEditControl::eDragging);
    EXPECT_TRUE(move(5, -5));
    EXPECT_EQ(field.getValue(), Value(1.0f));
    EXPECT_TRUE(mouse(5, -5, UIA::kMouseUp));
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    EXPECT_EQ(field.getEditState(), ValueEditControl::eIdle);
    EXPECT_EQ(rec.seen, (std::vector<Seen>{{kBegin, 1000, 0, false},
                                           {kValue, 1002, 1.0f, false},
                                           {kValue, 1000, 1.0f, true},
                                           {kEnd, 1000, 0, false}}));
}

// A listener that acts on final values gets one even when nothing moved, so begin and end never
// enclose an empty drag here.
TEST_F(ValueEditInputTest, ClickWithoutMovementStillReportsTheValueAsFinal)
{
    setFloat(0.0f, 1.0f, 0.25f);
    mouse(5, 5, UIA::kMouseDown);
    mouse(5, 5, UIA::kMouseUp);
    EXPECT_EQ(rec.seen, (std::vector<Seen>{{kBegin, 1000, 0, false}, {kValue, 1000, 0.25f, true}, {kEnd, 1000, 0, false}}));
}

TEST_F(ValueEditInputTest, ShiftMidDragContinuesFinerWithoutAJump)
{
    setFloat(0.0f, 1.0f, 0.5f);
    mouse(5, 10, UIA::kMouseDown);
    move(5, 9);
    EXPECT_NEAR(field.getValue().getFloat(), 0.7f, 1e-6f);
    // Pressing Shift at the same spot takes the current value and position as the new start.
    // Scaling the whole distance from the press instead would make the value jump back from 0.7 to
    // 0.54.
    move(5, 9, UIA::kModShift);
    EXPECT_TRUE(field.isFineDrag());
    EXPECT_NEAR(field.getValue().getFloat(), 0.7f, 1e-6f);
    // One fine pixel is worth 0.04, a fifth of the normal step, so 0.7 becomes 0.74.
    move(5, 8, UIA::kModShift);
    EXPECT_NEAR(field.getValue().getFloat(), 0.74f, 1e-6f);
    // Letting go of Shift re-anchors again at full speed.
    move(5, 8);
    move(5, 7);
    EXPECT_NEAR(field.getValue().getFloat(), 0.94f, 1e-5f);
}

// The drag works on log10 of the value with 0.01 decades per pixel. From 1000, which is 3 decades,
// 100 pixels down give 2, hence 100. Going 300 pixels down would reach 0 and 300 up would reach 6,
// so both are held at the limits. The tolerance grows with the value because the rounding error of
// a power is relative.
TEST_F(ValueEditInputTest, LogarithmicDragWorksInDecades)
{
    field.setSliderMode(ValueEditControl::eLogarithmic);
    field.setDragSpeed(0.01f);
    setFloat(20.0f, 20000.0f, 1000.0f);
    mouse(0, 0, UIA::kMouseDown);
    move(0, 100);
    EXPECT_NEAR(field.getValue().getFloat(), 100.0f, 1e-3f);
    move(0, 300);
    EXPECT_NEAR(field.getValue().getFloat(), 20.0f, 1e-3f);  // held at log10(minimum)
    move(0, -300);
    EXPECT_NEAR(field.getValue().getFloat(), 20000.0f, 1e-1f);
}

// A negative number has no logarithm to start from, so the drag must leave the value as it is
// rather than produce a NaN or jump to a limit.
TEST_F(ValueEditInputTest, LogarithmicDragFromANegativeValueLeavesItAlone)
{
    field.setSliderMode(ValueEditControl::eLogarithmic);
    setFloat(-1.0f, 1.0f, -0.5f);
    mouse(0, 0, UIA::kMouseDown);
    move(0, -3);
    EXPECT_EQ(field.getValue(), Value(-0.5f));
}

TEST_F(ValueEditInputTest, IntegerDragRoundsHalvesToEven)
{
    field.setValueMode(eValueInteger);
    field.setMinimum(Value::makeInt(eValueInteger, -10));
    field.setMaximum(Value::makeInt(eValueInteger, 10));
    field.setDragSpeed(0.5f);
    field.setValue(Value::makeInt(eValueInteger, 0), false, 0, nullptr, true);
    mouse(0, 0, UIA::kMouseDown);
    // Five pixels at 0.5 give 2.5, which becomes 2; rounding halves away from zero would give 3.
    move(0, -5);
    EXPECT_EQ(field.getValue(), Value::makeInt(eValueInteger, 2));
    // Seven pixels from the press give 3.5, which becomes 4. Continuing from the rounded 2 would
    // give 3, so the distance has to be counted from the start of the drag.
    move(0, -7);
    EXPECT_EQ(field.getValue(), Value::makeInt(eValueInteger, 4));
    EXPECT_EQ(field.getText(), "4");
}

TEST_F(ValueEditInputTest, LostCaptureEndsADrag)
{
    setFloat(0.0f, 1.0f, 0.5f);
    mouse(5, 5, UIA::kMouseDown);
    // This event carries no data, so its handler must not read any. Losing the capture closes the
    // sequence just as a release does, and later moves are no longer handled.
    EXPECT_TRUE(field.onEvent(kEventCaptureLost, nullptr));
    EXPECT_EQ(field.getEditState(), ValueEditControl::eIdle);
    EXPECT_EQ(rec.ids(), (std::vector<uint32_t>{kBegin, kValue, kEnd}));
    EXPECT_FALSE(move(5, 0));
}

TEST_F(ValueEditInputTest, KeyStepsWhileHovered)
{
    // From 60, the arrows step by 1 and the page keys by 12. Home goes to the maximum and End to
    // the minimum, the reverse of what the names may suggest.
    struct Case {
        uint32_t key;
        int32_t expected;
    } cases[] = {
        {UIA::kKeyUp, 61},   {UIA::kKeyPageUp, 72},  {UIA::kKeyHome, 127},
        {UIA::kKeyDown, 59}, {UIA::kKeyPageDown, 48}, {UIA::kKeyEnd, 0},
    };
    field.setValueMode(eValueMidi);
    field.setKeyboardSteps(true);
    hover(true);
    for (const auto& c : cases) {
        // Each case starts again from 60, so the results don't build on one another. The value is
        // passed in integer mode but read back in the field's own mode.
        field.setValue(Value::makeInt(eValueInteger, 60), false, 0, nullptr, true);
        rec.seen.clear();
        EXPECT_TRUE(key(c.key)) << c.key;
        EXPECT_EQ(field.getValue(), Value::makeInt(eValueMidi, c.expected)) << c.key;
        // A key step is a single final value without begin and end around it.
        EXPECT_EQ(rec.seen, (std::vector<Seen>{{kValue, 1100, float(c.expected), true}})) << c.key;
    }
    EXPECT_FALSE(key('A'));

    // At the maximum a step up changes nothing and tells nobody.
    field.setValue(Value::makeInt(eValueInteger, 127), false, 0, nullptr, true);
    rec.seen.clear();
    // The key still counts as handled at the limit, although no event follows.
    EXPECT_TRUE(key(UIA::kKeyUp));
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(ValueEditInputTest, KeyStepsNeedHoverAndIdleness)
{
    field.setValueMode(eValueMidi);
    field.setKeyboardSteps(true);
    field.setValue(Value::makeInt(eValueInteger, 60), false, 0, nullptr, true);
    // Stepping is enabled, but the field is not hovered yet, so the key is left to others.
    EXPECT_FALSE(key(UIA::kKeyUp));
    hover(true);
    ASSERT_TRUE(field.startEditMode(GP::Point(1, 1)));
    // During text entry the same key must not change the value, even while hovering.
    key(UIA::kKeyUp);
    EXPECT_EQ(field.getValue(), Value::makeInt(eValueMidi, 60));
    field.setKeyboardSteps(false);
    key(UIA::kKeyEscape);
    // The field is hovered and idle again, so the switched-off option alone is what refuses the
    // key.
    EXPECT_FALSE(key(UIA::kKeyUp));
    EXPECT_EQ(field.getValue(), Value::makeInt(eValueMidi, 60));
}

// A double-click resets to zero when the range has zero strictly inside and dragging is off. The
// rows change one condition at a time: a range starting at zero, a value already zero, which sends
// no event, and a draggable field. The click counts as handled in each case.
TEST_F(ValueEditInputTest, DoubleClickResetsOnlyRangesAroundZero)
{
    struct Case {
        int32_t slider;
        float min, max, value;
        float after;
        std::vector<uint32_t> events;
    } cases[] = {
        {ValueEditControl::eNoDrag, -1.0f, 1.0f, 0.3f, 0.0f, {kValue}},
        {ValueEditControl::eNoDrag, 0.0f, 1.0f, 0.3f, 0.3f, {}},
        {ValueEditControl::eNoDrag, -1.0f, 1.0f, 0.0f, 0.0f, {}},
        {ValueEditControl::eLinear, -1.0f, 1.0f, 0.3f, 0.3f, {}},
    };
    for (const auto& c : cases) {
        field.setSliderMode(c.slider);
        setFloat(c.min, c.max, c.value);
        rec.seen.clear();
        EXPECT_TRUE(mouse(5, 5, UIA::kMouseDoubleClick));
        EXPECT_EQ(field.getValue().getFloat(), c.after) << c.min << ".." << c.max;
        EXPECT_EQ(rec.ids(), c.events) << c.min << ".." << c.max;
        if (!rec.seen.empty()) {
            EXPECT_TRUE(rec.seen[0].final);
        }
    }
}

TEST_F(ValueEditInputTest, TypedTextKeepsOnlyWhatComesBeforeAControlOrNonAsciiByte)
{
    struct Case {
        std::string typed;
        // The first unsuitable byte ends the text, so the valid 2 after the accented letter is
        // lost too. Byte 0x7F passes as ordinary text. The split literals keep the digit after a
        // hex escape from being read as part of it.
        std::string text;
    } cases[] = {{"1\xC3\xA9" "2", "1"}, {"a\rb", "a"}, {"\x01x", ""}, {"0.5", "0.5"}, {"7\x7F" "8", "7\x7F" "8"}};
    setFloat(0.0f, 10.0f, 3.0f);
    for (const auto& c : cases) {
        ASSERT_TRUE(field.startEditMode(GP::Point(1, 1)));
        EXPECT_TRUE(type(c.typed));
        // If nothing usable was typed, the selected text is not replaced and the old 3 stays.
        EXPECT_EQ(field.getText(), c.text.empty() ? "3" : c.text) << c.typed;
        // Escape brings back 3, so the next case starts from the same text.
        key(UIA::kKeyEscape);
    }
}

TEST_F(ValueEditInputTest, ReturnCommitsTheTypedValue)
{
    setFloat(0.0f, 10.0f, 3.0f);
    ASSERT_TRUE(field.startEditMode(GP::Point(1, 1)));
    // Starting the entry selects the whole text, so what is typed replaces the 3 instead of being
    // added to it.
    EXPECT_EQ(field.getSelectionAnchor(), 0);
    EXPECT_EQ(field.getSelectionEnd(), 1);
    type("7.5");
    EXPECT_TRUE(key(UIA::kKeyReturn));
    EXPECT_EQ(field.getValue(), Value(7.5f));
    EXPECT_EQ(field.getText(), "7.5");
    EXPECT_EQ(field.getEditState(), ValueEditControl::eIdle);
    // Begin carries 0 because the entry was started by a direct call, while value and end carry
    // the 1100 of the key that committed.
    EXPECT_EQ(rec.seen, (std::vector<Seen>{{kBegin, 0, 0, false}, {kValue, 1100, 7.5f, true}, {kEnd, 1100, 0, false}}));

    // Text that does not parse ends the entry all the same and shows the old value again.
    rec.seen.clear();
    field.startEditMode(GP::Point(1, 1));
    type("x");
    // Tab ends the entry like Return. With no parsed value there is no value event, just begin and
    // end.
    key(UIA::kKeyTab);
    EXPECT_EQ(field.getText(), "7.5");
    EXPECT_EQ(rec.ids(), (std::vector<uint32_t>{kBegin, kEnd}));
}

TEST_F(ValueEditInputTest, EscapeRestoresTheTextWithoutAValue)
{
    setFloat(0.0f, 10.0f, 3.0f);
    field.startEditMode(GP::Point(1, 1));
    type("9");
    EXPECT_EQ(field.getText(), "9");
    EXPECT_TRUE(key(UIA::kKeyEscape));
    EXPECT_EQ(field.getText(), "3");
    EXPECT_EQ(field.getValue(), Value(3.0f));
    // A cursor of -1 means that no text is being edited.
    EXPECT_EQ(field.getCursor(), -1);
    EXPECT_EQ(rec.ids(), (std::vector<uint32_t>{kBegin, kEnd}));
}

TEST_F(ValueEditInputTest, ClickToEditSelectsThenTypesAndCommitsOnFocusLoss)
{
    field.setSliderMode(ValueEditControl::eNoDrag);
    field.setClickToEdit(true);
    setFloat(0.0f, 10.0f, 3.0f);
    // A press at the right edge lies beyond the single character, so the cursor lands after it, at
    // 1. Listeners hear nothing until the release turns selecting into typing.
    mouse(39, 5, UIA::kMouseDown);
    EXPECT_EQ(field.getEditState(), ValueEditControl::eSelecting);
    EXPECT_EQ(form.getCaptureControl(), &field);
    EXPECT_TRUE(rec.seen.empty());
    mouse(39, 5, UIA::kMouseUp);
    EXPECT_EQ(field.getEditState(), ValueEditControl::eTyping);
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    EXPECT_EQ(field.getCursor(), 1);
    // Nothing is selected after a plain click, so the 5 is inserted behind the 3.
    type("5");
    EXPECT_EQ(field.getText(), "35");
    // Focus loss commits like Return, again without event data. The typed 35 is held at the
    // maximum of 10, and the events carry 0 because no key or mouse input caused them.
    EXPECT_TRUE(field.onEvent(kEventKeyFocusLost, nullptr));
    EXPECT_EQ(field.getValue(), Value(10.0f));
    EXPECT_EQ(rec.seen, (std::vector<Seen>{{kBegin, 1000, 0, false}, {kValue, 0, 10.0f, true}, {kEnd, 0, 0, false}}));
}

// On a draggable field a single press starts a drag, so the double-click opens the entry, with the
// whole text selected.
TEST_F(ValueEditInputTest, DraggableFieldStartsTypingOnDoubleClickWithClickToEdit)
{
    field.setClickToEdit(true);
    setFloat(0.0f, 10.0f, 3.0f);
    mouse(5, 5, UIA::kMouseDoubleClick);
    EXPECT_EQ(field.getEditState(), ValueEditControl::eTyping);
    EXPECT_EQ(field.getSelectionEnd(), 1);
    EXPECT_EQ(rec.seen, (std::vector<Seen>{{kBegin, 1000, 0, false}}));
}

TEST_F(ValueEditInputTest, EditingKeysMoveOverWholeCharacters)
{
    // Texts come from custom strings, so they may hold any bytes.
    struct Case {
        // A two-byte character goes in one step: Backspace in the first row moves the cursor from
        // 4 to 2. Stray continuation bytes count singly, so the second row loses just one. In the
        // sixth row Left and Shift+Left select the b, which Backspace then deletes.
        std::string text;
        std::vector<uint32_t> keys;  // after End
        std::string after;
        // The cursor counts bytes, not characters: in "a\xC3\xA9z" two Lefts go from 4 to 3 and
        // then to 1.
        int32_t cursor;
        // Result of the last key alone. Home, Left and Right are handled even when the cursor
        // cannot move, whereas End at the end is not.
        bool lastHandled;
    } cases[] = {
        {"ab\xC3\xA9", {UIA::kKeyBackspace}, "ab", 2, true},
        {"a\xA9\xA9", {UIA::kKeyBackspace}, "a\xA9", 2, true},
        {"\xE2\x82", {UIA::kKeyLeft, UIA::kKeyLeft, UIA::kKeyLeft}, "\xE2\x82", 0, true},
        {"a\xC3\xA9z", {UIA::kKeyLeft, UIA::kKeyLeft}, "a\xC3\xA9z", 1, true},
        {"a\xC3\xA9z", {UIA::kKeyHome, UIA::kKeyRight, UIA::kKeyDelete}, "az", 1, true},
        {"abc", {UIA::kKeyLeft, uint32_t(UIA::kKeyLeft) | UIA::kModShift, UIA::kKeyBackspace}, "ac", 1, true},
        {"abc", {UIA::kKeyEnd}, "abc", 3, false},
        {"abc", {UIA::kKeyHome, UIA::kKeyHome}, "abc", 0, true},
        {"abc", {UIA::kKeyRight}, "abc", 3, true},
        {"abc", {UIA::kKeyUp}, "abc", 3, false},
    };
    for (const auto& c : cases) {
        // A new field for each case, used without a form, so these keys must work without one.
        ValueEditControl f;
        f.setValueMode(eValueMidi);
        f.setCustomStrings({c.text});
        // Custom strings start at -1, so the minimum has to be lowered first for the value -1 to
        // be accepted and show the text.
        f.setMinimum(Value::makeInt(eValueMidi, -1));
        f.setValue(Value::makeInt(eValueMidi, -1), false, 0, nullptr, true);
        f.setPosition(GP::Rect(0, 0, 40, 12));
        ASSERT_TRUE(f.startEditMode(GP::Point(1, 1)));
        UIA::KeyDownEventData end;
        end.key = UIA::kKeyEnd;
        EXPECT_TRUE(f.onEvent(UIA::kEventKeyDown, &end));  // clears the selection
        bool handled = false;
        for (uint32_t k : c.keys) {
            UIA::KeyDownEventData d;
            d.key = k;
            EXPECT_NO_THROW(handled = f.onEvent(UIA::kEventKeyDown, &d));
        }
        EXPECT_EQ(f.getText(), c.after);
        EXPECT_EQ(f.getCursor(), c.cursor);
        EXPECT_EQ(handled, c.lastHandled);
    }
}

TEST_F(ValueEditInputTest, CursorBlinksOnlyWhileTyping)
{
    UIA::TimerEventData tick;
    // A tick is handled while idle too, but leaves the cursor hidden.
    EXPECT_TRUE(field.onEvent(UIA::kEventTimer, &tick));
    EXPECT_FALSE(field.isCursorShown());
    field.startEditMode(GP::Point(1, 1));
    field.onEvent(UIA::kEventTimer, &tick);
    EXPECT_TRUE(field.isCursorShown());
    field.onEvent(UIA::kEventTimer, &tick);
    EXPECT_FALSE(field.isCursorShown());
    // The field is registered with the form once, and starting an entry adds no second
    // registration.
    EXPECT_EQ(form.getTimerListenerCount(), 1u);
}

TEST_F(ValueEditInputTest, StartEditModeNeedsAPointInside)
{
    // The right edge is exclusive: with a width of 40 the last valid x is 39. A refused start
    // changes no state and sends no event.
    EXPECT_FALSE(field.startEditMode(GP::Point(40, 1)));
    EXPECT_FALSE(field.startEditMode(GP::Point(-1, 1)));
    EXPECT_EQ(field.getEditState(), ValueEditControl::eIdle);
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(ValueEditInputTest, ClipboardCopiesTheSelectionAndPastesByTheTypingRule)
{
    WINSYS::HeadlessPasteboardSystem pasteboards;
    // The previous system is kept and put back after the inner block, so the frame and its
    // controls are gone before the local pasteboard is taken out of use.
    WINSYS::IPasteboardSystem* previous = WINSYS::installPasteboardSystem(&pasteboards);
    {
        auto* manager = new FormManager();
        // The clipboard is reached through the frame, so this test needs the whole chain of frame,
        // manager, page and field instead of the fixture's lone form.
        WindowlessFrame frame(manager, GP::Point(100, 100), true);
        auto* page = new Form();
        page->init();
        manager->setOwnsForms(true);
        manager->addForm(page, true);
        auto* f = new ValueEditControl();
        f->setPosition(GP::Rect(0, 0, 40, 12));
        page->addControl(f);
        f->setMaximum(Value(100.0f));
        f->setValue(Value(42.0f), false, 0, nullptr, true);
        ASSERT_TRUE(f->startEditMode(GP::Point(1, 1)));
        UIA::KeyDownEventData copy;
        // 67, 86 and 88 are the character codes of C, V and X, each combined with the command
        // modifier.
        copy.key = 67 | UIA::kModCommand;
        EXPECT_TRUE(f->onEvent(UIA::kEventKeyDown, &copy));
        EXPECT_EQ(frame.getTextFromClipboard(), std::optional<std::string>("42"));

        // The line break ends the pasted text just as it ends typed text, so 34 is dropped.
        // Copying left the 42 selected, which is why the paste replaces it.
        frame.copyToClipboard("12\n34");
        UIA::KeyDownEventData paste;
        paste.key = 86 | UIA::kModCommand;
        EXPECT_TRUE(f->onEvent(UIA::kEventKeyDown, &paste));
        EXPECT_EQ(f->getText(), "12");
        EXPECT_EQ(f->getCursor(), 2);

        UIA::KeyDownEventData home;
        // Selects from the cursor at 2 back to the start, which gives the cut its text.
        home.key = uint32_t(UIA::kKeyHome) | UIA::kModShift;
        f->onEvent(UIA::kEventKeyDown, &home);
        UIA::KeyDownEventData cut;
        cut.key = 88 | UIA::kModCommand;
        EXPECT_TRUE(f->onEvent(UIA::kEventKeyDown, &cut));
        EXPECT_EQ(f->getText(), "");
        // The clipboard held both lines before, so finding 12 alone proves that the cut wrote to
        // it.
        EXPECT_EQ(frame.getTextFromClipboard(), std::optional<std::string>("12"));
    }
    WINSYS::installPasteboardSystem(previous);
}

}  // namespace
}  // namespace ZT::TGK::TEST
