// Long text in a text field: a field with a maximum length cuts what the user brings in, and
// keeping the cursor visible costs time linear in the text's length.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "DragDropSupport_UIA.h"
#include "TextEditTestSupport.h"
#include "ThreadCpuTime.h"
#include "Utf8Step_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// "ü" (2 bytes) and "€" (3 bytes) around ASCII: a limit that falls inside one of them keeps
// the characters before it only.
const std::string kMixed = "a\xC3\xBC" "b\xE2\x82\xAC" "c";

using TextEditLimitTest = TextEditDragTest;

TEST_F(TextEditLimitTest, TextBroughtInBeyondTheMaximumIsCutBeforeACharacterThatDoesNotFit)
{
    enum class eHow { Type, Compose, Paste, Drop };
    struct Case {
        const char* what;
        eHow how;
        std::string before;  // the field's text, the cursor at its end, nothing selected
        int32_t limit;
        std::string brought;
        std::string expected;
    } cases[] = {
        {"typed into room", eHow::Type, "ab", 6, "cd", "abcd"},
        {"typed past the limit", eHow::Type, "ab", 4, "cdef", "abcd"},
        {"typed into a full field", eHow::Type, "abcd", 4, "e", "abcd"},
        {"typed, cut inside a 2-byte character", eHow::Type, "", 2, kMixed, "a"},
        {"typed, cut inside a 3-byte character", eHow::Type, "", 6, kMixed, "a\xC3\xBC" "b"},
        {"typed, no limit", eHow::Type, "", 0, kMixed, kMixed},
        {"composed", eHow::Compose, "x", 4, kMixed, "xa\xC3\xBC"},
        {"pasted", eHow::Paste, "x", 5, "1234567", "x1234"},
        {"pasted, control bytes do not count", eHow::Paste, "", 3, "a\tb\x7F" "cd", "abc"},
        {"pasted, cut inside a character", eHow::Paste, "", 5, kMixed, "a\xC3\xBC" "b"},
        {"dropped", eHow::Drop, "", 4, "abcdefgh", "abcd"},
        {"dropped into a full field", eHow::Drop, "abcd", 4, "xyz", "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextEditControl* field = addField(180, 12, false, c.before);
        field->setMaxTextLength(c.limit);
        if (c.how != eHow::Drop) {
            editAtEnd(*field);
            // editAtEnd leaves nothing selected: the text is added at the end.
            ASSERT_FALSE(field->hasSelection());
        }
        switch (c.how) {
        case eHow::Type: type(*field, c.brought); break;
        case eHow::Compose: mark(*field, c.brought); break;
        case eHow::Paste:
            frame->clipboard = c.brought;
            EXPECT_TRUE(sendKey(*field, 'V', UIA::kModCommand));
            break;
        case eHow::Drop:
            *delegate->text = c.brought;
            EXPECT_TRUE(drop(*field, 180, 12));
            break;
        }
        EXPECT_EQ(field->getText(), c.expected);
        if (c.how != eHow::Drop) {
            EXPECT_EQ(field->getCursor(), int32_t(c.expected.size()));
        }
        form->removeControl(field->getID());
    }
}

TEST_F(TextEditLimitTest, ASelectionThatIsReplacedMakesRoomAndSetTextIsNotLimited)
{
    TextEditControl* field = addField(180, 12, false, "abcdef");
    field->setMaxTextLength(6);
    ASSERT_TRUE(field->startEditMode(GP::Point(10, 10)));
    field->setSelectedRange({2, 3});  // "cde"
    frame->clipboard = "1234567";
    EXPECT_TRUE(sendKey(*field, 'V', UIA::kModCommand));
    EXPECT_EQ(field->getText(), "ab123f");

    field->setSelectedRange({0, 1});
    type(*field, "XYZ");
    EXPECT_EQ(field->getText(), "Xb123f");

    // The program's own text is its own business: a stored name longer than the limit shows whole.
    field->setText(std::string(10, 'n'));
    EXPECT_EQ(field->getText().size(), 10u);
    field->setMaxTextLength(-5);
    EXPECT_EQ(field->getMaxTextLength(), 0);
}

// The first visible offset as keeping the cursor visible defines it: back to the cursor when
// it lies before it, then forward one character at a time while the text from there to the
// cursor (up to a line feed) is as wide as the area or wider.
int32_t referenceFirstVisible(const Font& font, const std::string& text, int32_t first, int32_t cursor,
                              int32_t areaWidth)
{
    first = std::min(first, cursor);
    while (first < cursor && font.getStringWidth(text.c_str() + first, cursor - first) >= areaWidth)
        first = DETAIL::utf8Next(text, first);
    return first;
}

TEST_F(TextEditTest, TheFirstVisibleCharacterKeepsTheCursorInsideWhereverItMoves)
{
    const std::string texts[] = {
        "abcdefghijklmnopqrstuvwxyz0123456789",
        kMixed + kMixed + kMixed + kMixed + kMixed,
        "abcdefghijklmn\nopqrstuvwxyz\nABCDEFGHIJKLMNOPQRSTU",  // set by the program: line feeds
        "abc\xFF\xFE" "defghij\xC3klmnopqrstuvw",                 // malformed bytes
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        TextEditControl* field = addField(40, 12, false, text);
        editAtEnd(*field);
        UIA::Picture picture;
        ASSERT_TRUE(picture.setSize(100, 40, false));
        const int32_t area = 40;
        int32_t expected = 0;
        // To the start and back to the end, drawing after every step.
        for (uint32_t step : {uint32_t(UIA::kKeyLeft), uint32_t(UIA::kKeyRight)}) {
            for (size_t i = 0; i <= text.size(); ++i) {
                field->onDraw(picture);
                expected = referenceFirstVisible(*field->getFont(), text, expected, field->getCursor(), area);
                ASSERT_EQ(field->getFirstVisible(), expected) << "cursor " << field->getCursor();
                sendKey(*field, step);
            }
        }
        form->removeControl(field->getID());
    }
}

TEST_F(TextEditTest, ShowingTheCursorAtTheEndOfAMegabyteCostsLinearTime)
{
    // Laid out again for every character, this took minutes.
    std::string text(1 << 20, 'x');
    text[0] = 'A';
    TextEditControl* field = addField(80, 12, false, text);
    editAtEnd(*field);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 40, false));
    const auto start = ZT::TEST::threadCpuTime();
    field->onDraw(picture);
    sendKey(*field, UIA::kKeyHome);
    field->onDraw(picture);
    sendKey(*field, UIA::kKeyEnd);
    field->onDraw(picture);
    const auto spent = ZT::TEST::threadCpuTime() - start;
    // 13 characters of 6 pixels fit in 80.
    EXPECT_EQ(field->getFirstVisible(), int32_t(text.size()) - 13);
    EXPECT_LT(spent, std::chrono::seconds(2)) << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()
                                              << " ms";
}

TEST_F(TextEditTest, AMultiLineFieldOfManyLinesIsLaidOutInLinearTime)
{
    // 20000 lines of 25 characters: each line measured within itself, not to the text's end.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "abcdefghijklmnopqrstuvwx\n";
    TextEditControl* field = addField(60, 40, true, text);
    const auto start = ZT::TEST::threadCpuTime();
    int width = 0, height = 0;
    field->getTotalSize(width, height);
    editAtEnd(*field);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(100, 60, false));
    field->onDraw(picture);
    const auto spent = ZT::TEST::threadCpuTime() - start;
    // 10 characters a line: three wrapped lines for each line of text.
    EXPECT_EQ(height, 3 * 20000 * field->getLineHeight());
    EXPECT_LT(spent, std::chrono::seconds(2)) << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()
                                              << " ms";
}

}  // namespace
}  // namespace ZT::TGK::TEST
