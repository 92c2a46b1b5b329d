// Fonts from "FNT " records: the record versions, init by mode and its failures, the setters,
// releasing every acquired resource exactly once, and drawing selected text and the cursor.
#include <string>
#include <vector>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"
#include "TrueTypeFont_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using UIA::Picture;

// Exercises Font first on records parsed straight from a byte stream, then on fonts handed out by
// the font manager of a real resource manager. The fixture registers the font data, the font
// records, their table and a cursor picture, and then installs and initialises them. From there
// the tests follow use counts through two tables: font data by its id, and sized fonts by the
// pixel height in the top 8 bits over the data id. The closing tests draw into pictures and
// compare pixels.
TEST(FontRecordTest, ReadsEachVersionsFieldsAndKeepsTheRestAtTheirValues)
{
    // The last six fields are what the getters must return after reading, which differs from what
    // the record holds wherever its version or mode makes the reader skip a field.
    struct Case {
        const char* name;
        FontRecord rec;
        uint32_t dataId;
        int height;
        uint32_t text, selected, rounding, hinting;
    };
    // Each field that may be skipped gets a value unlike the one a font keeps without it: data id
    // 7 against 1, height 13 against 10, rounding 1 against 3, hinting 0 against 3. A field that
    // is read by mistake therefore shows up.
    auto rec = [](uint32_t version, uint32_t mode) {
        FontRecord r;
        r.version = version;
        r.mode = mode;
        r.dataId = 7;
        r.pixelHeight = 13;
        r.textColor = 0xFF112233;
        r.selectedTextColor = 0x80445566;
        r.widthRounding = 1;
        r.hinting = 0;
        return r;
    };
    // Two separate conditions are covered. Data id, height and the two text colours count from
    // version 2 on and just for mode 2, so version 2 with mode 0 still expects 1 and 10. Rounding
    // and hinting count in version 3 whatever the mode, so mode 1 expects 1 and 0 there.
    const std::vector<Case> cases = {
        {"version 1", rec(1, 2), 1, 10, 0xFF000000, 0, 3, 3},
        {"version 2, TrueType", rec(2, 2), 7, 13, 0xFF112233, 0x80445566, 3, 3},
        {"version 2, picture font", rec(2, 0), 1, 10, 0xFF000000, 0, 3, 3},
        {"version 3, TrueType", rec(3, 2), 7, 13, 0xFF112233, 0x80445566, 1, 0},
        {"version 3, no glyphs", rec(3, 1), 1, 10, 0xFF000000, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        FontRecord r = c.rec;
        // The picture ids, the selection background and the cursor colour are expected back
        // unchanged for every version and mode in the table.
        r.standardPicture = 4;
        r.selectionPicture = 5;
        r.cursorPicture = 6;
        r.selectionBG = 0x12345678;
        r.cursorColor = 0xFFABCDEF;
        ReadStream in(r.bytes());
        ASSERT_TRUE(font.read(in));
        EXPECT_EQ(font.getMode(), Font::eMode(r.mode));
        EXPECT_EQ(font.getStandardFontPictureID(), 4u);
        EXPECT_EQ(font.getSelectionFontPictureID(), 5u);
        EXPECT_EQ(font.getCursorPictureID(), 6u);
        EXPECT_EQ(font.getSelectionBGColor(), 0x12345678u);
        EXPECT_EQ(font.getCursorColor(), 0xFFABCDEFu);
        EXPECT_EQ(font.getStandardTrueTypeID(), c.dataId);
        EXPECT_EQ(font.getSelectionTrueTypeID(), 0u);
        EXPECT_EQ(font.getFontHeight(), c.height);
        EXPECT_EQ(font.getTextColor(), c.text);
        EXPECT_EQ(font.getSelectedTextColor(), c.selected);
        EXPECT_EQ(font.getWidthRoundingMode(), c.rounding);
        EXPECT_EQ(font.getHintingMode(), c.hinting);
    }
    FontRecord full;
    Bytes cut = full.bytes();
    // One missing byte at the end must make read() return false. Truncated data is an ordinary
    // failure, unlike an unknown version, which raises an assertion.
    cut.pop_back();
    Font font;
    ReadStream in(cut);
    EXPECT_FALSE(font.read(in));
}

TEST(FontRecordTest, ALaterVersionIsAFailedAssertion)
{
    FontRecord r;
    // 4 is one above the highest version that the table in the previous test reads successfully.
    r.version = 4;
    Font font;
    ReadStream in(r.bytes());
    EXPECT_THROW(font.read(in), GP::Assertion::exception);
}

// Owns the resource manager under test. Every test calls setUpFonts() before it uses the accessors
// below, because they dereference what the manager returns without checking it.
class FontTest : public ResourceTest {
protected:
    // Data 1 is DejaVu Sans; fonts 1.. are the records given.
    void setUpFonts(const std::vector<FontRecord>& records)
    {
        addDejaVu(1);
        std::vector<std::pair<uint32_t, Bytes>> entries;
        // Font ids are the index plus one, so the first record becomes font 1 and the table entry
        // carries the same id as the record.
        for (size_t i = 0; i < records.size(); ++i) {
            add("FNT ", uint32_t(i + 1), records[i].bytes());
            entries.push_back({uint32_t(i + 1), Le().u32(0).b});
        }
        add("FM  ", 1, tableRecord(3, entries));
        // Picture 30 serves as the cursor picture; fonts refer to it by this id.
        add("XTGA", 30, tgaFile(3, 4, [](int, int) { return 0xFF0000FFu; }));
        install();
        ASSERT_TRUE(m_rm.init(0, 1));
    }
    FontManager& fm() { return *m_rm.getFontManager(); }
    PictureManager& pm() { return *m_rm.getPictureManager(); }
    // Keyed by font data id alone, so all sizes of one font file meet in a single entry.
    DETAIL::FontDataManager& data() { return *fm().getFontDataManager(); }
    // Keyed by height << 24 | data id: 10 px of data 1 is 0x0A000001.
    DETAIL::SizedFontDataManager& sized() { return *fm().getSizedFontDataManager(); }

    void TearDown() override
    {
        // The manager is shut down before the base class cleans up, the reverse of the order in
        // which they were set up.
        m_rm.deInit();
        ResourceTest::TearDown();
    }

    ResourceManager m_rm;
};

TEST_F(FontTest, ARecordOfALaterVersionMakesOnlyThatFontUnavailable)
{
    FontRecord later;
    // Read directly, this record throws. Through the manager the same failure has to end as a null
    // font with a use count of 0, while font 1 stays usable. The data count of 1 at the end
    // belongs to font 1 alone.
    later.version = 4;
    setUpFonts({FontRecord{}, later});
    EXPECT_EQ(fm().allocResource(2, false), nullptr);
    ASSERT_NE(fm().getEntry(2), nullptr);
    EXPECT_EQ(fm().getEntry(2)->getUseCount(), 0);
    Font* good = fm().allocResource(1, false);
    ASSERT_NE(good, nullptr);
    EXPECT_GT(good->getCharHeight(), 0);
    EXPECT_EQ(data().getEntry(1)->getUseCount(), 1);
}

TEST_F(FontTest, InitFailsForUnknownModesMissingDataAndHeightsOutsideOneTo255)
{
    // The flag ok is the expected result of init(), not a promise that the font can draw. Mode 1
    // and data id 0 both succeed with no glyph source.
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t dataId;
        int height;
        bool ok;
    };
    // The limits follow from the sized-font key, which has 8 bits for the height and 24 for the
    // data id. An id of 0x1000001 combined with height 10 would give 0x0B000001, which is the key
    // of data 1 at height 11, so such an id has to be refused.
    const std::vector<Case> cases = {
        {"TrueType", 2, 1, 10, true},
        {"height 255", 2, 1, 255, true},
        {"height 256", 2, 1, 256, false},
        {"height 0", 2, 1, 0, false},
        {"height -3", 2, 1, -3, false},
        {"missing data", 2, 9, 10, false},
        {"data id beyond 24 bits", 2, 0x1000001, 10, false},
        {"data id 0 builds nothing", 2, 0, 10, true},
        {"no glyphs", 1, 1, 10, true},
        {"unknown mode", 3, 1, 10, false},
    };
    std::vector<FontRecord> records;
    for (const Case& c : cases) {
        FontRecord r;
        r.mode = c.mode;
        r.dataId = c.dataId;
        r.pixelHeight = c.height;
        records.push_back(r);
    }
    // All records are registered together, so a failing font shares its manager with the working
    // ones.
    setUpFonts(records);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Font* font = fm().allocResource(unsigned(i + 1), false);
        ASSERT_NE(font, nullptr);  // handed out even when it cannot draw
        // A glyph source exists just when init() succeeds, the mode is TrueType and the data id is
        // not 0.
        EXPECT_EQ(font->getStandardFont() != nullptr, c.ok && c.mode == 2 && c.dataId != 0);
        Font copy;
        ReadStream in(records[i].bytes());
        // Reading accepts even the bad heights and ids, since the limits are applied by init().
        // The second font is needed because allocResource() does not report what init() returned.
        ASSERT_TRUE(copy.read(in));
        EXPECT_EQ(copy.init(&pm(), &fm()), c.ok);
        // A failing font keeps no picture manager it did not have before.
        EXPECT_EQ(copy.getPictureManager() != nullptr, c.ok);
        EXPECT_EQ(copy.getStringWidth("abc", -1) > 0, c.ok && c.mode == 2 && c.dataId != 0);
    }
    // A height of 256 never reaches the sized-font table, where it would shift out to 0.
    EXPECT_EQ(sized().getEntry(1), nullptr);
}

