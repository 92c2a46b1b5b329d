// The panel item: its record bytes, the four draw modes and sizing to the picture.
#include <gtest/gtest.h>

#include "Assertion_GP.h"
#include "PanelItem_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;

// Tests PanelItem first as a record and then as a painter. The record test compares the bytes read
// with the bytes written, and the drawing tests read single pixels back from a small picture. The
// picture test also needs a PictureManager filled from test resources, to which the item's picture
// reference is bound before drawing and from which it is released before the manager shuts down.
TEST(PanelItemTest, RecordReadsVersions0And1AndWritesVersion1)
{
    for (uint32_t version : {0u, 1u}) {
        PanelItem item;
        ReadStream in(Le().u32(version).u32(3).u32(0x80112233).u32(0).u32(42).b);
        ASSERT_TRUE(item.read(in));
        EXPECT_EQ(item.getDrawMode(), 3u);
        EXPECT_EQ(item.getColour(), 0x80112233u);
        EXPECT_EQ(item.getPictureRef().getID(), 42u);
        EXPECT_EQ(item.getPicture(), nullptr);
        WriteStream out;
        ASSERT_TRUE(item.write(out));
        // The output does not mirror the input: version 0 is written back as 1, and the fourth
        // value, read as 0, is written as 1.
        EXPECT_EQ(out.bytes(), Le().u32(1).u32(3).u32(0x80112233).u32(1).u32(42).b);
    }
    PanelItem item;
    ReadStream truncated(Le().u32(1).u32(3).b);
    EXPECT_FALSE(item.read(truncated));
    ReadStream newer(Le().u32(2).b);
    // An unknown version raises an assertion, whereas a record that is merely too short makes
    // read() return false.
    EXPECT_THROW(item.read(newer), GP::Assertion::exception);
    PanelItem fresh;
    EXPECT_EQ(fresh.getDrawMode(), 0u);
    EXPECT_EQ(fresh.getColour(), 0xFFB0B0B0u);
}

TEST(PanelItemTest, ColourModeFillsOnlyTheUpdateRectangle)
{
    PanelItem item;
    item.setDrawMode(PanelItem::eColour);
    item.setColour(0xFF0000FF);
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(10, 10, false));
    target.clear(0xFF000000);
    // Right and bottom are exclusive, so the update rectangle covers pixels 2 and 3 in both
    // directions, and (5, 5) keeps its background though it lies in the item's rectangle.
    item.draw(target, GP::Rect(0, 0, 10, 10), 0, GP::Rect(2, 2, 4, 4));
    EXPECT_EQ(target.getPixelUC(2, 2), 0xFF0000FFu);
    EXPECT_EQ(target.getPixelUC(5, 5), 0xFF000000u);
    item.setDrawMode(PanelItem::eNone);
    item.draw(target, GP::Rect(0, 0, 10, 10), 0, GP::Rect(0, 0, 10, 10));
    EXPECT_EQ(target.getPixelUC(5, 5), 0xFF000000u);
    item.setDrawMode(PanelItem::ePicture);  // no picture: nothing
    item.draw(target, GP::Rect(0, 0, 10, 10), 0, GP::Rect(0, 0, 10, 10));
    EXPECT_EQ(target.getPixelUC(5, 5), 0xFF000000u);
}

class PanelPictureTest : public ResourceTest {};

TEST_F(PanelPictureTest, PictureModesDrawFramesAndAdjustSize)
{
    // Three frames of 4 x 2 stacked vertically: frame k is filled with colour k + 1.
    Props props;
    props.frames = 3;
    add("PM  ", 1, tableRecord(3, {{9, propsRecord(props)}}));
    // Rows 0 and 1 get colour 1, rows 2 and 3 colour 2, and rows 4 and 5 colour 3, so a pixel's
    // colour tells which frame was drawn.
    add("XTGA", 9, tgaFile(4, 6, [](int, int y) { return 0xFF000000u | uint32_t(y / 2 + 1); }));
    install();
    PictureManager pm;
    ASSERT_TRUE(pm.init(1));
    PanelItem item;
    item.setDrawMode(PanelItem::ePicture);
    item.getPictureRef().setID(9, &pm);
    ASSERT_NE(item.getPicture(), nullptr);

    GP::Rect rect(5, 5, 50, 50);
    item.adjustSize(rect);
    // The left top corner stays, and the size becomes that of one frame: 5 + 4 = 9 and 5 + 6 / 3 =
    // 7.
    EXPECT_EQ(rect, GP::Rect(5, 5, 9, 7));

    UIA::Picture target;
    ASSERT_TRUE(target.setSize(8, 8, false));
    target.clear(0);
    item.draw(target, GP::Rect(1, 1, 5, 3), 1, GP::Rect(1, 1, 5, 3));
    EXPECT_EQ(target.getPixelUC(1, 1), 0xFF000002u);
    target.clear(0);
    item.draw(target, GP::Rect(1, 1, 5, 3), 2, GP::Rect(3, 1, 5, 3));  // only the part in update
    // The update rectangle starts at x 3, so the frame's first two columns must stay empty.
    EXPECT_EQ(target.getPixelUC(1, 1), 0u);
    EXPECT_EQ(target.getPixelUC(3, 1), 0xFF000003u);

    item.setDrawMode(PanelItem::eStretchedPicture);
    target.clear(0);
    item.draw(target, GP::Rect(0, 0, 4, 2), 5, GP::Rect(0, 0, 4, 2));  // past the last frame: frame 0
    EXPECT_EQ(target.getPixelUC(0, 0), 0xFF000001u);
    GP::Rect stretched(0, 0, 40, 40);
    item.adjustSize(stretched);  // not resizable: both directions follow the picture
    EXPECT_EQ(stretched, GP::Rect(0, 0, 4, 2));

    // The reference goes back to the manager before deInit(), while the manager still holds its
    // pictures.
    item.getPictureRef().release(&pm);
    pm.deInit();
}

}  // namespace
}  // namespace ZT::TGK::TEST
