// The text items: record bytes, line splitting, the crop rules (measured with DejaVu Sans) and
// the folder aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "ResourceManager_TGK.h"
#include "TextPanelItem_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::TextItem;
using DETAIL::TextPanelItem;

// Lays the fields down in the order the item reads them: version, a 1, the font id, horizontal
// alignment 1, vertical alignment 2, then the text's length and its bytes with no terminator. The
// length counts bytes, not characters, so "Caf" with a two-byte UTF-8 letter after it gives 5.
Bytes textRecord(uint32_t version, const std::string& text, uint32_t font = 0)
{
    return Le().u32(version).u32(1).u32(font).u32(1).u32(2).u32(uint32_t(text.size())).raw(Bytes(text.begin(), text.end())).b;
}

// Versions 0 and 1 hold Windows-1252 and version 2 holds UTF-8, so the same four bytes give
// different text depending on the version. Whatever version was read, the item writes version 2.
TEST(TextItemTest, RecordConvertsEachVersionsEncodingAndSplitsBackslashN)
{
    struct Case {
        uint32_t version;
        std::string bytes, text;
        int32_t lines;
    } cases[] = {
        {1, "Caf\xE9", "Caf\xC3\xA9", 1},  // Windows-1252
        {0, "Caf\xE9", "Caf\xC3\xA9", 1},
        {2, "Caf\xE9", "Caf", 1},  // a lone 0xE9 is malformed UTF-8 and dropped
        {2, "Caf\xC3\xA9", "Caf\xC3\xA9", 1},
        {2, "A\\nB", "A\nB", 2},
        {2, "", "", 0},
    };
    for (const Case& c : cases) {
        TextItem item;
        ReadStream in(textRecord(c.version, c.bytes, 7));
        ASSERT_TRUE(item.read(in)) << c.bytes;
        EXPECT_EQ(item.getText(), c.text);
        EXPECT_EQ(item.getLineCount(), c.lines);
        EXPECT_EQ(item.getFontRef().getID(), 7u);
        EXPECT_EQ(item.getHorzAlignment(), 1u);
        EXPECT_EQ(item.getVertAlignment(), 2u);
        WriteStream out;
        ASSERT_TRUE(item.write(out));
        // The expected bytes are rebuilt from the converted text, so length and content must both
        // be the new ones: the four-byte version 1 record returns with length 5, and the
        // backslash-n text shrinks from 4 bytes to 3.
        EXPECT_EQ(out.bytes(), textRecord(2, c.text, 7));  // a real line feed is written back
    }
    TextItem item;
    // A version above 2 throws, while a record that merely ends early makes read return false.
    // Callers have to handle both.
    ReadStream newer(textRecord(3, "x"));
    EXPECT_THROW(item.read(newer), GP::Assertion::exception);
    ReadStream truncated(Le().u32(2).u32(1).b);
    EXPECT_FALSE(item.read(truncated));
}

TEST(TextItemTest, SetTextCountsLinesAndReportsOnlyChanges)
{
    TextItem item;
    EXPECT_EQ(item.getLineCount(), 0);
    EXPECT_TRUE(item.setText("a\nb\nc"));
    EXPECT_EQ(item.getLineCount(), 3);
    // A different string object with equal content counts as no change, so the comparison is by
    // content.
    EXPECT_FALSE(item.setText(std::string("a\nb\nc")));
    EXPECT_TRUE(item.setText("a\\nb"));  // no conversion outside records
    EXPECT_EQ(item.getLineCount(), 1);
    // Empty text has 0 lines, not 1, although text without a line feed has 1.
    EXPECT_TRUE(item.setText(""));
    EXPECT_EQ(item.getLineCount(), 0);
}

// Version 0 is a bare version number, version 1 adds the panel and text records, and version 2
// appends four signed borders. One item reads all three in turn, so anything a version lacks shows
// up as a value left from before.
TEST(TextPanelItemTest, RecordVersionsFillPanelTextAndBorders)
{
    const Bytes panel = Le().u32(1).u32(1).u32(0xFF102030).u32(1).u32(0).b;
    const Bytes text = textRecord(2, "Hi");
    // Signed because a border may be negative. The second value is the right border and the fourth
    // the bottom one, which the checks for 3 and -5 below tell apart.
    const Bytes borders = Le().s32(2).s32(3).s32(4).s32(-5).b;
    auto concat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    {
        TextPanelItem item;
        // Borders of 1 are set first so that the version 1 read, whose record has none, can be
        // seen to leave them alone.
        item.setTextBorders(1, 1, 1, 1);
        ReadStream v0(Le().u32(0).b);
        ASSERT_TRUE(static_cast<TextItem&>(item).read(v0));
        EXPECT_EQ(item.getColour(), 0xFFB0B0B0u);
        ReadStream v1(concat({Le().u32(1).b, panel, text}));
        ASSERT_TRUE(static_cast<DETAIL::PanelItem&>(item).read(v1));  // either base reads the whole record
        EXPECT_EQ(item.getColour(), 0xFF102030u);
        EXPECT_EQ(item.getText(), "Hi");
        EXPECT_EQ(item.getTextBorderLeft(), 1);
        ReadStream v2(concat({Le().u32(2).b, panel, text, borders}));
        ASSERT_TRUE(item.read(v2));
        EXPECT_EQ(item.getTextBorderRight(), 3);
        EXPECT_EQ(item.getTextBorderBottom(), -5);
        WriteStream out;
        ASSERT_TRUE(item.write(out));
        EXPECT_EQ(out.bytes(), concat({Le().u32(2).b, panel, text, borders}));
    }
    TextPanelItem item;
    ReadStream newer(Le().u32(3).b);
    EXPECT_THROW(item.read(newer), GP::Assertion::exception);
}

