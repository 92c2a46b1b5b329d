// The "Tree View" record: round trip, the older versions' looks, the refused version, and
// drawing with what a record can hold.
#include <gtest/gtest.h>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "ContainedFormTest.h"
#include "FormTestSupport.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"
#include "TreeControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;
using DETAIL::ScrollablePane;

// The qualified call writes only the base part of the record. The tests use it as the prefix of
// handmade tree records, and its size as the offset of the tree's own version field.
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
    // Keeps the index on the next line within the record. The version is a little-endian 32-bit
    // number, so its first byte alone holds the 6.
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
    // Writing the copy again compares the fields that are not checked one by one above, such as
    // the selection colour and the scroll bar visibility.
    EXPECT_EQ(again.bytes(), bytes);

    // Three bytes short, the last field cannot be completed, and read has to report that by
    // returning false.
    ReadStream truncated(Bytes(bytes.begin(), bytes.end() - 3));
    TreeControl cut;
    EXPECT_FALSE(cut.read(truncated));
}

TEST(TreeRecordTest, OlderVersionsGiveTheirLooks)
{
    for (uint32_t version : {2u, 3u, 4u}) {
        SCOPED_TRACE(version);
        Le le;
        // After the version come multiple selection, line spacing 2, icon gap 5 and indent 6. The
        // values differ so that swapped fields would be noticed.
        le.raw(controlRecord()).u32(version).u8(1).s32(2).s32(5).s32(6).u32(0);
        le.u32(0xFF102030).u32(0xFF405060).u32(0x80112233).u32(99);
        if (version >= 3) {
            // Version 4 alone has one more byte ahead of the last two ids. Left out, it would
            // shift both of them.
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
        // The old record's second colour serves the row panel as well as parts of the scroll bar,
        // while the corner keeps its default track colour.
        EXPECT_EQ(tree.item(ScrollablePane::kVertHandle).getColour(), 0xFF405060u);
        EXPECT_EQ(tree.item(ScrollablePane::kVertExtra2).getColour(), 0xFF405060u);
        EXPECT_EQ(tree.item(ScrollablePane::kCorner).getColour(), ScrollablePane::kDefaultTrackColour);
        EXPECT_EQ(tree.m_iSelectionColour, 0x80112233u);
        EXPECT_EQ(tree.m_iTextHeight, 0) << "derived when attached";
        // A version 2 record ends before the font id, so the id has to be 0 there.
        EXPECT_EQ(tree.m_iRowFontID, version >= 3 ? 77u : 0u);
        EXPECT_EQ(tree.m_rowTextBorders, GP::Rect(1, 1, 1, 1));
    }
    // A transparent background colour leaves the background undrawn.
    TreeControl clear;
    // Alpha 0 in the background colour selects no drawing, where the opaque 0xFF102030 above
    // selected colour mode.
    ReadStream in(Le().raw(controlRecord()).u32(2).u8(0).s32(1).s32(3).s32(4).u32(0).u32(0x00FFFFFF).u32(0).u32(0).u32(0).b);
    ASSERT_TRUE(clear.read(in));
    EXPECT_EQ(clear.m_background.getDrawMode(), uint32_t(PanelItem::eNone));

    // Version 5 carries no pane record: the pane keeps the prototype's look.
    TreeControl source;
    WriteStream six;
    source.write(six);
    Bytes five = six.bytes();
    const size_t at = controlRecord().size();
    // Patching the low byte is enough to turn the version from 6 into 5.
    five[at] = 5;
    // The pane record is the tail of version 6: 4 + 180 + 64 + 16 = 264 bytes. If the pane's
    // record changes size, this sum has to follow, or the version 5 bytes end in the wrong place.
    five.resize(five.size() - (4 + 9 * 20 + 16 * 4 + 4 * 4));
    TreeControl tree;
    // Green is set before reading so that a read which reset the pane would be caught.
    tree.item(ScrollablePane::kVertHandle).setColour(0xFF00FF00);
    ReadStream in5(five);
    ASSERT_TRUE(tree.read(in5));
    EXPECT_EQ(tree.item(ScrollablePane::kVertHandle).getColour(), 0xFF00FF00u);

    // Here the record stops right after version 1. Reading must still succeed and leave an indent
    // of 4.
    ReadStream old(Le().raw(controlRecord()).u32(1).b);
    TreeControl one;
    EXPECT_TRUE(one.read(old));
    EXPECT_EQ(one.m_iIndent, 4);
}

TEST(TreeRecordTest, VersionSevenFailsTheAssertion)
{
    TreeControl tree;
    ReadStream in(Le().raw(controlRecord()).u32(7).b);
    // Catches by hand because the message matters too. A read that returns normally reaches the
    // explicit failure.
    try {
        tree.read(in);
        ADD_FAILURE() << "no assertion";
    } catch (const GP::Assertion::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid Tree control resource version!"), std::string::npos) << e.what();
    }
}

// A tree attached to a form whose resource manager serves fonts 1 and 2 and picture 30.
class TreeResourceTest : public ContainedFormTest {
protected:
    // The resources are added before the form is opened, because the container serves only what
    // was in it when it was written. The two font heights differ so that a swap can be seen in the
    // character height.
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(Lib::init());
        addDejaVu(1);
        FontRecord small;
        small.pixelHeight = 10;
        FontRecord large;
        large.pixelHeight = 16;
        add("FNT ", 1, small.bytes());
        add("FNT ", 2, large.bytes());
        add("FM  ", 1, tableRecord(3, {{1, Le().u32(0).b}, {2, Le().u32(0).b}}));
        add("XTGA", 30, tgaFile(4, 8, [](int, int) { return 0x80FF0000u; }));
        installAndOpenForm(0, 1);
    }
    // The entry is used without a null check, so ask only for ids listed in the font table.
    int fontUses(uint32_t id) { return rm.getFontManager()->getEntry(id)->getUseCount(); }
    // Fits versions 3 and 4 only, since it always ends with the two ids that version 2 lacks.
    static Bytes record(uint32_t version, uint32_t fontID)
    {
        Le le;
        le.raw(controlRecord()).u32(version).u8(0).s32(1).s32(3).s32(4).u32(0);
        le.u32(0xFF102030).u32(0xFF405060).u32(0x80112233).u32(0);
        if (version == 4)
            le.u8(0);
        le.u32(0).u32(fontID);
        return le.b;
    }

};

