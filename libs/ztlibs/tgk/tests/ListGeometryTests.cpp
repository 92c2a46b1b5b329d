// List geometry: column and row bands with and without their own sizes, the header band,
// hit tests, width bounds, overrides of removed rows, scrolling to rows and optimal size.
#include <gtest/gtest.h>

#include "ListTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::ListControlBase;

TEST_F(ListTest, DefaultsOfTheBaseAndTheDefaultLook)
{
    EXPECT_EQ(list->getDefaultColumnWidth(), 100);
    EXPECT_EQ(list->m_iDropIndicatorColour, 0x80FF0000u);
    EXPECT_EQ(list->m_iMouseButtonMask, 1u);
    EXPECT_EQ(list->getColumnSpacing(), 2);
    EXPECT_EQ(list->getLineSpacing(), 2);
    EXPECT_EQ(list->getHeaderHeight(), 10) << "no header font: 8 plus the borders 1 and 1";
    EXPECT_EQ(list->getDefaultRowHeight(), 10);
    EXPECT_EQ(list->getLineHeight(), 12);
    EXPECT_EQ(list->getEffPaneBorderTop(), 12) << "header 10 and line spacing 2";
    EXPECT_TRUE(list->isHighlightable());
    EXPECT_EQ(list->getCurrentCell(), ListControlBase::Cell(0, 0));
}

TEST_F(ListTest, ColumnBandsAreHalfOpenAndTheSpacingBelongsToTheColumnBefore)
{
    fill(3, 4);
    struct Case {
        int x;
        int column;
    };
    // Without overrides: 100 wide, 2 of spacing.
    for (const Case& c : {Case{0, 0}, Case{99, 0}, Case{100, 0}, Case{101, 0}, Case{102, 1}, Case{203, 1},
                          Case{204, 2}})
        EXPECT_EQ(list->columnAt(c.x), c.column) << "x " << c.x;
    // Column 1 is 40 wide: column 2 starts at 102 + 42.
    list->setColumnWidth(1, 40);
    EXPECT_EQ(list->columnLeft(2), 144);
    EXPECT_EQ(list->columnLeft(3), 246);
    for (const Case& c : {Case{101, 0}, Case{102, 1}, Case{141, 1}, Case{142, 1}, Case{143, 1}, Case{144, 2},
                          Case{245, 2}, Case{246, 3}, Case{2000, 3 + (2000 - 246) / 102}})
        EXPECT_EQ(list->columnAt(c.x), c.column) << "x " << c.x;
    int w = 0, h = 0;
    list->getTotalSize(w, h);
    EXPECT_EQ(w, 4 * 102 - 60 - 2) << "no spacing after the last column";
    EXPECT_EQ(h, 3 * 12 - 2);
}

TEST_F(ListTest, PointsMapToCellsTheHeaderRowOrNothing)
{
    fill(30, 4);
    ASSERT_TRUE(list->isVertShown());
    const GP::Rect& wa = list->getWorkArea();
    EXPECT_EQ(wa.top, 20 + 12);
    struct Case {
        GP::Point p;
        ListControlBase::Cell cell;
    };
    for (const Case& c : {
             Case{{wa.left, wa.top}, {0, 0}},              // first pixel of the first cell
             Case{{wa.left + 102, wa.top + 12}, {1, 1}},   // first pixel of column 1, row 1
             Case{{wa.left + 101, wa.top + 11}, {0, 0}},   // in the spacing after cell (0, 0)
             Case{{wa.left + 5, 20}, {-1, 0}},             // header band
             Case{{wa.left + 110, 29}, {-1, 1}},           // header band, column 1
             Case{{wa.left + 5, 30}, {-1, -1}},            // the gap under the header
             Case{{wa.right + 2, wa.top + 5}, {-1, -1}},   // on the vertical scroll bar
             Case{{5, wa.top + 5}, {-1, -1}},              // left of the control
         })
        EXPECT_EQ(list->getCellUnderPoint(c.p), c.cell) << c.p.x << "," << c.p.y;
    list->setOrigin(GP::Point(0, -24), false);
    EXPECT_EQ(list->getCellUnderPoint(GP::Point(wa.left, wa.top)), ListControlBase::Cell(2, 0));
}

