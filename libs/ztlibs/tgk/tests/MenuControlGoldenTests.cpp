// The list-based popup rendered headless and kept as golden images: an open cascade with a
// submenu arrow, check boxes (one checked), separators and a highlighted entry in each level;
// and an object box's drop-down whose matches carry icons. The text is DejaVu Sans (package
// fonts-dejavu-core) at 10 pixels, rendered by Debian's FreeType: after checking a change
// there (or a deliberate change of the menus' looks), regenerate with
// ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='MenuControlGolden*' and review the PNGs.
#include <gtest/gtest.h>

#include <string>

#include "EasyPopupMenuControl_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "GoldenPicture.h"
#include "ObjectBoxControl_TGK.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "StandardMenuControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using Path = std::list<int>;

class MenuControlGolden : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(Lib::init());
        addDejaVuTextFont(0xFF101828);
        // Icon strips: 41 has two 8 x 8 frames (red, green), 42 one 5 x 5 frame (blue).
        Props eight;
        eight.alpha = true;
        eight.frames = 2;
        Props five;
        five.alpha = true;
        five.frames = 1;
        add("PM  ", 1, tableRecord(3, {{41, propsRecord(eight)}, {42, propsRecord(five)}}));
        add("XTGA", 41, tgaFile(8, 16, [](int, int y) -> uint32_t { return y < 8 ? kRed : kGreen; }));
        add("XTGA", 42, tgaFile(5, 5, [](int, int) -> uint32_t { return kBlue; }));
        install();
        ASSERT_TRUE(rm.init(1, 1));
        form.setResourceManager(&rm);
        form.resize(GP::Point(200, 110));
        form.init();
        manager.addForm(&form, true);
        manager.getOverlayForm().setResourceManager(&rm);
    }
    void TearDown() override
    {
        manager.hideOverlayControl();
        manager.removeForm(&form);
        rm.deInit();
        Lib::deInit();
        ResourceTest::TearDown();
    }

    static constexpr uint32_t kRed = 0xFFE02020, kGreen = 0xFF20C040, kBlue = 0xFF2040E0;
    ResourceManager rm;
    Form form;
    FormManager manager;
};

struct IconProvider : ObjectProvider {
    const std::string& getStringItemAt(unsigned int i) const override { return items.at(i); }
    unsigned int getStringItemCount() const override { return unsigned(items.size()); }
    bool areStringItemsSorted() const override { return true; }
    int getFirstIconIndexAt(unsigned int i) const override { return first.at(i); }
    int getSecondIconIndexAt(unsigned int i) const override { return second.at(i); }
    std::vector<std::string> items{"Alpha", "Alpine", "Altitude", "Beta"};
    std::vector<int> first{0, 1, -1, 0};
    std::vector<int> second{-1, 0, -1, -1};
};

TEST_F(MenuControlGolden, CascadeWithArrowCheckBoxesAndSeparators)
{
    EasyPopupMenuControl menu;
    menu.setStandardFontID(1);
    menu.addEntry(Path(), "Load preset", "", 1);
    const Path channels = menu.addSubMenu(Path(), "Channels", 2);
    menu.appendEntry(Path(), new DETAIL::SeparatorMenuEntry());
    menu.addEntry(Path(), "About", "", 3);
    menu.addCheckboxEntry(channels, "Mono", false, 10);
    menu.addCheckboxEntry(channels, "Stereo", true, 11);
    menu.appendEntry(channels, new DETAIL::SeparatorMenuEntry());
    menu.addEntry(channels, "Mid/Side", "", 12);
    menu.popup(GP::Point(6, 6), &manager);
    ASSERT_TRUE(menu.isOpen());
    menu.getLevel(0)->setRowSelected(1, true);
    menu.setPendingPath(channels);
    menu.openSubMenu();
    ASSERT_EQ(menu.getOpenLevels(), 2);
    menu.getLevel(1)->setRowSelected(1, true);
    EXPECT_EQ(menu.getLevel(1)->getRowHeight(2), 1);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(200, 110, false));
    picture.clear(0xFF3A4A5A);
    menu.onDraw(picture, GP::Region(menu.getPosition()));
    expectGolden(picture, "menucontrol_cascade_dejavu10.png");
    menu.close();
}

