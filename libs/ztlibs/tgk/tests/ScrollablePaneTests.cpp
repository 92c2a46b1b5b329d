// The scrollable pane: bars and work area from the content size, handles, the origin clamp,
// step pairs, drawing, the prototype and the pane record.
#include <gtest/gtest.h>

#include <utility>

#include "ScrollablePane_TGK.h"
#include "ScrollablePaneTestSupport.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;
using DETAIL::ScrollablePane;

// Checks the pane's geometry, drawing and record against fixed rectangles, pixels and bytes. A
// test sets content size and options on a TestPane, and recalcLayout turns them into bars, work
// area, item rectangles and a clamped origin, which the handle then follows. With the default
// measures a bar is 12 wide, the track keeps a gap of 3 at its ends and the handle an inset of 2
// within the track. The last test changes the prototype that panes share, so it must put it back
// for whatever runs later in the process.
TEST(ScrollablePaneTest, GoldenLayoutAndHandleAtAnOrigin)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 80, 400);
    pane.recalcLayout();
    EXPECT_EQ(pane.getWorkArea(), GP::Rect(0, 0, 88, 100));
    EXPECT_TRUE(pane.isVertShown());
    EXPECT_FALSE(pane.isHorzShown());
    EXPECT_EQ(pane.itemRect(ScrollablePane::kVertTrack), GP::Rect(88, 3, 100, 97));
    // The inset track runs from 5 to 95, and 90 * 100 / 400 = 22.5 loses its fraction, so the
    // handle is 22 high.
    EXPECT_EQ(pane.getVertHandleRect(), GP::Rect(90, 5, 98, 27));
    pane.setOrigin(GP::Point(0, -150), false);
    EXPECT_EQ(pane.getOrigin(), GP::Point(0, -150));
    // Half of the 300 pixel range is scrolled, so the handle moves half of its 90 - 22 = 68 pixels
    // of travel: 5 + 34 = 39.
    EXPECT_EQ(pane.getVertHandleRect(), GP::Rect(90, 39, 98, 61));
    EXPECT_EQ(pane.invalidations, 1);
    pane.setOrigin(GP::Point(0, -150), false);
    EXPECT_EQ(pane.invalidations, 1) << "an unchanged origin repaints nothing";
}

