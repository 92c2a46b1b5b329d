// The equaliser's editor end to end without a window: the framework editor built from the
// bundle's resource container over an instance made as a host makes it, with the factory presets
// the build installs. A click on the header's next button loads the next factory preset; every
// knob and switch of the product's view drives its own parameter and follows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppModule_UIA.h"
#include "AuthoringApplicationInfo_SOUND.h"
#include "Bundle_LINUX.h"
#include "ComponentContainerControl_EFK.h"
#include "ControlClasses_EFK.h"
#include "CurrentDSOHandle_GP.h"
#include "EffectTraits_EFK.h"
#include "EqInstance.h"
#include "Editor_EFK.h"
#include "FileTypeManager_GP.h"
#include "FormManager_EFK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Init_EFK.h"
#include "Init_TGK.h"
#include "KnobStrips.h"
#include "LabelControl_TGK.h"
#include "LocationManager_EFK.h"
#include "MainForm_EFK.h"
#include "MirelEQUI_MIRELEQ.h"
#include "Manager_EFK.h"
#include "Message_GP.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "ProductConfig_EFK.h"
#include "ResourceFacade_UIA.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"
#include "ButtonMenuControl2_TGK.h"
#include "StandardMenuControl_TGK.h"
#include "ProductLibraries.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::EFK::DB::PresetDatabase;

namespace {

// Drives the editor object directly, with view events, timer events and host parameter calls, and
// checks the outcome on parameters, labels, menu rows and drawn knobs. The suite's set-up
// redirects the folders, starts the libraries and loads the factory presets once. Each test's
// set-up then starts the toolkit and registers a copy of the resource container, which has to
// happen before an editor is built. A test makes and starts its own instance, opens an editor over
// it and closes that editor at the end. The two tests of the knobs and switches walk one shared
// table, kEqView.
class TestModule : public ZT::UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

// The static members last for the whole suite: the folders, the libraries and the saved
// environment. The module and the container's name and path are made anew for each test.
class EqEditor : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = std::filesystem::temp_directory_path() / ("mireleq_editor_" + std::to_string(::getpid()));
        const char* oldData = std::getenv("ZT_SYSTEM_DATA_DIR");
        // An unset variable and an empty one both leave s_oldData empty, so s_bHadData tells them
        // apart: the tear-down restores the one and unsets the other.
        s_oldData = oldData ? oldData : "";
        s_bHadData = oldData != nullptr;
        ZT::EFK::TEST::redirectFoldersInto(s_root);
        // The factory presets the build made for this product.
        setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
        // A fatal assertion inside start() only returns from start(); the macro makes it end this
        // set-up as well.
        ASSERT_NO_FATAL_FAILURE(s_libraries.start());
        ASSERT_TRUE(ZT::EFK::TEST::ProductLibraries::initPresetDatabase());
        // The header test steps from order[0] to order[1], so a single preset would not do.
        ASSERT_GT(PresetDatabase::getDatabase().getFactoryPresets().size(), 1u);
    }
    static void TearDownTestSuite()
    {
        s_libraries.stop();
        std::filesystem::remove_all(s_root);
        // The variable goes back before the scan below, which would otherwise run over the build's
        // presets again.
        if (s_bHadData)
            setenv("ZT_SYSTEM_DATA_DIR", s_oldData.c_str(), 1);
        else
            unsetenv("ZT_SYSTEM_DATA_DIR");
        // The process-wide database forgets the build's presets again.
        PresetDatabase::getDatabase().scan();
    }
    void SetUp() override
    {
        // Paired with Lib::deInit() in TearDown, so the toolkit is started and stopped once for
        // each test.
        ASSERT_TRUE(ZT::TGK::Lib::init());
        // The toolkit forgets every control class when its last user stops (the previous
        // test's tear-down); the framework's own come back as its start-up adds them.
        if (std::unique_ptr<ZT::TGK::Control> probe{ZT::TGK::Control::createObject("SelectorControlEFK")}; !probe)
            ZT::EFK::GUI::registerControlClasses();
        // Cleared here and again in TearDown, so that no test resolves its resources through a
        // container registered by another.
        ZT::UIA::ResourceFacade::clearResourceMap();
        ZT::MACOS::Bundle* bundle = ZT::GP::getCurrentDSOHandle();
        ASSERT_NE(bundle, nullptr);
        // The process id keeps test processes that share this resources directory from overwriting
        // or removing each other's copy.
        m_name = "mireleq-editor-" + std::to_string(::getpid());
        m_container = std::filesystem::path(bundle->resourcesPath()) / (m_name + ".zrc");
        std::filesystem::create_directories(m_container.parent_path());
        // The container the bundle carries.
        std::filesystem::copy_file(std::filesystem::path(ZT_BUNDLE_DIR) / "MirelEQ.vst/Contents/Resources/MirelEQ.zrc",
                                   m_container, std::filesystem::copy_options::overwrite_existing);
        // The container is registered by its bare name, without ".zrc", and the file has to be in
        // place by now.
        ASSERT_TRUE(m_module.registerResourceContainer(m_name.c_str()));
    }
    void TearDown() override
    {
        ZT::UIA::ResourceFacade::clearResourceMap();
        std::error_code ec;
        // With the error code, a file that is missing or cannot be removed does not throw out of
        // the tear-down.
        std::filesystem::remove(m_container, ec);
        ZT::TGK::Lib::deInit();
    }
    // Presses and releases the left button at the centre of r, and returns whether the editor took
    // the press; the release's result is dropped. The point is passed on untranslated, so r has to
    // be in the editor's coordinates already. The division is in integers: edges 10 and 31 give
    // 20.
    static bool click(ZT::AB::EditorUIA& editor, const ZT::GP::Rect& r)
    {
        ZT::UIA::MouseButtonEventData d;
        d.point = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        d.button = ZT::UIA::kMouseLeft;
        d.state = ZT::UIA::kMouseDown;
        const bool pressed = editor.onViewEvent(ZT::UIA::kEventMouseButton, &d);
        d.state = ZT::UIA::kMouseUp;
        editor.onViewEvent(ZT::UIA::kEventMouseButton, &d);
        return pressed;
    }

    static inline std::filesystem::path s_root;
    static inline ZT::EFK::TEST::ProductLibraries s_libraries;
    static inline std::string s_oldData;
    static inline bool s_bHadData = false;
    TestModule m_module;
    std::string m_name;
    std::filesystem::path m_container;
};

