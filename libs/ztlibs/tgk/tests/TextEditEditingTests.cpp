// Editing a text field: mouse selection, keys, typed and composed text, clipboard, drag and
// drop, and what the listeners hear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DragDropSupport_UIA.h"
#include "GenericControl_TGK.h"
#include "TextEditTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// These tests drive a text field with mouse, key, text and drop events and then compare its text,
// cursor and selection, what the listeners heard and what the frame holds. An edit opens with a
// press, a double click or startEditMode and is reported as kListenerEditBegin. A commit sends
// kListenerValue and then kListenerEditEnd, while a cancel sends only the end. Offsets and range
// lengths are in bytes. The recorder collects over a whole test, so it is cleared where only the
// events of one step are to be compared.
constexpr uint32_t kMouse = UIA::kEventMouseButton;
// Like kMouse, this is the event id a notification names as its cause. An edit begun by a direct
// call carries 0 there instead.
constexpr uint32_t kKey = UIA::kEventKeyDown;

// The x of the boundary before character i of a field at x = 10.
int at(int i) { return 10 + i * kGlyphWidth + 1; }

TEST_F(TextEditTest, PressDragAndReleaseSelectFiveBytesAndBeginOneEdit)
{
    TextEditControl* field = addField(80, 12, false, "abcdefghij");
    // at(0) is x 11, one pixel right of the boundary, so the hit rounds to that boundary and not
    // to a neighbour.
    mouse(*field, at(0), 12, UIA::kMouseDown);
    EXPECT_EQ(field->getEditState(), TextEditControl::eSelecting);
    moveMouse(*field, at(5), 12);
    mouse(*field, at(5), 12, UIA::kMouseUp);
    EXPECT_EQ(field->getEditState(), TextEditControl::eEditing);
    EXPECT_EQ(field->getSelectedRange(), (UIA::TextInputBase::tRange{0, 5}));
    EXPECT_EQ(frame->client, field);
    // The whole list is compared: selecting with the mouse opens the edit but reports neither a
    // text change nor a value.
    EXPECT_EQ(recorder.events, (std::vector<Reported>{{kListenerEditBegin, kMouse, ""}}));

    mouse(*field, at(3), 12, UIA::kMouseDown);
    mouse(*field, at(3), 12, UIA::kMouseUp);
    EXPECT_EQ(recorder.count(kListenerEditBegin), 1u) << "the gesture is still open";
    EXPECT_EQ(field->getCursor(), 3);
    // A press and release in one place puts the cursor there and drops the selection made before.
    EXPECT_FALSE(field->hasSelection());
}

TEST_F(TextEditTest, DoubleClickSelectsTheWordUnderThePointer)
{
    struct Case {
        // The words lie at 0..5, 6..9 and 10..15. Position 5 is the space after "hello", and there
        // the word that follows is taken.
        int32_t pos, start, end;
    } cases[] = {{7, 6, 9}, {0, 0, 5}, {5, 6, 9}, {14, 10, 15}};  // "hello big world"
    TextEditControl* field = addField(120, 12, false, "hello big world");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        // Called directly, this selects without starting an edit, so the field is still idle after
        // the loop.
        field->selectWord(c.pos);
        EXPECT_EQ(field->getSelectedRange(), (UIA::TextInputBase::tRange{c.start, c.end - c.start}));
        EXPECT_EQ(field->getCursor(), c.end);
    }
    // Cancelling puts back the text saved when an edit began. None has begun here, so an idle
    // cancel must leave the text alone.
    field->cancelEditMode();
    EXPECT_EQ(field->getText(), "hello big world") << "an idle field has no edit to undo";
    mouse(*field, at(7), 12, UIA::kMouseDoubleClick);
    EXPECT_EQ(field->getEditState(), TextEditControl::eEditing);
    EXPECT_EQ(field->getSelectedRange(), (UIA::TextInputBase::tRange{6, 3}));
    // A plain release would set the cursor and clear the selection, so the release that belongs to
    // a double click has to be told apart.
    mouse(*field, at(7), 12, UIA::kMouseUp);
    EXPECT_TRUE(field->hasSelection()) << "the release after a double click keeps the word";
}

