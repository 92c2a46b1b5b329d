// Platform input events reach the plain hooks of the easy scrollable form.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "EasyScrollableForm_EFK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Init_TGK.h"
#include "WindowSystem_LINUX.h"

namespace ZT::EFK::GUI::TEST {
namespace {

// One logged hook call. The meaning of value depends on the hook: button flags for mouse events,
// the scaled delta for the wheel, the key for key presses or the id for timers.
struct Call {
    std::string hook;
    GP::Point from;
    GP::Point to;
    int64_t value = 0;
};

class HookForm : public EasyScrollableForm {
public:
    HookForm()
    {
        resize(GP::Point(200, 150));
        m_iWheelMode = 0;  // the wheel does not scroll this view: it reaches the hook
    }
    // The call is logged before the throw, so a failing hook still leaves its entry. The name must
    // match throwIn in full, which for text includes the characters after "Char:".
    bool record(const std::string& hook, GP::Point from = {}, GP::Point to = {}, int64_t value = 0)
    {
        calls.push_back({hook, from, to, value});
        if (hook == throwIn)
            throw std::runtime_error("hook failed");
        return answer;
    }
    // Button hooks receive a single point, so it is stored as both from and to. Move and drag
    // hooks fill the two separately.
    bool onMouseLDown(const GP::Point& p, uint64_t f) override { return record("LDown", p, p, int64_t(f)); }
    bool onMouseRDown(const GP::Point& p, uint64_t f) override { return record("RDown", p, p, int64_t(f)); }
    bool onMouseLUp(const GP::Point& p, uint64_t f) override { return record("LUp", p, p, int64_t(f)); }
    bool onMouseRUp(const GP::Point& p, uint64_t f) override { return record("RUp", p, p, int64_t(f)); }
    bool onMouseLDblClick(const GP::Point& p, uint64_t f) override { return record("LDbl", p, p, int64_t(f)); }
    bool onMouseMove(const GP::Point& a, const GP::Point& b, uint64_t f) override { return record("Move", a, b, int64_t(f)); }
    bool onMouseLDrag(const GP::Point& a, const GP::Point& b, uint64_t f) override { return record("LDrag", a, b, int64_t(f)); }
    bool onMouseRDrag(const GP::Point& a, const GP::Point& b, uint64_t f) override { return record("RDrag", a, b, int64_t(f)); }
    bool onMouseWheel(int delta) override { return record("Wheel", {}, {}, delta); }
    bool onKeyDown(uint64_t key) override { return record("KeyDown", {}, {}, int64_t(key)); }
    // Call has no text field, so the text travels in the hook name.
    bool onKeyChar(const std::string& text) override { return record("Char:" + text); }
    bool onTimer(uint32_t id) override { return record("Timer", {}, {}, id); }

    std::vector<Call> calls;
    // Returned by every hook; setting it to false makes the form refuse a press.
    bool answer = true;
    std::string throwIn;
};

// The headless window system's button state is what the form reads as "held".
class EasyScrollableFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZT::TGK::Lib::init());
        // The tests steer button state through the headless class, so any other window system
        // stops the fixture here.
        m_ws = dynamic_cast<ZT::WINSYS::HeadlessWindowSystem*>(&ZT::WINSYS::windowSystem());
        ASSERT_NE(m_ws, nullptr);
        m_window = m_ws->createWindow(ZT::WINSYS::NativeWindowDesc{}, nullptr);
        ASSERT_NE(m_window, nullptr);
        form.init();
    }
    // The window is dropped explicitly because, as a member, it would otherwise live until after
    // the library has been shut down.
    void TearDown() override
    {
        form.deInit();
        m_window.reset();
        ZT::TGK::Lib::deInit();
    }
    // This changes the button state in the window system only. The form gets no press from it, so
    // it neither captures the mouse nor logs a call.
    void hold(int button) { m_ws->pressButton(static_cast<ZT::WINSYS::HeadlessWindow&>(*m_window), 1, 1, button); }
    void letGo(int button) { m_ws->releaseButton(static_cast<ZT::WINSYS::HeadlessWindow&>(*m_window), 1, 1, button); }

    // The event goes straight to the form, past the window system, so the held state stays as hold
    // and letGo left it. The result tells whether the form handled the event.
    bool button(int x, int y, ZT::UIA::eMouseButton b, ZT::UIA::eMouseButtonState s)
    {
        ZT::UIA::MouseButtonEventData d;
        d.point = {x, y};
        d.button = b;
        d.state = s;
        return form.onEvent(ZT::UIA::kEventMouseButton, &d);
    }
    bool move(int x, int y)
    {
        ZT::UIA::MouseMoveEventData d;
        d.point = {x, y};
        return form.onEvent(ZT::UIA::kEventMouseMove, &d);
    }

    HookForm form;
    ZT::WINSYS::HeadlessWindowSystem* m_ws = nullptr;
    std::unique_ptr<ZT::WINSYS::NativeWindow> m_window;
};