// Takes a snapshot of host parameters 0 to 15. The tests compare snapshots exactly, without a
// tolerance. Index 11 has no row in kEqView, but it is in the snapshot, so a control that moved it
// by mistake would still be noticed.
std::vector<float> parameters(EqInstance& eq)
{
    std::vector<float> v;
    for (int i = 0; i < 16; ++i)
        v.push_back(eq.getParameter(i));
    return v;
}

}  // namespace

TEST_F(EqEditor, NextButtonInTheHeaderLoadsTheNextFactoryPreset)
{
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start();
    const auto& order = ZT::EFK::EffectTraits::getFactoryPresetsOrder();
    ZT::EFK::DB::PresetManager& presets = *eq.instrument->getManager()->getPresetManager();
    ASSERT_EQ(presets.getPresetName(), order[0]);

    ZT::EFK::APP::Editor editor(eq.instrument);
    editor.onViewOpened();
    ZT::EFK::APP::MainForm& form = *editor.getMainForm();
    // The label is read only after a timer tick, here and after the click below, while the preset
    // manager is asked straight after the click.
    editor.onGUITimer();
    EXPECT_EQ(form.getPresetNameLabel()->getText(), order[0]);
    EXPECT_EQ(editor.getSize(), form.getVisibleSize());

    const std::vector<float> before = parameters(eq);
    const ZT::GP::Rect next = form.getHeaderForm()->getControl(ZT::EFK::GUI::MainFormBase::kNextID)->getPosition();
    EXPECT_TRUE(click(editor, next));
    EXPECT_EQ(presets.getPresetName(), order[1]);
    // At least one value has to differ, so a preset that changed its name without loading its
    // values fails.
    EXPECT_NE(parameters(eq), before);
    editor.onGUITimer();
    EXPECT_EQ(form.getPresetNameLabel()->getText(), order[1]);

    const ZT::GP::Rect prev = form.getHeaderForm()->getControl(ZT::EFK::GUI::MainFormBase::kPrevID)->getPosition();
    EXPECT_TRUE(click(editor, prev));
    EXPECT_EQ(presets.getPresetName(), order[0]);
    // Going forward and back has to restore each value exactly, not just the preset's name.
    EXPECT_EQ(parameters(eq), before);
    editor.onViewClosed();
}