// Each match shows its provider icons in a column of its own before the text: icon 1 at the
// column's left, icon 2 after strip 1's width and the gap, the text after the column and the
// gap, so that the texts of rows with and without icons line up.
TEST_F(MenuControlGolden, ObjectBoxDropDownShowsTheMatchesIcons)
{
    IconProvider provider;
    auto* box = new ObjectBoxControl();
    box->setID(5);
    box->setPosition(GP::Rect(10, 8, 110, 24));
    box->setProvider(&provider);
    ObjectBoxControl::tDropDown& drop = box->getDropDown();
    drop.setStandardFontID(1);
    constexpr int kGap = 2;
    int plainTextLeft = -1;
    box->setMenuControlFactory([&drop, &plainTextLeft](const std::list<int>& path, int first) {
        auto* level = new DETAIL::StandardMenuControl(drop, path, first);
        level->m_iIconStrip1ID = 41;
        level->m_iIconStrip2ID = 42;
        level->m_iIconGap = kGap;
        plainTextLeft = level->listItem().getTextBorderLeft();
        return level;
    });
    form.addControl(box);
    box->startEditMode(GP::Point(100, 10));
    UIA::TextEventData typed;
    typed.text = "al";
    box->onEvent(UIA::kEventText, &typed);
    ASSERT_TRUE(drop.isOpen());
    auto* level = dynamic_cast<DETAIL::StandardMenuControl*>(drop.getLevel(0));
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->getNumRows(), 3);
    EXPECT_EQ(level->getIcon1Index(1), 1);
    EXPECT_EQ(level->getIcon2Index(1), 0);
    EXPECT_EQ(level->getIcon1Index(2), -1);
    EXPECT_FALSE(level->setIcon1Index(3, 0)) << "no such row";
    EXPECT_TRUE(level->hasIcons());
    EXPECT_EQ(level->getIconColumnLeft(), plainTextLeft);
    // Icon 2 ends the column at 8 + gap + 5; the text follows after one more gap.
    EXPECT_EQ(level->listItem().getTextBorderLeft(), plainTextLeft + 8 + kGap + 5 + kGap);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(200, 110, false));
    picture.clear(0xFF3A4A5A);
    drop.onDraw(picture, GP::Region(drop.getPosition()));
    const auto at = [&picture](int64_t x, int64_t y) {
        return picture.getData()[size_t(y) * size_t(picture.getWidth()) + size_t(x)];
    };
    const auto rowLeftTop = [&drop, level](int row) {
        const GP::Point lt = level->getCellLeftTop(row, 0);
        return GP::Point(drop.getPosition().left + level->getPosition().left + lt.x,
                         drop.getPosition().top + level->getPosition().top + lt.y);
    };
    const int rowHeight = level->getRowHeight(0);
    ASSERT_GE(rowHeight, 8);
    const struct {
        int row;
        uint32_t icon1, icon2;  // 0: none there
    } rows[] = {{0, kRed, 0}, {1, kGreen, kBlue}, {2, 0, 0}};
    int textLeft[3] = {};
    for (const auto& r : rows) {
        const GP::Point lt = rowLeftTop(r.row);
        const int x1 = lt.x + plainTextLeft, y1 = lt.y + (rowHeight - 8) / 2;
        const int x2 = x1 + 8 + kGap, y2 = lt.y + (rowHeight - 5) / 2;
        if (r.icon1 != 0) {
            EXPECT_EQ(at(x1, y1), r.icon1) << "row " << r.row << ": icon 1's top-left";
            EXPECT_EQ(at(x1 + 7, y1 + 7), r.icon1) << "row " << r.row << ": icon 1's bottom-right";
            EXPECT_NE(at(x1 + 8, y1 + 4), r.icon1) << "row " << r.row << ": icon 1 is 8 wide";
        } else {
            EXPECT_NE(at(x1 + 3, y1 + 3), kRed) << "row " << r.row;
            EXPECT_NE(at(x1 + 3, y1 + 3), kGreen) << "row " << r.row;
        }
        if (r.icon2 != 0) {
            EXPECT_EQ(at(x2, y2), r.icon2) << "row " << r.row << ": icon 2 after strip 1 and the gap";
            EXPECT_EQ(at(x2 + 4, y2 + 4), r.icon2) << "row " << r.row;
            EXPECT_NE(at(x2 - 1, y2 + 2), r.icon2) << "row " << r.row;
        }
        // The first text pixel: nothing but the row's own fill between the column and the text.
        const uint32_t fill = at(lt.x + level->getColumnWidth(0) - 1, lt.y + 1);
        int x = x2 + 5;
        bool ink = false;
        for (; x < lt.x + level->getColumnWidth(0) && !ink; ++x)
            for (int y = lt.y; y < lt.y + rowHeight && !ink; ++y)
                ink = at(x, y) != fill;
        textLeft[r.row] = x - 1;
        EXPECT_GE(textLeft[r.row], x2 + 5 + kGap) << "row " << r.row;
    }
    EXPECT_EQ(textLeft[0], textLeft[1]);
    EXPECT_EQ(textLeft[0], textLeft[2]) << "a row without icons keeps the column";
    expectGolden(picture, "objectbox_icons_dejavu10.png");
    drop.close();
    form.removeControl(5);
}

}  // namespace
}  // namespace ZT::TGK::TEST
