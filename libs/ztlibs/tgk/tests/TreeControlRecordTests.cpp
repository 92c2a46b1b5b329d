// The "Tree View" record: round trip, the older versions' looks, the refused version, and
// drawing with what a record can hold.
#include <gtest/gtest.h>

#include "Assertion_GP.h"
#include "TgkTestSupport.h"
#include "TreeControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;
using DETAIL::ScrollablePane;

Bytes controlRecord()
{
    TreeControl t;
    WriteStream out;
    EXPECT_TRUE(t.Control::write(out));
    return out.bytes();
}

TEST(TreeRecordTest, WriteThenReadRoundTripsByteForByte)
{
    TreeControl tree;
    tree.m_bMultiSelection = true;
    tree.m_iIndent = 9;
    tree.m_iIconsPictureID = 12;
    tree.m_iTextHeight = 14;
    tree.m_rowText = "row";
    tree.m_iSelectionColour = 0x40102030;
    tree.m_background.setDrawMode(PanelItem::eColour);
    tree.m_eVertVisibility = ScrollablePane::eAlways;
    WriteStream out;
    ASSERT_TRUE(tree.write(out));
    const Bytes bytes = out.bytes();
    const Bytes prefix = controlRecord();
    ASSERT_GT(bytes.size(), prefix.size() + 4);
    EXPECT_EQ(bytes[prefix.size()], 6u) << "written as version 6";

    TreeControl copy;
    ReadStream in(bytes);
    ASSERT_TRUE(copy.read(in));
    EXPECT_TRUE(copy.m_bMultiSelection);
    EXPECT_EQ(copy.m_iIndent, 9);
    EXPECT_EQ(copy.m_rowText, "row");
    WriteStream again;
    ASSERT_TRUE(copy.write(again));
    EXPECT_EQ(again.bytes(), bytes);

    ReadStream truncated(Bytes(bytes.begin(), bytes.end() - 3));
    TreeControl cut;
    EXPECT_FALSE(cut.read(truncated));
}

TEST(TreeRecordTest, OlderVersionsGiveTheirLooks)
{
    for (uint32_t version : {2u, 3u, 4u}) {
        SCOPED_TRACE(version);
        Le le;
        le.raw(controlRecord()).u32(version).u8(1).s32(2).s32(5).s32(6).u32(0);
        le.u32(0xFF102030).u32(0xFF405060).u32(0x80112233).u32(99);
        if (version >= 3) {
            if (version == 4)
                le.u8(1);
            le.u32(7).u32(77);
        }
        TreeControl tree;
        ReadStream in(le.b);
        ASSERT_TRUE(tree.read(in));
        EXPECT_TRUE(tree.m_bMultiSelection);
        EXPECT_EQ(tree.m_iLineSpacing, 2);
        EXPECT_EQ(tree.m_iIconGap, 5);
        EXPECT_EQ(tree.m_iIndent, 6);
        EXPECT_EQ(tree.m_background.getDrawMode(), uint32_t(PanelItem::eColour));
        EXPECT_EQ(tree.m_background.getColour(), 0xFF102030u);
        EXPECT_EQ(tree.m_rowPanel.getColour(), 0xFF405060u);
        EXPECT_EQ(tree.item(ScrollablePane::kVertHandle).getColour(), 0xFF405060u);
        EXPECT_EQ(tree.item(ScrollablePane::kVertExtra2).getColour(), 0xFF405060u);
        EXPECT_EQ(tree.item(ScrollablePane::kCorner).getColour(), ScrollablePane::kDefaultTrackColour);
        EXPECT_EQ(tree.m_iSelectionColour, 0x80112233u);
        EXPECT_EQ(tree.m_iTextHeight, 0) << "derived when attached";
        EXPECT_EQ(tree.m_iRowFontID, version >= 3 ? 77u : 0u);
        EXPECT_EQ(tree.m_rowTextBorders, GP::Rect(1, 1, 1, 1));
    }
    // A transparent background colour leaves the background undrawn.
    TreeControl clear;
    ReadStream in(Le().raw(controlRecord()).u32(2).u8(0).s32(1).s32(3).s32(4).u32(0).u32(0x00FFFFFF).u32(0).u32(0).u32(0).b);
    ASSERT_TRUE(clear.read(in));
    EXPECT_EQ(clear.m_background.getDrawMode(), uint32_t(PanelItem::eNone));

    // Version 5 carries no pane record: the pane keeps the prototype's look.
    TreeControl source;
    WriteStream six;
    source.write(six);
    Bytes five = six.bytes();
    const size_t at = controlRecord().size();
    five[at] = 5;
    five.resize(five.size() - (4 + 9 * 20 + 16 * 4 + 4 * 4));
    TreeControl tree;
    tree.item(ScrollablePane::kVertHandle).setColour(0xFF00FF00);
    ReadStream in5(five);
    ASSERT_TRUE(tree.read(in5));
    EXPECT_EQ(tree.item(ScrollablePane::kVertHandle).getColour(), 0xFF00FF00u);

    ReadStream old(Le().raw(controlRecord()).u32(1).b);
    TreeControl one;
    EXPECT_TRUE(one.read(old));
    EXPECT_EQ(one.m_iIndent, 4);
}

TEST(TreeRecordTest, VersionSevenFailsTheAssertion)
{
    TreeControl tree;
    ReadStream in(Le().raw(controlRecord()).u32(7).b);
    try {
        tree.read(in);
        ADD_FAILURE() << "no assertion";
    } catch (const GP::Assertion::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid Tree control resource version!"), std::string::npos) << e.what();
    }
}

TEST(TreeRecordTest, DrawsSelectedAndDropRowsAndSurvivesHostileValues)
{
    TreeControl tree;
    tree.setPosition(GP::Rect(0, 0, 60, 40));
    tree.m_background.setDrawMode(PanelItem::eColour);
    tree.m_background.setColour(0xFF000000);
    TreeControl::Node* a = tree.addNode(tree.getRoot(), "a");
    for (int i = 0; i < 6; ++i)
        tree.addNode(tree.getRoot(), "n");
    a->selected = true;
    UIA::Picture pic;
    ASSERT_TRUE(pic.setSize(60, 40, false));
    pic.clear(0xFF123456);
    tree.onDraw(pic);
    EXPECT_TRUE(tree.isVertShown());
    EXPECT_NE(pic.getPixelUC(30, 11 + 5), 0xFF000000u) << "the selected row is lightened";
    EXPECT_EQ(pic.getPixelUC(30, 5), 0xFF000000u);

    for (int32_t v : {INT32_MIN, -1000, 1000000, INT32_MAX}) {
        tree.m_iTextHeight = v;
        tree.m_iLineSpacing = v;
        tree.m_iIndent = v;
        tree.m_iIconGap = v;
        tree.setPaneBordersAll(v);
        tree.invalidate(0);
        tree.onDraw(pic);
        bool onIcon = false;
        tree.findNode(GP::Point(10, 10), &onIcon);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