TEST(ScrollablePaneTest, WhichBarsShowForTheContentSize)
{
    struct Case {
        const char* name;
        int cw, ch;
        // 0 hides the bar, 1 shows it when the content needs it and 2 shows it in any case.
        uint32_t vvis, hvis;
        bool vert, horz;
        GP::Rect work;
    };
    // One bar can force the other. Content of 101 x 95 needs the horizontal bar, which leaves 88
    // rows; 95 no longer fits, so the vertical bar comes too. At 101 x 80 the height still fits in
    // 88 and the vertical bar stays away.
    const Case cases[] = {
        {"as tall as the work area", 100, 100, 1, 1, false, false, GP::Rect(0, 0, 100, 100)},
        {"one pixel taller", 100, 101, 1, 1, true, true, GP::Rect(0, 0, 88, 88)},
        {"one pixel taller, narrow", 50, 101, 1, 1, true, false, GP::Rect(0, 0, 88, 100)},
        {"just wider pulls in the vertical bar", 101, 95, 1, 1, true, true, GP::Rect(0, 0, 88, 88)},
        {"just wider, low", 101, 80, 1, 1, false, true, GP::Rect(0, 0, 100, 88)},
        {"visibility never", 1000, 1000, 0, 0, false, false, GP::Rect(0, 0, 100, 100)},
        {"visibility always", 0, 0, 2, 2, true, true, GP::Rect(0, 0, 88, 88)},
        {"horizontal never", 1000, 1000, 1, 0, true, false, GP::Rect(0, 0, 88, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPane pane(GP::Rect(0, 0, 100, 100), c.cw, c.ch);
        pane.m_eVertVisibility = c.vvis;
        pane.m_eHorzVisibility = c.hvis;
        pane.recalcLayout();
        EXPECT_EQ(pane.isVertShown(), c.vert);
        EXPECT_EQ(pane.isHorzShown(), c.horz);
        EXPECT_EQ(pane.getWorkArea(), c.work);
    }
}

TEST(ScrollablePaneTest, BordersCornerModeAndTracks)
{
    TestPane pane(GP::Rect(10, 20, 110, 120), 500, 500);
    pane.setPaneBordersAll(2);
    pane.setWorkAreaBorderLeft(5);
    pane.setWorkAreaBorderTop(-1);  // ignored
    // The pane border shrinks the rectangle to (12, 22, 108, 118), the bars take 12 at the right
    // and bottom, and the left border of 5 applies to the work area alone: (17, 22, 96, 106). No
    // recalcLayout is called here, so the border setters must leave the layout current.
    EXPECT_EQ(pane.getWorkArea(), GP::Rect(17, 22, 17 + 100 - 4 - 5 - 12, 22 + 100 - 4 - 12));
    EXPECT_EQ(pane.itemRect(ScrollablePane::kVertTrack), GP::Rect(96, 25, 108, 25 + 100 - 4 - 6 - 12));
    // The track starts at 12 + 3 = 15: the work area's own left border does not move the bar.
    EXPECT_EQ(pane.itemRect(ScrollablePane::kHorzTrack), GP::Rect(15, 106, 15 + 100 - 4 - 6 - 12, 118));
    EXPECT_EQ(pane.itemRect(ScrollablePane::kCorner), GP::Rect(96, 106, 108, 118));

    // Corner mode 2 keeps the corner free when only one bar shows.
    TestPane one(GP::Rect(0, 0, 100, 100), 50, 500);
    one.m_iCornerMode = 2;
    one.recalcLayout();
    ASSERT_TRUE(one.isVertShown());
    ASSERT_FALSE(one.isHorzShown());
    // The track ends at 85 rather than 97, because the 12 pixels of the corner are held back
    // although there is no horizontal bar.
    EXPECT_EQ(one.itemRect(ScrollablePane::kVertTrack), GP::Rect(88, 3, 100, 3 + 94 - 12));
}

TEST(ScrollablePaneTest, ButtonPlacesAlongTheVerticalBar)
{
    struct Case {
        uint32_t mode, position;
        GP::Rect track, first, second;
    };
    // Track before buttons: (88, 3, 100, 97); gap 3, buttons 12 x 12.
    const Case cases[] = {
        {1, 1, GP::Rect(88, 33, 100, 97), GP::Rect(88, 3, 100, 15), GP::Rect(88, 18, 100, 30)},
        {1, 0, GP::Rect(88, 18, 100, 82), GP::Rect(88, 3, 100, 15), GP::Rect(88, 85, 100, 97)},
        {1, 3, GP::Rect(88, 18, 100, 82), GP::Rect(88, 3, 100, 15), GP::Rect(88, 85, 100, 97)},
        {1, 2, GP::Rect(88, 3, 100, 67), GP::Rect(88, 70, 100, 82), GP::Rect(88, 85, 100, 97)},
        {2, 1, GP::Rect(88, 3, 100, 67), GP::Rect(88, 70, 100, 82), GP::Rect(88, 85, 100, 97)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " position " << c.position);
        TestPane pane(GP::Rect(0, 0, 100, 100), 50, 500);
        pane.m_iButtonsMode = c.mode;
        pane.m_iButtonPosition = c.position;
        pane.recalcLayout();
        EXPECT_EQ(pane.itemRect(ScrollablePane::kVertTrack), c.track);
        EXPECT_EQ(pane.itemRect(ScrollablePane::kVertButton1), c.first);
        EXPECT_EQ(pane.itemRect(ScrollablePane::kVertButton2), c.second);
    }
    TestPane three(GP::Rect(0, 0, 100, 100), 50, 500);
    three.m_iButtonsMode = 3;
    three.recalcLayout();
    // Mode 3 adds a button at each end. Second extra and first button touch at 70 without a gap,
    // so four buttons and three gaps use 48 + 9 of the 94 pixels and leave 37 for the track.
    EXPECT_EQ(three.itemRect(ScrollablePane::kVertButton2), GP::Rect(88, 85, 100, 97));
    EXPECT_EQ(three.itemRect(ScrollablePane::kVertButton1), GP::Rect(88, 70, 100, 82));
    EXPECT_EQ(three.itemRect(ScrollablePane::kVertExtra2), GP::Rect(88, 58, 100, 70));
    EXPECT_EQ(three.itemRect(ScrollablePane::kVertExtra1), GP::Rect(88, 3, 100, 15));
    EXPECT_EQ(three.itemRect(ScrollablePane::kVertTrack), GP::Rect(88, 18, 100, 55));
}

TEST(ScrollablePaneTest, OriginClampAndShrinkAndEmptyContent)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 80, 400);
    pane.recalcLayout();
    // The y origin may run from 100 - 400 = -300 to 0. The content is 80 wide in a work area of
    // 88, so x has no range at all.
    const std::pair<GP::Point, GP::Point> cases[] = {
        {GP::Point(0, -1000), GP::Point(0, -300)},
        {GP::Point(0, 50), GP::Point(0, 0)},
        {GP::Point(-20, -10), GP::Point(0, -10)},  // narrower content stays at x = 0
    };
    for (const auto& [in, out] : cases) {
        pane.setOrigin(in, false);
        EXPECT_EQ(pane.getOrigin(), out);
    }
    pane.setOrigin(GP::Point(-20, 40), true);
    EXPECT_EQ(pane.getOrigin(), GP::Point(-20, 40)) << "the flag skips the clamp";

    // Starts from the lowest valid origin again, since the unclamped call above left one outside
    // the range. Content of 150 then allows no less than 100 - 150 = -50, and content of 60 fits
    // entirely.
    pane.setOrigin(GP::Point(0, -300), false);
    pane.contentH = 150;
    pane.recalcLayout();
    EXPECT_EQ(pane.getOrigin(), GP::Point(0, -50)) << "a shrink pulls the origin back";
    pane.contentH = 60;
    pane.recalcLayout();
    EXPECT_EQ(pane.getOrigin(), GP::Point(0, 0));

    TestPane empty(GP::Rect(0, 0, 100, 100), 0, 0);
    empty.m_eVertVisibility = ScrollablePane::eAlways;
    empty.recalcLayout();
    EXPECT_EQ(empty.getVertHandleRect(), GP::Rect(90, 5, 98, 95)) << "content 0 fills the inset track";

    // The bar takes all 12 pixels of width, which leaves a work area with no extent in either
    // direction.
    TestPane noWork(GP::Rect(0, 0, 12, 0), 0, 0);
    noWork.m_eVertVisibility = ScrollablePane::eAlways;
    noWork.recalcLayout();  // no extent: the handle keeps the inset track, no division
    EXPECT_EQ(noWork.getWorkArea().right - noWork.getWorkArea().left, 0);
}

