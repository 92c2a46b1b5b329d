// The pane's input: hit zones, drags with the fine factor, paging and repeats on timer ticks,
// releases, the corner and the wheel's carry.
#include <gtest/gtest.h>

#include "Control_TGK.h"
#include "EventData_UIA.h"
#include "ScrollablePaneTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::ScrollablePane;

// Drives a TestPane by filling event structs, passing them to handleScrollablePaneEvent and then
// reading the origin, work mode, capture flag and timer list. A press on a bar sets the work mode,
// moves and ticks act on that mode, and a release or a capture loss ends it. Ticks are sent by
// hand, so repeat delays are counted in ticks and no clock is involved. The tests call
// recalcLayout before the first event, because the hit zones come from the laid-out rectangles.
bool press(ScrollablePane& pane, int x, int y, uint32_t modifiers = 0, UIA::eMouseButtonState state = UIA::kMouseDown)
{
    UIA::MouseButtonEventData e;
    e.point = {x, y};
    e.modifiers = modifiers;
    e.state = state;
    return pane.handleScrollablePaneEvent(UIA::kEventMouseButton, &e);
}
// The point (0, 0) lies off the bars in these layouts, so a true result comes from the active work
// mode and not from where the button goes up.
bool release(ScrollablePane& pane) { return press(pane, 0, 0, 0, UIA::kMouseUp); }
bool move(ScrollablePane& pane, int x, int y, uint32_t modifiers = 0)
{
    UIA::MouseMoveEventData e;
    e.point = {x, y};
    e.modifiers = modifiers;
    return pane.handleScrollablePaneEvent(UIA::kEventMouseMove, &e);
}
// A delta of 1000 is one step of 10 pixels. Axis 1 is vertical and axis 0 horizontal, until wheel
// mode 2 swaps them.
bool wheel(ScrollablePane& pane, int32_t delta, uint32_t axis = 1, uint32_t modifiers = 0)
{
    UIA::MouseWheelEventData e;
    e.delta = delta;
    e.axis = axis;
    e.modifiers = modifiers;
    return pane.handleScrollablePaneEvent(UIA::kEventMouseWheel, &e);
}
bool tick(ScrollablePane& pane) { return pane.handleScrollablePaneEvent(UIA::kEventTimer, nullptr); }

TEST(ScrollablePaneInputTest, SmallHandleZoneReachesThreePixelsEachSide)
{
    // Work area 100 high over 900: a handle of 90 * 100 / 900 = 10 pixels, away from the track's ends.
    TestPane pane(GP::Rect(0, 0, 100, 100), 50, 900);
    pane.recalcLayout();
    pane.setOrigin(GP::Point(0, -400), false);
    const GP::Rect h = pane.getVertHandleRect();
    ASSERT_EQ(h.bottom - h.top, 10);
    // At -400 half of the 800 pixel range is used, so the handle sits halfway along its 80 pixels
    // of travel, at 45 to 55 with the bottom exclusive. The probes are rows 42, 45, 54 and 57. No
    // move comes between press and release, so the origin and h stay valid for the next round.
    for (int y : {h.top - 3, h.top, h.bottom - 1, h.bottom + 2}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(press(pane, 93, y));
        EXPECT_EQ(pane.getWorkMode(), ScrollablePane::eDragVert);
        EXPECT_TRUE(pane.hasMouseCapture());
        EXPECT_TRUE(release(pane));
        EXPECT_FALSE(pane.hasMouseCapture());
    }
    EXPECT_TRUE(press(pane, 93, h.bottom + 3));
    EXPECT_EQ(pane.getWorkMode(), ScrollablePane::ePageDown);
    release(pane);
    EXPECT_FALSE(release(pane)) << "a release without a work mode is not used";
    EXPECT_FALSE(press(pane, 40, 40)) << "the work area is the owner's";
}

