// The framework editor of an instance: one live GUI per instance, the view's opening and closing,
// the controller-integration view and the about screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "AboutScreen_EFK.h"
#include "AppTarget_UIA.h"
#include "AudioClass_EFK.h"
#include "ComponentContainerControl_EFK.h"
#include "Editor_EFK.h"
#include "FormManager_EFK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Init_EFK.h"
#include "Keys_UIA.h"
#include "ButtonMenuControl2_TGK.h"
#include "EasyPopupMenuControl_TGK.h"
#include "LabelControl_TGK.h"
#include "MainForm_EFK.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"
#include "Registry2Key_GP.h"
#include "gui/GuiTestSupport.h"

// The framework's test program is a product of its own: the gain component with a view.
namespace ZT::EFK::APP {
// The function-local static is built on the first call and lives until the program ends, so every
// caller shares one object and may keep the reference.
const ProductConfig& getProductConfig()
{
    static const ProductConfig config{0x5A743939, 2, 2, "Mirel EQ", "Mirel EQ FX", "Velmora Audioworks",
                                      "EditorResources", ZT::EFK::DB::TEST::kAppId, ZT::GP::VersionNumber{1, 4, 1, 0, true},
                                      0, false, 4, 0};
    return config;
}
// Each call makes a fresh component and passes ownership to the caller. The fixture below does not
// come through here: it hands its own ViewComponent to the AudioClass.
std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent()
{
    return std::make_unique<ZT::EFK::GUI::TEST::ViewComponent>();
}
}  // namespace ZT::EFK::APP

namespace ZT::EFK::APP::TEST {
namespace {

namespace fs = std::filesystem;
using ZT::EFK::GUI::TEST::EditorGuiTest;
using ZT::EFK::GUI::TEST::ViewComponent;

using ZT::EFK::GUI::TEST::sendMouseButton;
using ZT::EFK::GUI::TEST::windowRect;

// Presses a header button of the editor's main form, as the window delivers it.
void pressHeaderButton(Editor& editor, uint32_t id)
{
    // A failed assertion in this void helper leaves only the helper and the calling test runs on,
    // so callers check the popup state themselves afterwards.
    ZT::TGK::Control* button = editor.getMainForm()->getHeaderForm()->getControl(id);
    ASSERT_NE(button, nullptr);
    // The press lands 3 units inside the button's top left corner: a button at (10, 5) is pressed
    // at (13, 8). The events go to the form manager, not to the button, so hit testing and overlay
    // handling take part.
    const GP::Rect r = windowRect(*button);
    sendMouseButton(*editor.getFormManager(), GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseDown);
    sendMouseButton(*editor.getFormManager(), GP::Point(r.left + 3, r.top + 3), ZT::UIA::kMouseUp);
}

// Gives each test an initialised instrument whose configuration directory lies inside the test's
// own tree. The environment variable is process-wide, so it is redirected before anything else is
// set up and put back last.
class EditorTest : public EditorGuiTest {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because the setenv below may invalidate the pointer from getenv. The
        // optional keeps an unset variable apart from one set to an empty string.
        m_oldConfig = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (m_tree.root / "config").c_str(), 1);
        // Runs after the redirection, so that whatever the base set-up or the instrument looks up
        // through the variable is found in the test tree.
        EditorGuiTest::SetUp();
        instrument = std::make_unique<AudioClass>(&iface, std::make_unique<ViewComponent>());
        ASSERT_TRUE(instrument->init());
    }
    void TearDown() override
    {
        // Tear-down mirrors set-up: the instrument goes while the base fixture's environment and
        // the redirected directory are still in place.
        instrument.reset();
        EditorGuiTest::TearDown();
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    ZT::EFK::COMP::Manager& manager() { return *instrument->getManager(); }
    // Only stores the preference. An editor notices it when its main form is made or its view is
    // opened, so call this before either of those.
    void setTouchScreenMode(bool on)
    {
        ZT::GP::Registry2::tKey key;
        key.createData();
        ASSERT_TRUE(key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain, 15));
        ASSERT_TRUE(key.setValueBool("TouchScreenMode", on));
    }

