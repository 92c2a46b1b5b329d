// A List2 drawn headless with its header, three columns, icons, a selected and a disabled row
// and an open text editor, kept as a golden image; and the icon cells' layout. The text is
// DejaVu Sans (package fonts-dejavu-core) at 10 pixels, rendered by Debian's FreeType: after
// checking a change there
// (or a deliberate change of the list's looks), regenerate with
// ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='ListGolden*' and review the PNG.
#include <gtest/gtest.h>

#include <string>

#include "ContainedFormTest.h"
#include "FormTestSupport.h"
#include "GoldenPicture.h"
#include "ListControl2_TGK.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "TextEditControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;

// Registers a font and two small icon strips as resources, then opens a form on which each test
// places a list. The lists share the ID 9, so a test removes its list before making another one.
// The tests draw into a picture in memory and check single pixels, measured widths or a stored
// image.
class ListGolden : public ContainedFormTest {
protected:
    void SetUp() override
    {
        // Starts from ResourceTest's step, because the font and strips are added here first and
        // the form is opened only at the end.
        ResourceTest::SetUp();
        ASSERT_TRUE(Lib::init());
        addDejaVuTextFont(0xFF1A2B4C);
        // Strip 31: two 6 x 6 frames, red and green; strip 32: two 4 x 4 frames, blue and yellow,
        // with a transparent corner.
        Props six;
        six.alpha = true;
        six.frames = 2;
        Props four = six;
        add("PM  ", 1, tableRecord(3, {{31, propsRecord(six)}, {32, propsRecord(four)}}));
        // The frames are stacked, so the image is 6 wide and 2 x 6 = 12 high: rows 0 to 5 are
        // frame 0 and rows 6 to 11 frame 1.
        add("XTGA", 31, tgaFile(6, 12, [](int, int y) -> uint32_t { return y < 6 ? 0xFFE02020u : 0xFF20C040u; }));
        add("XTGA", 32, tgaFile(4, 8, [](int x, int y) -> uint32_t {
                // True at (3, 0) and (3, 4), which is the top right pixel of each 4 x 4 frame.
                if (x == 3 && y % 4 == 0)
                    return 0x00000000u;
                return y < 4 ? 0xFF2040E0u : 0xFFE0D020u;
            }));
        installAndOpenForm(1, 1);
    }
    // A strip ID of 0 leaves the list without that strip. The list goes to the form under the ID
    // 9, and tests take it off again with removeControl(9) and do not use the pointer afterwards.
    ListControl2* makeList(uint32_t strip1, uint32_t strip2, const GP::Rect& rect)
    {
        auto* list = new ListControl2();
        list->setID(9);
        list->setPosition(rect);
        list->m_iIconStrip1ID = strip1;
        list->m_iIconStrip2ID = strip2;
        list->m_iIconGap = 2;
        list->listItem().TextItem::getFontRef().assignID(1);
        list->headerItem().TextItem::getFontRef().assignID(1);
        form.addControl(list);
        return list;
    }
    uint32_t pixel(const UIA::Picture& p, int x, int y) const
    {
        return p.getData()[size_t(y) * size_t(p.getWidth()) + size_t(x)];
    }

};

TEST_F(ListGolden, IconCellsShowOnlyIconsTheSecondAfterTheFirstsWidthAndTheGap)
{
    for (bool withStrip1 : {true, false}) {
        ListControl2* list = makeList(withStrip1 ? 31 : 0, 32, GP::Rect(0, 0, 200, 80));
        list->listItem().setColour(0xFF808080);
        list->setNumCols(2);
        auto row = list->addRow();
        // The two icons use different frames, so a mix-up of strip or frame number shows as a
        // wrong colour.
        row->icon1 = 1;
        row->icon2 = 0;
        // Wide text that would reach into the checked area right of the icons if the icon cell
        // drew it.
        row->cells[0].value = AlphaNumericalValue(std::string("WWWWWWWW"));
        list->doInvalidate();
        ASSERT_EQ(list->getIconStrip1() != nullptr, withStrip1);
        ASSERT_NE(list->getIconStrip2(), nullptr);
        EXPECT_FALSE(list->highlightCellIfSelected(0, 0));
        EXPECT_TRUE(list->highlightCellIfSelected(0, 1));
        UIA::Picture picture;
        ASSERT_TRUE(picture.setSize(200, 80, false));
        picture.clear(0xFF000000);
        GP::Region region(list->getPosition());
        list->onDraw(picture, region);
        const GP::Point lt = list->getCellLeftTop(0, 0);
        // The gap of 2 applies even when there is no first strip: the second icon starts at 6 + 2
        // = 8 with strip 31 and at 2 without it.
        const int second = lt.x + 2 + (withStrip1 ? 6 : 0);
        if (withStrip1) {
            EXPECT_EQ(pixel(picture, lt.x + 1, lt.y + 1), 0xFF20C040u) << "frame 1 of strip 1";
        }
        EXPECT_EQ(pixel(picture, second + 1, lt.y + 1), 0xFF2040E0u) << "frame 0 of strip 2";
        // No text in the icon cell: right of the icons only the cell's own colour.
        for (int x = second + 5; x < lt.x + 100; ++x)
            for (int y = lt.y; y < lt.y + list->getRowHeight(0); ++y)
                ASSERT_EQ(pixel(picture, x, y), 0xFF808080u) << x << "," << y;
        // The next pass adds a new list with the same ID, so this one has to go first.
        form.removeControl(9);
    }
}

