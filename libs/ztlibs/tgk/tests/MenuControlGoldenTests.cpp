// The list-based popup rendered headless and kept as a golden image: an open cascade with a
// submenu arrow, check boxes (one checked), separators and a highlighted entry in each level.
// The text is DejaVu Sans (package fonts-dejavu-core) at 10 pixels, rendered by Debian's
// FreeType: after checking a change there (or a deliberate change of the menus' looks),
// regenerate with ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='MenuControlGolden*' and
// review the PNG.
#include <gtest/gtest.h>

#include <string>

#include "EasyPopupMenuControl_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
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
        addDejaVu(1);
        FontRecord text;
        text.pixelHeight = 10;
        text.textColor = 0xFF101828;
        add("FNT ", 1, text.bytes());
        add("FM  ", 1, tableRecord(3, {{1, Le().u32(0).b}}));
        add("PM  ", 1, tableRecord(3, {}));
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

    ResourceManager rm;
    Form form;
    FormManager manager;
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
    const std::string path = std::string(ZT_TEST_DATA_DIR) + "/menucontrol_cascade_dejavu10.png";
    std::string message;
    EXPECT_TRUE(WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(picture.getData()), picture.getWidth(),
                                       picture.getHeight(), size_t(picture.getWidth()) * 4, message))
        << message;
    menu.close();
}

}  // namespace
}  // namespace ZT::TGK::TEST