TEST(ScrollablePaneInputTest, TrackPressPagesAtOnceOnTickTenThenEveryTickUntilThePressPoint)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 50, 1000);
    pane.recalcLayout();
    ASSERT_TRUE(press(pane, 93, 80));
    EXPECT_EQ(pane.getOrigin().y, -100) << "one page at once";
    EXPECT_EQ(pane.timers.size(), 1u);
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(tick(pane));
    EXPECT_EQ(pane.getOrigin().y, -100);
    tick(pane);
    EXPECT_EQ(pane.getOrigin().y, -200) << "tenth tick";
    tick(pane);
    EXPECT_EQ(pane.getOrigin().y, -300) << "then every tick";
    // More ticks than paging can use. The handle is 9 pixels high with 81 of travel over a range
    // of 900: at -700 it covers 68 to 77, at -800 it covers 77 to 86. Row 80 is then under it, one
    // page before the end at -900.
    for (int i = 0; i < 20; ++i)
        tick(pane);
    EXPECT_GE(80, pane.getVertHandleRect().top);
    EXPECT_LT(80, pane.getVertHandleRect().bottom) << "paging stopped at the press point";
    const int32_t stopped = pane.getOrigin().y;
    EXPECT_GT(stopped, -900);
    ASSERT_TRUE(release(pane));
    EXPECT_TRUE(pane.timers.empty());
    EXPECT_EQ(pane.getWorkMode(), ScrollablePane::eNone);
}

TEST(ScrollablePaneInputTest, SecondRepeatPressKeepsOneTimer)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 50, 1000);
    pane.recalcLayout();
    press(pane, 93, 80);
    press(pane, 93, 90);
    // TestPane appends an id on every setTimer and erases one match on deleteTimer, so a timer set
    // twice would show here and again as a leftover after the release.
    EXPECT_EQ(pane.timers.size(), 1u);
    release(pane);
    EXPECT_TRUE(pane.timers.empty());
}

TEST(ScrollablePaneInputTest, ShiftDragContinuesFromTheCurrentPositionAtATenth)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 50, 1000);
    pane.recalcLayout();
    const GP::Rect h = pane.getVertHandleRect();
    ASSERT_TRUE(press(pane, 93, h.top + 2));
    move(pane, 93, h.top + 12);  // 10 px down at ratio 0.1: 100 px of content
    EXPECT_EQ(pane.getOrigin().y, -100);
    // Scaling the whole 20 px since the press by a tenth would throw the origin back to -20.
    // Taking this point as the new anchor keeps it at -100, and only later movement counts.
    move(pane, 93, h.top + 22, UIA::kModShift);  // re-anchored here: no jump
    EXPECT_EQ(pane.getOrigin().y, -100);
    move(pane, 93, h.top + 32, UIA::kModShift);
    EXPECT_EQ(pane.getOrigin().y, -110) << "a tenth of the speed";
    move(pane, 93, h.top + 32);  // Shift up: re-anchored again
    EXPECT_EQ(pane.getOrigin().y, -110);
    move(pane, 93, h.top + 31);
    EXPECT_EQ(pane.getOrigin().y, -100);
    EXPECT_TRUE(release(pane));

    TestPane empty(GP::Rect(0, 0, 100, 100), 0, 0);
    empty.m_eVertVisibility = ScrollablePane::eAlways;
    empty.recalcLayout();
    // Empty content gives a handle that fills the inset track from 5 to 95, so row 50 starts a
    // drag. The move is still consumed, though there is nothing to scroll.
    ASSERT_TRUE(press(empty, 93, 50));
    EXPECT_TRUE(move(empty, 93, 70));
    EXPECT_EQ(empty.getOrigin(), GP::Point(0, 0));
}

