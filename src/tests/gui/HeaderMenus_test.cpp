// The header menus on a headless main form: what the plug-in menu shows when it opens and what
// its entries do, and presets chosen from the preset menu, also after a rescan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "Component_EFK.h"
#include "External_UIA.h"
#include "FormManager_EFK.h"
#include "GuiTestSupport.h"
#include "HeaderMenus_EFK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "MainFormBase_EFK.h"
#include "MenuEntry_TGK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "Registry2Key_GP.h"
#include "StandardMenuControl_TGK.h"
#include "SwitchControl_TGK.h"

namespace ZT::EFK::GUI::TEST {
namespace {

namespace fs = std::filesystem;
using ZT::TGK::DETAIL::CheckboxMenuEntry;
using ZT::TGK::DETAIL::CommonMenuEntry;
using Path = HeaderMenus::Path;

class HeaderMenusTest : public EditorGuiTest {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (m_tree.root / "config").c_str(), 1);
        EditorGuiTest::SetUp();
        ASSERT_TRUE(instance.ok);
        manager = new FormManager();
        frame = std::make_unique<TestFrame>(manager, true);
        manager->setManagerContainer(frame.get());
        form = std::make_unique<MainFormBase>(instance.mgr);
        form->setHeaderMenuSource(&menus);
        manager->init(form.get(), nullptr);
    }
    void TearDown() override
    {
        // The popups' levels borrow the editor's resources: the menus go first.
        form->closePopupMenus();
        form->setHeaderMenuSource(nullptr);
        menusOwned.reset();
        manager->deInit();
        manager->resetForms();
        form.reset();
        frame.reset();
        EditorGuiTest::TearDown();
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    ZT::EFK::DB::PresetManager& presets() { return *instance.mgr.getPresetManager(); }
    void saveAs(const char* name)
    {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    }
    std::string pluginText(int index)
    {
        return static_cast<CommonMenuEntry*>(menus.getPluginMenu().getMenuEntry({index}))->m_text;
    }
    bool touchMark()
    {
        return static_cast<CheckboxMenuEntry*>(menus.getPluginMenu().getMenuEntry({HeaderMenus::kTouchScreenIndex}))
            ->m_bChecked;
    }
    std::optional<bool> touchPreference()
    {
        ZT::GP::Registry2::tKey key;
        key.createData();
        int value = 0;
        if (!key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain,
                      ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eUser) ||
            !key.getValueSint32(MainFormBase::kTouchScreenModeKey, value))
            return std::nullopt;
        return value != 0;
    }

    ViewInstance instance;
    std::unique_ptr<HeaderMenus> menusOwned = std::make_unique<HeaderMenus>();
    HeaderMenus& menus = *menusOwned;
    FormManager* manager = nullptr;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<MainFormBase> form;
    std::optional<std::string> m_oldConfig;
};

TEST_F(HeaderMenusTest, PluginMenuHoldsItsEntriesInOrder)
{
    const ZT::TGK::EasyPopupMenuControl& menu = menus.getPluginMenu();
    ASSERT_EQ(menu.getNumEntries({}), 11);
    const std::vector<std::pair<int, int32_t>> ids = {{0, 1}, {1, 3}, {3, 4}, {5, 5}, {6, 7}, {8, 8}};
    for (auto [index, id] : ids)
        EXPECT_EQ(menu.getMenuEntry({index})->getIntValue(), id) << index;
    for (int separator : {2, 4, 7, 9})
        EXPECT_EQ(menu.getMenuEntryType({separator}), ZT::TGK::DETAIL::MenuEntry::eSeparator);
    EXPECT_EQ(menu.getMenuEntryType({8}), ZT::TGK::DETAIL::MenuEntry::eCheckbox);
    EXPECT_EQ(menu.getMenuEntryType({10}), ZT::TGK::DETAIL::MenuEntry::eSubMenu);
    EXPECT_EQ(menu.getMenuEntry({10, 0})->getIntValue(), 9);
    EXPECT_EQ(menu.getMenuEntry({10, 1})->getIntValue(), 10);
}

TEST_F(HeaderMenusTest, OpeningThePluginMenuRefreshesDeleteAndCopy)
{
    struct Case {
        bool factory;
        bool slotB;
        bool deleteEnabled;
        const char* copy;
    } cases[] = {{false, false, true, "Copy A to B"}, {false, true, true, "Copy B to A"}, {true, false, false, "Copy A to B"}};
    saveAs("Mine");
    const ZT::EFK::DB::Preset user = presets().getCurrentPreset();
    ZT::EFK::DB::Preset factory = user;
    factory.factory = true;
    factory.path = m_tree.factory / "Mine.ztfx";
    fs::create_directories(m_tree.factory);
    fs::copy_file(user.path, factory.path);
    ZT::EFK::DB::PresetDatabase::getDatabase().addPresets({factory});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        // Each slot keeps a preset of its own: the slot first, then the preset into it.
        c.slotB ? presets().selectB() : presets().selectA();
        ASSERT_TRUE(presets().load(c.factory ? factory : user));
        ASSERT_EQ(presets().getCurrentPreset().factory, c.factory);
        form->onPluginMenuClicked();
        ASSERT_EQ(form->getOpenPopup(), &menus.getPluginMenu());
        EXPECT_EQ(menus.getPluginMenu().getMenuEntry({HeaderMenus::kDeleteIndex})->m_bEnabled, c.deleteEnabled);
        EXPECT_EQ(pluginText(HeaderMenus::kCopyIndex), c.copy);
        form->closePopupMenus();
    }
}

