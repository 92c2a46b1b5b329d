// The text field's layout, hit testing, drawing and record, and the UTF-8 stepping it uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Assertion_GP.h"
#include "GenericControl_TGK.h"
#include "TextEditTestSupport.h"
#include "Utf8Step_TGK.h"

namespace ZT::TGK::TEST {
namespace {

TEST(Utf8StepTest, MalformedBytesAreSingleCharactersInBothDirections)
{
    struct Case {
        std::string text;
        // Offsets count bytes, so the list has one entry more than the text has characters:
        // "a\xC3\xA9z" is 4 bytes and 3 characters, with boundaries 0, 1, 3, 4.
        std::vector<int32_t> boundaries;  // every character start, then the end
    } cases[] = {
        {"a\xC3\xA9z", {0, 1, 3, 4}},
        {"\xE6\xBC\xA2\xE5\xAD\x97", {0, 3, 6}},
        {"\x80\x80\x80", {0, 1, 2, 3}},          // stray continuation bytes
        {"a\xE6\xBC", {0, 1, 2, 3}},             // a sequence cut short
        {"\xC3\xA9\xA9", {0, 2, 3}},             // one continuation byte too many
        {"\xF8\x80\x80\x80\x80", {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // Each neighbouring pair is stepped both ways, because text editing needs the two
        // directions to agree. In "\xC3\xA9\xA9" a step back from 3 must stop at 2 and not join
        // the extra byte to the character before it.
        for (size_t i = 0; i + 1 < c.boundaries.size(); ++i) {
            EXPECT_EQ(DETAIL::utf8Next(c.text, c.boundaries[i]), c.boundaries[i + 1]);
            EXPECT_EQ(DETAIL::utf8Prev(c.text, c.boundaries[i + 1]), c.boundaries[i]);
        }
        EXPECT_EQ(DETAIL::utf8CountChars(c.text, 0, int32_t(c.text.size())), int32_t(c.boundaries.size() - 1));
    }
    // At either end of the text a step stays where it is, so a loop must test for the end itself
    // and not wait for an offset out of range.
    EXPECT_EQ(DETAIL::utf8Prev("abc", 0), 0);
    EXPECT_EQ(DETAIL::utf8Next("abc", 3), 3);
}

// Without a font every character is 8 pixels; the default text borders (1 and 1) come off the
// available width.
TEST(TextEditLayoutTest, LinesBreakAtFeedsSpacesAndIdeographsOrAreCutHard)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t fitChars;
        // Counts the bytes the line uses up, including a line feed or swallowed space that adds
        // nothing to the width: "ab cde" with room for 4 gives length 3 but width 16.
        int32_t length;
        int32_t width;
        const char* next;  // null: the text ends with the line
    } cases[] = {
        {"a line feed is consumed with the line", "abc\ndef", 10, 4, 24, "def"},
        {"a trailing line feed leaves no empty line", "abc\n", 10, 4, 24, nullptr},
        {"a long word is cut hard", "abcdefghij", 4, 4, 32, "efghij"},
        {"a line without room takes one character", "abc", 0, 1, 0, "bc"},
        {"a space at the fit point starts the next line", "ab cd", 2, 2, 16, " cd"},
        {"a space before the fit point is swallowed", "ab cde", 4, 3, 16, "cde"},
        {"an ideograph breaks before itself", "ab cd\xE6\xBC\xA2" "ef", 7, 5, 40, "\xE6\xBC\xA2" "ef"},
        {"an ideograph at the fit point begins the next line", "abc\xE3\x81\x8B", 3, 3, 24, "\xE3\x81\x8B"},
        {"a whole text fits", "abc", 10, 3, 24, nullptr},
        {"an empty text", "", 10, 0, 0, nullptr},
    };
    TextEditControl field;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a result the call fails to write can't pass by chance.
        int32_t length = -1, width = -1;
        // The 2 pays back the two text borders: room for 4 characters is 34 pixels, of which 32
        // are left for text.
        int32_t available = c.fitChars * 8 + 2;
        // The call takes the rest of the text and returns where the next line starts, so a caller
        // can walk all lines by passing the result back in. A null result ends the walk, also
        // after a trailing line feed.
        const char* next = field.getNextLineInternal(c.text.c_str(), length, &width, &available);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(width, c.width);
        if (c.next == nullptr)
            EXPECT_EQ(next, nullptr);
        else
            EXPECT_STREQ(next, c.next);
    }
}

TEST(TextEditLayoutTest, ReadOnlyMultiLineFieldsCanSkipSpacesAfterAWrap)
{
    TextEditControl field;
    // With no borders the 16 pixels below are exactly two 8 pixel characters, which puts the wrap
    // right on the first of the three spaces.
    field.getPanel().setTextBorders(0, 0, 0, 0);
    const std::string text = "ab   cd";
    int32_t length = 0;
    int32_t available = 16;
    // The width result is optional, and null is passed for it here.
    EXPECT_STREQ(field.getNextLineInternal(text.c_str(), length, nullptr, &available), "   cd");
    field.setMultiLine(true);
    field.setReadOnly(true);
    field.setSkipSpacesAfterWrap(true);
    EXPECT_STREQ(field.getNextLineInternal(text.c_str(), length, nullptr, &available), "cd");
    // The skipped spaces are not part of the length: the line is 2 bytes long, yet the next one
    // starts at byte 5. The next start must therefore come from the returned pointer, not from
    // adding the length.
    EXPECT_EQ(length, 2);
}

TEST_F(TextEditTest, LineHeightIsTwelveTenthsOfTheFontOrTwoPixelsMore)
{
    struct Case {
        uint32_t font;
        // The larger of the two rules wins. For 5, twelve tenths give 6 and two more give 7, so 7
        // is expected; for 20 they give 24 and 22. Font id 0 falls back to 8.
        int expected;
    } cases[] = {{kFont10, 12}, {kFont20, 24}, {kFont5, 7}, {0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        TextEditControl* field = addField(60, 40, true, "", c.font);
        EXPECT_EQ(field->getLineHeight(), c.expected);
        // Each case takes its field off the form again, so the next one is measured alone.
        form->removeControl(field->getID());
    }
}

TEST_F(TextEditTest, ThreeLettersAndALineFeedAreOneLineWithTheCursorAfterTheThirdLetter)
{
    TextEditControl* field = addField(60, 40, true, "abc\n");
    // A white panel makes the three probed colours distinct: black cursor, glyph colour and bare
    // background.
    field->getPanel().setDrawMode(DETAIL::PanelItem::eColour);
    field->getPanel().setColour(0xFFFFFFFF);
    int w = 0, h = 0;
    field->getTotalSize(w, h);
    // The text fits the 40 pixel height, and the total then comes back as 1, not as the 12 pixels
    // of its line. The wrapped width in the scrolling test below is reported as 1 in the same way.
    EXPECT_EQ(h, 1);
    editAtEnd(*field);
    EXPECT_EQ(field->getCursor(), 4);
    int32_t line = -1, start = -1, x = -1;
    field->getCursorLine(line, start, x);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(x, 3 * kGlyphWidth);

    field->onEvent(UIA::kEventTimer, nullptr);  // the blink shows the cursor
    ASSERT_TRUE(field->isCursorShown());
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 60, false));
    picture.clear(0);
    field->onDraw(picture);
    // The boundary behind three glyphs is x 28. Two pixels to its left is still ink of the third
    // letter, and one to its right is where a fourth glyph would have ink.
    EXPECT_EQ(picture.getPixelUC(10 + 3 * kGlyphWidth, 12), 0xFF000000u) << "the cursor line";
    EXPECT_EQ(picture.getPixelUC(10 + 3 * kGlyphWidth - 2, 12), kGlyphColour) << "the third letter";
    EXPECT_EQ(picture.getPixelUC(10 + 3 * kGlyphWidth + 1, 12), 0xFFFFFFFFu) << "no glyph for the line feed";
}

