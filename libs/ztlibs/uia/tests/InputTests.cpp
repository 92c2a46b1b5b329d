// Mouse, wheel, keys and text input of the content view under the headless window system.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "CursorManager_UIA.h"
#include "InputState_UIA.h"
#include "View_LINUX.h"
#include "WindowTestSupport.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using WINSYS::HeadlessWindow;

namespace {

// X key codes (evdev + 8) of the keys the tests press.
constexpr uint32_t kX_A = 38, kX_Tab = 23, kX_KPDecimal = 91, kX_F13 = 191, kX_Left = 113, kX_BackSpace = 22,
                   kX_Escape = 9;

// A text client that just stores the ranges it is given, so a test can set a range and see what
// the window layer does with it. A marked range that starts at -1 stands for no marked text. The
// fixed rectangle makes it easy to tell whether an answer came from the client.
class TextClient : public TextInputBase {
public:
    tRange selected{0, 0};
    tRange marked{-1, 0};
    void setSelectedRange(const tRange& r) override { selected = r; }
    tRange getSelectedRange() override { return selected; }
    void selectAll() override {}
    GP::Rect screenRectForRange(const tRange&) override { return GP::Rect(10, 20, 30, 40); }
    void setMarkedRange(const tRange& r) override { marked = r; }
    tRange getMarkedRange() override { return marked; }
};

// Opens one recording window for each test. Input is injected through m_ws into m_hw, the headless
// side of the window, travels through the content view and ends up in m_w.log, where the tests
// read it. Some tests skip the window system and call view() directly.
class InputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open(m_w);
        m_w.getImpl()->show(true);
        m_hw = headless(m_w);
        ASSERT_NE(m_hw, nullptr);
        // Opening and showing the window may already log events; the tests count from an empty
        // log.
        m_w.log = EventLog();
    }
    void TearDown() override {
        m_w.destroy();
        WindowTest::TearDown();
    }
    COCOA::ZTCocoaView* view() { return static_cast<COCOA::ZTCocoaView*>(m_w.getNSView()); }
    // The states in the order the events arrived, so one comparison covers both their number and
    // their sequence.
    std::vector<uint32_t> states() const {
        std::vector<uint32_t> s;
        for (const auto& b : m_w.log.buttons) s.push_back(b.state);
        return s;
    }

    RecordingWindow m_w;
    HeadlessWindow* m_hw = nullptr;
};

}  // namespace

TEST_F(InputTest, ClickCountsGiveDoubleClickStates)
{
    m_ws.click(*m_hw, 10, 10);
    m_ws.click(*m_hw, 10, 10);
    // Two quick clicks: down 1, up 2, then the second press arrives as 3 for a double click, and
    // its release is a plain up again.
    EXPECT_EQ(states(), (std::vector<uint32_t>{1, 2, 3, 2}));
    m_w.log.buttons.clear();
    m_ws.setClickGap(1000000);  // far apart: a new click
    m_ws.click(*m_hw, 10, 10);
    // Back to a short gap: the next click joins the one before it and gives 3, 2. A third quick
    // click starts over with 1, 2 and is not reported as another double click.
    m_ws.setClickGap(100000);
    m_ws.click(*m_hw, 10, 10);
    m_ws.click(*m_hw, 10, 10);
    EXPECT_EQ(states(), (std::vector<uint32_t>{1, 2, 3, 2, 1, 2}));
    EXPECT_EQ(m_w.log.buttons[0].point.x, 10);
}

