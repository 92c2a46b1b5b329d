// The default list look: its record (version 12 written and read back, versions 10 and 11 read,
// others refused), heights from fonts and borders, and the looks of selected and disabled rows.
#include <gtest/gtest.h>

#include "DragDropSupport_UIA.h"
#include "ListTestSupport.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;
using DETAIL::ScrollablePane;

// Calls the base class write by its qualified name, so virtual dispatch is bypassed and only the
// part before the list's own version word comes out. The tests use it twice: as the prefix of
// hand-built records, and by its length as the offset at which the version word starts.
Bytes controlRecord()
{
    ListControl2 l;
    WriteStream out;
    EXPECT_TRUE(l.Control::write(out));
    return out.bytes();
}

// The border arguments run left, right, top, bottom. The last two feed the row height expected
// after reading, so (2, 2, 3, 3) leads to 8 + 3 + 3 = 14.
Bytes textPanelRecord(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    DETAIL::TextPanelItem item;
    item.setDrawMode(PanelItem::eColour);
    item.setTextBorders(left, right, top, bottom);
    WriteStream out;
    item.write(out);
    return out.bytes();
}

// Counterpart of textPanelRecord for a version 11 list item, which also holds selection and
// highlight colours. The borders are fixed at 2 above and 2 below, which is where the row height 8
// + 2 + 2 = 12 of the version 11 test comes from.
Bytes selTextPanelRecord(uint32_t selection, uint32_t highlight)
{
    DETAIL::SelectableTextPanelItem item;
    item.setTextBorders(1, 1, 2, 2);
    item.setSelectionColour(selection);
    item.setHighlightColour(highlight);
    item.setHighlightOverContent(true);
    WriteStream out;
    item.write(out);
    return out.bytes();
}

// The fields of versions 9 to 11 after the two items.
Le legacyTail(uint32_t background)
{
    Le le;
    le.s32(2).s32(4).s32(3).s32(5);  // selection mode, column spacing, line spacing, icon gap
    // In order: the background, the colour that ends up on the scroll bar handles and buttons, and
    // the selection colour of the list item.
    le.u32(background).u32(0xFF445566).u32(0xFF00FF00);
    le.u32(0xDEAD).u32(0xBEEF);  // read and dropped
    le.u8(1).u32(0x11223344);    // stored flag and colour
    le.u32(0).u32(0);            // icon strips
    le.u8(0).u8(1);              // sort columns, selection colour over the content
    return le;
}

TEST(ListRecordTest, Version10GivesAListItemWithoutStateColoursAndARowHeightFromItsBorders)
{
    ASSERT_TRUE(Lib::init());
    Le le;
    // In version 10 both items are plain text panels: the header first, then the list item. The
    // second has no state colours, so the selection colour must come from the tail and the
    // highlight colour stays 0.
    le.raw(controlRecord()).u32(10).raw(textPanelRecord(1, 1, 1, 1)).raw(textPanelRecord(2, 2, 3, 3));
    le.raw(legacyTail(0xFF112233).b);
    ListControl2 list;
    ReadStream in(le.b);
    ASSERT_TRUE(list.read(in));
    EXPECT_EQ(list.listItem().getSelectionColour(), 0xFF00FF00u) << "the record's own selection colour";
    EXPECT_EQ(list.listItem().getHighlightColour(), 0u);
    EXPECT_EQ(list.m_iSelectionMode, 2);
    EXPECT_EQ(list.m_iColumnSpacing, 4);
    EXPECT_EQ(list.m_iLineSpacing, 3);
    EXPECT_EQ(list.m_iIconGap, 5);
    EXPECT_EQ(list.backgroundItem().getColour(), 0xFF112233u);
    EXPECT_EQ(list.backgroundItem().getDrawMode(), uint32_t(PanelItem::eColour));
    EXPECT_EQ(list.item(ScrollablePane::kVertHandle).getColour(), 0xFF445566u);
    EXPECT_EQ(list.item(ScrollablePane::kVertButton2).getColour(), 0xFF445566u);
    EXPECT_NE(list.item(ScrollablePane::kVertTrack).getColour(), 0xFF445566u) << "tracks keep theirs";
    EXPECT_TRUE(list.m_bStoredFlag);
    EXPECT_EQ(list.m_iStoredColour, 0x11223344u);
    EXPECT_FALSE(list.m_bColumnsSortable) << "List2 takes the sort flag";
    EXPECT_EQ(list.getDefaultRowHeight(), 8 + 3 + 3);
    EXPECT_EQ(list.getDefaultColumnWidth(), 100) << "not in the record";
    Lib::deInit();
}