TEST_F(FontTest, ACursorPictureNeedsAPictureManager)
{
    FontRecord r;
    // The font is read into a local object and never allocated from the manager, so the use counts
    // below come from this one font.
    r.cursorPicture = 30;
    setUpFonts({r});
    Font font;
    ReadStream in(r.bytes());
    ASSERT_TRUE(font.read(in));
    EXPECT_FALSE(font.init(nullptr, &fm()));
    EXPECT_EQ(font.getStandardFont(), nullptr);
    // The entry exists, so the 10 px font was looked up before the cursor picture failed. Its
    // count of 0 shows that the failed init() gave back what it had acquired.
    EXPECT_EQ(sized().getEntry(10u << 24 | 1)->getUseCount(), 0);
    // A failed init() leaves the font fit for another attempt with the right managers.
    EXPECT_TRUE(font.init(&pm(), &fm()));
    EXPECT_EQ(pm().getEntry(30)->getUseCount(), 1);
    font.resetResources();
    EXPECT_EQ(pm().getEntry(30)->getUseCount(), 0);
}

TEST_F(FontTest, TwoSizesOfOneFontFileShareItsDataAndTheLastReleaseFreesIt)
{
    FontRecord small, large;
    large.pixelHeight = 12;
    // Fonts 1 and 3 are both 10 px high and font 2 is 12 px, which makes three fonts, two sized
    // entries and one data entry.
    setUpFonts({small, large, small});
    Font* a = fm().allocResource(1, false);
    Font* b = fm().allocResource(2, false);
    Font* c = fm().allocResource(3, false);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(data().getEntryCount(), 1u);
    // The data is counted per sized font, not per font. Fonts 1 and 3 share the 10 px entry, which
    // holds one reference, and the 12 px entry holds the other.
    EXPECT_EQ(data().getEntry(1)->getUseCount(), 2);
    EXPECT_EQ(sized().getEntryCount(), 2u);
    EXPECT_EQ(sized().getEntry(10u << 24 | 1)->getUseCount(), 2);  // fonts 1 and 3
    EXPECT_EQ(sized().getEntry(12u << 24 | 1)->getUseCount(), 1);
    auto* tt = dynamic_cast<DETAIL::TrueTypeFont*>(a->getStandardFont());
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->getBaselineOffset(), 10);
    EXPECT_FALSE(tt->isFixedWidth());
    EXPECT_EQ(a->getCharHeight(), 12);  // DejaVu's line height at 10 px
    EXPECT_EQ(b->getCharHeight(), 14);

    // Releases run down the chain. Font 1 takes the 10 px entry from 2 to 1. Font 3 takes it to 0,
    // which frees that size and lowers the data count from 2 to 1. Font 2 then drops the last
    // reference and the data itself goes.
    EXPECT_TRUE(fm().releaseResource(1));
    EXPECT_EQ(sized().getEntry(10u << 24 | 1)->getUseCount(), 1);
    EXPECT_TRUE(fm().releaseResource(3));
    EXPECT_EQ(sized().getEntry(10u << 24 | 1)->getResource(), nullptr);
    EXPECT_EQ(data().getEntry(1)->getUseCount(), 1);
    EXPECT_NE(data().getEntry(1)->getResource(), nullptr);
    EXPECT_TRUE(fm().releaseResource(2));
    EXPECT_EQ(data().getEntry(1)->getUseCount(), 0);
    EXPECT_EQ(data().getEntry(1)->getResource(), nullptr);
}