// Control with the left button becomes a right click, and the control flag is taken out of the
// modifiers because it has been used up. A button number beyond 2 gives no event at all, hence the
// event count in the table.
TEST_F(InputTest, ButtonsAndModifiers)
{
    struct Case {
        const char* name;
        int32_t buttonNumber;
        uint32_t flags;
        size_t events;
        uint32_t button;
        uint32_t modifiers;
    };
    const Case cases[] = {
        {"left", 0, 0, 2, kMouseLeft, 0},
        {"control+click is a right click without control", 0, WINSYS::kPlatformControl, 2, kMouseRight, 0},
        {"linux control is command", 0, WINSYS::kPlatformCommand, 2, kMouseLeft, kModCommand},
        {"shift and option", 0, WINSYS::kPlatformShift | WINSYS::kPlatformOption, 2, kMouseLeft, kModShift | kModOption},
        {"right", 1, 0, 2, kMouseRight, 0},
        {"middle is 4", 2, 0, 2, kMouseMiddle, 0},
        {"a fourth button gives nothing", 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_w.log.buttons.clear();
        // A long gap keeps each case a new click. With a short one, repeated left clicks would
        // report the double-click state in place of kMouseDown.
        m_ws.setClickGap(1000000);
        m_ws.click(*m_hw, 3, 4, c.buttonNumber, c.flags);
        ASSERT_EQ(m_w.log.buttons.size(), c.events);
        for (size_t i = 0; i < c.events; ++i) {
            EXPECT_EQ(m_w.log.buttons[i].button, c.button);
            EXPECT_EQ(m_w.log.buttons[i].modifiers, c.modifiers);
            EXPECT_EQ(m_w.log.buttons[i].state, i == 0 ? kMouseDown : kMouseUp);
        }
    }
}

TEST_F(InputTest, APressOfAnotherButtonIsNoDoubleClick)
{
    m_ws.click(*m_hw, 5, 5, 1);
    m_ws.setClickGap(10);
    // The window system counts the second press as a second click, the layer sees a new button.
    m_ws.pressButton(*m_hw, 5, 5, 1);
    m_ws.releaseButton(*m_hw, 5, 5, 1);
    m_ws.setClickGap(1000000);
    // Drops the events of the right button so that the left press below is the single entry.
    m_w.log.buttons.clear();
    m_ws.pressButton(*m_hw, 5, 5, 0);
    ASSERT_EQ(m_w.log.buttons.size(), 1u);
    EXPECT_EQ(m_w.log.buttons[0].state, kMouseDown);
}

// Axis 1 is vertical and axis 0 horizontal. One line is 800 units vertically and 333 horizontally,
// and 16 precise points equal one vertical line. An event is sent when the incoming delta is not
// zero, even if scaling brings it down to 0: 0.00001 still gives {0, 0}, while 0 gives nothing.
TEST_F(InputTest, WheelDeltas)
{
    struct Case {
        const char* name;
        double dx, dy;
        bool precise;
        std::vector<std::pair<uint32_t, int32_t>> expected;  // axis, delta
    };
    const Case cases[] = {
        {"a line down", 0, 1, false, {{1, 800}}},
        {"a line sideways", 1, 0, false, {{0, 333}}},
        {"16 precise points", 0, 16, true, {{1, 800}}},
        {"tiny sideways delta still sent as 0", 0.00001, 0, false, {{0, 0}}},
        {"both axes, horizontal first", -2, -1, false, {{0, -666}, {1, -800}}},
        {"nothing", 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is compared with the whole list, so the events of the case before have to go.
        m_w.log.wheels.clear();
        m_ws.wheel(*m_hw, 7, 8, c.dx, c.dy, c.precise);
        ASSERT_EQ(m_w.log.wheels.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(m_w.log.wheels[i].axis, c.expected[i].first);
            EXPECT_EQ(m_w.log.wheels[i].delta, c.expected[i].second);
        }
    }
}

TEST_F(InputTest, RelativeModeSendsMeasuredMovesFirst)
{
    m_ws.moveMouse(*m_hw, 50, 50);
    m_w.getImpl()->startRelativeMouseMove();
    EXPECT_TRUE(m_ws.isPointerHidden());
    m_w.log.ids.clear();
    double dx = 0, dy = 0;
    // Returning false leaves the relative event unhandled, and the ordinary move is expected to
    // follow it.
    m_w.log.handler = [&](uint32_t id, EventData* d) {
        if (id == kEventMouseRelative) {
            dx = static_cast<MouseMoveEventData*>(d)->dx;
            dy = static_cast<MouseMoveEventData*>(d)->dy;
        }
        return false;
    };
    // From (50, 50) to (53, 46): dx is 53 - 50 = 3 and dy is 46 - 50 = -4.
    m_ws.moveMouse(*m_hw, 53, 46);
    EXPECT_EQ(m_w.log.ids, (std::vector<uint32_t>{kEventMouseRelative, kEventMouseMove}));
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -4);
    m_ws.pressButton(*m_hw, 50, 50, 0);
    m_w.log.ids.clear();
    // The distance counts from the press at x = 50, so 51 gives 1; from the earlier move to 53 it
    // would be -2. With a button down, the second event is a drag and not a move.
    m_ws.moveMouse(*m_hw, 51, 50);
    EXPECT_EQ(m_w.log.ids, (std::vector<uint32_t>{kEventMouseRelative, kEventMouseDrag}));
    EXPECT_EQ(dx, 1);
    m_ws.releaseButton(*m_hw, 50, 50, 0);
    m_w.getImpl()->stopRelativeMouseMove();
    EXPECT_FALSE(m_ws.isPointerHidden());
    // After the mode ends a move gives one plain event again, and the pointer is visible.
    m_w.log.ids.clear();
    m_ws.moveMouse(*m_hw, 60, 60);
    EXPECT_EQ(m_w.log.ids, (std::vector<uint32_t>{kEventMouseMove}));
}

TEST_F(InputTest, EnterAndLeaveExceptDuringADrag)
{
    m_ws.enterWindow(*m_hw, 1, 1, true);
    m_ws.enterWindow(*m_hw, 1, 1, false);
    EXPECT_EQ(m_w.log.count(kEventMouseEnter), 1u);
    EXPECT_EQ(m_w.log.count(kEventMouseLeave), 1u);
    // The flag is static and shared by all views, so it is reset right after the one call that
    // needs it.
    COCOA::View::s_bDragInProgress = true;
    m_ws.enterWindow(*m_hw, 1, 1, true);
    COCOA::View::s_bDragInProgress = false;
    // Still 1 from the first entry: the one during the drag was swallowed.
    EXPECT_EQ(m_w.log.count(kEventMouseEnter), 1u);
}

TEST_F(InputTest, InterceptionTurnsPressesElsewhereIntoOutsidePresses)
{
    RecordingWindow other;
    open(other);
    HeadlessWindow* ho = headless(other);
    other.log = EventLog();
    // From here on m_w takes the presses made in other windows, and the window under the pointer
    // sees none of them.
    m_w.getImpl()->setTrackMouseGlobal(true);
    m_ws.click(*ho, 20, 20, 0, WINSYS::kPlatformControl);
    m_ws.wheel(*ho, 20, 20, 0, 1, false);
    EXPECT_TRUE(other.log.ids.empty());
    ASSERT_EQ(m_w.log.buttons.size(), 2u);
    // A press elsewhere is reported at (-1, -1), a point outside the window, so its real position
    // is not passed on. The control flag still turns it into a right click.
    for (const auto& b : m_w.log.buttons) {
        EXPECT_EQ(b.point.x, -1);
        EXPECT_EQ(b.point.y, -1);
        EXPECT_EQ(b.button, kMouseRight);
    }
    // The wheel over the other window is swallowed: neither window gets it.
    EXPECT_EQ(m_w.log.wheels.size(), 0u);
    // Its own window is untouched.
    m_ws.setClickGap(1000000);
    m_ws.click(*m_hw, 4, 4);
    EXPECT_EQ(m_w.log.buttons.back().point.x, 4);
    m_w.getImpl()->setTrackMouseGlobal(false);
    m_ws.click(*ho, 20, 20);
    // With interception off, the press and the release reach the window that was clicked.
    EXPECT_EQ(other.log.buttons.size(), 2u);
    // The fixture destroys only m_w, so a second window has to be destroyed here.
    other.destroy();
}

TEST_F(InputTest, KeysUnderUsAndFrenchLayouts)
{
    struct Case {
        const char* layout;
        uint32_t code;
    };
    // The same physical key gives 'A' on the US layout and 'Q' on the French one. The scan code
    // stays 'A' on both, so it stands for the position of the key and not for its letter.
    for (const Case& c : {Case{"us", 'A'}, Case{"fr", 'Q'}}) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(m_ws.setKeyboardLayout(c.layout));
        // The key table depends on the layout and is rebuilt after the change; an old table would
        // give the codes of the previous layout.
        DETAIL::Keys::deInit();
        DETAIL::Keys::init();
        m_w.log.keyDowns.clear();
        m_w.log.keyUps.clear();
        m_ws.keyTap(*m_hw, kX_A);
        ASSERT_EQ(m_w.log.keyDowns.size(), 1u);
        EXPECT_EQ(m_w.log.keyDowns[0].key, c.code);
        EXPECT_EQ(m_w.log.keyDowns[0].scanCode, uint32_t('A'));
        EXPECT_TRUE(m_w.log.keyDowns[0].firstPress);
        ASSERT_EQ(m_w.log.keyUps.size(), 1u);
        EXPECT_EQ(m_w.log.keyUps[0].key, c.code);
        // The way back has to fit the active layout too: on the French layout 'Q' leads to the key
        // that is 'A' on the US one.
        EXPECT_EQ(DETAIL::Keys::uiaToKeyCode(c.code), kX_A);
    }
}

