// TrueType glyph sources: width rounding, coverage compositing under both rules, tabs, the
// glyph cache and its '?' fallback, font files on disk, and FreeType's lifetime.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FontManager_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceMap_UIA.h"
#include "ResourceManager_TGK.h"
#include "SystemFontDataManager_TGK.h"
#include "TgkTestSupport.h"
#include "TrueTypeFont_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::CharBitmap;
using DETAIL::TrueTypeFont;
using UIA::Picture;

// Mode 0 takes half a pixel off before rounding and mode 2 adds half a pixel; modes 1 and 3 round
// the plain width and agree on these values. For 288, which is 4.5 pixels, that gives 4.0, 5.0 and
// a tie at 4.5 that goes to the even 4.
TEST(TrueTypeWidthTest, AdvancesRoundByModeWithTiesToEven)
{
    struct Case {
        // Fixed point with 6 fractional bits: 352 / 64 = 5.5 pixels.
        int32_t advance;  // 26.6
        int mode0, mode1, mode2, mode3;
    };
    const Case cases[] = {
        {352, 5, 6, 6, 6},  // 5.5 px
        {320, 4, 5, 6, 5},  // 5 px: 4.5 rounds to 4
        {288, 4, 4, 5, 4},  // 4.5 px
        {330, 5, 5, 6, 5},  // 5.156 px
        {0, 0, 0, 0, 0},    // -0.5 rounds to -0
        {64, 0, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advance);
        EXPECT_EQ(TrueTypeFont::roundAdvance(c.advance, 0), c.mode0);
        EXPECT_EQ(TrueTypeFont::roundAdvance(c.advance, 1), c.mode1);
        EXPECT_EQ(TrueTypeFont::roundAdvance(c.advance, 2), c.mode2);
        EXPECT_EQ(TrueTypeFont::roundAdvance(c.advance, 3), c.mode3);
        // A mode outside 0 to 3 is answered with -1, which no valid advance in the table produces.
        EXPECT_EQ(TrueTypeFont::roundAdvance(c.advance, 4), -1);
    }
}

// Coverage 0, 64, 128, 255 in a row at pen (1, 0) with the glyph's top at the baseline.
CharBitmap testGlyph()
{
    CharBitmap g;
    g.width = 4;
    g.rows = 2;
    // The pitch is one byte more than the width, and that spare byte holds 9. Code that stepped by
    // the width would begin row 1 with the 9 instead of 255, and code that drew the whole pitch
    // would leave a faint fifth column.
    g.pitch = 5;
    g.left = 1;
    g.top = 0;
    g.coverage.reset(new uint8_t[10]{0, 64, 128, 255, 9, 255, 0, 0, 0, 9});
    return g;
}

// Mixes with weights out of 256 and drops the fraction. For a channel of 51 under 224 at coverage
// 128: (51 * 128 + 224 * 128) >> 8 = 137. The alpha is replaced by the coverage, so callers must
// leave out coverage 0, which would otherwise clear the background's alpha.
uint32_t legacyPixel(uint32_t d, uint32_t c, uint32_t u)
{
    auto ch = [&](int s) { return ((((d >> s) & 255) * (256 - u) + ((c >> s) & 255) * u) >> 8) << s; };
    return u << 24 | ch(16) | ch(8) | ch(0);
}

// The exact rule restated with plain division (unpremultiplied source-over, rounded).
uint32_t exactPixel(uint32_t d, uint32_t c, uint32_t a)
{
    // Full coverage and a fully transparent background are settled first, since neither mixes
    // anything. What remains has a nonzero background alpha, so the divisor A below cannot be 0.
    const uint32_t da = d >> 24;
    if (a == 255)
        return 0xFF000000u | (c & 0xFFFFFF);
    if (da == 0)
        return a << 24 | (c & 0xFFFFFF);
    // k is the background's share scaled by 255. With coverage 128 over alpha 128, k = 127 * 128 =
    // 16256 and A = 128 + 64 = 192.
    const uint32_t k = (255 - a) * da;
    const uint32_t A = a + (k + 127) / 255;
    auto ch = [&](int s) {
        // Weighs both colours by their alpha, then divides by the resulting alpha to get back to
        // unpremultiplied form. Continuing that example with channels 224 over 51: (28672 + 3251 +
        // 96) / 192 = 166. The min below keeps a value rounded up past 255 from spilling into the
        // next channel.
        const uint32_t v = (((c >> s) & 255) * a + (k * ((d >> s) & 255) + 127) / 255 + A / 2) / A;
        return std::min(v, 255u) << s;
    };
    return std::min(A, 255u) << 24 | ch(16) | ch(8) | ch(0);
}