TEST_F(TextEditTest, EscapeRestoresTheSavedTextAndEndsTheGestureWithoutAValue)
{
    TextEditControl* field = addField(80, 12, false, "orig");
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    // startEditMode selects the whole text, so typing replaces "orig" instead of adding to it.
    type(*field, "new");
    EXPECT_EQ(field->getText(), "new");
    EXPECT_TRUE(sendKey(*field, UIA::kKeyEscape));
    EXPECT_EQ(field->getText(), "orig");
    EXPECT_EQ(field->getEditState(), TextEditControl::eIdle);
    EXPECT_EQ(recorder.count(kListenerValue), 0u);
    ASSERT_FALSE(recorder.events.empty());
    // Only the first and last events are compared, because the typing between them is reported as
    // well. The edit was begun by a call and ended by a key, hence the causes 0 and kKey.
    EXPECT_EQ(recorder.events.front(), (Reported{kListenerEditBegin, 0, ""}));
    EXPECT_EQ(recorder.events.back(), (Reported{kListenerEditEnd, kKey, ""}));
    EXPECT_EQ(frame->client, nullptr);
}

TEST_F(TextEditTest, TabCommitsTheTextThenEndsTheGestureAndIsIgnoredWhenIdle)
{
    TextEditControl* field = addField(80, 12, false, "orig");
    // An idle field returns false and reports nothing, which leaves Tab to whoever handles it
    // next.
    EXPECT_FALSE(sendKey(*field, UIA::kKeyTab));
    EXPECT_TRUE(recorder.events.empty());

    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    type(*field, "typed");
    // Drops the begin and the typing, so the list below holds just what Tab causes.
    recorder.events.clear();
    EXPECT_TRUE(sendKey(*field, UIA::kKeyTab));
    // The value comes before the end, so a listener gets the new text while the edit is still
    // open.
    EXPECT_EQ(recorder.events,
              (std::vector<Reported>{{kListenerValue, kKey, "typed"}, {kListenerEditEnd, kKey, ""}}));
    EXPECT_EQ(field->getEditState(), TextEditControl::eIdle);
    // -1 stands for no cursor, the state of a field that is not being edited.
    EXPECT_EQ(field->getCursor(), -1);
    EXPECT_EQ(manager->getKeyFocusElement(), nullptr);
}

TEST_F(TextEditTest, LosingTheKeyFocusCommitsAndReturnInASingleLineFieldToo)
{
    TextEditControl* field = addField(80, 12, false, "abc");
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    field->onEvent(kEventKeyFocusLost, nullptr);
    // Exactly one value and one end are expected, so a commit that ran twice on the way out would
    // show here.
    EXPECT_EQ(recorder.count(kListenerValue), 1u);
    EXPECT_EQ(recorder.count(kListenerEditEnd), 1u);

    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    EXPECT_TRUE(sendKey(*field, UIA::kKeyReturn));
    // The recorder was not cleared, so 2 is the commit by lost focus plus this one.
    EXPECT_EQ(recorder.count(kListenerValue), 2u);
    EXPECT_EQ(field->getEditState(), TextEditControl::eIdle);
}