TEST_F(ListTest, ColumnWidthsAreBoundedAndADefaultWidthLeavesNoOverride)
{
    fill(2, 3);
    int w0 = 0, h0 = 0;
    list->getTotalSize(w0, h0);
    list->setColumnWidth(1, 3);
    EXPECT_EQ(list->getColumnWidth(1), 10);
    list->setMinColumnWidth(2, 25);
    list->setColumnWidth(2, 3);
    EXPECT_EQ(list->getColumnWidth(2), 25);
    EXPECT_EQ(rec.cellsOf(DETAIL::kListColumnWidthChanged),
              (std::vector<std::pair<int, int>>{{-1, 1}, {-1, 2}}));
    list->setColumnWidth(1, 100);
    list->setColumnWidth(2, 100);
    EXPECT_TRUE(list->getColumnWidthOverrides().empty());
    int w = 0, h = 0;
    list->getTotalSize(w, h);
    EXPECT_EQ(w, w0);
}

TEST_F(ListTest, OverridesOfRemovedRowsGoAndRegrownRowsHaveTheDefaultHeight)
{
    fill(10, 2);
    list->setRowHeight(3, 30);
    list->setRowHeight(8, 40);
    list->m_rows.resize(5);
    list->doInvalidate();
    EXPECT_EQ(list->getRowHeightOverrides().size(), 1u);
    EXPECT_EQ(list->getRowHeight(3), 30);
    fill(5, 2);
    EXPECT_EQ(list->getRowHeight(8), 10);
    EXPECT_EQ(list->rowTop(9), 9 * 12 + 20);
}

TEST_F(ListTest, ScrollToRowTallerThanTheWorkAreaAppliesBothCorrections)
{
    fill(40, 2);
    list->setRowHeight(20, 500);
    ASSERT_EQ(list->rowTop(20), 240);
    ASSERT_EQ(list->getWorkArea().bottom - list->getWorkArea().top, 188);
    // From the top: the row's bottom (content y 740) comes up to the work area's bottom.
    list->scrollToRow(20);
    EXPECT_EQ(list->getOrigin().y, 188 - 740);
    // With the row over the whole view (top 100 above it, bottom below it) both corrections
    // apply, each from the old origin: -340 + (188 - 400) + 100.
    list->setOrigin(GP::Point(0, -340), false);
    list->scrollToRow(20);
    EXPECT_EQ(list->getOrigin().y, -452);
    const int visible = 188;
    list->scrollToRow(0);
    EXPECT_EQ(list->getOrigin().y, 0);
    list->scrollToRow(39);
    int w = 0, h = 0;
    list->getTotalSize(w, h);
    EXPECT_EQ(list->getOrigin().y, visible - h) << "the last row at the bottom, within the clamp";
}

TEST_F(ListTest, OptimalSizeCountsTheHeaderBandTwice)
{
    fill(3, 2);
    list->setToOptimalSize(GP::Point(1000, 1000));
    int w = 0, h = 0;
    list->getTotalSize(w, h);
    const GP::Rect& pos = list->getPosition();
    EXPECT_EQ(pos.bottom - pos.top, h + 2 * (10 + 2));
    EXPECT_EQ(pos.right - pos.left, w);
    EXPECT_EQ(rec.count(DETAIL::kListColumnWidthChanged), 2u);
    // Columns without a font are 10 wide; the bars that a small maximum brings are added and
    // limited again.
    list->setToOptimalSize(GP::Point(30, 20));
    EXPECT_TRUE(list->isVertShown());
    EXPECT_EQ(list->getPosition().right - list->getPosition().left, 30);
    EXPECT_EQ(list->getPosition().bottom - list->getPosition().top, 20);
}

TEST_F(ListTest, ResizingDuringAnEditLeavesItWithoutReport)
{
    fill(3, 2);
    list->setColumnType(1, 4);
    ASSERT_TRUE(list->startEditMode(1, 1));
    ASSERT_TRUE(list->isEditing());
    list->setPosition(GP::Rect(10, 20, 300, 200));
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(rec.count(DETAIL::kListEditLeft), 0u);
}

}  // namespace
}  // namespace ZT::TGK::TEST
