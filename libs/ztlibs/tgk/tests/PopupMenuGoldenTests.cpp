// Self-drawn menus rendered headless and kept as golden images: a scrolled menu with its bar
// and a highlighted row, and an open cascade with a submenu arrow, a check mark and
// separators. The text is DejaVu Sans (package fonts-dejavu-core) at 10 pixels, rendered by
// Debian's FreeType: after checking a change there (or a deliberate change of the menus' looks),
// regenerate with ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='PopupMenuGolden*' and review
// the PNGs.
#include <gtest/gtest.h>

#include <string>

#include "ContainedFormTest.h"
#include "FormTestSupport.h"
#include "GoldenPicture.h"
#include "PngFile_LINUX.h"
#include "PopupMenuTestSupport.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

class PopupMenuGolden : public ContainedFormTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(Lib::init());
        resetMenuState();
        PopupMenu::init(1, 0xFFC2C2C2, 0xFFFFFFFF, 0xFF000000, 0xFF646464, false);
        addDejaVuTextFont(0xFF101828);
        add("PM  ", 1, tableRecord(3, {}));
        installAndOpenForm(1, 1);
    }
    void TearDown() override
    {
        resetMenuState();
        ContainedFormTest::TearDown();
    }
    void moveTo(PopupMenu& menu, GP::Point p)
    {
        auto d = TEST::moveTo(p.x, p.y);
        menu.onEvent(UIA::kEventMouseMove, &d);
    }

};

TEST_F(PopupMenuGolden, ScrolledMenuWithItsBarAndAHighlightedRow)
{
    form.resize(GP::Point(120, 80));
    auto* menu = new PopupMenu();
    menu->setID(4);
    for (const char* text : {"Low cut", "Low shelf", "Bell", "High shelf", "High cut", "Notch", "Band pass", "Tilt",
                             "All pass", "Off"})
        addTextEntry(*menu, text);
    form.addControl(menu);
    ASSERT_NE(menu->getFont(), nullptr) << "the font came from the form";
    menu->popup(GP::Point(8, 6), nullptr, false, true);
    ASSERT_TRUE(menu->needsScrollBar());
    UIA::MouseWheelEventData wheel;
    wheel.delta = -2000;  // two rows down
    menu->onEvent(UIA::kEventMouseWheel, &wheel);
    int cw = 0, ch = 0;
    const int row = menu->getContentSize(cw, ch);
    ASSERT_EQ(menu->getScrollOffset().y, -2 * row);
    moveTo(*menu, rowPoint(*menu, 3, row));
    ASSERT_EQ(menu->getHighlightedIndex(), 3);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(120, 80, false));
    picture.clear(0xFF3A4A5A);
    menu->onDraw(picture);
    expectGolden(picture, "popupmenu_scroll_dejavu10.png");
    form.removeControl(4);
}

TEST_F(PopupMenuGolden, CascadeWithArrowCheckMarkAndSeparators)
{
    form.resize(GP::Point(170, 100));
    auto* root = new PopupMenu();
    root->setID(4);
    addTextEntry(*root, "Load preset");
    addTextEntry(*root, "Channels");
    root->getEntry(root->addEntry())->separator = true;
    addTextEntry(*root, "About");
    PopupMenu* sub = root->createSubMenu(1);
    addTextEntry(*sub, "Mono");
    addTextEntry(*sub, "Stereo");
    sub->getEntry(sub->addEntry())->separator = true;
    addTextEntry(*sub, "Mid/Side");
    sub->getEntry(0)->checkState = PopupMenu::eUnchecked;
    sub->getEntry(1)->checkState = PopupMenu::eChecked;
    sub->getEntry(3)->checkState = PopupMenu::eUnchecked;
    form.addControl(root);
    root->popup(GP::Point(6, 6), nullptr, false, true);
    int cw = 0, ch = 0;
    const int row = root->getContentSize(cw, ch);
    moveTo(*root, rowPoint(*root, 1, row));
    ASSERT_TRUE(sub->isOpen());
    moveTo(*root, rowPoint(*sub, 3, row));
    ASSERT_EQ(sub->getHighlightedIndex(), 3);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(170, 100, false));
    picture.clear(0xFF3A4A5A);
    root->onDraw(picture);
    expectGolden(picture, "popupmenu_cascade_dejavu10.png");
    form.removeControl(4);
}

}  // namespace
}  // namespace ZT::TGK::TEST