// The preset menu lists every factory preset in one level, more rows than the editor is high:
// the level stays inside the editor, and the wheel over it brings the last preset under the
// pointer.
TEST_F(EqEditor, EveryPresetOfTheLongPresetMenuIsReachableWithinTheEditor)
{
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start();
    ZT::EFK::APP::Editor editor(eq.instrument);
    editor.onViewOpened();
    ZT::EFK::APP::MainForm& form = *editor.getMainForm();
    editor.onGUITimer();
    ZT::TGK::ButtonMenuControl2* button = form.getPresetMenu();
    ASSERT_NE(button, nullptr);
    ZT::GP::Rect b = button->getPosition();
    // getPosition() is relative to the button's form, while the editor takes events in window
    // coordinates; the rectangle is translated in place.
    button->translateRectToWindow(b);
    ZT::UIA::MouseButtonEventData press;
    press.point = {b.left + 3, b.top + 3};
    press.button = ZT::UIA::kMouseLeft;
    press.state = ZT::UIA::kMouseDown;
    // The press alone opens the menu: its first level is fetched next, with no release sent.
    editor.onViewEvent(ZT::UIA::kEventMouseButton, &press);
    auto* level = dynamic_cast<ZT::TGK::DETAIL::StandardMenuControl*>(button->getMenu().getLevel(0));
    ASSERT_NE(level, nullptr);
    const int rows = level->getNumRows();
    // At least as many, so the menu may hold further rows besides the factory presets.
    ASSERT_GE(rows, int(ZT::EFK::EffectTraits::getFactoryPresetsOrder().size()));

    ZT::GP::Rect inWindow = level->getPosition();
    level->translateRectToWindow(inWindow);
    EXPECT_GE(inWindow.top, 0);
    EXPECT_LE(inWindow.bottom, editor.getSize().y);
    // Whether a row lies under some point of the level (in its form's coordinates).
    const auto shown = [level](int row) {
        // Tries each pixel line of the level, 10 in from its left edge, and asks which row is
        // there. It uses the untranslated position, unlike the wheel events, which need inWindow.
        // The bottom edge is exclusive.
        const ZT::GP::Rect& r = level->getPosition();
        for (int y = r.top; y < r.bottom; ++y)
            if (level->getCellUnderPoint(ZT::GP::Point(r.left + 10, y)).first == row)
                return true;
        return false;
    };
    // Both conditions have to hold first: if the last row were visible already, finding it after
    // scrolling would prove nothing.
    ASSERT_TRUE(shown(0));
    ASSERT_FALSE(shown(rows - 1)) << "the list is longer than the editor is high";
    ZT::UIA::MouseWheelEventData wheel;
    wheel.point = {inWindow.left + 10, (inWindow.top + inWindow.bottom) / 2};
    wheel.axis = 1;
    // One unit per event, negative to move the list towards its end.
    wheel.delta = -wheel.getDeltaUnit();
    // The bound makes a level that does not scroll fail instead of looping forever: with 60 rows,
    // at most 120 events are sent. The loop stops as soon as the last row appears.
    for (int i = 0; i < 2 * rows && !shown(rows - 1); ++i)
        editor.onViewEvent(ZT::UIA::kEventMouseWheel, &wheel);
    EXPECT_TRUE(shown(rows - 1));
    // The first row has to be gone, which shows that the list scrolled and did not merely grow.
    EXPECT_FALSE(shown(0));
    form.closePopupMenus();
    editor.onViewClosed();
}

