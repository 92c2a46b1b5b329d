// The editor and controller halves: back buffer, GUI tick and the toolkit editor's routing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "EditorController_AB.h"
#include "EditorTGK_AB.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "Picture_UIA.h"
#include "Region_GP.h"

namespace ZT::AB {
namespace {

// An editor that paints nothing itself and reports the invalid region a test sets up.
class FakeEditor : public EditorUIA {
public:
    FakeEditor() : EditorUIA(nullptr) {}
    GP::Point getSize() const override { return size; }
    void update(GP::Region& region) override {
        if (!invalid.isEmpty()) region.addFast(invalid);
        // The rectangle is handed over once: the next update finds it empty and adds nothing, as
        // with an editor that has no further changes.
        invalid = GP::Rect();
        ++updates;
    }
    void paint(UIA::Picture&, const GP::Region& region, ePaintMode mode) override {
        // Recording the bounding box and mode lets the tests compare what was asked for without
        // looking at pixels.
        paints.push_back(region.getBoundingBox());
        modes.push_back(mode);
    }
    bool onViewEvent(uint32_t, UIA::EventData*) override { return false; }
    void cancelOverlays() override {}
    void setBackingScaleFactor(float s) override { scale = s; }
    void onViewOpened() override { ++opened; }
    void onViewSizeChanged(const GP::Point& s) override { sizeChanges.push_back(s); }

