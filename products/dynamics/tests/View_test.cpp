// The dynamics editor page read from the product's resource container over an instance made as a
// host makes it: every control bound to its parameter, the sidechain note following SC Mode from
// the moment the page opens, and meters the mouse cannot move.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "AppModule_UIA.h"
#include "ControlClasses_EFK.h"
#include "DynInstance.h"
#include "Init_TGK.h"
#include "LabelControl_TGK.h"
#include "MirelDynamicsUI_MIRELDYNAMICS.h"
#include "ResourceFacade_UIA.h"
#include "ResourceManager_TGK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"
#include "EventData_UIA.h"
#include "EventIds_UIA.h"

using namespace ZT::MIRELDYNAMICS::TEST;
using ZT::EFK::GUI::SelectorControlEFK;
using ZT::EFK::GUI::SwitchControlEFK;
using ZT::MIRELDYNAMICS::COMP::MirelDynamicsUI;

namespace {

// A module with no start-up or shutdown work of its own; the fixture needs one only to register
// the resource container through it.
class Module : public ZT::UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

// gtest builds a fresh fixture for each test, so each has its own instance, module and resource
// manager. SetUp leaves the page unopened, which lets a test set parameters before it calls
// open().
class DynamicsView : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ZT::TGK::Lib::init());
        ZT::EFK::GUI::registerControlClasses();
        // The resource map is static and outlives a fixture, so it is emptied before the container
        // is registered and again in TearDown.
        ZT::UIA::ResourceFacade::clearResourceMap();
        ASSERT_TRUE(m_module.registerResourceContainer("MirelDynamics"));
        ASSERT_TRUE(m_resources.init(1, 1));
        ASSERT_NE(inst.component, nullptr);
    }
    void TearDown() override {
        // gtest runs TearDown even when an assertion in SetUp failed, and then no view exists. The
        // view goes first because it was given a pointer to m_resources and is built over the
        // instance's component.
        if (m_view) m_view->deInit();
        m_view.reset();
        m_resources.deInit();
        ZT::UIA::ResourceFacade::clearResourceMap();
        ZT::TGK::Lib::deInit();
    }
    // The view gets its resource manager before init(), which reads the page. The fixture keeps
    // ownership; the returned reference holds until TearDown.
    MirelDynamicsUI& open() {
        m_view = std::make_unique<MirelDynamicsUI>(*inst.component);
        m_view->setResourceManager(&m_resources);
        m_view->init();
        return *m_view;
    }

    // Members are destroyed in reverse order, so the instance outlasts the view built over its
    // component.
    DynInstance inst;
    Module m_module;
    ZT::TGK::ResourceManager m_resources;
    std::unique_ptr<MirelDynamicsUI> m_view;
};

struct Binding {
    uint32_t control;
    const char* parameter;
    bool selector;
    uint32_t label;  // value label of a selector, 0 for none
    uint32_t steps;  // custom stepping of a knob, 0 for none
};
// The first row reads: control 56 is a selector on "C2", shows its value in label 10 and covers
// its range in 200 pixels, a drag scale of 0.005 per pixel. Rows with false are switches; the last
// two, 2 and 1, are the meters, selectors with neither label nor stepping.
constexpr Binding kBindings[] = {
    {56, "C2", true, 10, 200},   {58, "G9", true, 9, 400},    {59, "C6", true, 13, 200},
    {60, "C3", true, 12, 300},   {61, "G8", true, 7, 400},    {62, "G11", true, 8, 200},
    {63, "SCIG", true, 6, 400},  {72, "D15", true, 3, 400},   {73, "W16", true, 4, 400},
    {64, "L14", false, 0, 0},    {65, "S13", false, 0, 0},    {66, "G7", false, 0, 0},
    {67, "C4", false, 0, 0},     {68, "C5", false, 0, 0},     {69, "C1", false, 0, 0},
    {70, "G10", false, 0, 0},    {71, "I12", false, 0, 0},    {2, "C17", true, 0, 0},
    {1, "G18", true, 0, 0},
};