TEST(ListRecordTest, Version11WithATransparentBackgroundSwitchesTheFillOff)
{
    ASSERT_TRUE(Lib::init());
    Le le;
    // Unlike version 10, the second item is a selectable panel that brings its own state colours.
    le.raw(controlRecord()).u32(11).raw(textPanelRecord(1, 1, 1, 1)).raw(selTextPanelRecord(0xFF0000FF, 0xFF00FFFF));
    // Only the alpha byte is zero while the colour bits are all set, so the fill has to be
    // switched off by alpha and not by a zero colour.
    le.raw(legacyTail(0x00FFFFFF).b);
    ListControl2 list;
    ReadStream in(le.b);
    ASSERT_TRUE(list.read(in));
    EXPECT_EQ(list.backgroundItem().getDrawMode(), uint32_t(PanelItem::eNone));
    EXPECT_EQ(list.listItem().getHighlightColour(), 0xFF00FFFFu) << "version 11 holds the state looks";
    EXPECT_EQ(list.getDefaultRowHeight(), 8 + 2 + 2);
    Lib::deInit();
}

TEST(ListRecordTest, Version12RoundTripsEveryFieldAndOtherVersionsAreRefused)
{
    ASSERT_TRUE(Lib::init());
    ListControl2 list;
    list.m_bHasHeader = false;
    list.m_bStoredFlag = true;
    list.m_iStoredColour = 0x01020304;
    list.m_iStoredNumber = 77;
    list.m_iSelectionMode = 2;
    list.setDefaultColumnWidth(80);
    list.m_iColumnSpacing = 3;
    list.m_bColumnsSortable = false;
    list.m_iLineSpacing = 4;
    list.m_iIconStrip1ID = 5;
    list.m_iIconStrip2ID = 6;
    list.m_iIconGap = 3;
    list.headerItem().setTextBorders(4, 3, 2, 1);
    list.listItem().setSelectionColour(0xFF123456);
    list.backgroundItem().setColour(0xFF654321);
    list.m_paneBorder = GP::Rect(1, 2, 3, 4);
    WriteStream out;
    ASSERT_TRUE(list.write(out));
    const Bytes bytes = out.bytes();
    // The list's own part follows the base control part. This offset holds because the test
    // changes none of the base control's settings, so a default control writes the same number of
    // bytes. The version is then read as a little-endian 32-bit 12.
    const size_t at = controlRecord().size();
    EXPECT_EQ(Bytes(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at) + 4), (Bytes{12, 0, 0, 0}));

    ListControl2 copy;
    ReadStream in(bytes);
    ASSERT_TRUE(copy.read(in));
    EXPECT_FALSE(copy.m_bHasHeader);
    EXPECT_TRUE(copy.m_bStoredFlag);
    EXPECT_EQ(copy.m_iStoredColour, 0x01020304u);
    EXPECT_EQ(copy.m_iStoredNumber, 77);
    EXPECT_EQ(copy.m_iSelectionMode, 2);
    EXPECT_EQ(copy.getDefaultColumnWidth(), 80);
    EXPECT_EQ(copy.m_iColumnSpacing, 3);
    EXPECT_FALSE(copy.m_bColumnsSortable);
    EXPECT_EQ(copy.m_iLineSpacing, 4);
    EXPECT_EQ(copy.m_iIconStrip1ID, 5u);
    EXPECT_EQ(copy.m_iIconStrip2ID, 6u);
    EXPECT_EQ(copy.m_iIconGap, 3);
    EXPECT_EQ(copy.headerItem().getTextBorderLeft(), 4);
    EXPECT_EQ(copy.listItem().getSelectionColour(), 0xFF123456u);
    EXPECT_EQ(copy.backgroundItem().getColour(), 0xFF654321u);
    EXPECT_EQ(copy.m_paneBorder, GP::Rect(1, 2, 3, 4));
    // Writing the copy again and comparing all bytes also covers what is not checked one by one
    // above, such as the other three header borders.
    WriteStream again;
    ASSERT_TRUE(copy.write(again));
    EXPECT_EQ(again.bytes(), bytes);

    // 8 and 13 lie outside the range on either side, and 0xFFFFFFFF would be -1 if the version
    // were ever compared as a signed number.
    for (uint32_t version : {8u, 13u, 0xFFFFFFFFu}) {
        Le le;
        // Skipping 4 bytes drops the original version word and keeps the rest of a valid version
        // 12 record, so the version alone can be the reason for the refusal.
        le.raw(controlRecord()).u32(version).raw(Bytes(bytes.begin() + ptrdiff_t(at) + 4, bytes.end()));
        ListControl2 refused;
        ReadStream r(le.b);
        EXPECT_FALSE(refused.read(r)) << version;
        // The record holds 77 here, so 0 shows that the body was not taken over.
        EXPECT_EQ(refused.m_iStoredNumber, 0) << "nothing further read";
    }
    // Five bytes are missing at the end, so the start of the record reads normally and the failure
    // has to be noticed late and still reach the caller.
    ReadStream cut(Bytes(bytes.begin(), bytes.end() - 5));
    ListControl2 shortRead;
    EXPECT_FALSE(shortRead.read(cut));
    Lib::deInit();
}

