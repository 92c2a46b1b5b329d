// The text algorithms every glyph source shares, over a recording source with known widths:
// UTF-8 walking (malformed bytes are '?'), clipping, string width and character position.
#include <cstring>
#include <string>
#include <vector>

#include "BasicFont_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using UIA::Picture;

struct DrawnChar {
    char32_t cp;
    int x, y;
    bool operator==(const DrawnChar&) const = default;
};

// Widths: 'a' and 'b' 6, '?' 5, 'é' 7, everything else 4; draws a 1-pixel mark per character
// at its pen position (through the clip test of fillArea).
class RecordingFont : public DETAIL::BasicFont {
public:
    explicit RecordingFont(bool fixed = false, int fixedWidth = 0)
    {
        m_bFixedWidth = fixed;
        m_iFixedCharWidth = fixedWidth;
        m_iCharHeight = 8;
    }
    int getCharWidthFor(char32_t cp) const override
    {
        switch (cp) {
        case U'a':
        case U'b': return 6;
        case U'?': return 5;
        case U'\u00E9': return 7;
        default: return 4;
        }
    }
    void drawChar(char32_t cp, Picture& target, int x, int y, unsigned colour) override
    {
        drawn.push_back({cp, x, y});
        target.fillArea(x, y, 1, 1, colour);
    }
    std::vector<DrawnChar> drawn;
};

TEST(BasicFontTest, CharPosFindsTheCharacterUnderOrNearestToX)
{
    RecordingFont font;
    struct Case {
        int x;
        bool under;
        int pos;
    };
    const Case cases[] = {
        {0, true, 0},  {0, false, 0}, {-3, false, 0}, {4, true, 0}, {4, false, 1}, {3, false, 0},
        {5, true, 0},  {6, true, 1},  {9, false, 1},  {10, false, 2}, {8, false, 1}, {11, true, 1}, {12, true, 2},
        {20, true, 2}, {20, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " under " << c.under);
        EXPECT_EQ(font.getCharPos("ab", c.x, c.under), c.pos);
    }
    EXPECT_EQ(font.getCharPos("a\nb", 30, true), 1);  // a line feed ends the walk at its offset
    EXPECT_EQ(font.getCharPos(nullptr, 30, true), 0);
    const std::string text = "\xC3\xA9" "a";             // 'é' (7) then 'a'
    EXPECT_EQ(font.getCharPos(text.c_str(), 6, false), 2);  // nearer the right edge: after 'é'
    EXPECT_EQ(font.getCharPos(text.c_str(), 6, true), 0);
    EXPECT_EQ(font.getCharPos(text.c_str(), 8, true), 2);
    const char* end = text.c_str() + text.size();
    EXPECT_EQ(font.getCharPosU32(text.c_str(), end, 8, true), text.c_str() + 2);
    EXPECT_EQ(font.getCharPosU32(text.c_str(), end, 99, true), end);
}

TEST(BasicFontTest, StringWidthStopsAtLineFeedOrTheByteLimitCountingStraddlingCharactersWhole)
{
    RecordingFont font;
    const std::string twoByteFirst = "\xC3\xA9" "ab";
    struct Case {
        const char* text;
        int length;
        int width;
    };
    const Case cases[] = {
        {"ab", -1, 12},
        {"ab", 0, 0},
        {"ab", 1, 6},
        {"ab", 5, 12},
        {"a\nb", -1, 6},
        {"", -1, 0},
        {twoByteFirst.c_str(), 1, 7},  // the whole 'é' and nothing after it
        {twoByteFirst.c_str(), 2, 7},
        {twoByteFirst.c_str(), 3, 13},
        {twoByteFirst.c_str(), -1, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" length " << c.length);
        EXPECT_EQ(font.getStringWidth(c.text, c.length), c.width);
    }
    EXPECT_EQ(font.getStringWidth(nullptr, -1), 0);
    EXPECT_EQ(font.getStringWidthU32(twoByteFirst.data(), twoByteFirst.data() + 2), 7);

    RecordingFont fixed(true, 3);  // the fixed width replaces every character's own
    EXPECT_EQ(fixed.getStringWidth(twoByteFirst.c_str(), -1), 9);
}