TEST_F(TextEditTest, MultiLineTotalHeightCountsLinesAndTheCursorScrollsIntoView)
{
    // Three lines of 10 characters need more than the 24 pixels: the bar takes 12 pixels of
    // the width, which leaves 8 characters, one word, a line.
    TextEditControl* field = addField(60, 24, true, "aaaa bbbb cccc dddd eeee ffff");
    int w = 0, h = 0;
    field->getTotalSize(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_TRUE(field->isVertShown());
    // Each of the six words gets its own line, since two words and a space need 9 characters and
    // only 8 fit beside the bar.
    ASSERT_EQ(h, 6 * 12);
    editAtEnd(*field);
    // The last line starts 60 pixels down, and an origin of -48 moves it to 12, so its bottom
    // meets the bottom of the 24 pixel view.
    EXPECT_EQ(field->getOrigin().y, 24 - 12 - 5 * 12);
    sendKey(*field, UIA::kKeyHome, UIA::kModCommand);
    EXPECT_EQ(field->getOrigin().y, 0);
}

TEST_F(TextEditTest, APasswordFieldNeverBecomesMultiLine)
{
    TextEditControl* field = addField(60, 20, false, "secret");
    field->setPassword(true);
    // Both orders are covered: here the password flag is there first and the request is refused,
    // below the flag arrives on a multi-line field and turns it back.
    field->setMultiLine(true);
    EXPECT_FALSE(field->isMultiLine());
    TextEditControl* other = addField(60, 20, true);
    other->setPassword(true);
    EXPECT_FALSE(other->isMultiLine());
}

TEST_F(TextEditTest, AClickLeftOfAScrolledFieldMovesOneCharacterBeforeTheFirstVisible)
{
    TextEditControl* field = addField(30, 12, false, "abcdefghijklmnop");
    editAtEnd(*field);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 40, false));
    field->onDraw(picture);  // drawing keeps the cursor visible
    // The scroll position is read from the field after drawing, so the checks don't depend on how
    // far the text was scrolled. Only five of the 16 letters fit in 30 pixels.
    const int32_t first = field->getFirstVisible();
    ASSERT_GT(first, 0);
    bool atLineEnd = false;
    // The point is left of the field's edge at 10. Returning the character before the first
    // visible one lets a selection go on into the hidden text.
    EXPECT_EQ(field->getCursorPosFromPixel(GP::Point(5, 12), atLineEnd), first - 1);
    EXPECT_EQ(field->getCursorPosFromPixel(GP::Point(10 + 2 * kGlyphWidth + 1, 12), atLineEnd), first + 2);
}