TEST_F(FontTest, SettersRebuildWhatTheyChangeAndReleaseTheOldResourcesOnce)
{
    FontRecord pictureFont;
    pictureFont.mode = 0;
    setUpFonts({pictureFont});
    Font* font = fm().allocResource(1, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getStandardFont(), nullptr);  // no picture: no source, no failure

    font->setFontHeight(12);  // a picture font only stores the height
    EXPECT_EQ(font->getFontHeight(), 12);
    // An empty table shows that storing the height built nothing.
    EXPECT_EQ(sized().getEntryCount(), 0u);
    // The switch to TrueType picks up the height stored earlier, hence the key with 12 and not the
    // record's 10.
    font->setMode(Font::eTrueType);
    ASSERT_NE(font->getStandardFont(), nullptr);
    EXPECT_EQ(sized().getEntry(12u << 24 | 1)->getUseCount(), 1);

    font->setFontHeight(11);
    // Changing the height moves the reference: the old size falls to 0 and the new one is held
    // once. A second release of the old size or a forgotten one would show in these two counts.
    EXPECT_EQ(sized().getEntry(12u << 24 | 1)->getUseCount(), 0);
    EXPECT_EQ(sized().getEntry(11u << 24 | 1)->getUseCount(), 1);

    font->setFontResourceID(1, 1);  // a selection source over the same data
    ASSERT_NE(font->getSelectionFont(), nullptr);
    // The standard and the selection source each hold the same 11 px entry.
    EXPECT_EQ(sized().getEntry(11u << 24 | 1)->getUseCount(), 2);
    // The flag belongs to the source object and not to the shared sized entry, so the selection
    // source stays unaffected.
    font->setDontTranslateStandardFont();
    EXPECT_TRUE(font->getStandardFont()->isDontTranslate());
    EXPECT_FALSE(font->getSelectionFont()->isDontTranslate());

    // Leaving TrueType mode must release both sources, taking the count from 2 to 0 and the data
    // with it. Measuring then answers 0.
    font->setMode(Font::eNoFont);
    EXPECT_EQ(font->getStandardFont(), nullptr);
    EXPECT_EQ(font->getCharHeight(), 0);
    EXPECT_EQ(font->getStringWidth("abc", -1), 0);
    EXPECT_EQ(sized().getEntry(11u << 24 | 1)->getUseCount(), 0);
    EXPECT_EQ(data().getEntry(1)->getUseCount(), 0);
}