    GP::Point size{10, 10};
    GP::Rect invalid;
    int updates = 0;
    int opened = 0;
    float scale = 0.f;
    std::vector<GP::Rect> paints;
    std::vector<ePaintMode> modes;
    std::vector<GP::Point> sizeChanges;
};

class FakeController : public EditorController {
public:
    explicit FakeController(EditorUIA* editor) : EditorController(editor) { setBackBuffer(new UIA::Picture()); }
    // No window stands behind this controller, so the tests exercise the controller half by itself
    // and see its requests in the vectors below.
    UIA::WindowBase* getEditorWindow() override { return nullptr; }
    void invalidateEditor() override {}
    void invalidateEditorRect(const GP::Rect&) override {}
    void invalidateEditorRegion(const GP::Region& region) override { invalidated.push_back(region.getBoundingBox()); }
    GP::Point getEditorSize() const override { return getViewSize(); }
    void onEditorSizeChanged(const GP::Point& size) override { onSizeChanged(size); }
    void onKeyboardFocusRequest(bool take) override { focus.push_back(take); }
    std::vector<GP::Rect> invalidated;
    std::vector<bool> focus;
};

class EditorHostingTest : public TGK::TEST::ToolkitTest {};

TEST_F(EditorHostingTest, BackBufferIsTheViewTimesTheScaleRoundedHalfAway) {
    FakeEditor editor;
    FakeController controller(&editor);
    EXPECT_EQ(editor.getController(), &controller);

    struct Case {
        GP::Point view;
        float scale;
        GP::Point pixels;
        bool redraws;
    };
    // At 1.5, 501 by 301 gives 751.5 by 451.5, hence 752 by 452. At 0.5, 3 by 5 gives 1.5 by 2.5,
    // hence 2 by 3; rounding half to even would give 2 by 2. The rows with a zero side expect no
    // redraw.
    const Case cases[] = {
        {{0, 300}, 1.0f, {0, 300}, false},
        {{501, 301}, 2.0f, {1002, 602}, true},
        {{501, 301}, 1.5f, {752, 452}, true},
        {{3, 5}, 0.5f, {2, 3}, true},  // 1.5 and 2.5 round up
        {{640, 0}, 2.0f, {1280, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.x << "x" << c.view.y << " at " << c.scale);
        editor.paints.clear();
        controller.onBackingScaleFactorChanged(c.scale);
        // The scale change may itself repaint at the size of the previous row, so the record is
        // emptied again and the count below covers the size change alone.
        editor.paints.clear();
        controller.onViewSizeChanged(c.view);
        EXPECT_EQ(EditorController::backBufferSize(c.view, c.scale), c.pixels);
        if (c.redraws) {  // a picture with an empty side holds no pixels at all
            EXPECT_EQ(controller.getBackBuffer()->getWidth(), c.pixels.x);
            EXPECT_EQ(controller.getBackBuffer()->getHeight(), c.pixels.y);
        }
        EXPECT_EQ(editor.scale, c.scale);
        ASSERT_EQ(editor.paints.size(), c.redraws ? 1u : 0u);
        if (c.redraws) {
            // The painted region is in view units, not pixels: at scale 2.0 the buffer is 1002 by
            // 602, but the region is still 501 by 301.
            EXPECT_EQ(editor.paints[0], GP::Rect(0, 0, c.view.x, c.view.y));
            EXPECT_EQ(editor.modes[0], EditorUIA::ePaintAll);
        }
    }
}

TEST_F(EditorHostingTest, OpeningTellsTheEditorItsSizeOnlyWhenItDiffers) {
    FakeEditor editor;
    FakeController controller(&editor);
    // The fake editor is 10 by 10, the same as this view, so it is opened without a size change.
    controller.onViewOpened(GP::Point(10, 10), 1.0f);
    EXPECT_TRUE(editor.sizeChanges.empty());
    EXPECT_EQ(editor.opened, 1);
    // Now the width differs, 20 against 10, and one size change is expected. The editor's own size
    // stays 10 by 10, since the fake merely records the call.
    controller.onViewOpened(GP::Point(20, 10), 1.0f);
    EXPECT_EQ(editor.sizeChanges, std::vector<GP::Point>{GP::Point(20, 10)});
}

TEST_F(EditorHostingTest, TickPaintsAndShowsOnlyWhatIsInvalid) {
    FakeEditor editor;
    FakeController controller(&editor);
    controller.onViewOpened(GP::Point(100, 80), 1.0f);
    // Opening leaves its own entries in both records; they are dropped so that what follows comes
    // from the ticks.
    editor.paints.clear();
    controller.invalidated.clear();

    // The editor reports an empty region, so the tick must neither paint nor invalidate.
    controller.onGUITimer();
    EXPECT_TRUE(editor.paints.empty());
    EXPECT_TRUE(controller.invalidated.empty());

    // The rectangle runs from the editor's update into the region, then to paint, and finally to
    // invalidateEditorRegion. At scale 1 it arrives unchanged at both ends.
    editor.invalid = GP::Rect(5, 6, 15, 16);
    controller.onGUITimer();
    ASSERT_EQ(editor.paints.size(), 1u);
    EXPECT_EQ(editor.paints[0], GP::Rect(5, 6, 15, 16));
    EXPECT_EQ(editor.modes[0], EditorUIA::ePaintAll);
    EXPECT_EQ(controller.invalidated, std::vector<GP::Rect>{GP::Rect(5, 6, 15, 16)});
}

TEST_F(EditorHostingTest, ControllerDeregistersFromItsEditor) {
    FakeEditor editor;
    {
        // The controller dies at the end of this inner scope while the editor lives on, which
        // would leave the editor with a dangling pointer if it were not deregistered.
        FakeController controller(&editor);
    }
    EXPECT_EQ(editor.getController(), nullptr);
}

// A toolkit editor with one form holding a control of automation id 7.
class TestEditorTGK : public EditorTGK {
public:
    // The control is added and the form initialised before the manager receives the form. The
    // manager is told to own its forms, so the form and control pointers kept here serve the tests
    // for access and are not deleted by this class.
    TestEditorTGK() : EditorTGK(nullptr) {
        auto* manager = new TGK::FormManager();
        setFormManager(manager, true);
        manager->setManagerContainer(this);
        form = new TGK::TEST::ProbeForm("form", &log, GP::Point(120, 90));
        control = new TGK::TEST::ProbeControl("knob", &log, GP::Rect(10, 10, 30, 30));
        control->setAutomationID(7);
        form->addControl(control);
        form->init();
        manager->setOwnsForms(true);
        manager->addForm(form, true);
    }
    TGK::TEST::EventLog log;
    TGK::TEST::ProbeForm* form = nullptr;
    TGK::TEST::ProbeControl* control = nullptr;
};

TEST_F(EditorHostingTest, AutomationStatesOneToFourShowAsTwoToFiveAndOthersAsNone) {
    TestEditorTGK editor;
    EXPECT_EQ(editor.getSize(), GP::Point(120, 90));
    // The control covers 10 to 30 on both axes, so (15, 15) hits it. (100, 80) is still on the 120
    // by 90 form but outside the control, which gives -1.
    EXPECT_EQ(editor.getAutomationParameterUnderPoint(GP::Point(15, 15)), 7);
    EXPECT_EQ(editor.getAutomationParameterUnderPoint(GP::Point(100, 80)), -1);
    // Pairs of the state reported and the state shown: 1 to 4 move up by one, while 5, 0 and -1
    // lie outside that range and show as 0.
    const std::pair<int32_t, int32_t> table[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {0, 0}, {-1, 0}};
    for (const auto& [state, shown] : table) {
        // Each row starts from the same state, so a result cannot be left over from the row
        // before.
        editor.control->setAutomationState(7, TGK::Control::eAutoState3);
        editor.onAutomationParameterStateChange(7, eAutomationState(state));
        EXPECT_EQ(editor.control->getAutomationState(7), shown) << "state " << state;
    }
}

TEST_F(EditorHostingTest, ViewEventsReachTheFormsAndKeyChangesAreAnswered) {
    TestEditorTGK editor;
    // The record is that of a move but is sent under the drag id. The forms must see it as a move
    // and never as a drag, as the two log checks below show.
    auto drag = TGK::TEST::moveTo(15, 15);
    editor.onViewEvent(UIA::kEventMouseDrag, &drag);
    EXPECT_FALSE(editor.log.namesFor(UIA::kEventMouseMove).empty());
    EXPECT_TRUE(editor.log.namesFor(UIA::kEventMouseDrag).empty());

    UIA::EventData nothing;
    // Losing the key state is answered as handled, and it also reaches the forms as a lost
    // capture.
    EXPECT_TRUE(editor.onViewEvent(UIA::kEventResignedKey, &nothing));
    EXPECT_FALSE(editor.log.namesFor(TGK::kEventCaptureLost).empty());
    EXPECT_TRUE(editor.onViewEvent(UIA::kEventKeyFocusReleased, &nothing));

    // Without a form manager nothing is handled and the size is empty.
    EditorTGK bare(nullptr);
    // These calls go to an editor that was never given a form manager, so each must cope with a
    // null one.
    EXPECT_FALSE(bare.onViewEvent(UIA::kEventMouseMove, &drag));
    EXPECT_EQ(bare.getSize(), GP::Point());
    EXPECT_EQ(bare.getAutomationParameterUnderPoint(GP::Point(1, 1)), -1);
}

TEST_F(EditorHostingTest, ThrowingFormTreeNeverReachesTheController) {
    TestEditorTGK editor;
    FakeController controller(&editor);
    // The hook throws for any event id, so an event reaching the control during opening or a tick
    // would throw as well, not just the press.
    editor.control->onEventHook = [](uint32_t, UIA::EventData*) -> bool { throw std::runtime_error("control"); };
    auto press = TGK::TEST::press(15, 15);
    // The press at (15, 15) lands on the control, so the exception really is raised inside the
    // form tree and has to be stopped in the editor.
    EXPECT_NO_THROW(editor.onViewEvent(UIA::kEventMouseButton, &press));
    EXPECT_NO_THROW(controller.onViewOpened(GP::Point(120, 90), 1.0f));
    EXPECT_NO_THROW(controller.onGUITimer());
}

}  // namespace
}  // namespace ZT::AB