TEST_F(TextEditTest, TypedTextStopsAtTheFirstControlByteAndLineBreaksOnlyFitMultiLineFields)
{
    struct Case {
        bool multiLine;
        // The zero byte case passes its length explicitly, since a plain literal would end at the
        // zero. "ab\x01" is split from "cd" because the hex escape would otherwise take in the
        // letters c and d.
        std::string typed;
        std::string expected;
    } cases[] = {
        {false, "a\rb", "a"},
        {true, "a\rb", "a\nb"},
        {false, "ab\x01" "cd", "ab"},
        {true, "a\nb\tc", "a\nb"},
        {true, std::string("x\0y", 3), "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        TextEditControl* field = addField(80, 40, c.multiLine);
        ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
        type(*field, c.typed);
        // Typing ends at the first byte it can't take and drops the rest: the tab in "a\nb\tc"
        // also loses the c. Pasting, tested further down, skips such a byte and goes on. A
        // carriage return becomes a line feed in a multi-line field.
        EXPECT_EQ(field->getText(), c.expected);
        EXPECT_EQ(field->getCursor(), int32_t(c.expected.size()));
        // The field leaves the form before the next case, so one case's edit can't reach into
        // another.
        form->removeControl(field->getID());
    }
}

TEST_F(TextEditTest, ComposedTextIsReplacedByTheCommittedText)
{
    TextEditControl* field = addField(80, 12, false, "");
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    mark(*field, "ka");
    EXPECT_EQ(field->getText(), "ka");
    // The marked range covers the composed text, and the next typed text replaces exactly this
    // range. Without it the field would end up with "ka" in front of the final character.
    EXPECT_EQ(field->getMarkedRange(), (UIA::TextInputBase::tRange{0, 2}));
    EXPECT_EQ(recorder.count(kListenerTextChanged), 0u) << "composition is no edit yet";
    type(*field, "\xE3\x81\x8B");
    EXPECT_EQ(field->getText(), "\xE3\x81\x8B");
    EXPECT_EQ(field->getMarkedRange().length, 0);
    // The committed character is a single one but 3 bytes long, and the cursor counts bytes.
    EXPECT_EQ(field->getCursor(), 3);
    // The input method has to learn that its composition is over. The test asks for at least one
    // reset and leaves the number open.
    EXPECT_GE(frame->markedResets, 1);
}

TEST_F(TextEditTest, ReturnAfterATrailingLineFeedLeavesTheCursorOnTheNewLine)
{
    TextEditControl* field = addField(80, 40, true, "ab\n");
    editAtEnd(*field);
    EXPECT_TRUE(sendKey(*field, UIA::kKeyReturn));
    EXPECT_EQ(field->getText(), "ab\n\n");
    // The feed goes in at offset 3, and the cursor stays at 3 instead of moving to 4. A trailing
    // feed opens no line, so offset 3 is the start of the new empty line and offset 4 lies behind
    // its feed.
    EXPECT_EQ(field->getCursor(), 3);
    int32_t line = 0, start = 0, x = 0;
    field->getCursorLine(line, start, x);
    EXPECT_EQ(line, 1);
    type(*field, "c");
    // The letter lands between the two feeds, on the line the cursor was shown on. From offset 4
    // the text would have become "ab\n\nc".
    EXPECT_EQ(field->getText(), "ab\nc\n");
}

TEST_F(TextEditTest, LeftAndRightTakeAWrapAsOneStep)
{
    // 5 characters a line: "abcd " and "efgh".
    TextEditControl* field = addField(30, 40, true, "abcd efgh");
    // y 24 is in the second line, and its left edge is offset 5. The same offset is also the end
    // of the first line, so the field needs the line end flag to know which place is meant.
    mouse(*field, at(0), 10 + 12 + 2, UIA::kMouseDown);
    mouse(*field, at(0), 10 + 12 + 2, UIA::kMouseUp);
    ASSERT_EQ(field->getCursor(), 5);
    ASSERT_FALSE(field->isAtLineEnd());
    struct Step {
        uint32_t key;
        int32_t cursor;
        bool atLineEnd;
        int32_t line;
    } steps[] = {
        {UIA::kKeyLeft, 5, true, 0},   // the same offset, shown at the end of the upper line
        {UIA::kKeyLeft, 4, false, 0},
        {UIA::kKeyRight, 5, true, 0},  // onto the break
        {UIA::kKeyRight, 5, false, 1},
        {UIA::kKeyRight, 6, false, 1},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(sendKey(*field, s.key));
        EXPECT_EQ(field->getCursor(), s.cursor);
        EXPECT_EQ(field->isAtLineEnd(), s.atLineEnd);
        int32_t line = 0, start = 0, x = 0;
        field->getCursorLine(line, start, x);
        EXPECT_EQ(line, s.line);
    }
}

TEST_F(TextEditTest, UpOnTheFirstLineAndDownOnTheLastAreHandledWithoutAMove)
{
    TextEditControl* field = addField(30, 40, true, "abcd efgh");
    mouse(*field, at(2), 12, UIA::kMouseDown);
    mouse(*field, at(2), 12, UIA::kMouseUp);
    ASSERT_EQ(field->getCursor(), 2);
    // The key counts as handled though the cursor can't move, so it is not passed on while a
    // multi-line field is edited.
    EXPECT_TRUE(sendKey(*field, UIA::kKeyUp));
    EXPECT_EQ(field->getCursor(), 2);
    EXPECT_TRUE(sendKey(*field, UIA::kKeyDown));
    // Column 2 of the second line is offset 5 + 2.
    EXPECT_EQ(field->getCursor(), 7) << "the same column on the next line";
    EXPECT_TRUE(sendKey(*field, UIA::kKeyDown));
    EXPECT_EQ(field->getCursor(), 7);
    EXPECT_TRUE(sendKey(*field, UIA::kKeyUp, UIA::kModShift));
    // Shift keeps the old position as the other end, so going from 7 up to 2 selects start 2 and
    // length 5.
    EXPECT_EQ(field->getSelectedRange(), (UIA::TextInputBase::tRange{2, 5}));

    TextEditControl* single = addField(60, 12, false, "abc");
    editAtEnd(*single);
    // A single-line field has no lines to move between and leaves the key to others.
    EXPECT_FALSE(sendKey(*single, UIA::kKeyUp));
}

TEST_F(TextEditTest, EndAtTheTextEndIsUnhandledUnlessItClearsASelection)
{
    TextEditControl* field = addField(60, 12, false, "abc");
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    field->setSelectedRange({0, 3});
    sendKey(*field, UIA::kKeyRight, UIA::kModCommand);
    sendKey(*field, UIA::kKeyEnd, UIA::kModShift);
    EXPECT_EQ(field->getCursor(), 3);
    // The next check means something only if the cursor is at the end and a selection still
    // exists, so the test stops here when that setup fails.
    ASSERT_TRUE(field->hasSelection());
    // The cursor is already at the end, but clearing the selection is a change, so the key is
    // handled. The second press finds nothing to do and returns false.
    EXPECT_TRUE(sendKey(*field, UIA::kKeyEnd));
    EXPECT_FALSE(field->hasSelection());
    EXPECT_FALSE(sendKey(*field, UIA::kKeyEnd));
}

TEST_F(TextEditTest, BackspaceAndDeleteReportEveryPressAndEachErasure)
{
    struct Case {
        const char* name;
        uint32_t key;
        int32_t cursor;
        // A start of -1 with length 0 means that nothing is selected.
        UIA::TextInputBase::tRange selection;
        std::string text;
        // Backspace reports the press and then the erasure, if there is one: 1 at offset 0, but 2
        // when a character or a selection goes. Delete reports once in both of its cases.
        size_t changes;
    } cases[] = {
        {"Backspace at 0", UIA::kKeyBackspace, 0, {-1, 0}, "abc", 1},
        {"Backspace erases a character", UIA::kKeyBackspace, 2, {-1, 0}, "ac", 2},
        {"Delete erases a character", UIA::kKeyDelete, 1, {-1, 0}, "ac", 1},
        {"Delete at the end", UIA::kKeyDelete, 3, {-1, 0}, "abc", 1},
        {"Backspace erases a selection", UIA::kKeyBackspace, 3, {1, 2}, "a", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditControl* field = addField(60, 12, false, "abc");
        mouse(*field, at(c.cursor), 12, UIA::kMouseDown);
        mouse(*field, at(c.cursor), 12, UIA::kMouseUp);
        ASSERT_EQ(field->getCursor(), c.cursor);
        // Set after the click, because a click clears the selection.
        field->setSelectedRange(c.selection);
        recorder.events.clear();
        EXPECT_TRUE(sendKey(*field, c.key));
        EXPECT_EQ(field->getText(), c.text);
        EXPECT_EQ(recorder.count(kListenerTextChanged), c.changes);
        // The total equals the number of text changes, so no other kind of event slipped in.
        EXPECT_EQ(recorder.events.size(), c.changes);
        form->removeControl(field->getID());
    }
}

TEST_F(TextEditTest, MalformedTextBeforeTheCursorIsSteppedByteByByte)
{
    // The text is 4 bytes, and none of the last three forms a character with its neighbours, so
    // each counts as a character of its own.
    const std::string bad = "a\xE6\xBC\xFF";  // a cut sequence, then a byte no sequence starts with
    TextEditControl* single = addField(80, 12, false, bad);
    editAtEnd(*single);
    // From the end at 4 each step back takes one byte. A step over the cut sequence as a whole
    // would jump past 2.
    for (int32_t expected : {3, 2, 1}) {
        EXPECT_NO_THROW(sendKey(*single, UIA::kKeyLeft));
        EXPECT_EQ(single->getCursor(), expected);
    }
    // Brings the cursor back to 4, so Backspace runs over the same bytes that Left has just
    // crossed.
    sendKey(*single, UIA::kKeyEnd);
    for (size_t expected : {3u, 2u, 1u}) {
        EXPECT_NO_THROW(sendKey(*single, UIA::kKeyBackspace));
        EXPECT_EQ(single->getText(), bad.substr(0, expected));
    }

    TextEditControl* multi = addField(80, 40, true, "\x80\n");
    editAtEnd(*multi);
    EXPECT_NO_THROW(sendKey(*multi, UIA::kKeyReturn));  // the trailing-break step back
    // The text is now 3 bytes, the stray byte and two feeds, and the cursor is kept before the
    // last feed, as in the trailing line feed test above.
    EXPECT_EQ(multi->getCursor(), 2);
    EXPECT_NO_THROW(sendKey(*multi, UIA::kKeyLeft));
    EXPECT_NO_THROW(sendKey(*multi, UIA::kKeyLeft));
    EXPECT_EQ(multi->getCursor(), 0);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 60, false));
    EXPECT_NO_THROW(multi->onDraw(picture));
}

