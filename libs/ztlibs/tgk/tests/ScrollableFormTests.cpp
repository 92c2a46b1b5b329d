// The scrollable form: content following the viewport, events outside the work area, capture,
// drops and hit tests through the pane origin.
#include <gtest/gtest.h>

#include "FormTestSupport.h"
#include "ScrollableForm_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Holds one initialised form per test. Its viewport is 200 x 150 at the start, so the tests use x
// = 250 or 260 for a point outside the work area.
class ScrollableFormTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the form is built, and TearDown() goes the opposite way, so
        // the form lives entirely within the base fixture's set-up.
        ToolkitTest::SetUp();
        form = std::make_unique<ScrollableForm>();
        form->init();
    }
    void TearDown() override
    {
        form.reset();
        ToolkitTest::TearDown();
    }
    // Probe controls keep a pointer to this log. It is declared before the form and so destroyed
    // after it.
    EventLog log;
    std::unique_ptr<ScrollableForm> form;
};

TEST_F(ScrollableFormTest, StartsWithTheDefaultViewportOverTheDefaultContent)
{
    EXPECT_EQ(form->getVisibleSize(), GP::Point(200, 150));
    EXPECT_EQ(form->getViewport(), GP::Rect(0, 0, 200, 150));
}

TEST_F(ScrollableFormTest, ContentGrowsWithTheViewportAndShrinksBackPastTheOptimalSize)
{
    // The content starts at 300 x 200. The 400 x 300 viewport is larger in both directions, so the
    // resizable content is stretched to fill it.
    form->resize(GP::Point(300, 200));
    form->setResizable(true, GP::Point(0, 0));
    form->setVisibleSize(GP::Point(400, 300));
    EXPECT_EQ(form->getContentSize(), GP::Point(400, 300));
    // The optimal size is no lower limit: with a 300 x 200 viewport the content goes down to 300 x
    // 200, below 350 x 250.
    form->setOptimalSize(GP::Point(350, 250));
    form->setVisibleSize(GP::Point(300, 200));
    EXPECT_EQ(form->getContentSize(), GP::Point(300, 200));
    EXPECT_EQ(form->getVisibleSize(), GP::Point(300, 200));
}

TEST_F(ScrollableFormTest, PressOutsideTheWorkAreaIsConsumedWithALeave)
{
    auto* probe = new ProbeControl("c", &log, GP::Rect(0, 0, 100, 100));
    form->addControl(probe);
    auto outside = press(250, 10);
    // The press counts as handled although no control receives it, which the empty log confirms.
    EXPECT_TRUE(form->sendEvent(UIA::kEventMouseButton, &outside));
    EXPECT_TRUE(log.namesFor(UIA::kEventMouseButton).empty());
    EXPECT_EQ(outside.point.x, 250);  // restored
}

TEST_F(ScrollableFormTest, CapturedControlGetsMovesOutsideInContentCoordinates)
{
    // The content has to exceed the 200 x 150 viewport, or there would be no room to scroll to an
    // origin of -50.
    form->resize(GP::Point(600, 600));
    auto* probe = new ProbeControl("c", &log, GP::Rect(0, 0, 100, 100));
    form->addControl(probe);
    form->setOrigin(GP::Point(0, -50), true);
    // Without capture the move at x = 260 would lie outside the work area and not be passed to the
    // probe as a move.
    probe->setMouseCapture();
    auto move = moveTo(260, 20);
    form->sendEvent(UIA::kEventMouseMove, &move);
    // Content coordinates are the pointer minus the origin: x = 260 - 0 = 260 and y = 20 - (-50) =
    // 70.
    EXPECT_EQ(probe->lastPoint, GP::Point(260, 70));
    probe->releaseMouseCapture();
}

TEST_F(ScrollableFormTest, DropsAreNeverHandled)
{
    UIA::MouseEventData drop;
    // The point is well inside the viewport, so the refusal does not depend on where the drop
    // lands.
    drop.point = UIA::Point32{10, 10};
    EXPECT_FALSE(form->sendEvent(1301, &drop));
}

