// The header menus on a headless main form: the buttons pop their menus up below themselves,
// what the plug-in menu shows when it opens and what its entries do, and presets chosen from
// the preset menu (press, drag, release), also after a rescan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "ButtonMenuControl2_TGK.h"
#include "Component_EFK.h"
#include "External_UIA.h"
#include "FormManager_EFK.h"
#include "GuiTestSupport.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "LabelControl_TGK.h"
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
using Path = ZT::TGK::PopupMenuControlBase::Path;

// The tests run the main form and its header menus on a window-less frame, with presets and
// preferences kept in a temporary tree. Clicks and drags pass through the manager in window
// coordinates, while choose() skips the pointer and hands the button the event an open menu would
// send it. Saving a preset makes it the current one, and many checks build on that. Some results
// wait for form->update(): the name entry and the preset label change only then, not when the
// entry is chosen.
class HeaderMenusTest : public EditorGuiTest {
protected:
    void SetUp() override
    {
        // The value is copied at once, because a later setenv may invalidate the pointer from
        // getenv. An empty optional records that the variable was not set, so TearDown can remove
        // it again instead of leaving it blank.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (m_tree.root / "config").c_str(), 1);
        // Runs after the redirect, so whatever it starts already sees the temporary configuration
        // folder. The tree is a member of the base class and exists before SetUp.
        EditorGuiTest::SetUp();
        ASSERT_TRUE(instance.ok);
        manager = new FormManager();
        frame = std::make_unique<TestFrame>(manager, true);
        manager->setManagerContainer(frame.get());
        form = std::make_unique<MainFormBase>(instance.mgr);
        manager->init(form.get(), nullptr);
        ASSERT_NE(form->getPluginMenu(), nullptr);
        ASSERT_NE(form->getPresetMenu(), nullptr);
    }
    void TearDown() override
    {
        // The manager lets go of the form before the form is destroyed, and the frame, which owns
        // the manager, follows. The environment comes back last, once the base class has finished
        // its own clean-up.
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
    // Takes the form's own route: open the name entry, fill in the name, send the OK button's
    // event. The new preset is then the current one.
    void saveAs(const char* name)
    {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    }
    ZT::TGK::EasyPopupMenuControl& pluginMenu() { return form->getPluginMenu()->getMenu(); }
    ZT::TGK::EasyPopupMenuControl& presetMenu() { return form->getPresetMenu()->getMenu(); }
    // A click on a header button, as the window delivers it.
    void click(ZT::TGK::Control& button)
    {
        const GP::Rect r = windowRect(button);
        sendMouseButton(*manager, GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseDown);
        sendMouseButton(*manager, GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseUp);
    }
    // An entry of a button's menu chosen, as the open menu reports it to its button.
    void choose(ZT::TGK::ButtonMenuControl2& button, const Path& path)
    {
        ZT::TGK::PopupMenuControlBase::ControlDataEventData chosen;
        // The event holds only the path's address. The temporary paths that the tests pass in live
        // until this call returns, which is long enough because the button handles the event
        // within the call.
        chosen.path = &path;
        button.onControlEvent(button.getID(), ZT::TGK::PopupMenuControlBase::kEntryChosen, &chosen);
    }
    std::string pluginText(int index)
    {
        // The cast is unchecked, so the index must be that of an entry with text, not of a
        // separator.
        return static_cast<CommonMenuEntry*>(pluginMenu().getMenuEntry({index}))->m_text;
    }
    bool touchMark()
    {
        return static_cast<CheckboxMenuEntry*>(pluginMenu().getMenuEntry({MainFormBase::kTouchScreenIndex}))
            ->m_bChecked;
    }
    // Reads the stored value from the user's preferences and not from the form. The value is
    // looked up only if the key could be opened, and an empty result keeps "nothing stored" apart
    // from a stored false.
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
    FormManager* manager = nullptr;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<MainFormBase> form;
    std::optional<std::string> m_oldConfig;
};

TEST_F(HeaderMenusTest, PluginMenuHoldsItsEntriesInOrder)
{
    const ZT::TGK::EasyPopupMenuControl& menu = pluginMenu();
    ASSERT_EQ(menu.getNumEntries({}), 11);
    // Pairs of index and id, which don't run in step: entry 6 has id 7. These six, the four
    // separators and the submenu at 10 account for the 11 entries.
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
    // Delete follows the preset and the copy text follows the slot. The second case differs from
    // the first only in the slot, the third only in the preset, so neither result can lean on the
    // wrong input.
    struct Case {
        bool factory;
        bool slotB;
        bool deleteEnabled;
        const char* copy;
    } cases[] = {{false, false, true, "Copy A to B"}, {false, true, true, "Copy B to A"}, {true, false, false, "Copy A to B"}};
    saveAs("Mine");
    const ZT::EFK::DB::Preset user = presets().getCurrentPreset();
    // Same content as the user's preset, but marked as factory and stored in the factory folder.
    // The file is copied so that it can be loaded, and addPresets makes the database aware of it
    // without a scan.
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
        // The entries are brought up to date when the menu opens, so each case needs a click of
        // its own and has to close the menu at the end.
        click(*form->getPluginMenu());
        ASSERT_EQ(form->getOpenPopup(), &pluginMenu());
        EXPECT_EQ(pluginMenu().getMenuEntry({MainFormBase::kDeleteIndex})->m_bEnabled, c.deleteEnabled);
        EXPECT_EQ(pluginText(MainFormBase::kCopyIndex), c.copy);
        form->closePopupMenus();
    }
}