TEST(ScrollablePaneInputTest, CornerAndZoomButtons)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 1000, 1000);
    pane.m_iButtonsMode = 2;
    pane.recalcLayout();
    const GP::Point before = pane.getOrigin();
    EXPECT_TRUE(press(pane, 95, 95)) << "the corner is consumed";
    EXPECT_EQ(pane.getWorkMode(), ScrollablePane::eNone);
    EXPECT_EQ(pane.getOrigin(), before);

    UIA::Picture pic;
    ASSERT_TRUE(pic.setSize(100, 100, false));
    // The zoom button takes its background from the horizontal track item, which draws nothing in
    // its default mode. Without a colour mode the track colour expected below would not appear.
    pane.item(ScrollablePane::kHorzTrack).setDrawMode(DETAIL::PanelItem::eColour);
    const GP::Rect b = pane.itemRect(ScrollablePane::kVertButton1);
    const int cx = b.left + (b.right - b.left) / 2, cy = b.top + 1;  // on the plus sign's column
    ASSERT_TRUE(press(pane, b.left + 1, b.top + 1));
    EXPECT_EQ(pane.getWorkMode(), ScrollablePane::eZoomInVert);
    const int inv = pane.invalidations;
    pic.clear(0);
    pane.drawScrollablePane(pic, GP::Region(GP::Rect(0, 0, 100, 100)));
    // This pixel is inside the frame but above the arm of the sign, so it shows the fill: the
    // handle colour while pressed, the track colour otherwise.
    EXPECT_EQ(pic.getPixelUC(cx, cy), ScrollablePane::kDefaultHandleColour) << "pressed: filled";
    ASSERT_TRUE(release(pane));
    EXPECT_GT(pane.invalidations, inv);
    EXPECT_EQ(pane.getOrigin(), before) << "the zoom hooks do nothing";
    pic.clear(0);
    pane.drawScrollablePane(pic, GP::Region(GP::Rect(0, 0, 100, 100)));
    EXPECT_EQ(pic.getPixelUC(cx, cy), ScrollablePane::kDefaultTrackColour) << "unpressed again";
}

TEST(ScrollablePaneInputTest, ScrollButtonsRepeatAndCaptureLossEnds)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 50, 1000);
    pane.m_iButtonsMode = 1;
    pane.recalcLayout();
    const GP::Rect down = pane.itemRect(ScrollablePane::kVertButton2);
    ASSERT_TRUE(press(pane, down.left, down.top));
    EXPECT_EQ(pane.getOrigin().y, -10);
    // The press moved 10 pixels at once. Ticks one to nine only wait, then ticks ten and eleven
    // add 10 each, which gives -30.
    for (int i = 0; i < 11; ++i)
        tick(pane);
    EXPECT_EQ(pane.getOrigin().y, -30);
    // Losing the capture must clean up as a release does, or the timer would go on scrolling with
    // no button held.
    EXPECT_TRUE(pane.handleScrollablePaneEvent(kEventCaptureLost, nullptr));
    EXPECT_EQ(pane.getWorkMode(), ScrollablePane::eNone);
    EXPECT_TRUE(pane.timers.empty());
}

TEST(ScrollablePaneInputTest, WheelStepsCarryAndModes)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 500, 1000);
    pane.recalcLayout();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(wheel(pane, -100));
    EXPECT_EQ(pane.getOrigin().y, -10) << "ten tenths make one step";
    // Each event is worth 0.3 pixels and would round to 0 alone. The remainder is kept between
    // events, so ten of them add up to 3.
    for (int i = 0; i < 10; ++i)
        wheel(pane, -30);
    EXPECT_EQ(pane.getOrigin().y, -13) << "fractions carried, halves away from zero";
    // Both bars show for 500 x 1000, so the work area and with it the page is 88 high, not 100.
    wheel(pane, -1000, 1, UIA::kModCommand);
    EXPECT_EQ(pane.getOrigin().y, -13 - 88) << "Command pages";
    wheel(pane, -1000, 0);
    EXPECT_EQ(pane.getOrigin().x, -10);
    pane.m_iWheelMode = 2;
    wheel(pane, 1000, 0);
    EXPECT_EQ(pane.getOrigin().y, -13 - 88 + 10) << "mode 2 swaps the axes";
    pane.m_iWheelMode = 0;
    EXPECT_FALSE(wheel(pane, 1000));

    TestPane hidden(GP::Rect(0, 0, 100, 100), 50, 150);
    hidden.m_eVertVisibility = ScrollablePane::eNever;
    hidden.recalcLayout();
    // Without a bar the work area keeps its full 100 pixels, so the range is 150 - 100 = 50 and
    // ten steps of 10 run into the clamp.
    for (int i = 0; i < 10; ++i)
        wheel(hidden, -1000);
    EXPECT_EQ(hidden.getOrigin().y, -50) << "no bar, still scrolled within the clamp";
}

}  // namespace
}  // namespace ZT::TGK::TEST