// The code holds the key with the modifier bits added, while the scan value is the key alone:
// shift+tab gives kKeyTab | kModShift as code and kKeyTab as scan. nonText marks keys that type
// nothing. A key without a code gives 0 for both values but still counts as non-text.
TEST_F(InputTest, KeyCodeConversion)
{
    struct Case {
        const char* name;
        uint32_t keyCode;
        uint32_t flags;
        uint32_t code;
        uint32_t scan;
        bool nonText;
    };
    const Case cases[] = {
        {"shift+tab", kX_Tab, WINSYS::kPlatformShift, uint32_t(kKeyTab) | kModShift, kKeyTab, false},
        {"keypad decimal", kX_KPDecimal, 0, 0x80002C, 0x80002C, false},
        {"escape", kX_Escape, 0, kKeyEscape, kKeyEscape, true},
        {"backspace", kX_BackSpace, 0, kKeyBackspace, kKeyBackspace, true},
        {"left arrow with command", kX_Left, WINSYS::kPlatformCommand, uint32_t(kKeyLeft) | kModCommand, kKeyLeft, true},
        {"F1", 67, 0, 0x10001, 0x10001, true},
        {"F13 has no code", kX_F13, 0, 0, 0, true},
        {"digit 1", 10, 0, '1', '1', false},
        {"caps lock bit", kX_A, WINSYS::kPlatformCapsLock, 'A' | kModCapsLock, 'A', false},
    };
    ASSERT_TRUE(m_ws.setKeyboardLayout("us"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WINSYS::HeadlessWindowSystem ws;  // only for the event's text fields
        WINSYS::Keyboard kb;
        ASSERT_TRUE(kb.loadLayout("us"));
        WINSYS::PlatformEvent e;
        e.type = WINSYS::ePlatformEvent::KeyDown;
        e.keyCode = c.keyCode;
        e.modifierFlags = c.flags;
        kb.fillKeyText(e);
        // A start value no case expects, so a scan of 0 shows that the conversion really wrote it.
        uint32_t scan = 99;
        bool nonText = false;
        EXPECT_EQ(COCOA::View::convertKeyEventToUIA(e, &scan, nonText), c.code);
        EXPECT_EQ(scan, c.scan);
        EXPECT_EQ(nonText, c.nonText);
    }
    // Keys that still send a key down: F13 with key part 0.
    m_ws.keyTap(*m_hw, kX_F13);
    ASSERT_EQ(m_w.log.keyDowns.size(), 1u);
    // The mask removes the modifier bits; what is left is the key part.
    EXPECT_EQ(m_w.log.keyDowns[0].key & kKeyCodeMask, 0u);
}

TEST_F(InputTest, TypedTextAndNestedKeyDowns)
{
    m_ws.key(*m_hw, kX_A, true, WINSYS::kPlatformShift);
    EXPECT_EQ(m_w.log.texts, (std::vector<std::string>{"A"}));
    EXPECT_EQ(m_w.log.ids.front(), uint32_t(kEventKeyDown));
    // The last argument marks the key as repeating, so the key down arrives without firstPress.
    m_ws.key(*m_hw, kX_A, true, 0, true);
    EXPECT_FALSE(m_w.log.keyDowns.back().firstPress);
    // Linux Control (Command) types no text.
    m_w.log.texts.clear();
    m_ws.key(*m_hw, kX_A, true, WINSYS::kPlatformCommand);
    EXPECT_TRUE(m_w.log.texts.empty());

    // A key down while one is handled is refused.
    int nested = 0;
    // Starts as true, so that only a refusal by the inner call can make it false.
    bool nestedResult = true;
    m_w.log.handler = [&](uint32_t id, EventData*) {
        // The counter limits the attempt to the first key down; without it a view that let the
        // inner call through would recurse without end.
        if (id == kEventKeyDown && nested++ == 0) {
            WINSYS::PlatformEvent again;
            again.type = WINSYS::ePlatformEvent::KeyDown;
            again.keyCode = kX_A;
            again.charactersIgnoringModifiers = U"a";
            nestedResult = view()->keyDown(again);
        }
        return true;
    };
    m_ws.key(*m_hw, kX_A, true);
    // The inner key down never got as far as the handler, or the count would be 2.
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(nestedResult);
}

// A window that lets the keyboard go takes no keys and no modifier changes until it takes the
// keyboard again or a button is pressed in it.
TEST_F(InputTest, AReleasedKeyboardReachesTheViewOnlyAfterTakingItAgainOrAPress)
{
    // Both ways of getting the keyboard back go through the same steps; the loop releases it again
    // at the start of each round.
    const std::pair<const char*, std::function<void()>> regains[] = {
        {"taken again", [&] { m_w.setKeyFocus(); }},
        {"press", [&] { m_ws.click(*m_hw, 10, 10); }},
    };
    for (const auto& [name, regain] : regains) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(m_w.releaseKeyFocus());
        // Cleared after the release, so that events from the release itself do not count.
        m_w.log = EventLog();
        m_ws.keyTap(*m_hw, kX_A);
        m_ws.flagsChanged(*m_hw, 50, WINSYS::kPlatformShift);
        EXPECT_EQ(m_w.log.count(kEventKeyDown) + m_w.log.count(kEventKeyUp) + m_w.log.count(kEventModifiers), 0u);
        EXPECT_TRUE(m_w.log.texts.empty());
        regain();
        m_ws.keyTap(*m_hw, kX_A);
        EXPECT_EQ(m_w.log.count(kEventKeyDown), 1u);
        EXPECT_EQ(m_w.log.count(kEventKeyUp), 1u);
    }
}