// Gives each crop test an item with a real font, since every crop decision depends on measured
// glyph widths.
class TextCropTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        addDejaVu(1);
        add("FNT ", 1, FontRecord{}.bytes());
        // The font table lists no entries, yet font 1 must still be found when the item asks the
        // manager for it below.
        add("FM  ", 1, tableRecord(3, {}));
        // Writes the container from what has been added so far, so each add() has to come before
        // it.
        install();
        ASSERT_TRUE(rm.init(0, 1));
        item.getFontRef().setID(1, rm.getFontManager());
        ASSERT_NE(item.getFont(), nullptr);
    }
    void TearDown() override
    {
        // The font goes back while its manager is still running; after deInit there would be no
        // started manager to return it to.
        item.getFontRef().release(rm.getFontManager());
        rm.deInit();
        ResourceTest::TearDown();
    }
    // Measures with the item's own font, so the limits in the tests follow the real glyph widths
    // instead of fixed pixel counts.
    int width(const std::string& s) const { return item.getFont()->getStringWidth(s.c_str(), -1); }

    ResourceManager rm;
    TextItem item;
};

TEST_F(TextCropTest, AppendKeepsTheLongestFittingPrefixOrTheMarkerAlone)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    for (const std::string marker : {"", "..."}) {
        item.setCropMarker(marker);
        for (int w : {5, 20, 57, 100, 150}) {
            const std::string r = item.cropStringAppend(text, w);
            // Must stop the test on failure: a result shorter than the marker would make the
            // unsigned subtraction below wrap around.
            ASSERT_GE(r.size(), marker.size());
            const std::string kept = r.substr(0, r.size() - marker.size());
            EXPECT_EQ(r.substr(kept.size()), marker);
            EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << r;
            EXPECT_LT(kept.size(), text.size());
            // With nothing kept, the result is the marker alone, which may be wider than w, so the
            // width limit applies only when some text remains.
            if (!kept.empty()) {
                EXPECT_LE(width(r), w) << r;
            }
            // One more character plus the marker must overshoot w. Without this check, a crop that
            // threw away too much would pass.
            EXPECT_GT(width(text.substr(0, kept.size() + 1) + marker), w) << "not the longest: " << r;
        }
    }
    item.setCropMarker("~~~~~~~~~~");
    // One pixel too narrow for the marker, which still comes back whole instead of being cut.
    EXPECT_EQ(item.cropStringAppend(text, width("~~~~~~~~~~") - 1), "~~~~~~~~~~");
    EXPECT_EQ(item.cropStringAppend(text, 10000), text);
}

TEST_F(TextCropTest, PrependAndMiddleKeepTheEndsAndNeverTheWholeText)
{
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
    item.setCropMarker("..");
    const std::string p = item.cropStringPrepend(text, 60);
    ASSERT_EQ(p.substr(0, 2), "..");
    // The tail is the result less its two marker characters. For "..789" that is 3, so the
    // comparison starts at 36 - 3 = 33, the "7".
    EXPECT_EQ(text.substr(text.size() - (p.size() - 2)), p.substr(2));
    EXPECT_LE(width(p), 60);
    // Takes a tail one character longer than the kept one, "6789" in place of "789", and expects
    // it not to fit.
    EXPECT_GT(width(".." + text.substr(text.size() - (p.size() - 1))), 60);

    const std::string m = item.cropStringMiddle(text, 80);
    // The text has no dots, so the first ".." found is the marker and splits the result into head
    // and tail.
    const size_t at = m.find("..");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.compare(0, at, m, 0, at), 0);
    EXPECT_EQ(text.substr(text.size() - (m.size() - at - 2)), m.substr(at + 2));
    EXPECT_LE(width(m), 80);
    for (const std::string marker : {"..", ""}) {
        item.setCropMarker(marker);
        // The width has room for the marker and nothing else. With the empty marker the limit is 0
        // and only the comparison with the whole text says anything.
        const std::string exact = item.cropStringMiddle(text, width(marker));
        EXPECT_NE(exact, text);
        EXPECT_EQ(exact.substr(0, marker.size()), marker);  // an empty head
    }
}

