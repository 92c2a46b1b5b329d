// Picture fonts: fixed-width and proportional strips, '?' for code points from 256, glyphs
// copied from the strip, and a picture font built by a font from the managers.
#include <string>
#include <vector>

#include "FontManager_TGK.h"
#include "PictureFont_TGK.h"
#include "PictureManager_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using UIA::Picture;

// Glyph pixels carry their x in the colour, so a copy shows where it came from.
uint32_t glyphPixel(int x, int y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

// A proportional strip: a marker at the start of every glyph of the given widths, then
// glyph rows below.
void makeProportional(Picture& p, const std::vector<int>& starts, int width, int height)
{
    ASSERT_TRUE(p.setSize(width, height, false));
    fillPicture(p, [](int x, int y) { return y == 0 ? 0u : glyphPixel(x, y); });
    for (int s : starts)
        p.getData()[s] = 0xFFFFFFFF;
}

TEST(PictureFontTest, AStripWithoutExactly256MarkersIsAFixedWidthFontOf256Frames)
{
    for (int markers : {0, 255, 257}) {
        SCOPED_TRACE(markers);
        Picture p;
        ASSERT_TRUE(p.setSize(2560, 12, false));
        fillPicture(p, [&](int x, int y) { return y == 0 ? (x < markers ? 0xFF000000u : 0u) : glyphPixel(x, y); });
        DETAIL::PictureFont font;
        font.create(p);
        EXPECT_TRUE(font.isFixedWidth());
        EXPECT_EQ(font.getFixedCharWidth(), 10);
        EXPECT_EQ(font.getCharHeight(), 12);
        EXPECT_EQ(font.getCharWidthFor(U'A'), 10);
        EXPECT_EQ(font.getGlyphOffset(65), 650);
        EXPECT_TRUE(p.isHorizontalAnimation());
        EXPECT_EQ(p.getNumAnimations(), 256u);
        EXPECT_TRUE(p.getUseLegacyAlphaCompositing());
    }
    Picture empty;
    DETAIL::PictureFont font;
    font.create(empty);
    EXPECT_TRUE(font.isFixedWidth());
    EXPECT_EQ(font.getFixedCharWidth(), 0);
}

TEST(PictureFontTest, MarkersSetProportionalGlyphsAndTheLastRunsToTheRightEdge)
{
    std::vector<int> starts;
    for (int i = 0; i < 255; ++i)
        starts.push_back(i);
    starts.push_back(500);
    Picture p;
    makeProportional(p, starts, 520, 9);
    DETAIL::PictureFont font;
    font.create(p);
    EXPECT_FALSE(font.isFixedWidth());
    EXPECT_EQ(font.getCharHeight(), 8);
    EXPECT_EQ(font.getCharWidthFor(0), 1);
    EXPECT_EQ(font.getCharWidthFor(254), 246);
    EXPECT_EQ(font.getCharWidthFor(255), 20);
    EXPECT_EQ(font.getGlyphOffset(255), 500);
    EXPECT_EQ(font.getFixedCharWidth(), 246);  // the widest glyph
    EXPECT_EQ(p.getNumAnimations(), 0u);     // a proportional strip stays as it is
}

TEST(PictureFontTest, CodePointsFrom256AreMeasuredAndDrawnAsQuestionMark)
{
    // Glyphs 3 wide, except '?' which is 5.
    std::vector<int> starts;
    for (int i = 0; i < 256; ++i)
        starts.push_back(i * 3 + (i > '?' ? 2 : 0));
    Picture p;
    makeProportional(p, starts, 256 * 3 + 2, 5);
    DETAIL::PictureFont font;
    font.create(p);
    EXPECT_EQ(font.getCharWidthFor(U'?'), 5);
    EXPECT_EQ(font.getCharWidthFor(300), 5);
    EXPECT_EQ(font.getCharWidthFor(0x1F600), 5);
    EXPECT_EQ(font.getCharWidthFor(U'A'), 3);

    Picture a, b;
    for (Picture* t : {&a, &b}) {
        ASSERT_TRUE(t->setSize(10, 6, false));
        t->clear(0);
    }
    font.drawChar(300, a, 1, 1, 0);
    font.drawChar(U'?', b, 1, 1, 0xFFFF0000);  // the colour is not used
    EXPECT_EQ(pixelsOf(a), pixelsOf(b));
    // The glyph comes from below the marker row, at its offset.
    EXPECT_EQ(a.getPixelUC(1, 1), glyphPixel(font.getGlyphOffset('?'), 1));
}

TEST(PictureFontTest, FixedWidthGlyphsAreCopiedFromTheirFrame)
{
    Picture strip;
    ASSERT_TRUE(strip.setSize(256 * 4, 3, false));
    fillPicture(strip, [](int x, int y) { return glyphPixel(x, y + 1); });  // first row not zero, 1024 markers
    DETAIL::PictureFont font;
    font.create(strip);
    ASSERT_TRUE(font.isFixedWidth());
    Picture target;
    ASSERT_TRUE(target.setSize(8, 4, false));
    target.clear(0);
    font.drawChar(U'B', target, 2, 1, 0);
    EXPECT_EQ(target.getPixelUC(2, 1), glyphPixel(66 * 4, 1));
    EXPECT_EQ(target.getPixelUC(5, 3), glyphPixel(66 * 4 + 3, 3));
    EXPECT_EQ(target.getPixelUC(6, 1), 0u);
}

class PictureFontResourceTest : public ResourceTest {};

// A mode-0 font: its strip comes from the picture manager and is released with the font.
TEST_F(PictureFontResourceTest, AFontRecordBuildsPictureFontsAndReleasesItsPicturesOnce)
{
    add("XTGA", 21, tgaFile(256 * 6, 7, [](int, int y) { return y == 0 ? 0u : 0xFF00FF00u; }));
    add("XTGA", 22, tgaFile(2, 5, [](int, int) { return 0xFF0000FFu; }));
    FontRecord rec;
    rec.mode = 0;
    rec.standardPicture = 21;
    rec.selectionPicture = 21;
    rec.cursorPicture = 22;
    add("FNT ", 1, rec.bytes());
    add("FM  ", 1, tableRecord(3, {{1, Le().u32(0).b}}));
    install();
    PictureManager pm;
    ASSERT_TRUE(pm.init(0));
    {
        FontManager fm(&pm);
        ASSERT_TRUE(fm.init(1));
        Font* font = fm.allocResource(1, false);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->getStandardFont(), nullptr);
        ASSERT_NE(font->getSelectionFont(), nullptr);
        EXPECT_EQ(font->getCharHeight(), 7);
        EXPECT_EQ(font->getStringWidth("abc", -1), 18);
        EXPECT_EQ(pm.getEntry(21)->getUseCount(), 2);
        EXPECT_EQ(pm.getEntry(22)->getUseCount(), 1);

        // The cursor picture is drawn in place of a line.
        Picture target;
        ASSERT_TRUE(target.setSize(8, 8, false));
        target.clear(0);
        font->drawCursor(target, 3, 1);
        EXPECT_EQ(target.getPixelUC(3, 1), 0xFF0000FFu);
        EXPECT_EQ(target.getPixelUC(4, 5), 0xFF0000FFu);
        EXPECT_EQ(target.getPixelUC(5, 1), 0u);

        // Changing the selection picture releases the old one and rebuilds the font.
        font->setSelectionFontPictureID(0);
        EXPECT_EQ(font->getSelectionFont(), nullptr);
        EXPECT_EQ(pm.getEntry(21)->getUseCount(), 1);
        font->setCursorPictureID(0);
        EXPECT_EQ(pm.getEntry(22)->getUseCount(), 0);
        target.clear(0);
        font->drawCursor(target, 3, 1);  // a line of the character height in the cursor colour
        EXPECT_EQ(target.getPixelUC(3, 7), 0xFF000000u);
        EXPECT_EQ(target.getPixelUC(3, 1), 0xFF000000u);

        fm.deInit();
        EXPECT_EQ(pm.getEntry(21)->getUseCount(), 0);
        EXPECT_EQ(pm.getEntry(21)->getResource(), nullptr);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