TEST(ScrollablePaneTest, StepPairsArePerModeAndRemembered)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 80, 400);
    pane.recalcLayout();
    using P = GP::Point;
    // Steps are added to the origin, so left and up are positive. A page is the work area, 88 x
    // 100 beside the vertical bar. The order of the rows matters: eDragVert has no step of its own
    // and must still show the pair that ePageDown left behind.
    const std::pair<ScrollablePane::eWorkMode, P> cases[] = {
        {ScrollablePane::eScrollLeft, P(10, 0)},  {ScrollablePane::eScrollRight, P(-10, 0)},
        {ScrollablePane::eScrollUp, P(0, 10)},    {ScrollablePane::eScrollDown, P(0, -10)},
        {ScrollablePane::ePageLeft, P(88, 0)},    {ScrollablePane::ePageRight, P(-88, 0)},
        {ScrollablePane::ePageUp, P(0, 100)},     {ScrollablePane::ePageDown, P(0, -100)},
        {ScrollablePane::eDragVert, P(0, -100)},
    };
    for (const auto& [mode, step] : cases) {
        pane.setScrollStepSize(mode);
        EXPECT_EQ(pane.getStep(), step) << mode;
    }
    pane.setScrollStepSize(ScrollablePane::ePageDown);
    // The pane refers to this rectangle, so changing it and calling recalcLayout resizes the pane.
    // A newly computed page would be 50.
    pane.rect = GP::Rect(0, 0, 100, 50);
    pane.recalcLayout();
    pane.setScrollStepSize(ScrollablePane::ePageDown);
    EXPECT_EQ(pane.getStep(), P(0, -100)) << "the same mode keeps its page size";
}