namespace {

using ZT::EFK::GUI::SelectorControlEFK;
using ZT::EFK::GUI::SwitchControlEFK;

// One row for each bound control, with 0 as the marker for no label and for a switch. {54, "H12",
// 12, 19, 400} reads: control 54 drives parameter H12, host index 12, shows its value in label 19
// and has 400 plain steps. The number in an id is not the index: M1 has index 7.
struct ViewBinding {
    uint32_t control;
    const char* id;
    int index;       // the host's parameter index
    uint32_t label;  // 0: none
    uint32_t steps;  // 0: a switch
};

// Gains step twice as fine as frequencies and Qs; the Q knobs have no value label.
constexpr ViewBinding kEqView[] = {
    {54, "H12", 12, 19, 400}, {55, "H11", 13, 20, 200}, {65, "H13", 14, 0, 0},   {56, "H9", 8, 10, 400},
    {57, "H8", 9, 13, 200},   {15, "H10", 10, 0, 200},  {58, "L6", 4, 8, 400},   {59, "L5", 5, 7, 200},
    {16, "L7", 6, 0, 200},    {60, "L3", 1, 6, 400},    {61, "L2", 2, 5, 200},   {64, "L4", 3, 0, 0},
    {17, "H14", 0, 4, 200},   {18, "L15", 15, 3, 200},  {12, "M1", 7, 0, 0},
};

// Sends n timer events straight to the view's controls, skipping null entries. The tests call it
// after a parameter change, because the controls take over the new value on this event.
void tickControls(ZT::TGK::Form& view, int n = 1)
{
    ZT::UIA::TimerEventData t;
    for (int i = 0; i < n; ++i)
        for (ZT::TGK::Control* c : view.getControls())
            if (c != nullptr)
                c->sendEvent(ZT::UIA::kEventTimer, &t);
}

}  // namespace

// Goes from structure to behaviour: first the binding of each control, then the labels at the
// start, then host to control, and last mouse to control. The last pass starts from the values the
// third one leaves.
TEST_F(EqEditor, ViewBindsEveryKnobAndSwitchToItsParameter)
{
    // The mouse pass injects its movement through this window system. It is declared before the
    // editor, so it is destroyed after it.
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start();
    ZT::EFK::APP::Editor editor(eq.instrument);
    editor.onViewOpened();
    auto* view = dynamic_cast<ZT::MIRELEQ::COMP::MirelEQUI*>(eq.instrument->getComponent()->getView());
    ASSERT_NE(view, nullptr);
    // The count has to match the table, so a polling control added to the view without a row here
    // fails.
    EXPECT_EQ(view->getPollerCount(), std::size(kEqView));
    EXPECT_EQ(view->getFontCount(), 4u);
    for (const ViewBinding& b : kEqView) {
        SCOPED_TRACE(b.id);
        ZT::TGK::Control* control = view->getControl(b.control);
        ASSERT_NE(control, nullptr);
        ZT::EFK::GUI::ParameterPoller* poller = nullptr;
        // The step count decides which class is expected; either one is then checked through the
        // ParameterPoller it shares with the other.
        if (b.steps != 0) {
            auto* knob = dynamic_cast<SelectorControlEFK*>(control);
            ASSERT_NE(knob, nullptr);
            poller = knob;
            // A knob whose row has label 0 must have no value label at all.
            EXPECT_EQ(knob->getValueLabel(), b.label ? view->getControl(b.label) : nullptr);
            EXPECT_TRUE(knob->isCustomStepping());
            // For a row with 400 steps the knob reports 800.
            EXPECT_EQ(knob->getSteps(), b.steps * 2);  // a shift step is half a plain one
        } else {
            auto* sw = dynamic_cast<SwitchControlEFK*>(control);
            ASSERT_NE(sw, nullptr);
            poller = sw;
        }
        ASSERT_NE(poller->getParameter(), nullptr);
        EXPECT_EQ(poller->getParameter()->getID(), b.id);
    }

    // Both filters start off and say so beside their knobs.
    tickControls(*view);
    // In the table, labels 4 and 3 belong to knobs 17 (H14) and 18 (L15).
    EXPECT_EQ(dynamic_cast<ZT::TGK::LabelControl*>(view->getControl(4))->getText(), "Off");
    EXPECT_EQ(dynamic_cast<ZT::TGK::LabelControl*>(view->getControl(3))->getText(), "Off");

    // The host moves a parameter: only its control follows.
    for (const ViewBinding& b : kEqView) {
        SCOPED_TRACE(b.id);
        // These values stay set for the mouse pass: a knob at 0.75 has room to move either way,
        // and a switch that is on can be turned off.
        const float target = b.steps != 0 ? 0.75f : 1.0f;
        eq.setParameter(b.index, target);
        tickControls(*view);
        if (b.steps != 0)
            EXPECT_NEAR(static_cast<SelectorControlEFK*>(view->getControl(b.control))->getPositionValue(), target,
                        1e-6f);
        else
            EXPECT_EQ(static_cast<SwitchControlEFK*>(view->getControl(b.control))->getValue(), 1u);
    }

    // The mouse moves a control: exactly its parameter changes, seen by the host.
    for (const ViewBinding& b : kEqView) {
        SCOPED_TRACE(b.id);
        ZT::TGK::Control& c = *view->getControl(b.control);
        const std::vector<float> before = parameters(eq);
        // Forgets what was reported for earlier rows, so that the check below sees this gesture
        // alone.
        eq.host.m_automated.clear();
        const ZT::GP::Rect& r = c.getPosition();
        const ZT::UIA::Point32 centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ZT::UIA::MouseButtonEventData press;
        press.point = centre;
        press.button = ZT::UIA::kMouseLeft;
        press.state = ZT::UIA::kMouseDown;
        c.sendEvent(ZT::UIA::kEventMouseButton, &press);
        ZT::UIA::MouseMoveEventData move;
        move.point = centre;
        // The move events keep the same point; the travel comes from the injected deltas. Of -10
        // and -30 only the second takes effect. A switch gets just the press and the release.
        if (b.steps != 0)
            for (int dy : {-10, -30}) {  // the first delta after the press is dropped
                ws.injectMouseDelta(0, dy);
                c.sendEvent(ZT::UIA::kEventMouseMove, &move);
            }
        press.state = ZT::UIA::kMouseUp;
        c.sendEvent(ZT::UIA::kEventMouseButton, &press);
        const std::vector<float> after = parameters(eq);
        for (int i = 0; i < 16; ++i) {
            if (i == b.index)
                EXPECT_NE(after[size_t(i)], before[size_t(i)]);
            else
                EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << "parameter " << i;
        }
        // Checked first, because the loop below would pass on an empty list. Several reports are
        // allowed, provided that each names this parameter.
        ASSERT_FALSE(eq.host.m_automated.empty());
        for (const auto& a : eq.host.m_automated)
            EXPECT_EQ(a.index, b.index);
    }
    editor.onViewClosed();
}