    // Declared before the instrument, which holds its address: members are destroyed in reverse
    // order, so the interface outlives its user.
    ZT::EFK::TEST::RecordingInterface iface;
    std::unique_ptr<AudioClass> instrument;
    std::optional<std::string> m_oldConfig;
};

// The manager points at the newest editor. An older one stays a valid object without a GUI, and
// its late destruction must not disturb the newer one's registration.
TEST_F(EditorTest, SecondEditorTakesTheFirstsGUIDownAndOutlivesIt)
{
    auto first = std::make_unique<Editor>(instrument.get());
    ASSERT_TRUE(first->hasGUI());
    ASSERT_NE(first->getMainForm(), nullptr);
    EXPECT_EQ(manager().getEditor(), first.get());
    EXPECT_EQ(first->getFrameworkFormManager()->getMainForm(), first->getMainForm());

    auto second = std::make_unique<Editor>(instrument.get());
    EXPECT_FALSE(first->hasGUI());
    EXPECT_EQ(first->getMainForm(), nullptr);
    EXPECT_TRUE(second->hasGUI());
    EXPECT_EQ(manager().getEditor(), second.get());
    // The cast to a reference throws if the embedded form is no ComponentUI, so a wrong form fails
    // the test instead of comparing as null.
    EXPECT_EQ(instrument->getComponent()->getView(), &dynamic_cast<ZT::EFK::COMP::ComponentUI&>(
                                                          *second->getMainForm()->getViewContainer()->getEmbeddedForm()));

    // The older editor goes second to last here: its destructor may clear the manager's pointer
    // only if that pointer still names itself.
    first.reset();
    EXPECT_EQ(manager().getEditor(), second.get());
    EXPECT_TRUE(second->hasGUI());
    second->onGUITimer();  // still ticks

    second.reset();
    EXPECT_EQ(manager().getEditor(), nullptr);
    EXPECT_EQ(instrument->getComponent()->getView(), nullptr);
}

TEST_F(EditorTest, OnlyTheNormalAndTheIntegrationViewModesAreTaken)
{
    Editor editor(instrument.get());
    ZT::EFK::GUI::MainFormBase& form = *editor.getMainForm();
    const GP::Point normal = form.getVisibleSize();

    // Mode 1 is refused without side effects: the mode still reads 0, the header stays visible and
    // the size equals the one recorded above.
    editor.setHVXViewMode(ZT::AB::Editor::eHVXViewMode(1));
    EXPECT_EQ(uint32_t(editor.getHVXViewMode()), 0u);
    EXPECT_TRUE(form.getHeaderContainer()->isVisible());
    EXPECT_EQ(form.getVisibleSize(), normal);

    editor.setHVXViewMode(ZT::AB::Editor::eHVXViewMode(2));
    EXPECT_EQ(uint32_t(editor.getHVXViewMode()), 2u);
    EXPECT_FALSE(form.getHeaderContainer()->isVisible());
    EXPECT_EQ(editor.getSize(), GP::Point(396, 298));

    editor.setHVXViewMode(ZT::AB::Editor::eHVXViewNormal);
    EXPECT_EQ(uint32_t(editor.getHVXViewMode()), 0u);
    EXPECT_TRUE(form.getHeaderContainer()->isVisible());
}

TEST_F(EditorTest, OpeningTheViewRescansPresetsAndReadsTheTouchScreenMode)
{
    Editor editor(instrument.get());
    // Written after the editor was made, so the list is still empty below and only opening the
    // view can bring the preset in.
    ZT::EFK::DB::TEST::writeZTSFile(m_tree.user / "Found Later.ztfx", "Found Later");
    ASSERT_TRUE(ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresets().empty());

    setTouchScreenMode(true);
    editor.onViewOpened();
    EXPECT_EQ(ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresets().size(), 1u);
    // Cursor hiding is the inverse of touch screen mode: on gives false here, off gives true
    // below.
    EXPECT_FALSE(ZT::EFK::COMP::Component::getMouseCursorHiding());
    editor.onViewClosed();

    // The second round shows that the preference is read again at each opening, not kept from the
    // first.
    setTouchScreenMode(false);
    editor.onViewOpened();
    EXPECT_TRUE(ZT::EFK::COMP::Component::getMouseCursorHiding());
    editor.onViewClosed();
}