TEST(ScrollablePaneTest, DrawsTrackFrameHandleAndCorner)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 400, 400);
    pane.recalcLayout();
    UIA::Picture pic;
    ASSERT_TRUE(pic.setSize(100, 100, false));
    pic.clear(0xFF000000);
    pane.drawScrollablePane(pic, GP::Region(GP::Rect(0, 0, 100, 100)));
    auto px = [&](int x, int y) { return pic.getPixelUC(x, y); };
    const uint32_t handle = ScrollablePane::kDefaultHandleColour;
    // Vertical track (88, 3, 100, 85): framed in the handle colour without its corner pixels.
    EXPECT_EQ(px(88, 3), 0xFF000000u);
    // Right and bottom edges are exclusive, so the track's last corner pixel is (99, 84). The
    // frame leaves out the corner pixels, which keep the picture's black.
    EXPECT_EQ(px(89, 3), handle);
    EXPECT_EQ(px(88, 4), handle);
    EXPECT_EQ(px(99, 84), 0xFF000000u);
    EXPECT_EQ(px(91, 8), handle);  // handle fill
    // The handle is 78 * 88 / 400 = 17 pixels high and ends at row 22, so row 80 is bare track.
    EXPECT_EQ(px(90, 80), 0xFF000000u) << "the track itself draws nothing in mode 0";
    EXPECT_EQ(px(90, 90), ScrollablePane::kDefaultTrackColour);  // corner
    EXPECT_EQ(px(50, 50), 0xFF000000u);
    // Drawing must not leave a clip on the caller's picture, or later drawing would be cut off.
    EXPECT_FALSE(pic.isClipActive());

    // A zoom button: a plus sign in the button colour on a picture the track colours.
    UIA::Picture z;
    ASSERT_TRUE(z.setSize(12, 12, false));
    z.clear(0xFF000000);
    pane.item(ScrollablePane::kHorzTrack).setDrawMode(PanelItem::eColour);
    pane.drawZoomInButton(z, GP::Rect(0, 0, 12, 12), 0xFFFF0000, false);
    EXPECT_EQ(z.getPixelUC(0, 0), ScrollablePane::kDefaultTrackColour);
    EXPECT_EQ(z.getPixelUC(1, 0), 0xFFFF0000u);
    // (3, 5) lies on the row of the sign and (5, 3) on its column, while (3, 3) lies on neither
    // and shows the background.
    EXPECT_EQ(z.getPixelUC(3, 5), 0xFFFF0000u);
    EXPECT_EQ(z.getPixelUC(5, 3), 0xFFFF0000u);
    EXPECT_EQ(z.getPixelUC(3, 3), ScrollablePane::kDefaultTrackColour);
    z.clear(0xFF000000);
    pane.drawZoomOutButton(z, GP::Rect(0, 0, 12, 12), 0xFFFF0000, true);
    EXPECT_EQ(z.getPixelUC(3, 5), ScrollablePane::kDefaultTrackColour) << "pressed swaps the colours";
    EXPECT_EQ(z.getPixelUC(5, 3), 0xFFFF0000u) << "a minus sign has no column";
}