TEST_F(TextEditTest, ClipboardCopiesCutsAndPastesTheSelection)
{
    TextEditControl* field = addField(80, 12, false, "hello world");
    // Selecting a word doesn't start an edit, so the copy below acts on a field that is idle.
    field->selectWord(0);
    UIA::KeyDownEventData copy = key('C', UIA::kModCommand);
    EXPECT_TRUE(field->onEvent(kKey, &copy)) << "an idle field with a selection copies";
    EXPECT_EQ(frame->clipboard, "hello");

    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    field->selectWord(8);
    EXPECT_TRUE(sendKey(*field, 'X', UIA::kModCommand));
    EXPECT_EQ(frame->clipboard, "world");
    // Only the word is cut. The space before it was not part of the selection and stays.
    EXPECT_EQ(field->getText(), "hello ");
    EXPECT_TRUE(sendKey(*field, 'A', UIA::kModCommand));
    // Everything was selected just before, so the pasted word replaces the remaining text instead
    // of joining it.
    EXPECT_TRUE(sendKey(*field, 'V', UIA::kModCommand));
    EXPECT_EQ(field->getText(), "world");
    // A command key the field has no use for returns false, so a shortcut of the surrounding
    // program can still get it.
    EXPECT_FALSE(sendKey(*field, 'Q', UIA::kModCommand));
}