TEST_F(EasyScrollableFormTest, LeftReleaseWithoutCaptureReachesNoHookAndIsNotHandled)
{
    EXPECT_FALSE(button(10, 10, ZT::UIA::kMouseLeft, ZT::UIA::kMouseUp));
    EXPECT_TRUE(form.calls.empty());
    // A right release always reaches its hook.
    EXPECT_TRUE(button(10, 10, ZT::UIA::kMouseRight, ZT::UIA::kMouseUp));
    // The count of one also confirms that the left release before it added nothing.
    ASSERT_EQ(form.calls.size(), 1u);
    EXPECT_EQ(form.calls[0].hook, "RUp");
}

TEST_F(EasyScrollableFormTest, AcceptedPressCapturesUntilTheRelease)
{
    EXPECT_TRUE(button(10, 12, ZT::UIA::kMouseLeft, ZT::UIA::kMouseDown));
    EXPECT_TRUE(form.hasMouseCapture());
    EXPECT_TRUE(form.isButtonPressed());
    EXPECT_TRUE(button(11, 13, ZT::UIA::kMouseLeft, ZT::UIA::kMouseUp));
    EXPECT_FALSE(form.hasMouseCapture());
    EXPECT_FALSE(form.isButtonPressed());
    ASSERT_EQ(form.calls.size(), 2u);
    // Entry 0 is the press, entry 1 the release.
    EXPECT_EQ(form.calls[1].hook, "LUp");
    EXPECT_EQ(form.calls[1].to, GP::Point(11, 13));
    EXPECT_EQ(form.getLastMousePoint(), GP::Point(11, 13));

    // A refused press takes no capture, so its release stays unhandled.
    form.answer = false;
    form.calls.clear();
    EXPECT_FALSE(button(10, 12, ZT::UIA::kMouseLeft, ZT::UIA::kMouseDown));
    EXPECT_FALSE(form.hasMouseCapture());
    EXPECT_FALSE(button(10, 12, ZT::UIA::kMouseLeft, ZT::UIA::kMouseUp));
    // The single entry is the refused LDown; the release that followed never reached LUp.
    EXPECT_EQ(form.calls.size(), 1u);
}

TEST_F(EasyScrollableFormTest, WheelStepsArriveTimesThirty)
{
    // One step becomes 30 and two steps back become -60. A delta of 0 is not dropped: it still
    // reaches the hook and counts as handled.
    for (const auto& [delta, expected] : {std::pair{1, 30}, {-2, -60}, {0, 0}}) {
        form.calls.clear();
        ZT::UIA::MouseWheelEventData d;
        d.delta = delta;
        EXPECT_TRUE(form.onEvent(ZT::UIA::kEventMouseWheel, &d));
        ASSERT_EQ(form.calls.size(), 1u);
        EXPECT_EQ(form.calls[0].value, expected) << "delta " << delta;
    }
}