TEST_F(TextEditTest, HitTestingFollowsAlignmentLinesAndTheLineEnd)
{
    TextEditControl* single = addField(60, 12, false, "abc");
    single->setHorzAlignment(eAlignRight);  // the text starts at 60 - 18 = 42
    bool atLineEnd = false;
    // The point is 7 pixels into the text, just past the 6 pixel first letter, so the nearest
    // boundary is 1.
    EXPECT_EQ(single->getCursorPosFromPixel(GP::Point(10 + 42 + 7, 12), atLineEnd), 1);
    EXPECT_EQ(single->getCursorPosFromPixel(GP::Point(10 + 20, 12), atLineEnd), 0);

    TextEditControl* multi = addField(36, 40, true, "abcd efgh\nij");  // 6 characters a line
    struct Case {
        GP::Point point;
        int32_t offset;
        bool atLineEnd;
    } cases[] = {
        {{10 + 13, 10 + 2}, 2, false},        // in the first line
        {{10 + 35, 10 + 2}, 5, true},         // past a wrap: the break, shown at the line's end
        {{10 + 35, 10 + 12 + 2}, 9, false},  // before a line feed
        {{10 + 3, 10 + 24 + 2}, 10, false},  // the third line
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so the call has to set it.
        bool end = !c.atLineEnd;
        EXPECT_EQ(multi->getCursorPosFromPixel(c.point, end), c.offset);
        EXPECT_EQ(end, c.atLineEnd);
    }
    // Below the last line the flag is left as the caller set it, which is why it starts as true
    // here.
    bool untouched = true;
    // The three lines end at y 46 and the point is at 49, inside the field but under the text. The
    // result is the text's end: 5 bytes, then 5 with the feed, then 2.
    EXPECT_EQ(multi->getCursorPosFromPixel(GP::Point(12, 10 + 39), untouched), 12) << "below the last line";
    EXPECT_TRUE(untouched);
}

