// The bus compressor's editor view without a window: the framework editor built from the
// bundle's resource container over an instance made as a host makes it. Every knob and switch
// drives its own parameter; the VU knob only shows the meter; control 13 shows only while the
// internal sidechain is chosen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppModule_UIA.h"
#include "AuthoringApplicationInfo_SOUND.h"
#include "Bundle_LINUX.h"
#include "BusInstance.h"
#include "ControlClasses_EFK.h"
#include "CurrentDSOHandle_GP.h"
#include "EffectTraits_EFK.h"
#include "Editor_EFK.h"
#include "FileTypeManager_GP.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Init_EFK.h"
#include "Init_TGK.h"
#include "KnobStrips.h"
#include "LabelControl_TGK.h"
#include "LocationManager_EFK.h"
#include "Message_GP.h"
#include "MirelBusCompUI_MIRELBUSCOMP.h"
#include "PresetDatabase_EFK.h"
#include "ResourceFacade_UIA.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"
#include "ProductLibraries.h"

using namespace ZT::MIRELBUSCOMP::TEST;
using ZT::EFK::DB::PresetDatabase;
using ZT::EFK::GUI::SelectorControlEFK;
using ZT::EFK::GUI::SwitchControlEFK;

namespace {

// Starts and stops nothing of its own. The fixture holds one only to call
// registerResourceContainer on it.
class TestModule : public ZT::UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

// Work is split by lifetime: the redirected folders and the product libraries are set up once for
// the suite, while the toolkit, the resource map and the copied container are renewed for each
// test. Tests then build a BusInstance, open an Editor over its instrument and fetch the view from
// the instrument's component.
class BusCompView : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id gives simultaneous runs separate roots. The folders are redirected before
        // the libraries and the preset database start, so these come up with the redirection
        // already in place.
        s_root = std::filesystem::temp_directory_path() / ("mirelbuscomp_view_" + std::to_string(::getpid()));
        ZT::EFK::TEST::redirectFoldersInto(s_root);
        // start() hands back no result to test; a fatal assertion inside it would only leave
        // start() itself, so the macro carries it on and ends the set-up here.
        ASSERT_NO_FATAL_FAILURE(s_libraries.start());
        ASSERT_TRUE(ZT::EFK::TEST::ProductLibraries::initPresetDatabase());
    }
    static void TearDownTestSuite() {
        // The libraries stop before the folder tree they were started over is deleted.
        s_libraries.stop();
        std::filesystem::remove_all(s_root);
    }
    void SetUp() override {
        ASSERT_TRUE(ZT::TGK::Lib::init());
        // The toolkit forgets every control class when its last user stops; the framework's own
        // come back as its start-up adds them.
        if (std::unique_ptr<ZT::TGK::Control> probe{ZT::TGK::Control::createObject("SelectorControlEFK")}; !probe)
            ZT::EFK::GUI::registerControlClasses();
        // Nothing registered by an earlier test may answer lookups meant for the container
        // registered below.
        ZT::UIA::ResourceFacade::clearResourceMap();
        ZT::MACOS::Bundle* bundle = ZT::GP::getCurrentDSOHandle();
        ASSERT_NE(bundle, nullptr);
        m_name = "mirelbuscomp-view-" + std::to_string(::getpid());
        // The file stem must equal the name passed to registerResourceContainer below. The copy
        // goes into the resources folder of the running test binary's own bundle, with the process
        // id in the name so that parallel runs do not share a file.
        m_container = std::filesystem::path(bundle->resourcesPath()) / (m_name + ".zrc");
        std::filesystem::create_directories(m_container.parent_path());
        // Tests in one process reuse the same path, and a copy left behind by a failed removal
        // would make copy_file throw without overwrite_existing.
        std::filesystem::copy_file(
            std::filesystem::path(ZT_BUNDLE_DIR) / "MirelBusComp.vst/Contents/Resources/MirelBusComp.zrc", m_container,
            std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(m_module.registerResourceContainer(m_name.c_str()));
    }
    void TearDown() override {
        // The map is emptied before the container's file goes and before the toolkit stops. This
        // also runs after a failed SetUp, when m_container may still be empty; the error_code form
        // of remove keeps that, or a failed deletion, from throwing.
        ZT::UIA::ResourceFacade::clearResourceMap();
        std::error_code ec;
        std::filesystem::remove(m_container, ec);
        ZT::TGK::Lib::deInit();
    }
    // Gives null when the component has no view or one of another type, so callers assert on the
    // result. The tests call it after onViewOpened.
    static ZT::MIRELBUSCOMP::COMP::MirelBusCompUI* view(BusInstance& bus) {
        return dynamic_cast<ZT::MIRELBUSCOMP::COMP::MirelBusCompUI*>(bus.instrument->getComponent()->getView());
    }
    // The view's parameter tick, then every control's poll.
    static void tick(ZT::EFK::COMP::ComponentUI& form) {
        ZT::UIA::TimerEventData t;
        form.onTimer(0);
        for (ZT::TGK::Control* c : form.getControls())
            if (c != nullptr) c->sendEvent(ZT::UIA::kEventTimer, &t);
    }
    // A press on the control's centre, a hidden-cursor drag upwards and the release.
    void dragUp(ZT::TGK::Control& c) {
        // Events go straight to the control, so the point is in the same coordinates as
        // getPosition() and needs no header offset.
        const ZT::GP::Rect& r = c.getPosition();
        const ZT::UIA::Point32 centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ZT::UIA::MouseButtonEventData press;
        press.point = centre;
        press.button = ZT::UIA::kMouseLeft;
        press.state = ZT::UIA::kMouseDown;
        c.sendEvent(ZT::UIA::kEventMouseButton, &press);
        ZT::UIA::MouseMoveEventData move;
        // The point stays at the centre for both moves, as with a hidden cursor: the movement
        // comes from the deltas injected into the window system. Negative is upwards, and of the
        // 40 pixels sent only the last 30 count.
        move.point = centre;
        for (int dy : {-10, -30}) {  // the first delta after the press is dropped
            ws.injectMouseDelta(0, dy);
            c.sendEvent(ZT::UIA::kEventMouseMove, &move);
        }
        press.state = ZT::UIA::kMouseUp;
        c.sendEvent(ZT::UIA::kEventMouseButton, &press);
    }

    static inline std::filesystem::path s_root;
    static inline ZT::EFK::TEST::ProductLibraries s_libraries;
    // Declared before the scope that refers to it, so it is built first and destroyed last. As
    // members, both are in place from before SetUp until after TearDown.
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    TestModule m_module;
    std::string m_name;
    std::filesystem::path m_container;
};