TEST_F(TextCropTest, FileNameKeepsFirstAndLastComponentsOrFallsBackToPrepend)
{
    item.setCropMarker("...");
    item.setCropType(TextItem::eCropFileName);
    const std::string path = "/alpha/bravo/charlie/delta/echo/foxtrot/file.wav";
    // The limit is taken from a plausible result plus 2 pixels of slack. The checks fix only the
    // first and last components and the marker, leaving open which middle folders survive.
    const int w = width("/alpha/.../foxtrot/file.wav") + 2;
    const std::string r = item.cropString(path, w);
    EXPECT_EQ(r.substr(0, 7), "/alpha/");
    EXPECT_EQ(r.substr(r.size() - 9), "/file.wav");
    EXPECT_NE(r.find("..."), std::string::npos);
    EXPECT_LE(width(r), w);
    EXPECT_EQ(item.cropString(path, 10000), path);
    // With a single slash there is no middle component to replace, so the result must equal plain
    // prepend cropping.
    const std::string single = "abcdefghijklmnop/qrstuvwxyz.wav";
    EXPECT_EQ(item.cropString(single, 50), item.cropStringPrepend(single, 50));
    item.setCropType(TextItem::eCropFileNameNoSlash);
    // The trailing slash goes even though the path fits, so this type changes text without any
    // cropping.
    EXPECT_EQ(item.cropString("/a/b/", 10000), "/a/b");
}

TEST_F(TextCropTest, MalformedUtf8IsCroppedAndDrawnWithoutThrowing)
{
    // Mixes the ways UTF-8 breaks: 0xFF and 0xFE, which never occur in it, a lead byte 0xC3
    // followed by a space, and continuation bytes 0x80 with no lead.
    const std::string bad = "bad\xFF\xFE name \xC3 with bytes \x80\x80 of no UTF-8";
    item.setCropMarker("~");
    for (int type = 0; type <= 6; ++type) {
        item.setCropType(type);
        for (int w : {-1, 0, 3, 40, 400})
            EXPECT_NO_THROW(item.cropString(bad, w)) << type << " " << w;
    }
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(60, 20, false));
    // The loop leaves crop type 6 set, so drawing runs with that type and cropping on.
    item.setCrop(true);
    item.setText(bad);
    EXPECT_NO_THROW(item.draw(target, GP::Rect(0, 0, 60, 20), nullptr, false));
}

TEST_F(TextCropTest, EmptyTextDrawsNothingAndLinesStackByCharHeight)
{
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(80, 40, false));
    target.clear(0xFFFFFFFF);
    const auto blank = pixelsOf(target);
    item.draw(target, GP::Rect(0, 0, 80, 40), nullptr, false);
    EXPECT_EQ(pixelsOf(target), blank);
    item.setText("I\nI");
    item.draw(target, GP::Rect(0, 0, 80, 40), nullptr, false);
    const int h = item.getFont()->getCharHeight();
    auto inkInRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 80; ++x)
                if (target.getPixelUC(x, y) != 0xFFFFFFFFu)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkInRows(0, h));
    EXPECT_TRUE(inkInRows(h, 2 * h));
    // Nothing may appear below the second line. This range is empty, and the check proves nothing,
    // if two lines ever reach the picture's 40 pixels.
    EXPECT_FALSE(inkInRows(2 * h, 40));
}

TEST(TextAliasTest, AliasesMatchWholeFoldersAndTheLongestWins)
{
    std::map<std::string, std::string> map;
    TextItem::addAlias(map, "/home/ann/");
    TextItem::addAlias(map, "/home/ann/Documents");
    TextItem::addAlias(map, "/usr/share");
    TextItem::addAlias(map, "nofolder");
    // Four calls leave three entries: "nofolder" has no slash and is not taken. The trailing slash
    // of the first folder is dropped from its key, as the lookup below shows.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("/home/ann"), "[ann]");
    struct Case {
        const char* text;
        const char* result;  // null: no substitution
    } cases[] = {
        {"/home/ann/song.wav", "[ann]/song.wav"},
        {"/home/ann", "[ann]"},
        {"/home/ann2/song.wav", nullptr},
        {"/home/ann/Documents/mix/a.wav", "[Documents]/mix/a.wav"},
        {"/home/ann/Documents2/a.wav", "[ann]/Documents2/a.wav"},
        {"/usr/share/sounds", "[share]/sounds"},
        {"/opt/x", nullptr},
        {"", nullptr},
    };
    // A key matches only when the text ends there or a slash follows, so "/home/ann2" is refused,
    // and "Documents2" falls back to the shorter "/home/ann".
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(TextItem::substituteAlias(map, c.text, result), c.result != nullptr) << c.text;
        if (c.result != nullptr) {
            EXPECT_EQ(result, c.result) << c.text;
        }
    }
}

TEST_F(TextCropTest, AliasCroppingShowsTheDocumentsFolderEvenWhenTheFullPathFits)
{
    const auto& folders = TextItem::symbolicFolders();
    const auto docs = std::find_if(folders.begin(), folders.end(),
                                   [](const auto& e) { return e.first.find("Documents") != std::string::npos; });
    // The folders depend on the machine, so the test is skipped where none has "Documents" in its
    // path.
    if (docs == folders.end())
        GTEST_SKIP() << "no documents folder here";
    item.setCropType(TextItem::eCropFileNameAliases);
    EXPECT_EQ(item.cropString(docs->first + "/set.wav", 10000), docs->second + "/set.wav");
}

}  // namespace
}  // namespace ZT::TGK::TEST
