// Copies, animation frames, nine-slice stretching and tiling.
#include <gtest/gtest.h>

#include "PictureCombiner_UIA.h"
#include "PictureTestSupport.h"

using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using ZT::GP::Point;
using ZT::GP::Rect;

namespace {

// Every pixel names its own position: 0xFF00XXYY.
uint32_t coordinate(int x, int y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

// Coordinates must stay below 256, or y would spill into the byte of x. The alpha byte of 0xFF
// keeps even pixel (0, 0) different from a target cleared to 0, which the tests use to count drawn
// pixels.
void makeSource(Picture& p, int w, int h)
{
    ASSERT_TRUE(p.setSize(w, h, false));
    fillPixels(p, coordinate);
}

}  // namespace

TEST(PictureCopy, ClippedCopyMovesTheSourceWithTheCutEdges)
{
    Picture src, dst;
    makeSource(src, 20, 20);
    ASSERT_TRUE(dst.setSize(20, 20, false));
    dst.clear(0);
    dst.setClipRect(Rect(5, 6, 9, 8));
    // The area covers x 2 to 11 and y 3 to 12, and the clip leaves x 5 to 8 and y 6 to 7. Cutting
    // three columns and three rows must move the source start too: target (5, 6) reads source (7,
    // 4), not (4, 1).
    dst.copyArea(2, 3, 10, 10, src, 4, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 6 && y < 8;
            EXPECT_EQ(dst.getData()[y * 20 + x], inside ? coordinate(x - 2 + 4, y - 3 + 1) : 0u) << x << "," << y;
        }
}

TEST(PictureCopy, SourceCoordinatesAreTheSourcesDrawingCoordinates)
{
    Picture src, dst;
    makeSource(src, 8, 8);
    // With the origin at (2, 3), source position (1, 1) means the stored pixel (3, 4).
    src.setOrigin(Point(2, 3));
    ASSERT_TRUE(dst.setSize(4, 4, false));
    dst.clear(0);
    dst.copyAreaUC(0, 0, 1, 1, src, 1, 1);
    EXPECT_EQ(dst.getData()[0], coordinate(3, 4));
}

TEST(PictureCopy, OverlappingCopyWithinOnePictureReadsTheOriginal)
{
    Picture p;
    makeSource(p, 10, 10);
    // The target lies down and to the right of the source, so a plain forward walk would overwrite
    // pixels before reading them: (4, 4) needs the original (2, 2), which is the first pixel
    // written.
    p.copyArea(2, 2, 6, 6, p, 0, 0);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            EXPECT_EQ(p.getData()[y * 10 + x], coordinate(x - 2, y - 2));
}

TEST(PictureFrames, FrameTable)
{
    struct Case {
        const char* name;
        bool horizontal;
        unsigned frames;
        unsigned frame;
        int expectX, expectY;  // source position of the target's (0, 0)
        int width, height;     // size drawn
    };
    // The source is 12 x 20. Four vertical frames are 5 rows high, so frame 1 starts at y 5; three
    // horizontal frames are 4 columns wide, so frame 2 starts at x 8. A frame number past the end
    // draws the last frame, here at y 15.
    const Case cases[] = {
        {"vertical frame 1 of 4", false, 4, 1, 0, 5, 12, 5},
        {"vertical frame 7 of 4 draws frame 3", false, 4, 7, 0, 15, 12, 5},
        {"horizontal frame 2 of 3", true, 3, 2, 8, 0, 4, 20},
        {"one frame: the whole picture", false, 1, 5, 0, 0, 12, 20},
        {"no frame count: the whole picture", true, 0, 0, 0, 0, 12, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src, dst;
        makeSource(src, 12, 20);
        src.setHorizontalAnimation(c.horizontal);
        src.setNumAnimations(c.frames);
        ASSERT_TRUE(dst.setSize(30, 30, false));
        dst.clear(0);
        dst.putPicture(1, 2, src, c.frame);
        // The first and last pixels fix the position and the source offset, and the count between
        // them shows that nothing was drawn outside the frame.
        EXPECT_EQ(dst.getData()[2 * 30 + 1], coordinate(c.expectX, c.expectY));
        EXPECT_EQ(pixelsNotEqual(dst, 0).size(), size_t(c.width * c.height));
        EXPECT_EQ(dst.getData()[(2 + c.height - 1) * 30 + 1 + c.width - 1],
                  coordinate(c.expectX + c.width - 1, c.expectY + c.height - 1));
    }
}

TEST(PictureFrames, PartIsInFrameCoordinates)
{
    Picture src, dst;
    makeSource(src, 10, 40);
    src.setNumAnimations(4);
    ASSERT_TRUE(dst.setSize(10, 10, false));
    dst.clear(0);
    // Right and bottom are exclusive, so this is 3 x 2 = 6 pixels. Frames are 40 / 4 = 10 rows
    // high, which puts row 3 of frame 2 at source row 23.
    const Rect part(2, 3, 5, 5);
    dst.putPicture(0, 0, src, 2, &part);
    EXPECT_EQ(dst.getData()[0], coordinate(2, 23));
    EXPECT_EQ(pixelsNotEqual(dst, 0).size(), 6u);
}

TEST(PictureTiling, ClipKeepsTheTilePhase)
{
    // 10-pixel tiles over 25 pixels with the clip starting 13 pixels in: 7 pixels from tile
    // offset 3, then 5 pixels from offset 0.
    Picture src, dst;
    makeSource(src, 10, 1);
    ASSERT_TRUE(dst.setSize(25, 1, false));
    dst.clear(0);
    dst.setClipRect(Rect(13, 0, 25, 1));
    PictureCombiner<PictureCombinerFunctors::CopySource>(dst).combineAndRepeatSource(0, 0, 25, 1, src, 0, 0, 10, 1);
    for (int x = 0; x < 13; ++x)
        EXPECT_EQ(dst.getData()[x], 0u);
    for (int x = 13; x < 20; ++x)
        EXPECT_EQ(dst.getData()[x], coordinate(x - 13 + 3, 0)) << x;
    for (int x = 20; x < 25; ++x)
        EXPECT_EQ(dst.getData()[x], coordinate(x - 20, 0)) << x;
}

TEST(PictureTiling, LastTileOfARowAndColumnIsCut)
{
    Picture src, dst;
    makeSource(src, 6, 6);
    ASSERT_TRUE(dst.setSize(9, 8, false));
    dst.clear(0);
    // The 3 x 4 tile starts at source (1, 2). Seven columns take two full tiles and one column of
    // a third, six rows take one full tile and two rows of the next. Target (7, 6) therefore reads
    // source (1, 3).
    PictureCombiner<PictureCombinerFunctors::CopySource>(dst).combineAndRepeatSource(1, 1, 7, 6, src, 1, 2, 3, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 1 && x < 8 && y >= 1 && y < 7;
            EXPECT_EQ(dst.getData()[y * 9 + x], inside ? coordinate(1 + (x - 1) % 3, 2 + (y - 1) % 4) : 0u);
        }
}

TEST(PictureStretch, NineSliceRepeatsEdgesAndCentre)
{
    // 3 x 3 source, borders of 1: corners stay, edges and centre repeat.
    Picture src, dst;
    makeSource(src, 3, 3);
    src.setVertResizable(true);
    src.setHorzResizable(true);
    src.setFixedLeft(1);
    src.setFixedRight(1);
    src.setFixedTop(1);
    src.setFixedBottom(1);
    ASSERT_TRUE(dst.setSize(7, 5, false));
    dst.clear(0);
    dst.putStretched(Rect(0, 0, 7, 5), src);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Only the outermost target pixels come from the borders; columns 1 to 5 all repeat
            // source column 1.
            const int sx = x == 0 ? 0 : x == 6 ? 2 : 1;
            const int sy = y == 0 ? 0 : y == 4 ? 2 : 1;
            EXPECT_EQ(dst.getData()[y * 7 + x], coordinate(sx, sy)) << x << "," << y;
        }
}

TEST(PictureStretch, ResizableAtItsOwnSizeComesOutUnchanged)
{
    Picture src, dst;
    makeSource(src, 9, 7);
    src.setVertResizable(true);
    src.setHorzResizable(true);
    // The four borders are uneven so that a mix-up of opposite sides would show. They leave a
    // centre of 4 x 4, which fits exactly once at this size.
    src.setFixedLeft(2);
    src.setFixedRight(3);
    src.setFixedTop(1);
    src.setFixedBottom(2);
    ASSERT_TRUE(dst.setSize(9, 7, false));
    dst.clear(0);
    dst.putStretched(Rect(0, 0, 9, 7), src);
    EXPECT_EQ(pixelsOf(dst), pixelsOf(src));
}

TEST(PictureStretch, EdgeCaseTable)
{
    struct Case {
        const char* name;
        // Bit 1 makes the picture vertically resizable, bit 2 horizontally.
        uint32_t flags;
        int left, right, top, bottom;
        bool withClip;
        size_t drawn;
    };
    // The source is 4 x 4 and the target area 10 x 6. Borders of 2 and 2 use up the whole source,
    // and with no centre to repeat nothing is drawn, not even the corners. Borders across a
    // direction that is not resizable do not count, so the 4 and 4 in the third case do no harm.
    const Case cases[] = {
        {"borders leave no centre: nothing", 3, 2, 2, 1, 1, false, 0},
        {"vertical only: left and right ignored, no centre height", 1, 2, 2, 2, 2, false, 0},
        {"horizontal only: top and bottom ignored", 2, 1, 1, 4, 4, false, 10 * 6},
        {"not resizable: copied unscaled at the corner", 0, 0, 0, 0, 0, false, 4 * 4},
        {"not resizable with a clip argument", 0, 0, 0, 0, 0, true, 2 * 2},
        {"resizable with a clip argument", 3, 1, 1, 1, 1, true, 2 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src, dst;
        makeSource(src, 4, 4);
        src.setVertResizable(c.flags & 1);
        src.setHorzResizable(c.flags & 2);
        src.setFixedLeft(c.left);
        src.setFixedRight(c.right);
        src.setFixedTop(c.top);
        src.setFixedBottom(c.bottom);
        ASSERT_TRUE(dst.setSize(12, 8, false));
        dst.clear(0);
        // Lies inside both the 4 x 4 copy at (1, 1) and the stretched area, so 2 x 2 pixels remain
        // in either case.
        const Rect clip(2, 2, 4, 4);
        dst.putStretched(Rect(1, 1, 11, 7), src, 0, c.withClip ? &clip : nullptr);
        EXPECT_EQ(pixelsNotEqual(dst, 0).size(), c.drawn);
        // The clip argument holds for the one call and must not stay behind on the target.
        EXPECT_FALSE(dst.isClipActive());
    }
}

TEST(PictureStretch, RestoresAnActiveClipAndUsesTheFrame)
{
    Picture src, dst;
    makeSource(src, 3, 12);
    src.setNumAnimations(4);
    src.setVertResizable(true);
    src.setHorzResizable(true);
    src.setFixedLeft(1);
    src.setFixedRight(1);
    src.setFixedTop(1);
    src.setFixedBottom(1);
    ASSERT_TRUE(dst.setSize(10, 10, false));
    dst.clear(0);
    dst.setClipRect(Rect(0, 0, 3, 10));
    // Frame 9 of 4 is held at the last frame, which starts at row 9 of the 12-row source. Wrapping
    // round would have given frame 1 at row 3.
    dst.putStretched(Rect(0, 0, 6, 6), src, 9);
    EXPECT_TRUE(dst.isClipActive());
    // The stretch must hand back the caller's clip exactly, not merely leave some clip active.
    EXPECT_EQ(dst.getClipRect(), Rect(0, 0, 3, 10));
    EXPECT_EQ(dst.getData()[0], coordinate(0, 9));            // frame 3's top-left corner
    EXPECT_EQ(dst.getData()[5 * 10 + 2], coordinate(1, 11));  // bottom edge
    // The clip cuts the six columns to three, and all six rows stay.
    EXPECT_EQ(pixelsNotEqual(dst, 0).size(), 3u * 6u);
}