// One row per bound control. The knob flag chooses the expected class and the gesture: a drag for
// a SelectorControlEFK, a click for a SwitchControlEFK.
struct ViewBinding {
    uint32_t control;
    const char* id;
    int index;       // the host's parameter index; -1: none
    uint32_t label;  // 0: none
    uint32_t steps;  // custom stepping; 0: none
    bool knob;
};

// Ratio, Attack and Release are whole-number steps: an upward drag moves them up as well.
constexpr ViewBinding kBusView[] = {
    {60, "T1", 0, 1, 400, true},  {61, "M2", 1, 4, 250, true},   {58, "A4", 4, 0, 0, true},
    {59, "R5", 5, 0, 0, true},    {56, "R3", 2, 0, 0, true},     {84, "VU10", -1, 0, 0, true},
    {64, "L7", 10, 0, 0, false},  {65, "S6", 8, 0, 0, false},    {63, "D8", 7, 2, 400, true},
    {66, "W9", 6, 3, 400, true},  {62, "SCIG", 9, 8, 400, true},
};

}  // namespace

// The first pass checks how the controls are bound, the second moves them one at a time and
// compares all host parameters around each gesture. Host parameter 3 has no row, so it is only
// checked to stay still.
TEST_F(BusCompView, EveryKnobAndSwitchDrivesItsOwnParameter) {
    BusInstance bus;
    ASSERT_TRUE(bus.ok);
    bus.start();
    ZT::EFK::APP::Editor editor(bus.instrument);
    editor.onViewOpened();
    auto* v = view(bus);
    ASSERT_NE(v, nullptr);
    // An exact count, so a polling control added to the view without a row in the table fails
    // here.
    EXPECT_EQ(v->getPollerCount(), std::size(kBusView));
    EXPECT_EQ(v->getFonts().getFontCount(), 3u);
    for (const ViewBinding& b : kBusView) {
        SCOPED_TRACE(b.id);
        ZT::TGK::Control* c = v->getControl(b.control);
        ASSERT_NE(c, nullptr);
        ZT::EFK::GUI::ParameterPoller* poller = nullptr;
        if (b.knob) {
            auto* knob = dynamic_cast<SelectorControlEFK*>(c);
            ASSERT_NE(knob, nullptr);
            poller = knob;
            EXPECT_EQ(knob->getValueLabel(), b.label ? v->getControl(b.label) : nullptr);
            EXPECT_EQ(knob->isCustomStepping(), b.steps != 0);
            if (b.steps) {
                // With 400 in the table the knob must report 800, with 250 it must report 500.
                EXPECT_EQ(knob->getSteps(), b.steps * 2);  // a shift step is half a plain one
            } else if (b.index >= 0) {
                EXPECT_EQ(knob->getSteps(), 5u);  // the six values of a whole-number parameter
            }
        } else {
            auto* sw = dynamic_cast<SwitchControlEFK*>(c);
            ASSERT_NE(sw, nullptr);
            poller = sw;
        }
        ASSERT_NE(poller->getParameter(), nullptr);
        EXPECT_EQ(poller->getParameter()->getID(), b.id);
    }

    for (const ViewBinding& b : kBusView) {
        // The meter has no host index to set or read; it has its own test.
        if (b.index < 0) continue;
        SCOPED_TRACE(b.id);
        ZT::TGK::Control& c = *v->getControl(b.control);
        // Taken afresh for each row, since earlier rows leave their parameters moved.
        const std::vector<float> before = bus.parameters();
        if (b.knob) {
            // Down from the top, so that every knob has room to move.
            bus.setParameter(b.index, 0.5f);
            // The host's change is applied by the block, and the tick then brings the knob to it,
            // so the drag starts from the new value.
            bus.runBlock();
            tick(*v);
            // The baseline for the dragged parameter is read back, not assumed. Whole-number
            // parameters round: 0.5 is 2.5 steps, which becomes step 2 and reads 0.4. The values
            // in "before" would not do either: Output and Dry start at 1, which a drag from 0.5
            // need not pass.
            const std::vector<float> start = bus.parameters();
            dragUp(c);
            // No block runs after the drag, so the host must see the edit at once.
            const std::vector<float> after = bus.parameters();
            for (int i = 0; i < kHostParameters; ++i) {
                if (i == b.index)
                    EXPECT_GT(after[size_t(i)], start[size_t(i)]);
                else
                    EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << "parameter " << i;
            }
        } else {
            ZT::UIA::MouseButtonEventData press;
            const ZT::GP::Rect& r = c.getPosition();
            press.point = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            press.button = ZT::UIA::kMouseLeft;
            press.state = ZT::UIA::kMouseDown;
            c.sendEvent(ZT::UIA::kEventMouseButton, &press);
            press.state = ZT::UIA::kMouseUp;
            c.sendEvent(ZT::UIA::kEventMouseButton, &press);
            const std::vector<float> after = bus.parameters();
            for (int i = 0; i < kHostParameters; ++i) {
                // Only a difference is asked for, because the switches start on opposite sides: L7
                // at 1, S6 at 0.
                if (i == b.index)
                    EXPECT_NE(after[size_t(i)], before[size_t(i)]);
                else
                    EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << "parameter " << i;
            }
        }
    }
    // The view closes while the editor and the instance still exist; the editor, declared later,
    // is then destroyed before the instance.
    editor.onViewClosed();
}