// Builds the record of an untouched pane: a version, nine items of five 32-bit values, then
// sixteen more values that begin with the bar width. The item block is 9 * 20 bytes, so the bar
// width starts at byte 4 + 180 = 184, the offset the tests below patch.
Bytes defaultRecord()
{
    Le le;
    le.u32(1);
    const std::pair<uint32_t, uint32_t> items[] = {{1, 0xFF516861}, {0, 0xFFB0B0B0}, {1, 0xFF516861},
                                                   {0, 0xFFB0B0B0}, {1, 0xFF516861}, {1, 0xFF516861},
                                                   {1, 0xFF516861}, {1, 0xFF516861}, {1, 0xFFB0B0B0}};
    for (const auto& [mode, colour] : items)
        le.u32(1).u32(mode).u32(colour).u32(1).u32(0);
    le.s32(12).s32(3).s32(2).s32(2);
    le.s32(3).s32(3).s32(3).s32(3);
    le.s32(0).s32(0).s32(0).s32(0);
    le.s32(0).s32(0).s32(0).s32(0);
    le.u32(0).u32(1).u32(1).u32(1);
    return le.b;
}

TEST(ScrollablePaneTest, RecordBytesAndBarWidth)
{
    TestPane pane(GP::Rect(0, 0, 100, 100), 0, 0);
    WriteStream out;
    ASSERT_TRUE(pane.write(out));
    EXPECT_EQ(out.bytes(), defaultRecord());

    Bytes rec = defaultRecord();
    // Values are stored low byte first, so one byte is enough to turn 12 into 20.
    rec[4 + 9 * 20] = 20;  // bar width
    ReadStream in(rec);
    ASSERT_TRUE(pane.read(in));
    // The record holds one bar width and no rectangles. Reading it must size the items at once, as
    // no recalcLayout runs before these checks: buttons and corner become squares, tracks and
    // handles get the thickness.
    for (size_t i = ScrollablePane::kHorzButton1; i < ScrollablePane::kItemCount; ++i) {
        EXPECT_EQ(pane.itemRect(i).right - pane.itemRect(i).left, 20) << i;
        EXPECT_EQ(pane.itemRect(i).bottom - pane.itemRect(i).top, 20) << i;
    }
    EXPECT_EQ(pane.itemRect(ScrollablePane::kHorzTrack).bottom - pane.itemRect(ScrollablePane::kHorzTrack).top, 20);
    EXPECT_EQ(pane.itemRect(ScrollablePane::kVertHandle).right - pane.itemRect(ScrollablePane::kVertHandle).left, 20);
    WriteStream again;
    ASSERT_TRUE(pane.write(again));
    EXPECT_EQ(again.bytes(), rec);

    TestPane other(GP::Rect(0, 0, 100, 100), 0, 0);
    // The changed bar width would show in the bytes written afterwards if the refused read had
    // stored anything before giving up.
    Bytes v2 = defaultRecord();
    v2[0] = 2;
    v2[4 + 9 * 20] = 30;
    ReadStream newer(v2);
    EXPECT_FALSE(other.read(newer));
    WriteStream unchanged;
    other.write(unchanged);
    EXPECT_EQ(unchanged.bytes(), defaultRecord());
    // Cuts the last 32-bit value in half, so the read has to fail at the very end of the record.
    ReadStream truncated(Bytes(rec.begin(), rec.end() - 2));
    EXPECT_FALSE(other.read(truncated));
}