// The four rows cover each combination: row 0 is plain, row 1 selected and disabled, row 2 only
// selected, row 3 only disabled. Rows 1 and 3 must give the same colour, which shows that the
// disabled look wins over the selection.
TEST_F(ListTest, DisabledRowsTakeTheHighlightedLookEvenWhenSelected)
{
    fill(4, 2);
    list->m_rows[1]->selected = true;
    list->m_rows[1]->enabled = false;
    list->m_rows[2]->selected = true;
    list->m_rows[3]->enabled = false;
    list->doInvalidate();
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(340, 230, false));
    picture.clear(0xFF000000);
    GP::Region region(list->getPosition());
    list->onDraw(picture, region);
    auto at = [&](int row, int col) {
        const GP::Point p = cellPoint(row, col);
        // The factor 340 is the picture width passed to setSize above; the two have to change
        // together.
        return picture.getData()[size_t(p.y + 3) * 340 + size_t(p.x + 40)];
    };
    EXPECT_EQ(at(0, 0), 0xFFB0B0B0u);
    EXPECT_EQ(at(1, 0), 0xFF7D7D7Du);
    EXPECT_EQ(at(1, 1), 0xFF7D7D7Du);
    EXPECT_EQ(at(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(3, 1), 0xFF7D7D7Du);
}