TEST_F(TreeResourceTest, OldRecordReadWhileAttachedSwapsTheRowFont)
{
    for (uint32_t version : {3u, 4u}) {
        SCOPED_TRACE(version);
        auto* tree = new TreeControl();
        tree->setID(7);
        tree->setPosition(GP::Rect(0, 0, 80, 40));
        // Set before the control joins the form, because joining is what fetches the font and
        // takes the one reference counted below.
        tree->m_iRowFontID = 1;
        form.addControl(tree);
        ASSERT_NE(tree->m_pRowFont, nullptr);
        EXPECT_EQ(fontUses(1), 1);
        // Kept as a number, as the read below gives this font back.
        const int smallHeight = tree->m_pRowFont->getCharHeight();

        ReadStream in(record(version, 2));
        ASSERT_TRUE(tree->read(in));
        // An id other than 0 is shifted by the import offset on reading. The use counts ask for
        // plain id 2, so they rely on that offset being 0.
        EXPECT_EQ(tree->m_iRowFontID, 2u + Lib::getResourceImportOffset());
        EXPECT_EQ(fontUses(1), 0) << "the old font is given back";
        EXPECT_EQ(fontUses(2), 1);
        ASSERT_NE(tree->m_pRowFont, nullptr);
        EXPECT_GT(tree->m_pRowFont->getCharHeight(), smallHeight);

        // The same id again keeps the one reference; id 0 gives the font back.
        ReadStream same(record(version, 2));
        // Whatever order it takes and releases in, reading the same id must neither add a
        // reference nor lose the existing one.
        ASSERT_TRUE(tree->read(same));
        EXPECT_EQ(fontUses(2), 1);
        ReadStream none(record(version, 0));
        ASSERT_TRUE(tree->read(none));
        EXPECT_EQ(tree->m_iRowFontID, 0u) << "no offset is added to 0";
        EXPECT_EQ(tree->m_pRowFont, nullptr);
        EXPECT_EQ(fontUses(2), 0);
        // Fetches font 2 once more, so that removing the control has a reference to release.
        ReadStream again(record(version, 2));
        ASSERT_TRUE(tree->read(again));
        form.removeControl(7);
        EXPECT_EQ(fontUses(2), 0) << "leaving the form releases the font read last";
    }
}

TEST_F(TreeResourceTest, IconsTakeTheToolkitCompositingRule)
{
    UIA::Picture* shared = rm.getPictureManager()->allocResource(30, false);
    ASSERT_NE(shared, nullptr);
    // Starts from the opposite of the toolkit's rule, so the later match can only come from
    // attaching the tree.
    shared->setUseLegacyAlphaCompositing(!Lib::isSetUseLegacyAlphaCompositing());
    auto* tree = new TreeControl();
    tree->setID(8);
    tree->m_iIconsPictureID = 30;
    tree->m_iTextHeight = 0;
    form.addControl(tree);
    ASSERT_EQ(tree->getIconsPicture(), shared);
    EXPECT_EQ(shared->getUseLegacyAlphaCompositing(), Lib::isSetUseLegacyAlphaCompositing());
    // One use is the test's own allocation and the other the tree's. Removing the control must
    // drop just the tree's, and the test then releases its own.
    EXPECT_EQ(rm.getPictureManager()->getEntry(30)->getUseCount(), 2);
    form.removeControl(8);
    EXPECT_EQ(rm.getPictureManager()->getEntry(30)->getUseCount(), 1);
    rm.getPictureManager()->releaseResource(30);
}

TEST(TreeRecordTest, DrawsSelectedAndDropRowsAndSurvivesHostileValues)
{
    TreeControl tree;
    tree.setPosition(GP::Rect(0, 0, 60, 40));
    tree.m_background.setDrawMode(PanelItem::eColour);
    tree.m_background.setColour(0xFF000000);
    // One named node and six more are too many for a 40-pixel-high control, which is why the
    // vertical bar must show.
    TreeControl::Node* a = tree.addNode(tree.getRoot(), "a");
    for (int i = 0; i < 6; ++i)
        tree.addNode(tree.getRoot(), "n");
    a->selected = true;
    UIA::Picture pic;
    ASSERT_TRUE(pic.setSize(60, 40, false));
    pic.clear(0xFF123456);
    tree.onDraw(pic);
    EXPECT_TRUE(tree.isVertShown());
    // The selected node is sampled at y 16, one 11-pixel step below y 5, where the plain black
    // background must remain.
    EXPECT_NE(pic.getPixelUC(30, 11 + 5), 0xFF000000u) << "the selected row is lightened";
    EXPECT_EQ(pic.getPixelUC(30, 5), 0xFF000000u);

    // Sums of these values leave the 32-bit range, for example INT32_MAX as text height plus
    // INT32_MAX as spacing. Nothing is checked about the picture; drawing and hit testing only
    // have to return.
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