TEST_F(TextEditTest, OptimalSizeFitsTheTextWithinTheLimits)
{
    TextEditControl* single = addField(10, 10, false, "abcd");
    // The first pair of arguments is a minimum and the second a maximum, with 0 for no limit. A
    // single line counts 10 pixels here, while wrapped lines below count 12 each.
    EXPECT_EQ(single->getOptimalSize(0, 0, 0, 0), GP::Point(24, 10));
    EXPECT_EQ(single->getOptimalSize(30, 15, 0, 0), GP::Point(30, 15));
    EXPECT_EQ(single->getOptimalSize(0, 0, 20, 8), GP::Point(20, 8));
    TextEditControl* multi = addField(10, 10, true, "abcd efgh");
    EXPECT_EQ(multi->getOptimalSize(0, 0, 0, 0), GP::Point(54, 10));
    EXPECT_EQ(multi->getOptimalSize(0, 0, 30, 0), GP::Point(24, 24)) << "two lines of 12, the wider 24";
    // Two lines need 24 pixels and only 20 are allowed, so the result is the full limit of 30 by
    // 20 and no longer the width of the wider line.
    EXPECT_EQ(multi->getOptimalSize(0, 0, 30, 20), GP::Point(30, 20));
}

TEST_F(TextEditTest, SelectionIsDrawnAsSelectedTextBetweenPlainParts)
{
    TextEditControl* field = addField(60, 12, false, "abcdef");
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    // Starting the edit selected the whole text. This narrows it to start 2 and length 2, the
    // letters c and d.
    field->setSelectedRange({2, 2});
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 40, false));
    picture.clear(0xFF00FF00);
    field->onDraw(picture);
    // The picture font has no selection source: the selected part is drawn over the
    // selection background (white), which shows in the clear column of each glyph.
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(picture.getPixelUC(10 + c * kGlyphWidth + 1, 12), kGlyphColour);
        // Only the last column of a glyph cell is free of ink, so the background shows there. The
        // mask drops the alpha byte, which is not under test.
        const uint32_t gap = picture.getPixelUC(10 + c * kGlyphWidth + kGlyphWidth - 1, 12) & 0xFFFFFF;
        EXPECT_EQ(gap, c == 2 || c == 3 ? 0xFFFFFFu : 0x00FF00u);
    }
}

TEST_F(TextEditTest, PasswordFieldsShowOneStarPerCharacter)
{
    TextEditControl* field = addField(60, 12, false, "\xC3\xA9t\xC3\xA9");  // 3 characters, 5 bytes
    field->setPassword(true);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 40, false));
    picture.clear(0);
    field->onDraw(picture);
    EXPECT_EQ(picture.getPixelUC(10 + 2 * kGlyphWidth + 1, 12), kGlyphColour);
    // One star per byte would give five stars and put ink here.
    EXPECT_EQ(picture.getPixelUC(10 + 3 * kGlyphWidth + 1, 12), 0u);
    bool atLineEnd = false;
    // The hit is found among the stars but returned as a byte offset into the real text: 2 bytes
    // for the first character and 1 for the t make 3.
    EXPECT_EQ(field->getCursorPosFromPixel(GP::Point(10 + 2 * kGlyphWidth + 1, 12), atLineEnd), 3)
        << "the third star stands for the byte offset 3";
}

// ---------------------------------------------------------------------------------------------
// The record

Bytes textPanelRecord(const std::string& text, int32_t left, int32_t right, int32_t top, int32_t bottom,
                      uint32_t fontId = 0)
{
    // The text is preceded by its byte count and has no terminator. The borders follow as left,
    // right, top, bottom, which is not the left, top, right, bottom order of GP::Rect.
    return Le()
        .u32(2)
        .u32(1).u32(1).u32(0xFF336699).u32(1).u32(0)
        .u32(2).u32(1).u32(fontId).u32(0).u32(0).u32(uint32_t(text.size())).raw(Bytes(text.begin(), text.end()))
        .s32(left).s32(right).s32(top).s32(bottom)
        .b;
}