TEST_F(InputTest, CompositionSuppressesKeyDownAndMarkedTextArrives)
{
    TextClient client;
    m_w.setTextInputClient(&client);
    // A marked range with a start of 0 or more means a composition is running. The key then
    // belongs to the composition: no key down is sent, but the text it produces still arrives.
    client.marked = {2, 3};
    m_ws.key(*m_hw, kX_A, true);
    EXPECT_EQ(m_w.log.count(kEventKeyDown), 0u);
    EXPECT_EQ(m_w.log.texts, (std::vector<std::string>{"a"}));

    // The text is UTF-8, with two bytes for the first character and one for the second, and has to
    // arrive byte for byte.
    view()->setMarkedText("\xC3\xA9t", 1, 1);
    ASSERT_EQ(m_w.log.marked.size(), 1u);
    EXPECT_EQ(m_w.log.marked[0].text, "\xC3\xA9t");
    EXPECT_EQ(m_w.log.marked[0].caret, 2u);
    EXPECT_TRUE(view()->hasMarkedText());
    m_w.textInputResetMarkedRange();
    // The reset goes through to the client, whose range is back at the value for no marked text.
    EXPECT_EQ(client.marked, (TextInputBase::tRange{-1, 0}));
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(view()->firstRectForCharacterRange(0, 1), GP::Rect(10, 20, 30, 40));
    // The client lives on the stack and the window outlives it, so it has to be detached before
    // the test ends. Without a client the view answers with the empty range and an empty
    // rectangle.
    m_w.setTextInputClient(nullptr);
    EXPECT_EQ(view()->markedRange(), (TextInputBase::tRange{-1, 0}));
    EXPECT_EQ(view()->firstRectForCharacterRange(0, 1), GP::Rect());
}