TEST_F(TextEditTest, PastedTextKeepsNoControlCharacters)
{
    struct Case {
        bool multiLine;
        // The \x7F is split from the c after it, as c is a hex digit and would be read as part of
        // the escape.
        std::string clip;
        std::string expected;
    } cases[] = {
        {false, "ab\ncd", "ab"},
        {false, "ab\r\ncd", "ab"},
        {false, "a\tb\x7F" "c\x1B", "abc"},
        {true, "ab\r\ncd\re\nf", "ab\ncd\ne\nf"},
        {true, "a\tb\x7F" "c", "abc"},
        {true, std::string("x\0y", 3), "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clip));
        TextEditControl* field = addField(80, 40, c.multiLine);
        ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
        frame->clipboard = c.clip;
        EXPECT_TRUE(sendKey(*field, 'V', UIA::kModCommand));
        // A single-line field ends the paste at the first line break, so "ab\ncd" gives "ab". A
        // multi-line field turns \r\n and a lone \r into one feed each. Other control bytes are
        // left out, and the text behind them is kept.
        EXPECT_EQ(field->getText(), c.expected);
        form->removeControl(field->getID());
    }
}

TEST_F(TextEditTest, APasswordFieldRefusesCopyCutAndDrag)
{
    TextEditControl* field = addField(80, 12, false, "secret");
    field->setPassword(true);
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    ASSERT_TRUE(field->hasSelection());
    // The key is reported as handled though nothing is copied, so it doesn't travel on to another
    // handler.
    EXPECT_TRUE(sendKey(*field, 'C', UIA::kModCommand));
    EXPECT_TRUE(sendKey(*field, 'X', UIA::kModCommand));
    // No value at all, rather than an empty string: the field must not even overwrite what the
    // clipboard held.
    EXPECT_FALSE(frame->clipboard.has_value());
    // The refused cut must not delete the text either, since it would then be lost without a copy.
    EXPECT_EQ(field->getText(), "secret");
    EXPECT_FALSE(field->canDragStart(GP::Point(at(1), 12)));
    field->setPassword(false);
    // The point and the selection are the same as above, so the password flag alone makes the
    // difference.
    EXPECT_TRUE(field->canDragStart(GP::Point(at(1), 12)));
}

TEST_F(TextEditDragTest, ADropIntoAnIdleFieldIsOneCompleteEdit)
{
    TextEditControl* field = addField(80, 12, false, "ab");
    *delegate->text = "x\ty";
    UIA::DragDropRequestEventData over;
    over.offeredEffects = UIA::DragDropSupport::kDropEffectCopy;
    EXPECT_TRUE(field->onEvent(UIA::kEventDragOver, &over));
    // The field names itself as the target, which is how the sender of the drag learns who would
    // take the drop.
    EXPECT_EQ(over.dropTarget, field);

    EXPECT_TRUE(drop(*field, at(1), 12));
    // The drop lands between a and b, and the tab is left out as it is when pasting.
    EXPECT_EQ(field->getText(), "axyb");
    EXPECT_EQ(field->getEditState(), TextEditControl::eIdle);
    EXPECT_EQ(field->getCursor(), -1);
    const uint32_t dropId = UIA::kEventDrop;
    // An idle field opens an edit, inserts, commits and closes it within the one drop, so
    // listeners see a complete gesture. The text change names no cause, while the other three name
    // the drop.
    EXPECT_EQ(recorder.events, (std::vector<Reported>{{kListenerEditBegin, dropId, ""},
                                                      {kListenerTextChanged, 0, ""},
                                                      {kListenerValue, dropId, "axyb"},
                                                      {kListenerEditEnd, dropId, ""}}));

    // While editing, a drop only inserts and places the cursor after the text.
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    recorder.events.clear();
    *delegate->text = "z";
    EXPECT_TRUE(drop(*field, at(0), 12));
    EXPECT_EQ(field->getText(), "zaxyb");
    EXPECT_EQ(field->getCursor(), 1);
    // The edit is already open, so the drop adds no begin, value or end. Those belong to the
    // gesture that is still running.
    EXPECT_EQ(recorder.events, (std::vector<Reported>{{kListenerTextChanged, 0, ""}}));

    field->setReadOnly(true);
    EXPECT_FALSE(drop(*field, at(0), 12));
    *delegate->text = std::nullopt;
    // The field is made writable again so that the refusal below can only come from the missing
    // text.
    field->setReadOnly(false);
    EXPECT_FALSE(drop(*field, at(0), 12));
}

TEST_F(TextEditDragTest, TheSelectedTextIsDraggedOutWithoutLineFeeds)
{
    TextEditControl* field = addField(80, 40, true, "one\ntwo three");
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    // The range covers n, e, the line feed and t, w, o, which makes 6 bytes. The feed is left out
    // of what is dragged, so 5 letters arrive.
    field->setSelectedRange({1, 6});  // "ne\ntwo"
    EXPECT_TRUE(field->canDragStart(GP::Point(at(2), 12)));
    // The point is before the selection's start at 1. A press there is meant to select anew, not
    // to drag.
    EXPECT_FALSE(field->canDragStart(GP::Point(at(0), 12)));
    EXPECT_TRUE(field->startDrag(GP::Point(at(2), 12)));
    EXPECT_EQ(*delegate->dragged, (std::vector<std::string>{"netwo"}));
    // Dragging text out copies it, and the field keeps its own.
    EXPECT_EQ(field->getText(), "one\ntwo three");
    field->setSelectedRange({3, 1});
    EXPECT_FALSE(field->startDrag(GP::Point(at(3), 12))) << "nothing but a line feed";
}

// Through the form, which tells a control the pointer left it: a press on the selection holds
// the pointer, so a drag whose first move already leaves the field (or the window) still
// starts, and a press released without a drag gives the pointer back.
TEST_F(TextEditDragTest, ADragWhoseFirstMoveLeavesTheFieldStillStarts)
{
    TextEditControl* field = addField(80, 12, false, "abcdef");
    field->setDragStartTimeout(0);  // the move decides here, not the clock
    // Events go to the form, not to the field, because the form decides which control the pointer
    // is over and whom to tell that it left.
    const auto send = [this](uint32_t id, int x, int y, UIA::eMouseButtonState state = UIA::kMouseDown) {
        UIA::MouseButtonEventData b;
        UIA::MouseMoveEventData m;
        // The cast gives both branches a common base type, since the two event types don't convert
        // to each other. Setting the button state afterwards has no effect on a move, which uses
        // the other object.
        UIA::MouseEventData& d = id == UIA::kEventMouseButton ? static_cast<UIA::MouseEventData&>(b) : m;
        d.point = UIA::Point32{x, y};
        b.state = state;
        form->onEvent(id, &d);
    };
    // The three ways a press on the selection can end. After each of them the capture has to be
    // gone.
    enum eEnd { kDraggedOut, kReleased, kPressLost };
    for (const eEnd end : {kDraggedOut, kReleased, kPressLost}) {
        SCOPED_TRACE(end == kDraggedOut ? "dragged out" : end == kReleased ? "released" : "press lost");
        delegate->dragged->clear();
        ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
        field->setSelectedRange({1, 3});  // "bcd"
        send(UIA::kEventMouseMove, at(2), 12);
        send(UIA::kEventMouseButton, at(2), 12);
        EXPECT_TRUE(field->hasMouseCapture());
        if (end == kDraggedOut) {
            send(UIA::kEventMouseLeave, at(2), 12);  // the pointer left the window
            // The field ends at y 22, so this move reaches it only because the press captured the
            // pointer.
            send(UIA::kEventMouseMove, at(2), 70);   // below the field at once
            EXPECT_EQ(*delegate->dragged, (std::vector<std::string>{"bcd"}));
        } else {
            if (end == kReleased)
                send(UIA::kEventMouseButton, at(2), 12, UIA::kMouseUp);
            else
                field->onEvent(kEventCaptureLost, nullptr);  // another client took the pointer
            // The pointer moves 18 pixels from where the press was. With the press over, that
            // distance must not start a drag any more.
            send(UIA::kEventMouseMove, at(5), 12);  // far enough, inside the field
            EXPECT_TRUE(delegate->dragged->empty());
        }
        EXPECT_FALSE(field->hasMouseCapture());
        // Ends the edit so that the next round starts from an idle field with the text unchanged.
        field->cancelEditMode();
    }
}

TEST_F(TextEditTest, TheCursorBlinksOnTheFormTimerOnlyWhileEditing)
{
    TextEditControl* field = addField(60, 12, false, "abc");
    // The tick is sent by hand and reaches a field that is not being edited, where it must not
    // bring up a cursor.
    field->onEvent(UIA::kEventTimer, nullptr);
    EXPECT_FALSE(field->isCursorShown());
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    const bool before = field->isCursorShown();
    field->onEvent(UIA::kEventTimer, nullptr);
    // Each tick flips the state, so the check compares with the state before and doesn't assume
    // whether an edit starts with the cursor shown.
    EXPECT_NE(field->isCursorShown(), before);
    EXPECT_EQ(form->getTimerListenerCount(), 1u);
}

}  // namespace
}  // namespace ZT::TGK::TEST