// Puts the part every control stores first ahead of the text field's own bytes, so that read()
// finds the version number where it expects it.
Bytes withControl(const Bytes& rest)
{
    Bytes b = baseControlRecord(GP::Rect(0, 0, 80, 20));
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes stringBytes(const std::string& s) { return Le().u32(uint32_t(s.size())).raw(Bytes(s.begin(), s.end())).b; }

TEST(TextEditRecordTest, EveryVersionReadsItsOwnLayout)
{
    struct Case {
        const char* name;
        Bytes record;
        // From version 5 on, the bytes after the panel block are the first four flags in this
        // order, and version 6 adds the fifth, where 7 reads as true. The two closing bytes of
        // versions 1 to 3 set none of them.
        bool multiLine, readOnly, password, skipSpaces, disabledFrame;
        // This is not a plain copy of a stored number: version 3 has 99 and 0 ahead of its text
        // and ends with 1.
        uint32_t horz;
    } cases[] = {
        {"1", Le().u32(1).u32(0).raw(stringBytes("one")).u8(1).u8(0).b, false, false, false, false, false, 1},
        {"2", Le().u32(2).u32(0).u32(5).u32(0x123456).u32(6).raw(stringBytes("two")).u8(0).u8(1).b, false, false,
         false, false, false, 0},
        {"3", Le().u32(3).u32(99).u32(0).raw(stringBytes("three")).u8(1).u8(1).b, false, false, false, false, false,
         1},
        {"4", Le().u32(4).raw(textPanelRecord("four", 1, 1, 1, 1)).b, false, false, false, false, false, 0},
        {"5", Le().u32(5).raw(textPanelRecord("five", 1, 1, 1, 1)).u8(1).u8(1).u8(0).u8(1).b, true, true, false, true,
         false, 0},
        {"5, multi-line password", Le().u32(5).raw(textPanelRecord("pw", 1, 1, 1, 1)).u8(1).u8(0).u8(1).u8(0).b,
         false, false, true, false, false, 0},
        {"6", Le().u32(6).raw(textPanelRecord("six", 1, 1, 1, 1)).u8(0).u8(0).u8(0).u8(0).u8(7).b, false, false,
         false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case keeps flags set by one record from showing up in the next.
        TextEditControl field;
        ReadStream in(withControl(c.record));
        ASSERT_TRUE(field.read(in));
        EXPECT_EQ(field.isMultiLine(), c.multiLine);
        EXPECT_EQ(field.isReadOnly(), c.readOnly);
        EXPECT_EQ(field.isPassword(), c.password);
        EXPECT_EQ(field.getSkipSpacesAfterWrap(), c.skipSpaces);
        EXPECT_EQ(field.hasDisabledFrame(), c.disabledFrame);
        EXPECT_EQ(field.getPanel().getHorzAlignment(), c.horz);
        EXPECT_FALSE(field.getText().empty());
    }
}

TEST(TextEditRecordTest, WrongVersionsFail)
{
    TextEditControl field;
    ReadStream zero(withControl(Le().u32(0).b));
    // The two refusals differ: version 0 makes read() return false, while a version above 6
    // throws, so a caller has to expect both.
    EXPECT_FALSE(field.read(zero));
    ReadStream newer(withControl(Le().u32(7).b));
    EXPECT_THROW(field.read(newer), GP::Assertion::exception);
}

TEST(TextEditRecordTest, TextBordersBecomePaneBordersAndAreWrittenBack)
{
    TextEditControl field;
    const Bytes v5 = withControl(Le().u32(5).raw(textPanelRecord("hi", 3, 3, 2, 2)).u8(1).u8(0).u8(0).u8(0).b);
    ReadStream in(v5);
    ASSERT_TRUE(field.read(in));
    // Reading moves the text borders to the pane border and clears them in the panel, so they are
    // not taken off twice.
    EXPECT_EQ(field.m_paneBorder, GP::Rect(3, 2, 3, 2));  // left, top, right, bottom
    EXPECT_EQ(field.getPanel().getTextBorderLeft(), 0);
    EXPECT_EQ(field.getPanel().getTextBorderRight(), 0);
    EXPECT_EQ(field.getPanel().getTextBorderTop(), 0);
    EXPECT_EQ(field.getPanel().getTextBorderBottom(), 0);
    // The control is 80 by 20, and the borders cut it to 3..77 and 2..18.
    EXPECT_EQ(field.getWorkArea(), GP::Rect(3, 2, 77, 18));

    WriteStream out;
    ASSERT_TRUE(field.write(out));
    // Writing uses version 6 whatever version was read, so one more flag byte follows, and the
    // borders go back into the panel block.
    EXPECT_EQ(out.bytes(), withControl(Le().u32(6).raw(textPanelRecord("hi", 3, 3, 2, 2)).u8(1).u8(0).u8(0).u8(0).u8(0).b));
    // The borders are in the panel only for the written bytes. If they stayed there, the next
    // layout would subtract them a second time.
    EXPECT_EQ(field.getPanel().getTextBorderLeft(), 0);
}

TEST_F(TextEditTest, TheRegistryCreatesTextFieldsThatJoinAFormRecord)
{
    std::unique_ptr<Control> created(Control::createObject("TextEdit"));
    ASSERT_NE(dynamic_cast<TextEditControl*>(created.get()), nullptr);

    Form source;
    // This raw pointer goes to the form with addControl and is not deleted here, unlike the object
    // above, which no form takes.
    auto* field = static_cast<TextEditControl*>(Control::createObject("TextEdit"));
    field->setID(3);
    field->setPosition(GP::Rect(1, 2, 81, 42));
    field->setText("line one\nline two");
    field->setMultiLine(true);
    source.addControl(field);
    WriteStream first;
    ASSERT_TRUE(source.write(first));
    Form back;
    ReadStream in(first.bytes());
    ASSERT_TRUE(back.read(in));
    auto* read = dynamic_cast<TextEditControl*>(back.getControl(3));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getText(), "line one\nline two");
    EXPECT_TRUE(read->isMultiLine());
    WriteStream second;
    ASSERT_TRUE(back.write(second));
    // Equal bytes show that nothing was lost on the way, including what no getter above checks.
    EXPECT_EQ(second.bytes(), first.bytes());

    // With ZT_TGK_SEED_DIR set, this form and the same form with the field's record in every
    // other version are stored there (how the form fuzz corpus got its text field seeds).
    if (const char* dir = std::getenv("ZT_TGK_SEED_DIR")) {
        WriteStream whole;
        ASSERT_TRUE(field->write(whole));
        WriteStream base;
        // The qualified call bypasses the override and writes only the common control part, which
        // gives the length at which the text field's own bytes begin.
        ASSERT_TRUE(field->Control::write(base));
        const Bytes wholeBytes = whole.bytes();
        const size_t baseSize = base.bytes().size();
        Bytes prefix = first.bytes();
        // The field is the form's only control and its record is taken to end the form's bytes.
        // Cutting off the whole record and adding back the common part leaves a prefix to which
        // any version's bytes can be appended.
        prefix.resize(prefix.size() - wholeBytes.size() + baseSize);
        const Bytes variants[] = {
            Bytes(wholeBytes.begin() + ptrdiff_t(baseSize), wholeBytes.end()),
            Le().u32(1).u32(1).raw(stringBytes("v1")).u8(1).u8(1).b,
            Le().u32(2).u32(1).u32(5).u32(0x123456).u32(6).raw(stringBytes("v2")).u8(0).u8(1).b,
            Le().u32(3).u32(9).u32(1).raw(stringBytes("v3")).u8(1).u8(0).b,
            Le().u32(4).raw(textPanelRecord("v4", 2, 2, 1, 1, 1)).b,
            Le().u32(5).raw(textPanelRecord("p\xC3\xA9", -1, 3, 2, 2)).u8(1).u8(1).u8(1).u8(1).b,
            Le().u32(6).raw(textPanelRecord("a b\nc\xE6\xBC\xA2" "d", 1, 1, 1, 1)).u8(1).u8(1).u8(0).u8(1).u8(1).b,
            Le().u32(0).b,
            Le().u32(7).b,
        };
        // The counter names the files 0 to 8 in table order, so a new entry belongs at the end, or
        // existing seeds change their content.
        int n = 0;
        for (const Bytes& v : variants) {
            Bytes seed = prefix;
            seed.insert(seed.end(), v.begin(), v.end());
            std::ofstream file(std::string(dir) + "/textedit-" + std::to_string(n++), std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        }
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