TEST_F(EditorTest, ClosingTheViewClosesAnOpenHeaderMenu)
{
    Editor editor(instrument.get());
    editor.onViewOpened();
    pressHeaderButton(editor, ZT::EFK::GUI::MainFormBase::kPluginMenuID);
    ASSERT_EQ(editor.getMainForm()->getOpenPopup(), &editor.getMainForm()->getPluginMenu()->getMenu());
    EXPECT_TRUE(editor.getFormManager()->getOverlayForm().isVisible());

    editor.onViewClosed();
    EXPECT_EQ(editor.getMainForm()->getOpenPopup(), nullptr);
    EXPECT_FALSE(editor.getFormManager()->getOverlayForm().isVisible());
    // The menu button has to return to 0 along with the popup, or it would still show a choice or
    // a pressed state for a closed menu.
    EXPECT_EQ(editor.getMainForm()->getPluginMenu()->getValue(), 0u);
    EXPECT_EQ(manager().getWindow(), nullptr);
}

// Once a menu has closed by any of these routes, the editor must no longer count it as open.
// Otherwise closing the view would hide whatever overlay has taken its place.
TEST_F(EditorTest, AHeaderMenuThatClosedByItselfLeavesNothingForTheViewsClosing)
{
    struct Case {
        const char* how;
        std::function<void(Editor&)> close;
    } cases[] = {
        {"escape",
         [](Editor& editor) {
             ZT::UIA::KeyDownEventData key;
             key.key = ZT::UIA::kKeyEscape;
             editor.getFormManager()->sendEvent(ZT::UIA::kEventKeyDown, &key);
         }},
        {"press outside",
         [](Editor& editor) {
             // This point has to stay clear of the open menu; if the menu grew to cover it, the
             // case would no longer test a press outside.
             const GP::Point far(300, 250);
             sendMouseButton(*editor.getFormManager(), far, ZT::UIA::kMouseDown);
             sendMouseButton(*editor.getFormManager(), far, ZT::UIA::kMouseUp);
         }},
        {"entry chosen",
         [](Editor& editor) {
             // "Copy A to B": a common entry, chosen as the open menu reports it.
             ZT::TGK::ButtonMenuControl2& button = *editor.getMainForm()->getPluginMenu();
             // Chooses the row directly on the menu's first level, so the case does not depend on
             // where the entry is drawn.
             button.getMenu().getLevel(0)->chooseRow(ZT::EFK::GUI::MainFormBase::kCopyIndex);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new editor for each case keeps menu state from one way of closing out of the next.
        auto editor = std::make_unique<Editor>(instrument.get());
        editor->onViewOpened();
        pressHeaderButton(*editor, ZT::EFK::GUI::MainFormBase::kPluginMenuID);
        ASSERT_NE(editor->getMainForm()->getOpenPopup(), nullptr);
        c.close(*editor);
        EXPECT_EQ(editor->getMainForm()->getOpenPopup(), nullptr);
        EXPECT_FALSE(editor->getFormManager()->getOverlayForm().isVisible());
        // Another overlay stands where the menu stood: closing the view leaves it alone.
        ZT::TGK::LabelControl other;
        // Shares the menu's ID on purpose: a check by ID alone would take this label for the menu
        // and hide it.
        other.setID(ZT::EFK::GUI::MainFormBase::kPluginMenuID);
        editor->getFormManager()->showOverlayControl(other);
        editor->onViewClosed();
        EXPECT_EQ(editor->getFormManager()->getOverlayControlID(), ZT::EFK::GUI::MainFormBase::kPluginMenuID);
        editor->getFormManager()->hideOverlayControl();
        // The label was declared after the editor and would be destroyed first; the explicit reset
        // lets the editor go while the label still exists.
        editor.reset();
    }
}

TEST_F(EditorTest, EditorBringsItsHeaderMenusAndGoesWithOneOpen)
{
    auto editor = std::make_unique<Editor>(instrument.get());
    editor->onViewOpened();
    pressHeaderButton(*editor, ZT::EFK::GUI::MainFormBase::kPluginMenuID);
    // A plain pointer into the main form's menu, good only while the editor lives; it is used
    // again below, before the reset.
    ZT::TGK::EasyPopupMenuControl* popup = editor->getMainForm()->getOpenPopup();
    ASSERT_EQ(popup, &editor->getMainForm()->getPluginMenu()->getMenu());
    EXPECT_EQ(popup->getNumEntries({}), 11);
    // The first press outside the open menu only closes it; the next opens the other menu.
    pressHeaderButton(*editor, ZT::EFK::GUI::MainFormBase::kPresetMenuID);
    EXPECT_EQ(editor->getMainForm()->getOpenPopup(), nullptr);
    pressHeaderButton(*editor, ZT::EFK::GUI::MainFormBase::kPresetMenuID);
    EXPECT_EQ(editor->getMainForm()->getOpenPopup(), &editor->getMainForm()->getPresetMenu()->getMenu());
    EXPECT_FALSE(popup->isOpen());
    // Destroyed with the preset menu open and without onViewClosed, so the destructor has to cope
    // with an open overlay by itself.
    editor.reset();
}

// The view is never opened here, so the value can only come from the main form's construction.
TEST_F(EditorTest, MainFormReadsTheTouchScreenPreferenceWhenMade)
{
    setTouchScreenMode(true);
    Editor editor(instrument.get());
    EXPECT_TRUE(editor.getMainForm()->isTouchScreenMode());
}

TEST_F(EditorTest, AboutScreenShowsLogoHostKindAndClosesOnItsSwitch)
{
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    // Set before the screen is initialised, since the target label is expected to show this kind
    // as its text.
    ZT::UIA::AppTarget::instance().set(ZT::UIA::AppTarget::kVST);
    ZT::TGK::ResourceManager resources;
    ASSERT_TRUE(resources.init(AboutScreen::kFormID, AboutScreen::kFormID));
    {
        // The inner block ends the screen's life before resources.deInit(), because its controls
        // use pictures from that manager.
        AboutScreen about;
        about.init(&resources);
        ZT::TGK::Form& form = about.getAboutForm();
        // The pointer cast gives null both for a missing control and for one of another type; the
        // assertions below catch either.
        auto* logo = dynamic_cast<ZT::TGK::LabelControl*>(form.getControl(14));
        auto* target = dynamic_cast<ZT::TGK::LabelControl*>(form.getControl(6));
        ASSERT_NE(logo, nullptr);
        ASSERT_NE(target, nullptr);
        // The ID alone would also match if the picture had failed to load, hence the separate
        // check of the picture itself.
        EXPECT_EQ(logo->getPanel().getPictureRef().getID(), AboutScreen::kLogoPictureID);
        EXPECT_NE(logo->getPanel().getPicture(), nullptr);
        EXPECT_EQ(target->getText(), "VST");
        // The product and its maker beside the version.
        auto* product = dynamic_cast<ZT::TGK::LabelControl*>(form.getControl(15));
        auto* vendor = dynamic_cast<ZT::TGK::LabelControl*>(form.getControl(16));
        ASSERT_NE(product, nullptr);
        ASSERT_NE(vendor, nullptr);
        EXPECT_EQ(product->getText(), ZT::EFK::Lib::getProductName());
        EXPECT_EQ(vendor->getText(), ZT::EFK::Lib::getProductVendor());
        EXPECT_FALSE(product->getText().empty());
        EXPECT_FALSE(vendor->getText().empty());
        bool closed = false;
        // Queued before doDialog, which blocks until the dialog closes. The script runs inside
        // that call, so the locals it captures by reference are still alive.
        ws.pushModalScript([&](ZT::WINSYS::NativeWindow&) {
            const GP::Rect r = form.getControl(3)->getPosition();
            ZT::UIA::MouseButtonEventData down;
            down.point = {r.left + 2, r.top + 2};
            // The result tells whether the screen handled the press; it is kept and checked after
            // the dialog has returned.
            closed = about.onEvent(ZT::UIA::kEventMouseButton, &down);
        });
        EXPECT_TRUE(about.doDialog(ZT::UIA::Dialog::CreateData{}));
        EXPECT_TRUE(closed);
    }
    resources.deInit();
}

}  // namespace
}  // namespace ZT::EFK::APP::TEST
