// Clip and origin, lines, outlines, fills and inversion.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "PictureCombiner_UIA.h"
#include "PictureTestSupport.h"

using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using ZT::GP::Point;
using ZT::GP::Rect;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Gathers the coordinates of pixels that differ from background, so shapes compare equal whatever
// the drawing order. These are buffer positions, not drawing coordinates, and a pixel drawn in the
// background colour itself does not show up.
PixelSet setPixels(const Picture& p, uint32_t background)
{
    const auto v = pixelsNotEqual(p, background);
    return PixelSet(v.begin(), v.end());
}

namespace PictureCombinerTest {
// One-pixel tiles over an area far larger than the picture.
void repeat(Picture& p, const Picture& src)
{
    // The source area is the single pixel at (0, 0), so each picture pixel should get that colour
    // whichever tile covers it. Visiting the tiles one by one would take far too long.
    PictureCombiner<PictureCombinerFunctors::CopySource>(p).combineAndRepeatSource(-1000000000, -1000000000, 2000000000,
                                                                                  2000000000, src, 0, 0, 1, 1);
}
}  // namespace PictureCombinerTest

// Uses EXPECT rather than ASSERT because it returns a value: a failed setSize is reported and the
// test carries on.
Picture& sized(Picture& p, int w, int h, uint32_t colour = 0xFF000000)
{
    EXPECT_TRUE(p.setSize(w, h, false));
    p.clear(colour);
    return p;
}

}  // namespace

// The clip is given and read back in drawing coordinates, where pixel = drawing coordinate +
// origin. setOrigin comes first because a later origin change would move an active clip.
TEST(PictureClip, ClipAndOriginTable)
{
    struct Case {
        const char* name;
        Point origin;
        Rect clip;
        Rect expected;
    };
    // With origin (10, 10) the 40 x 30 picture ends at drawing coordinates 40 - 10 = 30 and 30 -
    // 10 = 20. With origin (-4, -2) its first pixel is drawing coordinate (4, 2). The first case
    // loses its negative part although pixels 5 to 9 exist there.
    const Case cases[] = {
        {"never below drawing coordinate 0", Point(10, 10), Rect(-5, -5, 5, 5), Rect(0, 0, 5, 5)},
        {"cut to the picture's far edges", Point(10, 10), Rect(0, 0, 100, 100), Rect(0, 0, 30, 20)},
        {"negative origin shifts the area", Point(-4, -2), Rect(0, 0, 100, 100), Rect(4, 2, 44, 32)},
        {"disjoint gives the active empty clip", Point(0, 0), Rect(50, 0, 60, 10), Rect(0, 0, 0, 0)},
        {"inside stays as given", Point(0, 0), Rect(3, 4, 7, 9), Rect(3, 4, 7, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        sized(p, 40, 30);
        p.setOrigin(c.origin);
        p.setClipRect(c.clip);
        // The clip counts as active even when nothing of it is left, which keeps an empty clip
        // apart from having no clip at all.
        EXPECT_TRUE(p.isClipActive());
        EXPECT_EQ(p.getClipRect(), c.expected);
    }
}

TEST(PictureClip, EmptyClipSuppressesDrawingAndResetRestoresTheWholePicture)
{
    Picture p;
    sized(p, 8, 8);
    p.setClipRect(Rect(20, 20, 30, 30));
    p.fillArea(0, 0, 8, 8, 0xFFFFFFFF);
    p.drawLine(0, 0, 7, 7, 0xFFFFFFFF);
    p.drawLineAA(0, 0, 7, 3, 0xFFFFFFFF);
    p.invertArea(0, 0, 8, 8);
    EXPECT_TRUE(setPixels(p, 0xFF000000).empty());
    p.resetClipRect();
    EXPECT_FALSE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), Rect(0, 0, 8, 8));
}