TEST(TrueTypeDrawTest, CoverageReplacesAlphaUnderTheLegacyRuleAndBlendsUnderTheExactRule)
{
    const CharBitmap glyph = testGlyph();
    for (bool legacy : {true, false}) {
        // Opaque, half transparent and empty backgrounds reach the separate branches of
        // exactPixel.
        for (uint32_t background : {0xFF336699u, 0x80336699u, 0x00000000u}) {
            SCOPED_TRACE(testing::Message() << (legacy ? "legacy " : "exact ") << std::hex << background);
            TrueTypeFont source;
            Picture p;
            ASSERT_TRUE(p.setSize(8, 3, false));
            p.clear(background);
            p.setUseLegacyAlphaCompositing(legacy);
            const uint32_t colour = 0x20E0C0A0;  // the colour's own alpha is not used
            source.drawCharBitmap(p, 1, 0, glyph, colour);
            const uint32_t coverage[2][4] = {{0, 64, 128, 255}, {255, 0, 0, 0}};
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The pen at x = 1 plus the glyph's left of 1 puts its first column at x = 2.
                    // Pen y and top are both 0, so the rows line up.
                    const int gx = x - 2, gy = y;
                    const uint32_t u = (gx >= 0 && gx < 4 && gy < 2) ? coverage[gy][gx] : 0;
                    // Where coverage is 0 the background must stay bit for bit, alpha included,
                    // under both rules.
                    const uint32_t want =
                        u == 0 ? background : legacy ? legacyPixel(background, colour, u) : exactPixel(background, colour, u);
                    EXPECT_EQ(p.getPixelUC(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(TrueTypeDrawTest, GlyphPixelsStayInsideTheClipAndThePicture)
{
    const CharBitmap glyph = testGlyph();
    TrueTypeFont source;
    Picture p;
    ASSERT_TRUE(p.setSize(6, 3, false));
    p.clear(0);
    p.setUseLegacyAlphaCompositing(true);
    // The glyph covers columns 2 to 5 in rows 0 and 1. The clip leaves columns 3 to 5 of row 0,
    // where column 3 has coverage 64.
    p.setClipRect(GP::Rect(3, 0, 6, 1));
    source.drawCharBitmap(p, 1, 0, glyph, 0xFFFFFFFF);
    EXPECT_EQ(p.getPixelUC(2, 0), 0u);  // left of the clip
    EXPECT_NE(p.getPixelUC(3, 0), 0u);
    EXPECT_EQ(p.getPixelUC(3, 1), 0u);  // below the clip
    p.resetClipRect();
    p.clear(0);
    p.setOrigin(GP::Point(-3, 0));  // the glyph's first column lies left of the picture
    source.drawCharBitmap(p, 1, 0, glyph, 0xFFFFFFFF);
    // getData() is indexed from the buffer's start, independent of the origin: 0 is the first
    // pixel of row 0 and 6 the first of row 1.
    EXPECT_EQ(p.getData()[0], legacyPixel(0, 0xFFFFFFFF, 64));  // glyph (1, 0)
    EXPECT_EQ(p.getData()[6], 0u);           // glyph (1, 1), coverage 0
    // That glyph pixel lies at x = -1 in row 1. Without a check on the left edge it would land at
    // index 6 - 1 = 5, and its coverage of 255 would show.
    EXPECT_EQ(p.getData()[5], 0u);           // glyph (0, 1) is not wrapped onto the row above
    source.drawCharBitmap(p, 1000, 1000, glyph, 0xFFFFFFFF);  // far outside: nothing
    source.drawCharBitmap(p, -1000, -1000, glyph, 0xFFFFFFFF);
}

class TrueTypeFontTest : public ResourceTest {
protected:
    // The resources must be added before install, and the manager is started after that. Id 1 is a
    // real font, id 2 exists but is no font, and id 3 is left out on purpose for the failure test.
    void SetUp() override
    {
        ResourceTest::SetUp();
        addDejaVu(1);
        add("TTFd", 2, Bytes(100, 7));  // not a font
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(m_rm.init(0, 1));
    }
    // Undoes SetUp in reverse: the manager goes down before the base class takes its resources
    // apart.
    void TearDown() override
    {
        m_rm.deInit();
        ResourceTest::TearDown();
    }
    DETAIL::SizedFontDataManager& sized() { return *m_rm.getFontManager()->getSizedFontDataManager(); }
    // The id combines the pixel height with font resource 1. A successful call takes a use of that
    // sized font, which the test gives back with releaseResource on the same id.
    DETAIL::SizedFontData* acquire(unsigned height)
    {
        return sized().allocResource(DETAIL::SizedFontDataManager::makeId(height, 1), false);
    }

    ResourceManager m_rm;
};

// Compares one drawn string with its letters drawn separately, the b placed by hand after the
// widths of a and the tab. The pixels match only if the tab moves the pen by exactly its reported
// width and leaves no mark of its own.
TEST_F(TrueTypeFontTest, ATabAdvancesByItsReportedWidthButDrawsNothing)
{
    DETAIL::SizedFontData* data = acquire(12);
    ASSERT_NE(data, nullptr);
    TrueTypeFont source(data);
    const int a = source.getCharWidthFor(U'a'), tab = source.getCharWidthFor(9), b = source.getCharWidthFor(U'b');
    EXPECT_GT(tab, 0);
    EXPECT_EQ(source.getStringWidth("a\tb", -1), a + tab + b);
    Picture withTab, apart;
    for (Picture* p : {&withTab, &apart}) {
        ASSERT_TRUE(p->setSize(60, 16, false));
        p->clear(0xFFFFFFFF);
    }
    source.draw(withTab, 2, 0, 60, 16, 0xFF000000, "a\tb");
    source.draw(apart, 2, 0, 60, 16, 0xFF000000, "a");
    source.draw(apart, 2 + a + tab, 0, 60, 16, 0xFF000000, "b");
    EXPECT_EQ(pixelsOf(withTab), pixelsOf(apart));
    Picture blank;
    ASSERT_TRUE(blank.setSize(20, 16, false));
    blank.clear(0xFFFFFFFF);
    // A carriage return must leave no mark either, so the picture stays white.
    source.draw(blank, 0, 0, 20, 16, 0xFF000000, "\t\r");
    EXPECT_EQ(pixelsOf(blank), std::vector<uint32_t>(20 * 16, 0xFFFFFFFF));
    EXPECT_TRUE(sized().releaseResource(DETAIL::SizedFontDataManager::makeId(12, 1)));
}

TEST_F(TrueTypeFontTest, MalformedUtf8IsDrawnAsQuestionMarks)
{
    DETAIL::SizedFontData* data = acquire(10);
    ASSERT_NE(data, nullptr);
    TrueTypeFont source(data);
    Picture bad, good;
    for (Picture* p : {&bad, &good}) {
        ASSERT_TRUE(p->setSize(50, 14, false));
        p->clear(0xFFFFFFFF);
    }
    // 0xC3 opens a two byte sequence, but "(" cannot continue one, and 0xFF is not valid anywhere
    // in UTF-8. Each bad byte becomes one '?' and the "(" survives, giving four characters.
    source.draw(bad, 0, 0, 50, 14, 0xFF000000, "x\xC3(\xFF");
    source.draw(good, 0, 0, 50, 14, 0xFF000000, "x?(?");
    EXPECT_EQ(pixelsOf(bad), pixelsOf(good));
    EXPECT_EQ(source.getStringWidth("x\xC3(\xFF", -1), source.getStringWidth("x?(?", -1));
    sized().releaseResource(DETAIL::SizedFontDataManager::makeId(10, 1));
}

TEST_F(TrueTypeFontTest, GlyphsAreCachedPerCodePointWithoutKeyCollisions)
{
    DETAIL::SizedFontData* data = acquire(10);
    ASSERT_NE(data, nullptr);
    const CharBitmap* a = data->getCharBitmap(U'A', 3);
    ASSERT_NE(a, nullptr);
    // The same pointer shows that the second request came from the cache.
    EXPECT_EQ(data->getCharBitmap(U'A', 3), a);
    // U+20041 has no glyph in the font: FreeType gives the missing-glyph shape, not 'A'.
    const CharBitmap* far = data->getCharBitmap(0x20041, 3);
    ASSERT_NE(far, nullptr);
    EXPECT_NE(far, a);
    EXPECT_NE(far->advance, a->advance);
    // Three requests, two entries: the repeated 'A' added nothing.
    EXPECT_EQ(data->getCachedGlyphCount(), 2u);
    EXPECT_GT(a->rows, 0);
    EXPECT_GE(a->pitch, a->width);
    sized().releaseResource(DETAIL::SizedFontDataManager::makeId(10, 1));
}

TEST_F(TrueTypeFontTest, AFaceFreeTypeRefusesLeavesTheSizedFontUnavailable)
{
    DETAIL::FontDataManager& data = *m_rm.getFontManager()->getFontDataManager();
    // The failure happens below the sized font, in the font data. Use counts taken on the way must
    // be given back at both levels, or the entries would count as in use for good. The entries
    // themselves still exist afterwards, even for the missing id 3.
    for (unsigned id : {2u, 3u}) {  // not a font; missing
        SCOPED_TRACE(id);
        EXPECT_EQ(sized().allocResource(DETAIL::SizedFontDataManager::makeId(10, id), false), nullptr);
        EXPECT_EQ(data.getEntry(id)->getUseCount(), 0);
        EXPECT_EQ(data.getEntry(id)->getResource(), nullptr);
        EXPECT_EQ(sized().getEntry(DETAIL::SizedFontDataManager::makeId(10, id))->getUseCount(), 0);
    }
}

TEST_F(TrueTypeFontTest, FontFilesAboveTheSizeLimitAreNotCopied)
{
    // A view of 64 MiB + 1 bytes: refused before anything is read, so the bytes stay untouched.
    const size_t size = size_t(DETAIL::FontDataManager::kMaxFontBytes) + 1;
    // Allocated without initialisers, so the pages are not filled here either. The array stays
    // owned by this test; the map just refers to it.
    std::unique_ptr<uint8_t[]> huge(new uint8_t[size]);
    ASSERT_TRUE(UIA::ResourceFacade::getResourceMap().addResource(UIA::resourceTypeCode("TTFd"), 5, huge.get(), size));
    DETAIL::FontDataManager& data = *m_rm.getFontManager()->getFontDataManager();
    EXPECT_EQ(data.allocResource(5, false), nullptr);
    EXPECT_EQ(data.getEntry(5)->getUseCount(), 0);
    // Refusing the large resource must leave the manager able to load an ordinary font in full.
    const DETAIL::FontData* font = data.allocResource(1, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(size_t(font->getByteCount()), readFileBytes(kDejaVuSans).size());
    EXPECT_TRUE(data.releaseResource(1));
    // huge is freed when this function returns, before TearDown runs, so the map must let go of it
    // now.
    UIA::ResourceFacade::clearResourceMap();
}

TEST_F(TrueTypeFontTest, AFontFileOnDiskIsReadThroughStreamCallbacks)
{
    Font font;
    FontRecord r;
    // Without a font resource in the record, whatever this font measures has to come from the file
    // named in setSystemFont.
    r.dataId = 0;  // only the system font
    r.pixelHeight = 12;
    ReadStream in(r.bytes());
    ASSERT_TRUE(font.read(in));
    font.setSystemFont({"DejaVu Sans", kDejaVuSans});
    ASSERT_TRUE(font.init(m_rm.getPictureManager(), m_rm.getFontManager()));
    ASSERT_NE(font.getStandardFont(), nullptr);
    EXPECT_EQ(font.getCharHeight(), 14);
    // The same face from the "TTFd" resource measures the same.
    DETAIL::SizedFontData* data = acquire(12);
    ASSERT_NE(data, nullptr);
    TrueTypeFont resource(data);
    EXPECT_EQ(font.getStringWidth("Hamburgefonts", -1), resource.getStringWidth("Hamburgefonts", -1));

    font.setFontHeight(0);  // below 1: a system font opens at 12 pixels
    ASSERT_NE(font.getStandardFont(), nullptr);
    EXPECT_EQ(font.getStringWidth("Hamburgefonts", -1), resource.getStringWidth("Hamburgefonts", -1));

    // Just the resource font needs giving back here; the font read from the file was not acquired
    // through sized().
    sized().releaseResource(DETAIL::SizedFontDataManager::makeId(12, 1));
    // Changing the path after init takes effect at the next getStandardFont. A missing file and a
    // readable file that is no font both end in nullptr, not in the previous face.
    font.setSystemFont({"", "/nonexistent/font.ttf"});
    EXPECT_EQ(font.getStandardFont(), nullptr);
    font.setSystemFont({"", "/etc/hostname"});  // not a font
    EXPECT_EQ(font.getStandardFont(), nullptr);
    // The manager itself refuses a height of 0. Opening at 12 pixels instead, as seen above, is
    // the doing of Font.
    EXPECT_EQ(DETAIL::SystemFontDataManager::create({"", kDejaVuSans}, 0), nullptr);
}

TEST(FreeTypeLibraryTest, TheFirstFontDataManagerStartsItAndTheLastEndsIt)
{
    // Other managers may be alive in the process, so the counts are compared with this starting
    // value, not with 0.
    const int users = DETAIL::FontDataManager::getFreeTypeUsers();
    {
        DETAIL::FontDataManager a;
        EXPECT_NE(DETAIL::FontDataManager::getFreeTypeLibrary(), nullptr);
        {
            DETAIL::FontDataManager b;
            EXPECT_EQ(DETAIL::FontDataManager::getFreeTypeUsers(), users + 2);
        }
        EXPECT_EQ(DETAIL::FontDataManager::getFreeTypeUsers(), users + 1);
    }
    EXPECT_EQ(DETAIL::FontDataManager::getFreeTypeUsers(), users);
    // The library can be expected to be gone only when nobody was using it at the start.
    if (users == 0) {
        EXPECT_EQ(DETAIL::FontDataManager::getFreeTypeLibrary(), nullptr);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