TEST_F(ListTest, TheDropLineIsThreePixelsStartingTwoAboveTheTargetRow)
{
    fill(4, 2);
    list->m_bDropTarget = true;
    list->m_iDropIndicatorColour = 0xFFFF0000;
    rec.answer = true;
    // Draws the list afresh and returns each y at which the pixel in column x has exactly the
    // indicator colour. The result therefore gives both the place and the thickness of the line.
    auto drawnRows = [&](int x) {
        UIA::Picture picture;
        EXPECT_TRUE(picture.setSize(340, 230, false));
        picture.clear(0xFF000000);
        GP::Region region(list->getPosition());
        list->onDraw(picture, region);
        std::vector<int> red;
        for (int y = 0; y < 230; ++y)
            if (picture.getData()[size_t(y) * 340 + size_t(x)] == 0xFFFF0000u)
                red.push_back(y);
        return red;
    };
    const GP::Point p = cellPoint(2, 0);
    UIA::DragDropRequestEventData over;
    over.point = {p.x, p.y};
    over.effect = 1;
    list->onEvent(UIA::kEventDragOver, &over);
    ASSERT_EQ(list->getDropIndicatorMode(), 1);
    // getCellLeftTop counts from the list's own corner, so the list's top is added to get picture
    // coordinates.
    const int top = list->getPosition().top + list->getCellLeftTop(2, 0).y;
    EXPECT_EQ(drawnRows(p.x + 20), (std::vector<int>{top - 2, top - 1, top}));
    // After the last row: the band starts 2 pixels above the last row's bottom.
    const GP::Point below(p.x, list->getPosition().top + list->getCellLeftTop(3, 0).y + 8);
    // The point is 8 pixels into the last row, which is 10 high, so it lies in the lower part and
    // the target becomes 4, one past the last row index 3.
    over.point = {below.x, below.y};
    list->onEvent(UIA::kEventDragOver, &over);
    ASSERT_EQ(list->getDropTargetRow(), 4);
    // Adding the row height 10 gives the bottom edge of row 3, without the line spacing that
    // follows it.
    const int bottom = list->getPosition().top + list->getCellLeftTop(3, 0).y + 10;
    EXPECT_EQ(drawnRows(p.x + 20), (std::vector<int>{bottom - 2, bottom - 1, bottom}));
}

TEST_F(ListTest, TheHeaderScrollsOnlyHorizontally)
{
    fill(40, 4);
    list->headerItem().setColour(0xFF00FF00);
    list->backgroundItem().setColour(0xFF0000FF);
    list->listItem().setColour(0xFFFF0000);
    ASSERT_TRUE(list->isHorzShown());
    // Rows step by 12 (10 high plus 2 of spacing), so -24 moves exactly two rows out of view,
    // while -30 cuts into column 0. The header may follow only the -30.
    list->setOrigin(GP::Point(-30, -24), false);
    ASSERT_EQ(list->getOrigin(), GP::Point(-30, -24));
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(340, 230, false));
    GP::Region region(list->getPosition());
    list->onDraw(picture, region);
    auto at = [&](int x, int y) { return picture.getData()[size_t(y) * 340 + size_t(x)]; };
    const GP::Rect& wa = list->getWorkArea();
    const int headerY = list->getPosition().top + 3;
    // Column 1 starts at 100 + 2 = 102 in the content, so after scrolling by 30 it begins 72
    // pixels right of the work area's left edge.
    const int col1 = wa.left + 102 - 30;
    EXPECT_EQ(at(col1, headerY), 0xFF00FF00u) << "header cell 1 moved left with the rows";
    EXPECT_EQ(at(col1 - 1, headerY), 0xFF0000FFu) << "the spacing before it";
    EXPECT_EQ(at(col1, wa.top), 0xFFFF0000u) << "row 2 at the top of the work area";
    // Row 2 covers the offsets 0 to 9 from the top of the work area. Offset 10 is the first
    // spacing pixel, where the background shows through.
    EXPECT_EQ(at(col1, wa.top + 10), 0xFF0000FFu) << "the line spacing after row 2";
}

TEST_F(ListTest, HeightsFollowTheLookWithoutFonts)
{
    // Without a font the text counts as 8 high, and with borders of 0 nothing is added.
    list->headerItem().setTextBorders(1, 1, 0, 0);
    EXPECT_EQ(list->getHeaderHeight(), 8);
    // 8 - 20 + 0 gives -12, which is raised to 1 before the line spacing of 2 is added. The line
    // height therefore stays positive even with negative borders.
    list->listItem().setTextBorders(0, 0, -20, 0);
    EXPECT_EQ(list->getLineHeight(), 1 + 2) << "at least 1 plus the spacing";
}

}  // namespace
}  // namespace ZT::TGK::TEST