TEST_F(BusCompView, VuKnobFollowsTheMeterAndIgnoresTheMouse) {
    BusInstance bus;
    ASSERT_TRUE(bus.ok);
    bus.start();
    ZT::EFK::APP::Editor editor(bus.instrument);
    editor.onViewOpened();
    auto* v = view(bus);
    ASSERT_NE(v, nullptr);
    auto* vu = dynamic_cast<SelectorControlEFK*>(v->getControl(84));
    ASSERT_NE(vu, nullptr);
    EXPECT_FALSE(vu->isEnabled());
    ZT::EFK::COMP::ParameterBase& meter = bus.param("VU10");
    // A loud block moves the meter; the knob shows where it stands on the next tick.
    std::vector<float> loud(512), sc(512, 0.f), oL(512), oR(512);
    // A square wave that changes sign every 20 frames, at 0.9 of full scale. The sidechain input
    // stays silent.
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 20) % 2 ? 0.9f : -0.9f;
    bus.process(loud.data(), loud.data(), sc.data(), sc.data(), oL.data(), oR.data(), 512);
    tick(*v);
    const float level = meter.getNormedValue();
    // Without this, a meter stuck at zero would match a knob resting at zero.
    EXPECT_GT(level, 0.f);
    EXPECT_NEAR(vu->getPositionValue(), level, 1e-6f);
    // The mouse as the window delivers it, below the 30-pixel header: a press and a drag on the
    // knob reach nothing.
    const std::vector<float> before = bus.parameters();
    const ZT::GP::Rect& r = vu->getPosition();
    ZT::UIA::MouseButtonEventData press;
    press.point = {(r.left + r.right) / 2, 30 + (r.top + r.bottom) / 2};
    press.button = ZT::UIA::kMouseLeft;
    press.state = ZT::UIA::kMouseDown;
    editor.onViewEvent(ZT::UIA::kEventMouseButton, &press);
    ZT::UIA::MouseMoveEventData move;
    move.point = press.point;
    // Here the pointer position moves along with the injected delta, so a knob that followed
    // either one would be caught.
    for (int dy : {-10, -30}) {
        ws.injectMouseDelta(0, dy);
        move.point.y += dy;
        editor.onViewEvent(ZT::UIA::kEventMouseMove, &move);
    }
    press.state = ZT::UIA::kMouseUp;
    editor.onViewEvent(ZT::UIA::kEventMouseButton, &press);
    EXPECT_NEAR(vu->getPositionValue(), level, 1e-6f);
    // Exact equality holds because no block has run since the level was read.
    EXPECT_EQ(meter.getNormedValue(), level);
    EXPECT_EQ(bus.parameters(), before);
    editor.onViewClosed();
}