TEST_F(HeaderMenusTest, EachOpeningLevelIsStyledAndThePluginButtonShowsItOpen)
{
    form->onPluginMenuClicked();
    ZT::TGK::DETAIL::StandardMenuControl level(menus.getPluginMenu(), {}, 0);
    ZT::TGK::PopupMenuControlBase::ControlDataEventData event;
    event.level = &level;
    menus.onControlEvent(ZT::TGK::PopupMenuControlBase::kControlID, ZT::TGK::PopupMenuControlBase::kLevelCreated,
                         &event);
    EXPECT_EQ(level.backgroundItem().getDrawMode(), uint32_t(ZT::TGK::DETAIL::PanelItem::eStretchedPicture));
    EXPECT_EQ(level.m_arrowOffset.x, 6);
    EXPECT_EQ(level.m_arrowOffset.y, 5);
    auto* button = dynamic_cast<ZT::TGK::SwitchControl*>(form->getHeaderForm()->getControl(MainFormBase::kPluginMenuID));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getValue(), 1u);
    form->closePopupMenus();
    EXPECT_EQ(button->getValue(), 0u);
}

TEST_F(HeaderMenusTest, SaveAsOpensTheNameEntryOnTheNextUpdate)
{
    form->onPluginMenuClicked();
    menus.onPluginMenuClicked(*form, {0});
    EXPECT_FALSE(form->isSaveAsVisible());
    form->closePopupMenus();
    form->update();
    EXPECT_TRUE(form->isSaveAsVisible());
}

TEST_F(HeaderMenusTest, TouchscreenModeChosenTwiceRestoresPreferenceAndMark)
{
    form->onPluginMenuClicked();
    const bool first = touchMark();
    ASSERT_EQ(first, form->isTouchScreenMode());
    menus.onPluginMenuClicked(*form, {HeaderMenus::kTouchScreenIndex});
    EXPECT_EQ(touchMark(), !first);
    EXPECT_EQ(touchPreference(), std::optional<bool>(!first));
    menus.onPluginMenuClicked(*form, {HeaderMenus::kTouchScreenIndex});
    EXPECT_EQ(touchMark(), first);
    EXPECT_EQ(touchPreference(), std::optional<bool>(first));
    EXPECT_EQ(form->isTouchScreenMode(), first);
}

TEST_F(HeaderMenusTest, ShowUserFolderPassesTheFolderAsOneArgument)
{
    ZT::WINSYS::HeadlessWindowSystem ws;
    ZT::WINSYS::ScopedWindowSystem scoped(ws);
    menus.onPluginMenuClicked(*form, {5});
    const auto launches = ws.launchRequests();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].path, ZT::UIA::External::kDesktopOpener);
    EXPECT_EQ(launches[0].args, std::vector<std::string>{m_tree.user.string()});
}

TEST_F(HeaderMenusTest, ChosenPresetLoadsUnlessARescanDroppedIt)
{
    saveAs("Alpha");
    saveAs("Beta");
    ASSERT_EQ(presets().getPresetName(), "Beta");
    form->onPresetMenuClicked();
    ASSERT_EQ(form->getOpenPopup(), &menus.getPresetMenu());
    // User section: Alpha, Beta.
    const Path alpha = {0, 0};
    const Path beta = {0, 1};
    // As the open popup reports the choice.
    ZT::TGK::PopupMenuControlBase::ControlDataEventData chosen;
    chosen.path = &alpha;
    menus.onControlEvent(ZT::TGK::PopupMenuControlBase::kControlID, ZT::TGK::PopupMenuControlBase::kEntryChosen,
                         &chosen);
    EXPECT_EQ(presets().getPresetName(), "Alpha");

    // Beta's file goes and the database rescans while the menu stays open.
    fs::remove(m_tree.user / "Beta.ztfx");
    ZT::EFK::DB::PresetDatabase::getDatabase().scan();
    menus.onPresetMenuClicked(*form, beta);
    EXPECT_EQ(presets().getPresetName(), "Alpha");
    form->closePopupMenus();
}

}  // namespace
}  // namespace ZT::EFK::GUI::TEST