// Headless, every knob draws the frame of its strip that its value selects: the ends and the
// middle of the travel, each pointer where its value puts it.
TEST_F(EqEditor, KnobsDrawTheStripFrameOfTheirValue)
{
    using namespace ZT::EFK::TEST;
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start();
    ZT::EFK::APP::Editor editor(eq.instrument);
    editor.onViewOpened();
    auto* view = dynamic_cast<ZT::MIRELEQ::COMP::MirelEQUI*>(eq.instrument->getComponent()->getView());
    ASSERT_NE(view, nullptr);
    // Each knob is checked against its strip by itself before the drawn frames are compared;
    // switches have no strip here and are skipped.
    for (const ViewBinding& b : kEqView) {
        if (b.steps == 0)
            continue;
        SCOPED_TRACE(b.id);
        auto* knob = dynamic_cast<SelectorControlEFK*>(view->getControl(b.control));
        ASSERT_NE(knob, nullptr);
        expectKnobOnStrip(*knob);
    }

    // Holds plain pointers into the view, so the editor stays open until the drawing check is
    // done.
    std::vector<NamedKnob> stepped;
    for (const ViewBinding& b : kEqView)
        if (b.steps != 0)
            stepped.push_back({b.id, static_cast<SelectorControlEFK*>(view->getControl(b.control))});
    // The helper gets two callbacks: one sets the parameters of all knobs to the same value,
    // leaving the switches alone, and the other ticks the controls so that they follow.
    expectKnobsDrawTheFrameOfTheirValue(
        editor, stepped,
        [&](float value) {
            for (const ViewBinding& b : kEqView)
                if (b.steps != 0)
                    eq.setParameter(b.index, value);
        },
        [&] { tickControls(*view); });
    editor.onViewClosed();
}