TEST_F(ListGolden, OptimalWidthsMeasureTheCellTextsNotIconsOrHeaders)
{
    ListControl2* list = makeList(31, 0, GP::Rect(0, 0, 300, 100));
    list->setNumCols(2);
    list->setHeaderText(1, "A header text far wider than any cell");
    for (const char* t : {"ab", "abcdef", "abc"}) {
        auto row = list->addRow();
        row->cells[0].value = AlphaNumericalValue(std::string(t));
        // The integers are the text lengths 2, 6 and 3, so the widest measured text in this column
        // is a single digit, far narrower than its header.
        row->cells[1].value = AlphaNumericalValue::makeInt(int32_t(std::string(t).size()));
    }
    list->m_rows[0]->icon1 = 0;
    list->doInvalidate();
    const Font* font = list->listItem().getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(list->getOptimalColumnWidth(0), font->getStringWidth("abcdef", 6) + 2);
    EXPECT_EQ(list->getOptimalColumnWidth(1), font->getStringWidth("6", 1) + 2);
    // One digit measures less than 50, so the minimum decides the result.
    list->setMinColumnWidth(1, 50);
    EXPECT_EQ(list->getOptimalColumnWidth(1), 50);
    // The character height plus borders of 1 above and below, then the line spacing of 2.
    EXPECT_EQ(list->getLineHeight(), 2 + font->getCharHeight() + 2) << "the font, not the 6-pixel icons";
    form.removeControl(9);
}

TEST_F(ListGolden, ListWithHeaderIconsSelectionADisabledRowAndAnOpenEditor)
{
    ListControl2* list = makeList(31, 32, GP::Rect(8, 6, 232, 110));
    list->setDefaultColumnWidth(70);
    list->backgroundItem().setColour(0xFFF4F2EE);
    list->headerItem().setColour(0xFFC8D0DC);
    list->listItem().setColour(0xFFFFFFFF);
    list->listItem().setSelectionColour(0xFF9CC0F0);
    list->listItem().setHighlightColour(0xFFD8D8D8);
    list->setNumCols(3);
    const char* names[] = {"Kick", "Snare with a long name", "Hi-hat", "Toms", "Overheads", "Room", "Bass", "Keys"};
    list->setHeaderText(0, "Track");
    list->setHeaderText(1, "Gain");
    list->setHeaderText(2, "Pan");
    for (int r = 0; r < 8; ++r) {
        auto row = list->addRow();
        row->cells[0].value = AlphaNumericalValue(std::string(names[r]));
        row->cells[1].value = AlphaNumericalValue(float(r) * 1.5f - 3.0f);
        row->cells[2].value = AlphaNumericalValue::makeInt(r * 10 - 30);
        // Rows 0, 3 and 6 get icons, with frames 0, 1 and 0 of the first strip. Their first cells
        // show icons in place of the names. The selected row 2 and the disabled row 4 are not
        // among them and keep their text.
        if (r % 3 == 0) {
            row->icon1 = r % 2;
            row->icon2 = 1;
        }
    }
    list->m_rows[2]->selected = true;
    list->m_rows[4]->enabled = false;
    // Only column 0 departs from the default 70. With spacing the content is 90 + 70 + 70 + 4 =
    // 234 wide, more than the list's 224.
    list->setColumnWidth(0, 90);
    // Has to come before startEditMode, since the column type picks the text editor.
    list->setColumnType(0, 2);
    list->doInvalidate();
    ASSERT_TRUE(list->isVertShown());
    // The selected row's name is being edited: the text editor lies over its cell.
    ASSERT_TRUE(list->startEditMode(2, 0));
    ASSERT_NE(list->getTextEditor(), nullptr);
    ASSERT_TRUE(list->getTextEditor()->isVisible());
    // A tint of its own sets the editor apart from the white cells and the blue selection, which
    // stays visible in the other columns of row 2.
    list->getTextEditor()->getPanel().setColour(0xFFFFF8D0);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(240, 118, false));
    // The picture is larger than the list, so this colour forms a margin of 8 pixels left, right
    // and below and 6 above. Drawing outside the list's rectangle would show up there.
    picture.clear(0xFFD8D4CC);
    GP::Region region(list->getPosition());
    list->onDraw(picture, region);
    // The whole picture is compared, so a change to a colour, text or size above also needs a new
    // golden image.
    expectGolden(picture, "list_dejavu10.png");
    form.removeControl(9);
}

}  // namespace
}  // namespace ZT::TGK::TEST