TEST_F(HeaderMenusTest, EachButtonPopsItsMenuUpAtItsBottomLeft)
{
    // This test saves no preset, so the preset menu has no entries, and it must open all the same.
    const struct {
        uint32_t id;
        int entries;  // top-level entries of the menu that opens
    } cases[] = {{MainFormBase::kPresetMenuID, 0}, {MainFormBase::kPluginMenuID, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* button = dynamic_cast<ZT::TGK::ButtonMenuControl2*>(form->getHeaderForm()->getControl(c.id));
        ASSERT_NE(button, nullptr);
        const GP::Rect r = windowRect(*button);
        // The press alone opens the menu; position and contents are checked before the button is
        // released.
        EXPECT_TRUE(sendMouseButton(*manager, GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseDown));
        ASSERT_EQ(form->getOpenPopup(), &button->getMenu());
        EXPECT_EQ(manager->getOverlayControlID(), c.id);
        EXPECT_EQ(button->getMenu().getNumEntries({}), c.entries);
        EXPECT_EQ(GP::Point(button->getMenu().getPosition().left, button->getMenu().getPosition().top),
                  GP::Point(r.left, r.bottom));
        sendMouseButton(*manager, GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseUp);
        // A release on the button leaves the menu open, so it is closed explicitly. That must also
        // hide the overlay and set the button back to 0.
        form->closePopupMenus();
        EXPECT_EQ(form->getOpenPopup(), nullptr);
        EXPECT_FALSE(manager->getOverlayForm().isVisible());
        EXPECT_EQ(button->getValue(), 0u);
    }
}

TEST_F(HeaderMenusTest, EachOpeningLevelIsStyledAndThePluginButtonShowsItOpen)
{
    click(*form->getPluginMenu());
    ASSERT_EQ(form->getOpenPopup(), &pluginMenu());
    auto* level = dynamic_cast<ZT::TGK::DETAIL::StandardMenuControl*>(pluginMenu().getLevel(0));
    // The cast gives null for a level of another class, and the assertion stops the test before
    // the style is read through it.
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->backgroundItem().getDrawMode(), uint32_t(ZT::TGK::DETAIL::PanelItem::eStretchedPicture));
    EXPECT_EQ(level->m_arrowOffset.x, 6);
    EXPECT_EQ(level->m_arrowOffset.y, 5);
    EXPECT_EQ(pluginMenu().getStandardFontID(), MainFormBase::kHeaderFontID);
    EXPECT_EQ(pluginMenu().getDisabledFontID(), MainFormBase::kHeaderGreyFontID);
    // The button's value mirrors the menu: 1 while it is open, 0 once it is closed.
    EXPECT_EQ(form->getPluginMenu()->getValue(), 1u);
    form->closePopupMenus();
    EXPECT_EQ(form->getPluginMenu()->getValue(), 0u);
}

TEST_F(HeaderMenusTest, SaveAsOpensTheNameEntryOnTheNextUpdate)
{
    click(*form->getPluginMenu());
    choose(*form->getPluginMenu(), {0});
    // Choosing the entry only requests the name entry. It must stay hidden until the menu is
    // closed and update() has run.
    EXPECT_FALSE(form->isSaveAsVisible());
    form->closePopupMenus();
    form->update();
    EXPECT_TRUE(form->isSaveAsVisible());
}

