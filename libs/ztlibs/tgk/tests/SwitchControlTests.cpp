// The switch: the button modes, the strip's frame groups, the link and its failure box, records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Assertion_GP.h"
#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "GenericControl_TGK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Message_GP.h"
#include "ResourceManager_TGK.h"
#include "SwitchControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Drives a SwitchControl with mouse, timer and capture events and compares the notices it sends,
// kept as rows of id, causing event and value. A letter script in the fixture plays whole
// gestures, so a button mode is described by a short string and its expected rows. Further groups
// read records of old and current versions and compare them through the bytes they write back, and
// draw from a picture strip whose colours name the frame. Tests that may open a link install a
// headless window system first.
struct Notice {
    uint32_t id, event, value;
    bool operator==(const Notice& o) const { return id == o.id && event == o.event && value == o.value; }
};
// gtest finds this operator through the namespace of Notice and uses it to print readable rows
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Notice& n)
{
    return os << "{" << n.id << ", " << n.event << ", " << n.value << "}";
}

// Keeps value notices and edit brackets apart, so the mode table lists values only and the bracket
// order is checked separately.
class Recorder : public ControlListener {
public:
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        // The id decides whether the data is a SwitchValueEventData; the downcast is valid only
        // for value notices.
        if (eventId == kListenerValue)
            values.push_back({eventId, data->event, static_cast<SwitchValueEventData*>(data)->value});
        else
            edits.push_back(eventId);
        return handles;
    }
    std::vector<Notice> values;
    std::vector<uint32_t> edits;
    // The answer given to the control. True claims the notice, which keeps link mode from opening
    // its link.
    bool handles = false;
};

// Drives a switch inside a bare form with letters: P press, R release inside, O release outside,
// D double-click, r right press, u right release, T timer firing.
class SwitchModeTest : public ::testing::Test {
protected:
    // Also called in the middle of a test by the mode table, which pairs it with TearDown to
    // attach the switch afresh.
    void SetUp() override
    {
        sw.setPosition(GP::Rect(0, 0, 20, 10));
        sw.setEnable(true);
        sw.onInit(&form);
        sw.addEventListener(&rec);
    }
    void TearDown() override { sw.onDestroy(); }
    // Sends one event per letter and keeps each mouse answer in handled. Timer events are not kept
    // there but have to be accepted, so T belongs only where a held press is repeating.
    void run(const std::string& actions)
    {
        for (char a : actions) {
            if (a == 'T') {
                UIA::TimerEventData timer;
                EXPECT_TRUE(sw.onEvent(UIA::kEventTimer, &timer));
                continue;
            }
            UIA::MouseButtonEventData mouse;
            mouse.point = {5, 5};
            mouse.button = (a == 'r' || a == 'u') ? UIA::kMouseRight : UIA::kMouseLeft;
            // P and r press, D double-clicks, and the remaining letters R, O and u release.
            mouse.state = (a == 'P' || a == 'r') ? UIA::kMouseDown : a == 'D' ? UIA::kMouseDoubleClick : UIA::kMouseUp;
            // x = 25 lies outside the switch, which is 20 wide.
            if (a == 'O')
                mouse.point = {25, 5};
            handled.push_back(sw.onEvent(UIA::kEventMouseButton, &mouse));
            // Records the capture for P only. A double-click or a right press adds no entry.
            if (mouse.state == UIA::kMouseDown && mouse.button == UIA::kMouseLeft)
                capturedAfterPress.push_back(form.getCaptureControl() == &sw);
        }
    }

    Form form;
    SwitchControl sw;
    Recorder rec;
    std::vector<bool> handled;
    std::vector<bool> capturedAfterPress;
};