namespace ZT::TGK::TEST {
namespace {

TEST_F(TextEditTest, CommittingWithoutReleasingTheFocusFirstSendsTheValueEvenWhenIdle)
{
    TextEditControl* field = addField(60, 12, false, "abc");
    field->setReleaseFocusFirst(false);
    // With the focus not released first, ending sends the value even though no edit is open, and
    // without a begin or an end around it.
    field->endEditMode(0, nullptr);
    EXPECT_EQ(recorder.events, (std::vector<Reported>{{kListenerValue, 0, "abc"}}));
    recorder.events.clear();
    // (69, 21) is the last pixel inside a field that spans 10..70 and 10..22.
    ASSERT_TRUE(field->startEditMode(GP::Point(69, 21)));
    EXPECT_TRUE(sendKey(*field, UIA::kKeyTab));
    EXPECT_EQ(recorder.events, (std::vector<Reported>{{kListenerEditBegin, 0, ""},
                                                      {kListenerValue, kKey, "abc"},
                                                      {kListenerEditEnd, kKey, ""}}));
    // The frame is told that input ended once for each of the two endings, also for the one on the
    // idle field.
    EXPECT_EQ(frame->inputEnds, 2);
}

TEST_F(TextEditTest, EditingStartsOnlyInsideTheFieldAndInputMethodsAnchorAtItsCorner)
{
    TextEditControl* field = addField(60, 12, false, "abc");
    // The right edge is not part of the field: x 70 is outside, just as x 9 is on the left, while
    // (10, 10) is inside.
    EXPECT_FALSE(field->startEditMode(GP::Point(70, 10)));
    EXPECT_FALSE(field->startEditMode(GP::Point(9, 15)));
    EXPECT_EQ(field->getEditState(), TextEditControl::eIdle);
    EXPECT_TRUE(field->startEditMode(GP::Point(10, 10)));
    EXPECT_EQ(field->getSelectedRange(), (UIA::TextInputBase::tRange{0, 3}));
    EXPECT_EQ(frame->client, field);
    EXPECT_EQ(manager->getKeyFocusElement(), field);
    // Form (0, 0) is window (0, 0) here; the rectangle is empty at the left-bottom corner.
    EXPECT_EQ(field->screenRectForRange({0, 1}), GP::Rect(10, 22, 10, 22));
    TextEditControl loose;
    // A control that is on no form has no place on the screen and returns an empty rectangle
    // instead of failing.
    EXPECT_EQ(loose.screenRectForRange({0, 1}), GP::Rect());

    // Turning the field read-only during an edit ends the edit with a commit, so the user's text
    // is reported once and not thrown away.
    field->setReadOnly(true);
    EXPECT_EQ(field->getEditState(), TextEditControl::eIdle) << "becoming read-only commits";
    EXPECT_EQ(recorder.count(kListenerValue), 1u);
    EXPECT_FALSE(field->startEditMode(GP::Point(10, 10))) << "a read-only field is never edited";
}

TEST_F(TextEditTest, AVersion2RecordSetsUpTheFontsSelectionAndCursorOnce)
{
    Bytes record;
    {
        GenericControl c;
        c.setPosition(GP::Rect(0, 0, 60, 12));
        WriteStream out;
        // A plain control writes only the common part here, with a real position. The version 2
        // bytes of the text field are appended to it below.
        ASSERT_TRUE(c.Control::write(out));
        record = out.bytes();
    }
    const Bytes rest = Le().u32(2).u32(kFont10).u32(0).u32(0x123456).u32(0).u32(2).raw({'h', 'i'}).u8(0).u8(0).b;
    record.insert(record.end(), rest.begin(), rest.end());
    auto* field = new TextEditControl();
    ReadStream in(record);
    ASSERT_TRUE(field->read(in));
    field->setID(9);
    // Added only after reading, because the font is checked once the field is on a form. The form
    // takes the pointer, and nothing here deletes it.
    form->addControl(field);
    ASSERT_NE(field->getFont(), nullptr);
    // The record stores 0x123456 without alpha, and the font gets it as the opaque 0xFF123456. The
    // same stored number also sets the cursor colour.
    EXPECT_EQ(field->getFont()->getSelectionBGColor(), 0xFF123456u);
    EXPECT_EQ(field->getFont()->getCursorColor(), 0xFF123456u);
    EXPECT_EQ(field->getText(), "hi");
}

}  // namespace
}  // namespace ZT::TGK::TEST