TEST_F(HeaderMenusTest, TouchscreenModeChosenTwiceRestoresPreferenceAndMark)
{
    click(*form->getPluginMenu());
    // The starting mode isn't assumed; the test notes it and measures both switches against it.
    const bool first = touchMark();
    ASSERT_EQ(first, form->isTouchScreenMode());
    choose(*form->getPluginMenu(), {MainFormBase::kTouchScreenIndex});
    EXPECT_EQ(touchMark(), !first);
    // A preference that was never written reads as empty and equals neither true nor false, so
    // this also proves that it was stored.
    EXPECT_EQ(touchPreference(), std::optional<bool>(!first));
    // The menu isn't opened again in between, so the choice itself has to renew the check mark.
    choose(*form->getPluginMenu(), {MainFormBase::kTouchScreenIndex});
    EXPECT_EQ(touchMark(), first);
    EXPECT_EQ(touchPreference(), std::optional<bool>(first));
    EXPECT_EQ(form->isTouchScreenMode(), first);
}

TEST_F(HeaderMenusTest, ShowUserFolderPassesTheFolderAsOneArgument)
{
    // Declared before the scope object, so that it is still alive when that one ends. It records
    // the launch request, which the test then reads back.
    ZT::WINSYS::HeadlessWindowSystem ws;
    ZT::WINSYS::ScopedWindowSystem scoped(ws);
    choose(*form->getPluginMenu(), {5});
    const auto launches = ws.launchRequests();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].path, ZT::UIA::External::kDesktopOpener);
    // Compared with a list of exactly one string: the path must arrive unquoted and in one piece,
    // even if it contained spaces.
    EXPECT_EQ(launches[0].args, std::vector<std::string>{m_tree.user.string()});
}

TEST_F(HeaderMenusTest, PressDragAndReleaseOnAPresetLoadsIt)
{
    saveAs("Alpha");
    saveAs("Beta");
    // Beta, saved last, is the current preset, so Alpha at the end can only come from the choice
    // in the menu.
    ASSERT_EQ(presets().getPresetName(), "Beta");
    ZT::TGK::ButtonMenuControl2& button = *form->getPresetMenu();
    const GP::Rect r = windowRect(button);
    sendMouseButton(*manager, GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseDown);
    ASSERT_EQ(form->getOpenPopup(), &presetMenu());
    // Top level: the User section, a separator, then Alpha and Beta beside the current preset.
    ASSERT_EQ(presetMenu().getNumEntries({}), 4);
    EXPECT_NE(static_cast<CommonMenuEntry*>(presetMenu().getMenuEntry({2}))->m_text.find("Alpha"), std::string::npos);
    // The drag leaves the button: the menu takes the gesture over.
    sendMouseMove(*manager, GP::Point(r.left + 5, r.top + 5));
    const GP::Point alpha = menuRowPoint(presetMenu(), 0, 2);
    // Both moves stay at the height of the Alpha row, six pixels apart, so row 2 has to be the
    // highlighted one after them.
    sendMouseMove(*manager, GP::Point(alpha.x + 6, alpha.y));
    sendMouseMove(*manager, alpha);
    EXPECT_EQ(presetMenu().getLevel(0)->getHighlightedRow(), 2);
    // The button has been down since the press on the header, so this one release both chooses the
    // row and ends the gesture. No second click is needed.
    sendMouseButton(*manager, alpha, ZT::UIA::kMouseUp);

    EXPECT_EQ(presets().getPresetName(), "Alpha");
    EXPECT_EQ(form->getOpenPopup(), nullptr);
    EXPECT_FALSE(manager->getOverlayForm().isVisible());
    EXPECT_EQ(button.getValue(), 0u);
    // The refreshed name shows on the next update.
    form->update();
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "Alpha");
}

TEST_F(HeaderMenusTest, ChosenPresetLoadsUnlessARescanDroppedIt)
{
    saveAs("Alpha");
    saveAs("Beta");
    ASSERT_EQ(presets().getPresetName(), "Beta");
    click(*form->getPresetMenu());
    ASSERT_EQ(form->getOpenPopup(), &presetMenu());
    // User section: Alpha, Beta.
    choose(*form->getPresetMenu(), {0, 0});
    EXPECT_EQ(presets().getPresetName(), "Alpha");

    // Beta's file goes and the database rescans while the menu stays open.
    click(*form->getPresetMenu());
    fs::remove(m_tree.user / "Beta.ztfx");
    ZT::EFK::DB::PresetDatabase::getDatabase().scan();
    // This path meant Beta when the menu was opened. The database no longer has that preset, so
    // the choice must load nothing and Alpha stays current.
    choose(*form->getPresetMenu(), {0, 1});
    EXPECT_EQ(presets().getPresetName(), "Alpha");
    form->closePopupMenus();
}

}  // namespace
}  // namespace ZT::EFK::GUI::TEST