TEST_F(DynamicsView, EveryControlShowsItsParameter) {
    MirelDynamicsUI& view = open();
    ASSERT_TRUE(view.isInitialized());
    EXPECT_EQ(view.getID(), MirelDynamicsUI::kFormID);
    // Equality catches a bound control that has no row in the table, which the loop below could
    // not notice.
    EXPECT_EQ(view.getPollerCount(), std::size(kBindings));  // "D19" has no control
    for (const Binding& b : kBindings) {
        SCOPED_TRACE(b.parameter);
        ZT::TGK::Control* control = view.getControl(b.control);
        ASSERT_NE(control, nullptr);
        const ZT::EFK::GUI::ParameterPoller* poller = nullptr;
        if (b.selector) {
            auto* selector = dynamic_cast<SelectorControlEFK*>(control);
            ASSERT_NE(selector, nullptr);
            poller = selector;
            EXPECT_EQ(selector->getValueLabel(), b.label ? view.getControl(b.label) : nullptr);
            if (b.steps) {
                // The full travel in that many pixels; half as fast with the shift key.
                EXPECT_FLOAT_EQ(selector->getDragScale(), 1.0f / float(b.steps));
                EXPECT_FLOAT_EQ(selector->getShiftFactor(), 0.5f);
            }
        } else {
            auto* sw = dynamic_cast<SwitchControlEFK*>(control);
            ASSERT_NE(sw, nullptr);
            poller = sw;
        }
        ASSERT_NE(poller->getParameter(), nullptr);
        // Compares addresses, so a different parameter that happens to hold the same value does
        // not pass.
        EXPECT_EQ(poller->getParameter(), &inst.param(b.parameter));
        // Only the meters are out of the user's reach.
        EXPECT_EQ(control->isEnabled(), b.control != 1 && b.control != 2);
    }
}

TEST_F(DynamicsView, SidechainNoteFollowsScModeFromOpening) {
    // Set before the page opens, so the hidden note must come from opening itself.
    inst.param("S13").setValue(true);
    MirelDynamicsUI& view = open();
    ZT::TGK::Control* note = view.getControl(MirelDynamicsUI::kSidechainNoteID);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());  // at once, before any timer tick
    EXPECT_FALSE(note->isEnabled());

    inst.param("S13").setValue(false);  // as the host switches it off
    // The tick is delivered by hand, and the note is checked only after it.
    view.onTimer(0);
    EXPECT_TRUE(note->isVisible());
    inst.param("S13").setValue(true);
    view.onTimer(0);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(DynamicsView, MetersIgnoreTheMouse) {
    MirelDynamicsUI& view = open();
    for (uint32_t id : {MirelDynamicsUI::kCompMeterID, MirelDynamicsUI::kGateMeterID}) {
        SCOPED_TRACE(id);
        auto* meter = dynamic_cast<SelectorControlEFK*>(view.getControl(id));
        ASSERT_NE(meter, nullptr);
        const float before = meter->getValue();
        // The parameter is read as well as the control, since either could move without the other.
        float parameterBefore = 0.f, parameterAfter = 0.f;
        inst.param(id == 2 ? "C17" : "G18").getValue(parameterBefore);
        const ZT::GP::Rect r = meter->getPosition();
        ZT::UIA::MouseButtonEventData press;
        // Centred across the meter and 2 below its top edge: left 10, right 30, top 100 would give
        // (20, 102).
        press.point = {(r.left + r.right) / 2, r.top + 2};
        press.button = ZT::UIA::kMouseLeft;
        press.state = ZT::UIA::kMouseDown;
        // False means the page left the press unhandled. The release is sent too, so the values
        // are compared after a whole click.
        EXPECT_FALSE(view.onEvent(ZT::UIA::kEventMouseButton, &press));
        press.state = ZT::UIA::kMouseUp;
        view.onEvent(ZT::UIA::kEventMouseButton, &press);
        EXPECT_FLOAT_EQ(meter->getValue(), before);
        inst.param(id == 2 ? "C17" : "G18").getValue(parameterAfter);
        EXPECT_EQ(parameterAfter, parameterBefore);
    }
}

}  // namespace