// Malformed UTF-8: each byte that does not begin a valid sequence is one '?' character, so
// widths, positions and drawing match the text with those bytes replaced.
TEST(BasicFontTest, MalformedUtf8IsMeasuredPositionedAndDrawnAsOneQuestionMarkPerByte)
{
    struct Case {
        const char* name;
        std::string bad;
        std::string same;
    };
    const std::vector<Case> cases = {
        {"stray continuation", "a\x80" "b", "a?b"},
        {"invalid lead byte", "\xFF" "a", "?a"},
        {"truncated at the end", "a\xC3", "a?"},
        {"truncated before ASCII", "\xE2\x82" "a", "??a"},
        {"overlong NUL", "\xC0\x80" "a", "??a"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"valid two-byte", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFont font;
        EXPECT_EQ(font.getStringWidth(c.bad.c_str(), -1), font.getStringWidth(c.same.c_str(), -1));
        for (int x = 0; x < 30; ++x)
            for (bool under : {true, false})
                EXPECT_EQ(font.getCharPos(c.bad.c_str(), x, under), font.getCharPos(c.same.c_str(), x, under));
        Picture a, b;
        ASSERT_TRUE(a.setSize(40, 10, false));
        ASSERT_TRUE(b.setSize(40, 10, false));
        a.clear(0);
        b.clear(0);
        font.draw(a, 1, 1, 40, 8, 0xFFFFFFFF, c.bad.c_str());
        const auto drawnBad = font.drawn;
        font.drawn.clear();
        font.draw(b, 1, 1, 40, 8, 0xFFFFFFFF, c.same.c_str());
        EXPECT_EQ(drawnBad, font.drawn);
        EXPECT_EQ(pixelsOf(a), pixelsOf(b));
    }
}

TEST(BasicFontTest, DrawStopsAtTheWidthOrALineFeedAndRestoresOriginAndClip)
{
    RecordingFont font;
    Picture p;
    ASSERT_TRUE(p.setSize(64, 16, false));
    p.clear(0);
    // Characters start at 2, 8, 14, 20: the one at 14 still starts inside the width of 13.
    font.draw(p, 2, 3, 13, 8, 0xFFFFFFFF, "abab");
    EXPECT_EQ(font.drawn, (std::vector<DrawnChar>{{U'a', 2, 3}, {U'b', 8, 3}, {U'a', 14, 3}}));
    EXPECT_FALSE(p.isClipActive());
    // The drawing clip runs from 2 to 2 + 13 (exclusive): the third mark, at 14, is inside.
    EXPECT_EQ(p.getPixelUC(14, 3), 0xFFFFFFFFu);

    font.drawn.clear();
    p.setOrigin(GP::Point(1, 1));
    p.setClipRect(GP::Rect(0, 0, 10, 10));
    font.draw(p, 0, 0, 30, 8, 0xFFFFFFFF, "ab\nab");
    EXPECT_EQ(font.drawn, (std::vector<DrawnChar>{{U'a', 0, 0}, {U'b', 6, 0}}));
    EXPECT_TRUE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), GP::Rect(0, 0, 10, 10));
    EXPECT_EQ(p.getOrigin(), GP::Point(1, 1));

    // The drawing clip is the intersection with the picture's clip.
    p.clear(0);
    font.drawn.clear();
    font.draw(p, 12, 0, 30, 8, 0xFFFFFFFF, "a");
    EXPECT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(p.getPixelUC(13, 1), 0u);  // outside the picture's clip
}

TEST(BasicFontTest, NothingHappensForEmptyTextOrAnEmptyArea)
{
    RecordingFont font;
    Picture p;
    ASSERT_TRUE(p.setSize(16, 16, false));
    p.clear(0x11223344);
    p.setClipRect(GP::Rect(1, 2, 9, 10));
    const std::vector<uint32_t> before = pixelsOf(p);
    struct Case {
        int width, height;
        const char* text;
    };
    for (const Case& c : {Case{0, 8, "ab"}, Case{8, 0, "ab"}, Case{-4, 8, "ab"}, Case{8, 8, ""}, Case{8, 8, nullptr}}) {
        font.draw(p, 0, 0, c.width, c.height, 0xFFFFFFFF, c.text);
        EXPECT_TRUE(font.drawn.empty());
        EXPECT_EQ(p.getClipRect(), GP::Rect(1, 2, 9, 10));
        EXPECT_TRUE(p.isClipActive());
    }
    EXPECT_EQ(pixelsOf(p), before);
}

}  // namespace
}  // namespace ZT::TGK::TEST