// Moves come in pairs that share one command number and differ in extendSelection: moveLeft: gives
// 0 with 0, moveLeftAndModifySelection: gives 0 with 1. The two delete selectors have no extending
// form in the table. For an unknown selector the lookup returns false, and the data is then not
// looked at.
TEST_F(InputTest, SelectorTableGivesTextCommands)
{
    struct Case {
        const char* selector;
        bool found;
        uint32_t command, extend;
    };
    const Case cases[] = {
        {"moveLeft:", true, 0, 0},
        {"moveLeftAndModifySelection:", true, 0, 1},
        {"moveRight:", true, 1, 0},
        {"moveRightAndModifySelection:", true, 1, 1},
        {"moveUp:", true, 2, 0},
        {"moveUpAndModifySelection:", true, 2, 1},
        {"moveDown:", true, 3, 0},
        {"moveDownAndModifySelection:", true, 3, 1},
        {"moveToLeftEndOfLine:", true, 4, 0},
        {"moveToLeftEndOfLineAndModifySelection:", true, 4, 1},
        {"moveToRightEndOfLine:", true, 5, 0},
        {"moveToRightEndOfLineAndModifySelection:", true, 5, 1},
        {"deleteForward:", true, 8, 0},
        {"deleteBackward:", true, 9, 0},
        {"insertNewline:", false, 0, 0},
    };
    for (const Case& c : cases) {
        KeyCommandEventData d;
        EXPECT_EQ(COCOA::View::lookupCommand(c.selector, d), c.found) << c.selector;
        if (c.found) {
            EXPECT_EQ(d.command, c.command) << c.selector;
            EXPECT_EQ(d.extendSelection, c.extend) << c.selector;
        }
    }
    // Editing keys that the window leaves unhandled reach a text client as commands.
    TextClient client;
    m_w.setTextInputClient(&client);
    // Accepts the commands only. The key downs stay unhandled, and that is what lets them go on
    // and become commands.
    m_w.log.handler = [](uint32_t id, EventData*) { return id == kEventKeyCommand; };
    m_ws.key(*m_hw, kX_Left, true, WINSYS::kPlatformShift);
    m_ws.key(*m_hw, kX_BackSpace, true);
    ASSERT_EQ(m_w.log.commands.size(), 2u);
    // Shift with the left arrow is command 0 with the selection extended; backspace is command 9,
    // the same as deleteBackward:.
    EXPECT_EQ(m_w.log.commands[0].command, 0u);
    EXPECT_EQ(m_w.log.commands[0].extendSelection, 1u);
    EXPECT_EQ(m_w.log.commands[1].command, 9u);
    m_w.setTextInputClient(nullptr);
}