TEST_F(ScrollableFormTest, ScrolledContentIsHitThroughThePaneOrigin)
{
    form->resize(GP::Point(600, 600));
    // In content coordinates the probe covers y from 60 to 70. With the origin at -50 it appears
    // at 10 to 20, so the pointer at (10, 10) maps to (10, 60), on its top edge. Without the shift
    // the hit test would miss it.
    auto* probe = new ProbeControl("c", &log, GP::Rect(0, 60, 50, 70));
    probe->setAutomationID(5);
    form->addControl(probe);
    form->setOrigin(GP::Point(0, -50), true);
    ASSERT_EQ(form->getOrigin(), GP::Point(0, -50));
    int id = -1;
    EXPECT_EQ(form->getAutomationControlUnderPoint(GP::Point(10, 10), id), probe);
    auto click = press(10, 10);
    form->sendEvent(UIA::kEventMouseButton, &click);
    EXPECT_EQ(probe->lastPoint, GP::Point(10, 60));
}

// The pointer leaving the window from outside the work area (over a scroll bar, past the
// content) still tells the hovered control it left.
TEST_F(ScrollableFormTest, LeavingFromOutsideTheWorkAreaReachesTheHoveredControl)
{
    auto* probe = new ProbeControl("c", &log, GP::Rect(0, 0, 100, 100));
    form->addControl(probe);
    auto inside = moveTo(10, 10);
    // This move makes the probe the hovered control. Without it there would be nobody to tell
    // about the leave.
    form->sendEvent(UIA::kEventMouseMove, &inside);
    ASSERT_EQ(log.namesFor(UIA::kEventMouseEnter), std::vector<std::string>{"c"});
    UIA::MouseEventData leave;
    leave.point = UIA::Point32{250, 10};
    EXPECT_TRUE(form->sendEvent(UIA::kEventMouseLeave, &leave));
    EXPECT_EQ(log.namesFor(UIA::kEventMouseLeave), std::vector<std::string>{"c"});
}

// The wheel turns a control under the pointer that takes it; the pane scrolls with what no
// control takes.
TEST_F(ScrollableFormTest, WheelGoesToTheControlUnderThePointerBeforeThePaneScrolls)
{
    form->resize(GP::Point(600, 600));
    auto* knob = new ProbeControl("knob", &log, GP::Rect(0, 0, 50, 50));
    // Makes the knob take the wheel. The label keeps the default and lets it pass, which is the
    // difference between the two halves of the test.
    knob->answers = true;
    form->addControl(knob);
    auto* label = new ProbeControl("label", &log, GP::Rect(60, 0, 110, 50));
    form->addControl(label);
    UIA::MouseWheelEventData wheel;
    wheel.axis = 1;
    wheel.delta = -UIA::MouseWheelEventData::getDeltaUnit();
    wheel.point = UIA::Point32{10, 10};
    EXPECT_TRUE(form->sendEvent(UIA::kEventMouseWheel, &wheel));
    EXPECT_EQ(log.namesFor(UIA::kEventMouseWheel), std::vector<std::string>{"knob"});
    // The knob took the turn, so the pane must not scroll as well.
    EXPECT_EQ(form->getOrigin(), GP::Point(0, 0));
    EXPECT_EQ(wheel.point.x, 10);  // restored

    // x = 70 falls on the label, which spans 60 to 110.
    wheel.point = UIA::Point32{70, 10};
    EXPECT_TRUE(form->sendEvent(UIA::kEventMouseWheel, &wheel));
    // The log still holds the knob's entry from the first turn. The label is offered the event
    // too, and only after it declines does the pane scroll.
    EXPECT_EQ(log.namesFor(UIA::kEventMouseWheel), (std::vector<std::string>{"knob", "label"}));
    EXPECT_NE(form->getOrigin(), GP::Point(0, 0)) << "nobody took it: the pane scrolled";
}

}  // namespace
}  // namespace ZT::TGK::TEST