TEST_F(BusCompView, ControlThirteenShowsOnlyWithTheInternalSidechain) {
    BusInstance bus;
    ASSERT_TRUE(bus.ok);
    bus.start();
    ZT::EFK::COMP::ParameterBase& mode = bus.param("S6");
    // Opens the editor once in each mode, as the state on opening and the later changes are
    // checked separately.
    for (bool openedExternal : {false, true}) {
        SCOPED_TRACE(openedExternal);
        mode.setValue(openedExternal);
        ZT::EFK::APP::Editor editor(bus.instrument);
        editor.onViewOpened();
        auto* v = view(bus);
        ASSERT_NE(v, nullptr);
        ZT::TGK::Control* thirteen = v->getControl(13);
        ASSERT_NE(thirteen, nullptr);
        EXPECT_FALSE(thirteen->isEnabled());
        // Checked before any timer call, so opening alone must have set the visibility.
        EXPECT_EQ(thirteen->isVisible(), !openedExternal);
        // Starting from internal, the first change hides the control. Starting from external, the
        // first value changes nothing and the second shows it, so both directions are covered from
        // both starts.
        for (bool external : {true, false, true}) {
            mode.setValue(external);
            v->onTimer(0);
            EXPECT_EQ(thirteen->isVisible(), !external);
        }
        editor.onViewClosed();
    }
}

// Headless, every knob draws the frame of its strip that its value selects: the ends and the
// middle of the travel of each continuous knob, each pointer where its value puts it. The VU
// knob has its own strip.
TEST_F(BusCompView, KnobsDrawTheStripFrameOfTheirValue) {
    using namespace ZT::EFK::TEST;
    BusInstance bus;
    ASSERT_TRUE(bus.ok);
    bus.start();
    ZT::EFK::APP::Editor editor(bus.instrument);
    editor.onViewOpened();
    auto* v = view(bus);
    ASSERT_NE(v, nullptr);
    const ZT::UIA::Picture* meterStrip = nullptr;
    for (const ViewBinding& b : kBusView) {
        if (!b.knob) continue;
        SCOPED_TRACE(b.id);
        auto* knob = dynamic_cast<SelectorControlEFK*>(v->getControl(b.control));
        ASSERT_NE(knob, nullptr);
        const ZT::UIA::Picture* strip = expectKnobOnStrip(*knob);
        ASSERT_NE(strip, nullptr);
        if (b.control == 84) meterStrip = strip;
    }
    ASSERT_NE(meterStrip, nullptr);
    // Compares picture objects, not their contents. The plain cast is sound because the loop above
    // has already checked control 60's class.
    EXPECT_NE(meterStrip, static_cast<SelectorControlEFK*>(v->getControl(60))->getSliderPicture());

    // Custom stepping picks out the five continuous knobs, leaving out the meter and the three
    // whole-number knobs. The pointers belong to the open view, so they are used only before it
    // closes.
    std::vector<NamedKnob> stepped;
    for (const ViewBinding& b : kBusView)
        if (b.steps != 0) stepped.push_back({b.id, static_cast<SelectorControlEFK*>(v->getControl(b.control))});
    expectKnobsDrawTheFrameOfTheirValue(
        editor, stepped,
        [&](float value) {
            // All five parameters get the same value through the host; the second callback then
            // lets the knobs poll it.
            for (const ViewBinding& b : kBusView)
                if (b.steps != 0) bus.setParameter(b.index, value);
        },
        [&] { tick(*v); });
    editor.onViewClosed();
}