TEST(ScrollablePaneTest, HostileRecordValuesNeverDrawOutsideThePicture)
{
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    const int32_t values[] = {-2147483647 - 1, -100000, -13, 0, 7, 100000, 2147483647};
    for (int32_t v : values) {
        SCOPED_TRACE(v);
        Bytes rec = defaultRecord();
        // Starts at the bar width, past the version and the items, and gives each of the twelve
        // signed measures the value v, low byte first.
        for (size_t off = 4 + 9 * 20; off + 16 <= rec.size(); off += 4)
            for (int i = 0; i < 4; ++i)
                rec[off + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        for (size_t i = 0; i < 4; ++i)
            rec[rec.size() - 16 + i * 4] = uint8_t(i % 4);  // modes 0..3
        TestPane pane(GP::Rect(0, 0, 40, 30), 500, 500);
        ReadStream in(rec);
        ASSERT_TRUE(pane.read(in));
        pane.m_iButtonsMode = 3;
        pane.m_eVertVisibility = pane.m_eHorzVisibility = ScrollablePane::eAlways;
        pane.recalcLayout();
        pane.setOrigin(GP::Point(-7, -9), false);
        UIA::Picture pic;
        ASSERT_TRUE(pic.setSize(40, 30, false));
        // The region reaches past the 40 x 30 picture on each side, so it cannot be what keeps
        // drawing inside. The draws have no expectation of their own: the test passes by getting
        // through them, and a stray write shows only as a crash or under a memory checker.
        pane.drawScrollablePane(pic, GP::Region(GP::Rect(-5, -5, 60, 60)));
        for (uint32_t mode : {1u, 2u}) {
            pane.m_iButtonsMode = mode;
            pane.recalcLayout();
            pane.drawScrollablePane(pic, GP::Region(GP::Rect(0, 0, 40, 30)));
        }
    }
}

TEST(ScrollablePaneTest, PrototypeRestylesPanesThatApplyIt)
{
    ScrollablePane* proto = ScrollablePane::s_pScrollablePaneDefaultSetup;
    ASSERT_NE(proto, nullptr);
    // The prototype is shared by the whole process, so its record and wheel mode are kept here and
    // put back at the end.
    WriteStream saved;
    ASSERT_TRUE(proto->write(saved));
    const uint32_t savedWheel = proto->m_iWheelMode;

    proto->setVertScrollbarFGColor(0xFF112233);
    proto->m_iButtonGap = 5;
    proto->m_iWheelMode = 2;
    proto->m_iHandleInsetAlong = 4;
    // The bar width is taken from the thickness of the prototype's track, and the corner of 16
    // below shows it reaching the other items of the pane.
    proto->itemRect(ScrollablePane::kVertTrack).right = proto->itemRect(ScrollablePane::kVertTrack).left + 16;
    TestPane pane(GP::Rect(0, 0, 100, 100), 80, 400);
    pane.applyStaticDefaultSetup();
    EXPECT_EQ(pane.m_iButtonGap, 5);
    EXPECT_EQ(pane.m_iWheelMode, 2u);
    EXPECT_EQ(pane.m_iHandleInsetAlong, 4);
    // The colour was set through the vertical setter but reaches the horizontal handle and the
    // buttons too; the corner keeps the track colour.
    EXPECT_EQ(pane.item(ScrollablePane::kHorzHandle).getColour(), 0xFF112233u);
    EXPECT_EQ(pane.item(ScrollablePane::kVertButton2).getColour(), 0xFF112233u);
    EXPECT_EQ(pane.item(ScrollablePane::kCorner).getColour(), ScrollablePane::kDefaultTrackColour);
    EXPECT_EQ(pane.itemRect(ScrollablePane::kCorner).right - pane.itemRect(ScrollablePane::kCorner).left, 16);
    EXPECT_EQ(pane.invalidations, 1);

    ReadStream restore(saved.bytes());
    ASSERT_TRUE(proto->read(restore));
    proto->m_iWheelMode = savedWheel;
    // A new pane that applies the prototype and writes the default bytes proves that the restore
    // above was complete.
    TestPane fresh(GP::Rect(0, 0, 100, 100), 0, 0);
    WriteStream freshBytes;
    fresh.applyStaticDefaultSetup();
    fresh.write(freshBytes);
    EXPECT_EQ(freshBytes.bytes(), defaultRecord());
}

}  // namespace
}  // namespace ZT::TGK::TEST