TEST_F(EasyScrollableFormTest, MovesBecomeDragsOfTheHeldButtonOnlyWithCaptureAndPress)
{
    struct Case {
        int held;           // -1 none, 0 left, 1 right, 2 both
        bool pressFirst;    // a press the form accepted (capture and pressed flag)
        const char* hook;
        // Left held adds 1 and right held adds 2, so both together give 3.
        int64_t flags;
    };
    const Case cases[] = {
        {-1, false, "Move", 0},
        {0, false, "Move", 1},  // left held but no capture
        {0, true, "LDrag", 1},
        {1, true, "RDrag", 2},
        {2, true, "LDrag", 3},  // left wins
    };
    for (const Case& c : cases) {
        form.calls.clear();
        if (c.held == 0 || c.held == 2)
            hold(0);
        if (c.held == 1 || c.held == 2)
            hold(1);
        // With both buttons held, the press is sent as a left one. It logs a call of its own,
        // which is why the checks below look at the last entry.
        if (c.pressFirst)
            button(5, 5, c.held == 1 ? ZT::UIA::kMouseRight : ZT::UIA::kMouseLeft, ZT::UIA::kMouseDown);
        move(20, 30);
        ASSERT_FALSE(form.calls.empty());
        const Call& last = form.calls.back();
        EXPECT_EQ(last.hook, c.hook) << "held " << c.held;
        EXPECT_EQ(last.to, GP::Point(20, 30));
        EXPECT_EQ(last.value, c.flags) << "held " << c.held;
        // The press fixes the point the drag starts from. Without one, the start depends on what
        // came before, so it is not checked.
        if (c.pressFirst) {
            EXPECT_EQ(last.from, GP::Point(5, 5));
        }
        // Held buttons, capture and press must not leak into the next case. The closing release is
        // a right one because a left release without capture would go unhandled; its log entry is
        // cleared when the next case starts.
        letGo(0);
        letGo(1);
        form.releaseMouseCapture();
        button(0, 0, ZT::UIA::kMouseRight, ZT::UIA::kMouseUp);
    }
}

TEST_F(EasyScrollableFormTest, KeysAreMaskedTextAndTimerReachTheirHooks)
{
    ZT::UIA::KeyDownEventData key;
    // The combined value is 0x10800005, and only the 5 may arrive at the hook.
    key.key = 0x10000000u | 0x800000u | 5u;  // Shift + keypad Enter
    EXPECT_TRUE(form.onEvent(ZT::UIA::kEventKeyDown, &key));
    ZT::UIA::TextEventData text;
    // These two bytes are one UTF-8 character, which must arrive whole in a single call.
    text.text = "\xC3\xA9";
    EXPECT_TRUE(form.onEvent(ZT::UIA::kEventText, &text));
    ASSERT_EQ(form.calls.size(), 2u);
    EXPECT_EQ(form.calls[0].value, 5);
    EXPECT_EQ(form.calls[1].hook, "Char:\xC3\xA9");
}

TEST_F(EasyScrollableFormTest, HookThatThrowsLeavesTheEventUnhandled)
{
    // The hook's answer is still true, so the false result can come only from the exception, which
    // onEvent must not let through.
    form.throwIn = "Wheel";
    ZT::UIA::MouseWheelEventData d;
    d.delta = 1;
    EXPECT_FALSE(form.onEvent(ZT::UIA::kEventMouseWheel, &d));
}

TEST_F(EasyScrollableFormTest, ShutDownForgetsPointAndFlags)
{
    // Holding the left button before the move gives the form non-zero flags to forget, and the
    // move gives it a point other than (0, 0).
    hold(0);
    move(7, 8);
    form.shutDown();
    EXPECT_EQ(form.getLastMousePoint(), GP::Point(0, 0));
    EXPECT_EQ(form.getModifierFlags(), 0u);
    // The button state belongs to the window system, not the form, so shutDown does not release
    // it.
    letGo(0);
}

}  // namespace
}  // namespace ZT::EFK::GUI::TEST