TEST_F(InputTest, ModifierChangesAndLiveState)
{
    m_ws.flagsChanged(*m_hw, 50, WINSYS::kPlatformShift);
    EXPECT_EQ(m_w.log.count(kEventModifiers), 1u);
    EXPECT_EQ(InputState::getSyncModifierKeys(), uint32_t(kModShift));
    m_ws.pressButton(*m_hw, 1, 1, 2);
    // The live state has one bit for each button: button number 2 gives 1 << 2 = 4, and the
    // release clears it.
    EXPECT_EQ(InputState::getSyncMouseButtons(), 4u);
    m_ws.releaseButton(*m_hw, 1, 1, 2);
    EXPECT_EQ(InputState::getSyncMouseButtons(), 0u);
    InputState::setModalKeyInput(true);
    EXPECT_TRUE(InputState::getModalKeyInput());
    // The setting is static and would otherwise carry over into later tests.
    InputState::setModalKeyInput(false);
}

TEST_F(InputTest, KeyEquivalentsReportModifiersAndHandleKeys)
{
    WINSYS::PlatformEvent flags;
    flags.type = WINSYS::ePlatformEvent::FlagsChanged;
    flags.modifierFlags = WINSYS::kPlatformOption;
    // A modifier change is reported to the window, but it never counts as a handled key
    // equivalent.
    EXPECT_FALSE(view()->performKeyEquivalent(flags));
    EXPECT_EQ(m_w.log.count(kEventModifiers), 1u);

    WINSYS::PlatformEvent key;
    key.type = WINSYS::ePlatformEvent::KeyDown;
    key.keyCode = kX_Escape;
    key.charactersIgnoringModifiers = U"\x1b";
    // The result follows the window: false as long as nothing takes the key down, true once the
    // handler below accepts it.
    EXPECT_FALSE(view()->performKeyEquivalent(key));
    m_w.log.handler = [](uint32_t id, EventData*) { return id == kEventKeyDown; };
    EXPECT_TRUE(view()->performKeyEquivalent(key));
    EXPECT_EQ(m_w.log.keyDowns.back().key, uint32_t(kKeyEscape));
}