// The clip stays on pixels 10 to 19 while its drawing coordinates change: with origin (5, 3) it
// starts at 10 - 5 = 5 and 10 - 3 = 7.
TEST(PictureClip, OriginMovesAnActiveClipAlongWithTheSamePixels)
{
    Picture p;
    sized(p, 40, 30);
    p.setClipRect(Rect(10, 10, 20, 20));
    p.setOrigin(Point(5, 3));
    EXPECT_EQ(p.getClipRect(), Rect(5, 7, 15, 17));
    p.fillArea(-100, -100, 300, 300, 0xFFFFFFFF);
    const PixelSet s = setPixels(p, 0xFF000000);
    EXPECT_EQ(s.size(), 100u);
    EXPECT_TRUE(s.count({10, 10}) && s.count({19, 19}));
    // Without a clip only the origin moves.
    p.resetClipRect();
    p.setOrigin(Point(1, 1));
    EXPECT_EQ(p.getClipRect(), Rect(0, 0, 40, 30));
}

// The start point is drawn and the end point is not. The minor coordinate is rounded to the
// nearest pixel: from (0, 0) to (5, 2) the exact y values 0, 0.4, 0.8, 1.2 and 1.6 give rows 0, 0,
// 1, 1 and 2.
TEST(PictureLines, BresenhamTable)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        PixelSet expected;
    };
    const Case cases[] = {
        {"horizontal without its end point", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"leftwards", 3, 1, 0, 1, {{3, 1}, {2, 1}, {1, 1}}},
        {"vertical", 2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
        {"diagonal is y-major", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"steep upwards", 1, 5, 3, 0, {{1, 5}, {1, 4}, {2, 3}, {2, 2}, {3, 1}}},
        {"zero length draws nothing", 2, 2, 2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        sized(p, 8, 8);
        p.drawLineUC(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        EXPECT_EQ(setPixels(p, 0xFF000000), c.expected);
        Picture q;
        sized(q, 8, 8);
        q.setClipRect(Rect(0, 0, 8, 8));
        q.drawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        EXPECT_EQ(pixelsOf(q), pixelsOf(p));
    }
}

TEST(PictureLines, ClippedLineDrawsOnlyTheUnclippedPixelsInside)
{
    struct Case {
        int x0, y0, x1, y1;
    };
    // Far starts make the clipped line skip ahead to the area; both directions and both axes.
    const Case cases[] = {{-5, -3, 40, 25},      {40, 25, -5, -3},        {-100003, -7, 100001, 30},
                          {99999, 20, -99997, 0}, {3, -250001, 15, 250003}, {17, 249999, 2, -250011},
                          {-70001, -70001, 70003, 70002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        Picture full, clipped;
        sized(full, 30, 20);
        sized(clipped, 30, 20);
        // The unclipped line is the reference. Clipping must not restart the line at the clip edge
        // with a fresh rounding error, since that could move single pixels to a neighbouring row
        // or column.
        full.drawLineUC(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        clipped.setClipRect(Rect(4, 2, 21, 13));
        clipped.drawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        PixelSet expected;
        for (auto [x, y] : setPixels(full, 0xFF000000))
            if (x >= 4 && x < 21 && y >= 2 && y < 13)
                expected.insert({x, y});
        // Guards against a case that misses the clip, where two empty sets would match and prove
        // nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(setPixels(clipped, 0xFF000000), expected);
    }
}

TEST(PictureLines, AntiAliasedLineSplitsAlphaBetweenNeighbours)
{
    // (0,0)-(4,2) in colour alpha 200 over transparent black with the exact rule: a pixel
    // drawn with alpha a' over alpha 0 becomes a' with the colour, alpha 0 makes it 0.
    Picture p;
    sized(p, 6, 4, 0x00000000);
    p.drawLineAA(0, 0, 4, 2, 0xC8102030);
    auto at = [&](int x, int y) { return p.getData()[y * 6 + x]; };
    // For this line m = 4 and w = 2i, so P = w / 4 is the row and f = w % 4 the share of the row
    // below. At f = 2 both rows get 200 * 2 / 4 = 100, and so do the end points with 200 * (4 - 2)
    // / 4.
    const uint32_t half = uint32_t(200 * 2 / 4) << 24 | 0x102030;
    EXPECT_EQ(at(0, 0), half);
    EXPECT_EQ(at(4, 2), half);
    EXPECT_EQ(at(1, 0), half);  // w = 2: P = 0, f = 2
    EXPECT_EQ(at(1, 1), half);
    EXPECT_EQ(at(2, 1), 0xC8102030u);  // w = 4: P = 1, f = 0
    EXPECT_EQ(at(3, 1), half);         // w = 6: P = 1, f = 2
    EXPECT_EQ(at(3, 2), half);
    // The seven are two end points, the pairs in columns 1 and 3, and (2, 1) alone: its partner
    // (2, 2) gets alpha 0 and stays equal to the background.
    EXPECT_EQ(setPixels(p, 0).size(), 7u);
    // The end points use alpha * (m - floor(m / 2)) / m: all of it for m = 1.
    Picture q;
    sized(q, 4, 4, 0x00000000);
    q.drawLineAA(1, 1, 1, 2, 0x7F0000FF);
    EXPECT_EQ(q.getData()[1 * 4 + 1], 0x7F0000FFu);
    EXPECT_EQ(q.getData()[2 * 4 + 1], 0x7F0000FFu);
}

TEST(PictureLines, AntiAliasedLineWithNegativeAccumulatorAndClip)
{
    // Upwards shallow line: the minor accumulator goes negative; P truncates toward zero and
    // f is the non-negative remainder.
    Picture p;
    sized(p, 10, 10, 0xFF000000);
    // Drawing row 0 now lies at pixel row 5, which leaves room for the line's row -1. getPixelUC
    // below takes drawing coordinates too.
    p.setOrigin(Point(0, 5));
    p.drawLineAA(0, 0, 4, -1, 0xFF0000FF);
    // i = 1: w = -1 -> P = 0, f = 3: (1,0) gets 255 * 1/4, (1,1) gets 255 * 3/4.
    EXPECT_EQ(p.getPixelUC(1, 0), refExact(uint32_t(255 * 1 / 4) << 24 | 0xFF, 0xFF000000));
    // Integer division gives alpha 63 for the quarter and 191 for three quarters; refExact
    // supplies the expected blend over opaque black.
    EXPECT_EQ(p.getPixelUC(1, 1), refExact(uint32_t(255 * 3 / 4) << 24 | 0xFF, 0xFF000000));
    // A line whose box misses the clip draws nothing.
    Picture q;
    sized(q, 10, 10);
    q.setClipRect(Rect(5, 5, 10, 10));
    q.drawLineAA(0, 0, 4, 3, 0xFFFFFFFF);
    EXPECT_TRUE(setPixels(q, 0xFF000000).empty());
}

// The expected counts take corners once. A 5 x 4 outline has two rows of 5 and two sides of 4 - 2
// = 2, which is 14. Cut at row 3, the 5 x 6 outline keeps its bottom row and the sides in rows 3
// to 5, so 5 + 3 * 2 = 11.
TEST(PictureShapes, RectangleOutlineTable)
{
    struct Case {
        const char* name;
        bool clip;
        Rect clipRect;
        int x, y, w, h;
        size_t count;
    };
    const Case cases[] = {
        {"outline 5x4", false, Rect(), 1, 1, 5, 4, 14},
        {"one row", false, Rect(), 1, 1, 5, 1, 5},
        {"two rows, no sides", false, Rect(), 1, 1, 5, 2, 10},
        {"clip cuts the top edge: no outline along the border", true, Rect(0, 3, 20, 20), 1, 1, 5, 6, 5 + 3 * 2},
        {"clip cuts the left edge", true, Rect(3, 0, 20, 20), 1, 1, 5, 4, 3 * 2 + 2},
        {"clip inside: nothing", true, Rect(2, 2, 4, 4), 1, 1, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        sized(p, 20, 20);
        if (c.clip)
            p.setClipRect(c.clipRect);
        p.drawRectangle(c.x, c.y, c.w, c.h, 0xFFFFFFFF);
        EXPECT_EQ(setPixels(p, 0xFF000000).size(), c.count);
    }
}

TEST(PictureShapes, FillClipsAndBlendsRowByRow)
{
    Picture p;
    sized(p, 10, 6, 0xFF204060);
    p.setUseLegacyAlphaCompositing(true);
    p.setOrigin(Point(2, 1));
    // Set after the origin, this clip covers pixel columns 2 to 5 and rows 1 to 3. The larger fill
    // must blend those pixels exactly once and leave the rest alone.
    p.setClipRect(Rect(0, 0, 4, 3));
    p.fillArea(-3, -3, 20, 20, 0x80C0A080);
    const uint32_t blended = refLegacyColour(0x80C0A080, 0xFF204060);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(p.getData()[y * 10 + x], inside ? blended : 0xFF204060u) << x << "," << y;
        }
}

TEST(PictureShapes, ClearIgnoresClipAndOriginAndInvertKeepsAlpha)
{
    Picture p;
    sized(p, 5, 5);
    p.setOrigin(Point(3, 3));
    p.setClipRect(Rect(0, 0, 1, 1));
    p.clear(0x80123456);
    EXPECT_TRUE(setPixels(p, 0x80123456).empty());
    // An active clip starts no lower than drawing coordinate 0, which is pixel 3 here, so it has
    // to go before the inversion at (-3, -3) can reach pixels 0 and 1.
    p.resetClipRect();
    p.invertArea(-3, -3, 2, 1);
    EXPECT_EQ(p.getData()[0], 0x80EDCBA9u);
    EXPECT_EQ(p.getData()[1], 0x80EDCBA9u);
    EXPECT_EQ(setPixels(p, 0x80123456).size(), 2u);
}

TEST(PictureShapes, UnclippedOperationsNeverWriteOutsideTheBuffer)
{
    // The sanitizer build turns any stray write into a failure.
    Picture p;
    sized(p, 4, 3);
    p.fillAreaUC(-10, -10, 100, 100, 0x80FFFFFF);
    p.drawLineUC(-50, 1, 50, 2, 0xFFFFFFFF);
    p.drawLineVUC(3, -5, 50, 0xFFFFFFFF);
    p.setPixelUC(4, 0, 0xFFFFFFFF);
    p.setPixelUC(-1, 0, 0xFFFFFFFF);
    p.drawRectangle(-2, -2, 10, 10, 0xFFFFFFFF);
    Picture src;
    sized(src, 2, 2, 0xFF00FF00);
    p.copyAreaUC(-1, -1, 10, 10, src, -3, 0);
    // One source pixel is left from (1, 1) and one target pixel from (3, 2), so the 10 x 10
    // request shrinks to a single pixel, the last of the buffer.
    p.copyAreaUC(3, 2, 10, 10, src, 1, 1);
    EXPECT_EQ(p.getData()[2 * 4 + 3], 0xFF00FF00u);
    // A picture that was never given a size has no pixels: drawing into it does nothing and
    // reading gives 0.
    Picture empty;
    empty.fillAreaUC(0, 0, 3, 3, 0xFFFFFFFF);
    empty.clear(0);
    empty.copyAreaUC(0, 0, 2, 2, src, 0, 0);
    EXPECT_EQ(empty.getPixelUC(0, 0), 0u);
}

TEST(PictureShapes, ExtremeCoordinatesNeitherOverflowNorTakeLong)
{
    // An 8 x 8 picture whose drawing origin is (3, 3): drawing coordinates -3..4 are its pixels,
    // and lines without a clip stay in its area from drawing coordinate 0 on (pixels 3..7).
    // Each operation reaches from far outside the 32-bit range into it (or stays outside), and
    // draws exactly what the part inside calls for.
    static constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00;
    using Check = std::function<void(const Picture&, const PixelSet&)>;
    const Check nothing = [](const Picture&, const PixelSet& set) { EXPECT_TRUE(set.empty()); };
    const std::set<int> lineColumns{3, 4, 5, 6, 7};
    // One pixel in each column of the line area, in the given rows (a line crossing it).
    auto oneInEachColumnWithin = [&](int top, int bottom) {
        // Captures by copy, since the parameters are gone by the time the returned check runs.
        return [top, bottom, lineColumns](const Picture&, const PixelSet& set) {
            EXPECT_EQ(set.size(), lineColumns.size());
            std::set<int> columns;
            for (const auto& [x, y] : set) {
                columns.insert(x);
                EXPECT_GE(y, top) << x;
                EXPECT_LE(y, bottom) << x;
            }
            EXPECT_EQ(columns, lineColumns);
        };
    };
    // draw runs first with the picture and a 2 x 2 green source; check then gets the picture and
    // the buffer positions that are no longer black.
    struct Case {
        const char* what;
        std::function<void(Picture&, const Picture&)> draw;
        Check check;
    };
    const Case cases[] = {
        {"fill ending just above and left of the origin",
         [](Picture& p, const Picture&) { p.fillArea(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0x80FFFFFF); },
         [](const Picture& p, const PixelSet& set) {
             // INT32_MIN + INT32_MAX = -1, so the last filled drawing coordinate is -2, which is
             // pixel 1.
             EXPECT_EQ(set, (PixelSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
             for (int i : {0, 1, 8, 9})
                 EXPECT_EQ(p.getData()[i], refExact(0x80FFFFFF, kBlack)) << i;
         }},
        {"unclipped fill past the right end", [](Picture& p, const Picture&) { p.fillAreaUC(INT32_MAX - 1, 0, INT32_MAX, 2, kWhite); },
         nothing},
        {"rectangle past the right end",
         [](Picture& p, const Picture&) { p.drawRectangle(INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX, kWhite); },
         nothing},
        {"anti-aliased line across rows 0 and 1",
         [](Picture& p, const Picture&) { p.drawLineAA(-2000000000, 0, 2000000000, 1, kWhite); },
         [lineColumns](const Picture&, const PixelSet& set) {
             // An anti-aliased line may touch two rows in a column, so this checks the columns and
             // rows reached but no pixel count.
             std::set<int> columns;
             for (const auto& [x, y] : set) {
                 columns.insert(x);
                 EXPECT_TRUE(y == 3 || y == 4) << x << "," << y;
             }
             EXPECT_EQ(columns, lineColumns);
         }},
        {"line from row -3 to row 4", [](Picture& p, const Picture&) { p.drawLine(-2000000000, -3, 2000000000, 4, kWhite); },
         oneInEachColumnWithin(3, 4)},
        {"diagonal through the picture",
         [](Picture& p, const Picture&) { p.drawLine(2000000000, 2000000000, -2000000000, -2000000000, kWhite); },
         [](const Picture&, const PixelSet& set) {
             EXPECT_EQ(set, (PixelSet{{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}));
         }},
        {"line over the whole 32-bit range", [](Picture& p, const Picture&) { p.drawLine(INT32_MIN, 2, INT32_MAX, 3, kWhite); },
         oneInEachColumnWithin(5, 6)},
        {"copy from past the source's end",
         [](Picture& p, const Picture& src) { p.copyArea(INT32_MIN, 0, INT32_MAX, 4, src, INT32_MAX, 0); }, nothing},
        {"unscaled source at a corner far outside",
         [](Picture& p, const Picture& src) { p.putStretched(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), src); },
         nothing},
        {"one-pixel tiles over four billion pixels square",
         [](Picture& p, const Picture& src) { PictureCombinerTest::repeat(p, src); },
         [](const Picture& p, const PixelSet& set) {
             EXPECT_EQ(set.size(), 64u);
             for (int i = 0; i < 64; ++i)
                 EXPECT_EQ(p.getData()[i], kGreen) << i;
         }},
        {"clipped anti-aliased line",
         [](Picture& p, const Picture&) {
             // The clip is relative to the origin (3, 3), so it covers pixels 3 to 6, and drawing
             // rows 1 and 2 are pixel rows 4 and 5.
             p.setClipRect(Rect(0, 0, 4, 4));
             p.drawLineAA(-2000000000, 1, 2000000000, 2, kWhite);
         },
         [](const Picture&, const PixelSet& set) {
             std::set<int> columns;
             for (const auto& [x, y] : set) {
                 columns.insert(x);
                 EXPECT_TRUE(x >= 3 && x <= 6 && (y == 4 || y == 5)) << x << "," << y;
             }
             EXPECT_EQ(columns, (std::set<int>{3, 4, 5, 6}));
         }},
        {"clipped steep line beside the clip",
         [](Picture& p, const Picture&) {
             p.setClipRect(Rect(0, 0, 4, 4));
             // Columns 5 and 6 lie right of the clip's last column 3. The row distance of 2^32 - 1
             // does not fit a signed 32-bit integer and would take long to step through.
             p.drawLine(5, INT32_MIN, 6, INT32_MAX, kWhite);
         },
         nothing},
        {"clipped inversion ending before the clip",
         [](Picture& p, const Picture&) {
             p.setClipRect(Rect(0, 0, 4, 4));
             p.invertArea(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
         },
         nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p, src;
        sized(p, 8, 8);
        sized(src, 2, 2, kGreen);
        p.setOrigin(Point(3, 3));
        c.draw(p, src);
        c.check(p, setPixels(p, kBlack));
    }
}