TEST_F(FontTest, SelectedTextWithoutASelectionSourceIsDrawnInTheTextColourOverTheBackground)
{
    FontRecord r;
    r.selectionBG = 0xFF2040A0;
    r.textColor = 0xFFFFFF00;
    r.selectedTextColor = 0x00FF0000;  // alpha 0: the text colour is used
    setUpFonts({r});
    Font* font = fm().allocResource(1, false);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->getSelectionFont(), nullptr);
    Picture selected, expected;
    // Both pictures start from the same opaque grey, so the comparison also covers the pixels
    // outside the drawn area.
    for (Picture* p : {&selected, &expected}) {
        ASSERT_TRUE(p->setSize(40, 16, false));
        p->clear(0xFF808080);
    }
    font->drawSelected(selected, 2, 1, 30, 14, "Ab");
    // The reference image is made by hand: fill the area with the selection background, then draw
    // the text normally on top of it.
    expected.fillArea(2, 1, 30, 14, 0xFF2040A0);
    font->draw(expected, 2, 1, 30, 14, "Ab");
    EXPECT_EQ(pixelsOf(selected), pixelsOf(expected));
    // The area starts at x 2 and is 30 wide, so column 31 is its last and column 32 the first
    // outside. Row 14 is the last one of 14 rows starting at 1.
    EXPECT_EQ(selected.getPixelUC(31, 14), 0xFF2040A0u);
    EXPECT_EQ(selected.getPixelUC(32, 14), 0xFF808080u);
}

TEST_F(FontTest, ASelectedTextColourWithAlphaAndASelectionSourceAreUsed)
{
    FontRecord r;
    // Yellow has equal red and green, so text drawn in this colour by mistake would not pass the
    // green test below.
    r.textColor = 0xFFFFFF00;
    r.selectedTextColor = 0xFF00FF00;
    setUpFonts({r});
    Font* font = fm().allocResource(1, false);
    ASSERT_NE(font, nullptr);
    Picture p;
    ASSERT_TRUE(p.setSize(20, 16, false));
    p.clear(0xFF000000);
    font->drawSelected(p, 0, 0, 20, 16, "I");
    bool sawGreen = false;  // on white, only the green text colour makes green exceed red
    const std::vector<uint32_t> pixels = pixelsOf(p);
    for (uint32_t px : pixels)
        sawGreen |= ((px >> 8) & 255) > ((px >> 16) & 255);
    EXPECT_TRUE(sawGreen);
    // The bottom right corner of the area lies clear of the narrow letter.
    EXPECT_EQ(p.getPixelUC(19, 15), 0xFFFFFFFFu);  // the selection background

    font->setFontResourceID(1, 1);
    ASSERT_NE(font->getSelectionFont(), nullptr);
    // Clearing to black again removes the background of the first drawing, so the corner can stay
    // black just when no new background is filled.
    p.clear(0xFF000000);
    font->drawSelected(p, 0, 0, 20, 16, "I");
    EXPECT_EQ(p.getPixelUC(19, 15), 0xFF000000u);  // a selection source draws no background
}

}  // namespace
}  // namespace ZT::TGK::TEST