TEST_F(InputTest, CursorsOfTheManager)
{
    ASSERT_TRUE(CursorManager::init());
    // Null selects the arrow of the system.
    CursorManager::setSystemCursor(nullptr);
    EXPECT_EQ(m_ws.currentCursor(), m_ws.systemCursor(WINSYS::eSystemCursor::Arrow));
    void* invisible = CursorManager::getStdCursor(CursorSupport::kInvisible);
    ASSERT_NE(invisible, nullptr);
    // A cursor pointer from the manager is the number of the window system's cursor in pointer
    // form, so it is cast back to look the cursor up.
    const WINSYS::Image* image = m_ws.cursorImage(uint64_t(uintptr_t(invisible)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    // The top byte of each pixel is its opacity; 0 everywhere makes the cursor invisible although
    // it has a normal size of 16 x 16.
    for (uint32_t p : image->pixels) EXPECT_EQ(p >> 24, 0u);
    m_w.setCursor(invisible);
    EXPECT_EQ(m_ws.currentCursor(), uint64_t(uintptr_t(invisible)));
    m_w.resetCursor();
    EXPECT_EQ(m_ws.currentCursor(), m_ws.systemCursor(WINSYS::eSystemCursor::Arrow));
    EXPECT_EQ(CursorManager::getStdCursor(CursorSupport::kIBeam),
              reinterpret_cast<void*>(uintptr_t(m_ws.systemCursor(WINSYS::eSystemCursor::IBeam))));
    CursorManager::deInit();
    // deInit has to give back the cursors that the manager created, and from then on a lookup
    // returns null.
    EXPECT_EQ(m_ws.cursorCount(), 0u);
    EXPECT_EQ(CursorManager::getStdCursor(0), nullptr);
    // Moving the pointer does not need the manager, so it still works after deInit.
    Cursor::setCursorPos(321, 123);
    EXPECT_EQ(m_ws.pointerX(), 321);
    EXPECT_EQ(m_ws.pointerY(), 123);
}