// Plays one script per mode. In PTTTR the press reports, the first timer event goes to the initial
// delay and the next two report; the release is silent. In POPR with the pressed look, the release
// outside takes the flip back unreported, so the second press and release end at 1 again.
TEST_F(SwitchModeTest, ModeTable)
{
    constexpr uint32_t B = UIA::kEventMouseButton, T = UIA::kEventTimer, V = kListenerValue;
    struct Case {
        const char* name;
        uint32_t mode;
        bool pressedLook;
        const char* actions;
        std::vector<Notice> expected;
        bool captures;
    } cases[] = {
        {"push toggles at the press only", 0, false, "PRPR", {{V, B, 1}, {V, B, 0}}, true},
        {"push and release reports both", 1, false, "PR", {{V, B, 1}, {V, B, 1}}, true},
        {"pressed look flips back at release", 1, true, "PR", {{V, B, 1}, {V, B, 0}}, true},
        {"auto-repeat skips the initial delay", 2, false, "PTTTR", {{V, B, 1}, {V, T, 1}, {V, T, 1}}, true},
        {"immediate reports every button event", 3, false, "PRDru", {{V, B, 0}, {V, B, 0}, {V, B, 0}, {V, B, 0}, {V, B, 0}}, false},
        {"release inside reports, outside not", 4, false, "PRPO", {{V, B, 1}}, true},
        {"release inside flips only inside with pressed look", 4, true, "POPR", {{V, B, 1}}, true},
        {"link reports press and release", 5, false, "PR", {{V, B, 1}, {V, B, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Detaches the switch so that mode, look and link are set between two rounds, and SetUp
        // then attaches it again.
        TearDown();
        // SetUp adds the recorder once more. Without this removal it would be registered twice and
        // each notice would count double.
        sw.removeEventListener(&rec);
        // Assigning a fresh value keeps the address, so the pointer that SetUp registers is the
        // same object.
        rec = Recorder{};
        handled.clear();
        capturedAfterPress.clear();
        sw.setValue(0);
        sw.setButtonMode(c.mode);
        sw.setPressedLook(c.pressedLook);
        sw.setLink("https://example.org/");
        SetUp();
        // The link row opens its address on release. The headless system takes that request, so no
        // browser starts, and the scope ends with each round.
        WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
        WINSYS::ScopedWindowSystem scope{ws};
        run(c.actions);
        EXPECT_EQ(rec.values, c.expected);
        for (bool h : handled)
            EXPECT_TRUE(h);
        for (bool captured : capturedAfterPress)
            EXPECT_EQ(captured, c.captures);
        EXPECT_EQ(form.getCaptureControl(), nullptr);  // every press ended
        EXPECT_EQ(form.getTimerListenerCount(), 0u);
        EXPECT_EQ(sw.getEditDepth(), 0u);
        EXPECT_FALSE(sw.isPressActive());
    }
}

// The timer listener exists just for the time of the press, and the edit brackets follow the same
// span.
TEST_F(SwitchModeTest, AutoRepeatListensToTheFormTimerOnlyWhileHeld)
{
    sw.setButtonMode(SwitchControl::eAutoRepeat);
    sw.setRepeatInterval(3);
    run("P");
    EXPECT_EQ(form.getTimerListenerCount(), 1u);
    EXPECT_EQ(rec.edits, std::vector<uint32_t>{kListenerEditBegin});
    run("R");
    EXPECT_EQ(form.getTimerListenerCount(), 0u);
    EXPECT_EQ(rec.edits, (std::vector<uint32_t>{kListenerEditBegin, kListenerEditEnd}));
    // Disabling while held stops the repeat too.
    run("P");
    // No release will be accepted from a disabled switch, so disabling has to end the press and
    // stop the timer itself.
    sw.setEnable(false);
    EXPECT_EQ(form.getTimerListenerCount(), 0u);
    EXPECT_FALSE(sw.isPressActive());
}

// Events that are not used are answered with false and leave the value alone. With double-click as
// press turned on, D toggles 0 to 1 like a normal press, and the release adds no notice in this
// mode.
TEST_F(SwitchModeTest, IgnoredButtonEvents)
{
    run("ru");  // left button only
    sw.setDoubleClickAsPress(false);
    run("D");
    EXPECT_EQ(handled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(rec.values.empty());
    EXPECT_EQ(sw.getValue(), 0u);
    sw.setDoubleClickAsPress(true);
    run("DR");
    EXPECT_EQ(rec.values, (std::vector<Notice>{{kListenerValue, UIA::kEventMouseButton, 1}}));
}

TEST_F(SwitchModeTest, CaptureLossEndsThePressAndTheGesture)
{
    sw.setButtonMode(SwitchControl::ePushAndRelease);
    run("P");
    // Capture loss comes without mouse data, so there is no point to test against the switch. The
    // press is closed but the report that a release makes in this mode is left out, and the single
    // value notice is the one from the press.
    EXPECT_TRUE(sw.onEvent(kEventCaptureLost, nullptr));
    EXPECT_FALSE(sw.isPressActive());
    EXPECT_EQ(sw.getEditDepth(), 0u);
    EXPECT_EQ(rec.values.size(), 1u);  // no data: the release reports nothing
    // With the capture already gone there is nothing left to release.
    EXPECT_FALSE(sw.doReleaseMouseCapture(UIA::kEventMouseButton, nullptr));
}

// Follows a link press through its three outcomes: the address is launched, a listener claims the
// notice, or the launch is refused and a message box appears.
TEST_F(SwitchModeTest, LinkOpensUnlessHandledAndARefusedLaunchShowsTheBox)
{
    struct Box {
        std::string text;
        GP::Message::eType type;
        GP::Message::eButton button;
        GP::Message::eIcon icon;
        bool titled;
    };
    std::vector<Box> boxes;
    // The functor is static and holds boxes by reference, so it has to be cleared before this test
    // returns. Answering here also keeps a real box from blocking the run.
    GP::Message::s_showMessageFunctor = [&](GP::CharSequence<char> text, GP::Message::eType type,
                                            GP::Message::eButton b, GP::Message::eIcon icon, const char* title) {
        boxes.push_back({text.str(), type, b, icon, title != nullptr});
        return GP::Message::eButtonOk;
    };
    WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem scope{ws};
    sw.setButtonMode(SwitchControl::eLink);
    sw.setLink("https://example.org/a");
    run("PR");
    ASSERT_EQ(ws.launchRequests().size(), 1u);
    EXPECT_EQ(ws.launchRequests()[0].path, "https://example.org/a");
    EXPECT_TRUE(ws.launchRequests()[0].isURL);
    // From here the listener claims the notice, so the launch count stays at 1 and no box is
    // shown.
    rec.handles = true;
    run("PR");
    EXPECT_EQ(ws.launchRequests().size(), 1u);
    EXPECT_TRUE(boxes.empty());
    rec.handles = false;
    // Text that is not an address makes no launch request at all; the box is the only sign of the
    // failure.
    sw.setLink("not a link");
    run("PR");
    EXPECT_EQ(ws.launchRequests().size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Problems while starting the Internet browser!");
    EXPECT_EQ(boxes[0].type, GP::Message::eOk);
    EXPECT_EQ(boxes[0].button, GP::Message::eButtonNone);
    EXPECT_EQ(boxes[0].icon, GP::Message::eIconInformation);
    EXPECT_FALSE(boxes[0].titled);  // the application's name
    EXPECT_EQ(sw.getValue(), 1u);
    GP::Message::s_showMessageFunctor = nullptr;
}

// Capture belongs to the form, so without one a later release might never arrive. The switch ends
// the press itself within the same event, which gives two value notices and closed brackets.
TEST(SwitchNoFormTest, APressWithoutAFormEndsAtOnce)
{
    SwitchControl sw;
    sw.setPosition(GP::Rect(0, 0, 20, 10));
    sw.setEnable(true);
    sw.setButtonMode(SwitchControl::ePushAndRelease);
    Recorder rec;
    sw.addEventListener(&rec);
    // Button and state keep their defaults, which act as a left press.
    UIA::MouseButtonEventData mouse;
    mouse.point = {5, 5};
    EXPECT_TRUE(sw.onEvent(UIA::kEventMouseButton, &mouse));
    EXPECT_EQ(rec.values.size(), 2u);  // press and the emulated release
    EXPECT_FALSE(sw.isPressActive());
    EXPECT_EQ(sw.getEditDepth(), 0u);
    EXPECT_EQ(rec.edits, (std::vector<uint32_t>{kListenerEditBegin, kListenerEditEnd}));
}

Bytes textPanelRecord(const std::string& text)
{
    // The text is stored as its length and then its bytes without a terminator: "Go" adds the
    // number 2 and two bytes.
    return Le()
        .u32(2)
        .u32(1).u32(1).u32(0xFF336699).u32(1).u32(0)
        .u32(2).u32(1).u32(0).u32(0).u32(0).u32(uint32_t(text.size())).raw(Bytes(text.begin(), text.end()))
        .s32(2).s32(3).s32(4).s32(5)
        .b;
}

Bytes withControl(const Bytes& rest)
{
    // The rectangle has to match the one used for the expected switch in the older version test,
    // because whole records are compared.
    Bytes bytes = baseControlRecord(GP::Rect(0, 0, 10, 10));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Turns the state of a switch into bytes, so two switches can be compared in every stored field at
// once.
Bytes written(SwitchControl& sw)
{
    WriteStream out;
    EXPECT_TRUE(sw.write(out));
    return out.bytes();
}

TEST(SwitchRecordTest, Version11WritesBackByteForByte)
{
    // After the panel come the value 1, five flags, mode 5, repeat interval 7, initial delay 2,
    // the double-click flag and the link with its length. Interval and delay differ, so swapping
    // them would show in the bytes.
    const Bytes bytes = withControl(Le()
                                        .u32(11).s32(2).s32(-3)
                                        .raw(textPanelRecord("Go"))
                                        .u32(1).u8(0).u8(1).u8(1).u8(0).u8(1)
                                        .u32(5).u32(7).u32(2).u8(0)
                                        .u32(4).raw(Bytes{'h', 't', ':', 'x'})
                                        .b);
    SwitchControl sw;
    ReadStream in(bytes);
    ASSERT_TRUE(sw.read(in));
    EXPECT_EQ(sw.getLink(), "ht:x");
    EXPECT_EQ(sw.getButtonMode(), 5u);
    EXPECT_EQ(sw.getValue(), 1u);
    EXPECT_EQ(written(sw), bytes);
}

TEST(SwitchRecordTest, OlderVersionsReadAsTheCurrentState)
{
    // value 1, picture 9 (draw mode 2), toggle off, hover look, left button only, mode 4,
    // interval 5, delay 6, double-click as press off (versions 5 and 6 keep it on).
    auto expected = [](bool doubleClick) {
        // Builds the expected state through the setters and the current writer, so an old record
        // has to lead to the same switch as setting it up by hand.
        SwitchControl sw;
        sw.setPosition(GP::Rect(0, 0, 10, 10));
        sw.setValue(1);
        sw.getPanel().setDrawMode(DETAIL::PanelItem::ePicture);
        sw.getPanel().getPictureRef().assignID(9);
        sw.setToggle(false);
        sw.setHoverLook(true);
        sw.setButtonMode(4);
        sw.setRepeatInterval(5);
        sw.setInitialDelay(6);
        sw.setDoubleClickAsPress(doubleClick);
        return written(sw);
    };
    // Versions 5 and 6 share this tail. Its last three words are mode 4, interval 5 and delay 6;
    // no double-click field follows, which is why that option stays on.
    const Bytes v6Tail = Le().u32(0).u32(0).u32(0).u32(0)
                             .u32(0).u32(7).u32(0).u32(0).u32(9).u32(2).u32(4).u32(5).u32(6).b;
    // Version 5 has one more word, 77, in front of the value. It has no place in the current state
    // and must be skipped, or the value and picture id would be read one word too early.
    struct Case {
        uint32_t version;
        Bytes rest;
        bool doubleClick;
    } cases[] = {
        {8, Le().u32(8).u32(1).u32(9).u8(0).u8(1).u8(0).u8(0).u8(1).u32(4).u32(5).u32(6).u8(0).b, false},
        {7, Le().u32(7).u32(1).u32(9).u32(3).u32(3).u32(3).u8(1).u8(0).u8(1).u8(0).u8(0).u8(0).u8(1)
                .u32(4).u32(5).u32(6).u8(0).b, false},
        {6, Le().u32(6).u32(1).u32(9).raw(v6Tail).b, true},
        {5, Le().u32(5).u32(77).u32(1).u32(9).raw(v6Tail).b, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SwitchControl sw;
        ReadStream in(withControl(c.rest));
        ASSERT_TRUE(sw.read(in));
        EXPECT_EQ(sw.getPictureID(), 9u);
        EXPECT_EQ(written(sw), expected(c.doubleClick));
    }
    // Version 9 has the text panel but no link; version 10 adds the link at the end. Both lack the
    // two numbers that version 11 puts before the panel, and these are written back as 1 and 1.
    for (uint32_t version : {9u, 10u}) {
        SCOPED_TRACE(version);
        Le rest;
        rest.u32(version).raw(textPanelRecord("Go")).u32(1).u8(0).u8(1).u8(1).u8(0).u8(1).u32(5).u32(7).u32(2).u8(0);
        if (version == 10)
            rest.u32(1).raw(Bytes{'L'});
        SwitchControl sw;
        ReadStream in(withControl(rest.b));
        ASSERT_TRUE(sw.read(in));
        EXPECT_EQ(sw.getLink(), version == 10 ? "L" : "");
        EXPECT_EQ(written(sw), withControl(Le().u32(11).s32(1).s32(1).raw(textPanelRecord("Go"))
                                               .u32(1).u8(0).u8(1).u8(1).u8(0).u8(1).u32(5).u32(7).u32(2).u8(0)
                                               .u32(version == 10 ? 1 : 0).raw(version == 10 ? Bytes{'L'} : Bytes{})
                                               .b));
    }
}

// Versions 0 to 4 are refused with false and a version above 11 raises an assertion.
TEST(SwitchRecordTest, RefusedVersionsAndTruncation)
{
    for (uint32_t version = 0; version <= 4; ++version) {
        SwitchControl sw;
        ReadStream in(withControl(Le().u32(version).u32(0).u32(0).u32(0).b));
        EXPECT_FALSE(sw.read(in)) << version;
    }
    SwitchControl newer;
    ReadStream in12(withControl(Le().u32(12).b));
    EXPECT_THROW(newer.read(in12), GP::Assertion::exception);
    SwitchControl cut;
    // A version 8 record that stops after its first flag byte. Running out of data has to make the
    // read fail, not leave the remaining fields at their defaults with a success.
    ReadStream inCut(withControl(Le().u32(8).u32(1).u32(9).u8(0).b));
    EXPECT_FALSE(cut.read(inCut));
}

using SwitchFormTest = ToolkitTest;

// Writes a form with one switch under each registered name, reads it back and writes it again.
TEST_F(SwitchFormTest, BothRegisteredNamesReadBackInAFormByteForByte)
{
    Form form;
    for (const auto& [name, id] : {std::pair<const char*, uint32_t>{"Switch", 1}, {"switch.dll", 2}}) {
        auto* sw = dynamic_cast<SwitchControl*>(Control::createObject(name));
        ASSERT_NE(sw, nullptr) << name;
        sw->setID(id);
        // The id sets the row: switch 1 takes 20 to 36, switch 2 takes 40 to 56.
        sw->setPosition(GP::Rect(0, int32_t(id) * 20, 40, int32_t(id) * 20 + 16));
        sw->setButtonMode(SwitchControl::eLink);
        sw->setLink("https://example.org/");
        sw->getPanel().setText("Go");
        form.addControl(sw);
    }
    WriteStream first;
    ASSERT_TRUE(form.write(first));
    Form back;
    ReadStream in(first.bytes());
    ASSERT_TRUE(back.read(in));
    for (uint32_t id : {1u, 2u}) {
        auto* sw = dynamic_cast<SwitchControl*>(back.getControl(id));
        ASSERT_NE(sw, nullptr) << id;
        EXPECT_EQ(sw->getLink(), "https://example.org/");
    }
    // The switch keeps the name it was created with. Writing the other registered name instead
    // would change the bytes and break the comparison below.
    EXPECT_EQ(back.getControl(2)->getClassName(), "switch.dll");
    WriteStream second;
    ASSERT_TRUE(back.write(second));
    EXPECT_EQ(second.bytes(), first.bytes());
}

// A strip of 7 frames of 10 x 10 (frame k filled with colour k + 1) as picture 9.
class SwitchStripTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        Props props;
        // Seven frames are 3 x 2 + 1: two values for each of the normal, pressed and hovered
        // looks, and one disabled frame.
        props.frames = 7;
        add("PM  ", 1, tableRecord(3, {{9, propsRecord(props)}}));
        // The row gives the colour: y = 35 is in frame 3 and gets 35 / 10 + 1 = 4 in the low bits.
        add("XTGA", 9, tgaFile(10, 70, [](int, int y) { return 0xFF000000u | uint32_t(y / 10 + 1); }));
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(rm.init(1, 1));
        form.setResourceManager(&rm);
    }
    void TearDown() override
    {
        // The manager is closed before the base class removes the resources it was reading.
        rm.deInit();
        ResourceTest::TearDown();
    }
    ResourceManager rm;
    Form form;
};

// A frame is the start of the look's group plus the value, held to the last frame of the group.
// Groups start at 0, 2 and 4, so hovered with value 1 is 4 + 1 = 5 and pressed with value 1 is 2 +
// 1 = 3. The disabled look ignores both and takes frame 6.
TEST_F(SwitchStripTest, FrameGroupsAndFrameChoice)
{
    SwitchControl sw;
    sw.setPosition(GP::Rect(0, 0, 50, 50));
    sw.setEnable(true);
    sw.getPanel().setDrawMode(DETAIL::PanelItem::ePicture);
    sw.getPanel().getPictureRef().assignID(9);
    sw.setPressedLook(true);
    sw.setHoverLook(true);
    sw.setDisabledFrame(true);
    sw.onInit(&form);
    ASSERT_NE(sw.getPicture(), nullptr);
    // onInit shrinks the control from 50 x 50 to one frame of the strip.
    EXPECT_EQ(sw.getPosition(), GP::Rect(0, 0, 10, 10));
    EXPECT_EQ(sw.getFramesPerGroup(), 2u);
    // Draws the switch and turns the colour back into a frame number: 0xFF000006 - 0xFF000001 = 5.
    // It checks the drawing itself, next to the choice made by chooseFrame.
    auto drawn = [&]() {
        UIA::Picture target;
        EXPECT_TRUE(target.setSize(10, 10, false));
        sw.onDraw(target);
        return target.getPixelUC(5, 5) - 0xFF000001u;
    };
    struct Case {
        const char* name;
        uint32_t value;
        bool hovered, pressed, enabled;
        uint32_t frame;
    } cases[] = {
        {"normal", 1, false, false, true, 1},
        {"value past the group", 7, false, false, true, 1},
        {"pressed", 0, false, true, true, 2},
        {"hovered value 1", 1, true, false, true, 5},
        {"pressed wins over hovered", 1, true, true, true, 3},
        {"disabled", 1, true, false, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round ended with the switch disabled, so it has to be enabled before it
        // takes events again.
        sw.setEnable(true);
        sw.setValue(c.value);
        if (c.hovered)
            sw.onEvent(UIA::kEventMouseEnter, nullptr);
        if (c.pressed) {
            // With toggling off the press leaves the value from the table unchanged, so only the
            // look differs.
            sw.setToggle(false);
            UIA::MouseButtonEventData mouse;
            sw.onEvent(UIA::kEventMouseButton, &mouse);
        }
        sw.setEnable(c.enabled);
        EXPECT_EQ(sw.chooseFrame(), c.frame);
        EXPECT_EQ(drawn(), c.frame);
        // No release was sent, so this is also what ends a press before the next row.
        sw.setEnable(false);  // resets the looks
    }
    sw.onDestroy();
}

}  // namespace
}  // namespace ZT::TGK::TEST
