// The VST 2 adapter's editor opcodes over the headless window system.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EditorControllerUIA_AB.h"
#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "InterfaceVST_AB.h"
#include "Application_UIA.h"
#include "Keys_UIA.h"
#include "Picture_UIA.h"
#include "Region_GP.h"
#include "TestInstrument.h"
#include "UiaTestSupport.h"

namespace ZT::AB {
namespace {

// The counts live outside the editor because the tests read them after the editor has been
// deleted.
struct EditorCounts {
    int made = 0;
    int live = 0;
    int opened = 0;
    int closed = 0;
};

class CountingEditor : public EditorUIA {
public:
    // made goes up and stays, while live goes down again in the destructor, so live back at 0 with
    // made at 1 means one editor was created and deleted.
    CountingEditor(EditorCounts& counts, int backend) : EditorUIA(nullptr), m_counts(counts), m_iBackend(backend) {
        ++counts.made;
        ++counts.live;
    }
    ~CountingEditor() override { --m_counts.live; }
    GP::Point getSize() const override { return GP::Point(120, 90); }
    int editorBackend() const override { return m_iBackend; }
    void update(GP::Region& region) override {
        if (!invalid.isEmpty()) region.addFast(invalid);
        invalid = GP::Rect();
    }
    // Fills what it is asked to paint with the colour of the round.
    void paint(UIA::Picture& picture, const GP::Region& region, ePaintMode) override {
        const GP::Rect box = region.getBoundingBox();
        // fillArea takes a width and height, not a right and bottom edge: the box (10, 20, 30, 40)
        // is filled as 20 by 20 from (10, 20).
        picture.fillArea(box.left, box.top, box.right - box.left, box.bottom - box.top, colour);
        painted.push_back(box);
    }
    bool getMinSize(GP::Point& size) const override { return answer(minSize, size); }
    bool getMaxSize(GP::Point& size) const override { return answer(maxSize, size); }
    bool getIdealSize(GP::Point& size) const override { return answer(idealSize, size); }
    // An unset optional leaves size alone and answers false, which stands for an editor without
    // such a limit.
    static bool answer(const std::optional<GP::Point>& given, GP::Point& size) {
        if (given) size = *given;
        return given.has_value();
    }
    std::optional<GP::Point> minSize, maxSize, idealSize;
    GP::Rect invalid;
    // Fully opaque; the tests mask the alpha byte away before comparing pixels.
    uint32_t colour = 0xFF102030;
    std::vector<GP::Rect> painted;
    bool onViewEvent(uint32_t, UIA::EventData*) override { return false; }
    void cancelOverlays() override {}
    void setBackingScaleFactor(float) override {}
    void onViewOpened() override { ++m_counts.opened; }
    void onViewClosed() override { ++m_counts.closed; }

private:
    // A reference to the fixture's counts, which must outlive the editor.
    EditorCounts& m_counts;
    int m_iBackend;
};

class TestInterface : public InterfaceVST {
public:
    TestInterface(const ConfigVST2& config, EditorCounts& counts) : InterfaceVST(config), m_counts(counts) {}
    // Read when an editor is created, so a test has to set it before the first rectangle or open
    // opcode.
    int backend = 0;

protected:
    // Replaces the request to the application, so most tests need none. The adapter owns the
    // result, and each call makes a new editor, which shows in made.
    Editor* createEditor() override { return new CountingEditor(m_counts, backend); }

private:
    EditorCounts& m_counts;
};

// The test host, which also records size requests and cannot size windows.
struct SizingHost {
    // The host callback is a plain static function with no object of its own, so the requests are
    // kept in a static. SetUp clears them, or they would carry over from one test to the next.
    static inline std::vector<std::pair<VstIntPtr, VstIntPtr>> requests;
    static VstIntPtr callback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        if (opcode == audioMasterSizeWindow) {
            // The pair holds the width, from index, and the height, from value.
            requests.emplace_back(index, value);
            return 0;
        }
        // The controller's constructor tests for an answer above 0, so -1 makes
        // getHostCanSizeWindow() false.
        if (opcode == audioMasterCanDo && ptr && std::string(static_cast<const char*>(ptr)) == "sizeWindow") return -1;
        return TEST::FakeHost::callback(e, opcode, index, value, ptr, opt);
    }
};

class InterfaceVSTEditorTest : public UIA::TEST::HeadlessLoopTest {
protected:
    void SetUp() override {
        // The key tables and regions are set up before the instance is made; TearDown closes the
        // instance first and releases them in the opposite order.
        UIA::DETAIL::Keys::init();
        GP::Region::init();
        ConfigVST2 cfg;
        cfg.m_hostCallback = &SizingHost::callback;
        SizingHost::requests.clear();
        cfg.m_iUniqueId = 0x5A742438;
        cfg.m_iNumPrograms = 1;
        cfg.m_iNumParameters = 2;
        cfg.m_iNumInputs = 2;
        cfg.m_iNumOutputs = 2;
        fx = new TestInterface(cfg, counts);
        fx->setInstrument(new TEST::GainInstrument(fx));
        ASSERT_TRUE(fx->init());
    }
    void TearDown() override {
        // A test that has already sent effClose leaves fx null, and the instance must not be
        // closed twice.
        if (fx) dispatch(effClose);
        GP::Region::deInit();
        UIA::DETAIL::Keys::deInit();
    }
    VstIntPtr dispatch(VstInt32 op, VstIntPtr value = 0, void* ptr = nullptr) {
        AEffect* e = fx->getAeffect();
        // effClose ends the instance, so fx is forgotten beforehand and the call goes through the
        // AEffect pointer fetched above.
        if (op == effClose) fx = nullptr;
        return e->dispatcher(e, op, 0, value, ptr, 0.f);
    }
    // On this platform the host's window pointer is really a window id, which open() turns back
    // into an integer.
    static void* windowId(uint64_t id) { return reinterpret_cast<void*>(uintptr_t(id)); }

    TEST::FakeHost host;
    EditorCounts counts;
    TestInterface* fx = nullptr;
};

TEST_F(InterfaceVSTEditorTest, RectangleTwiceMakesOneEditorOfItsSize) {
    // The flag is set in the adapter's constructor, before any editor exists.
    EXPECT_TRUE(fx->getAeffect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 90);
    EXPECT_EQ(rect->right, 120);
    // The second request finds the controller already there, so made stays at 1.
    EXPECT_EQ(dispatch(effEditGetRect, 0, &rect), 1);
    EXPECT_EQ(counts.made, 1);
    // A null argument makes getRect answer false, which reaches the host as 0.
    EXPECT_EQ(dispatch(effEditGetRect, 0, nullptr), 0);
}

TEST_F(InterfaceVSTEditorTest, CloseDeletesTheEditorAndOpenMakesAFreshOne) {
    const uint64_t hostView = m_ws.createHostView({100, 100, 900, 700});
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, &rect);
    // No window was ever opened, yet close still has to delete the editor that the rectangle
    // request made.
    dispatch(effEditClose);
    EXPECT_EQ(counts.live, 0);
    EXPECT_EQ(fx->getEditorController(), nullptr);

    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
    // The first editor came from the rectangle request and was deleted on close; opening made the
    // second.
    EXPECT_EQ(counts.made, 2);
    EXPECT_EQ(counts.opened, 1);
    ASSERT_EQ(m_ws.windows().size(), 1u);
    EXPECT_EQ(fx->getEditorController()->getViewSize(), GP::Point(120, 90));
    EXPECT_EQ(dispatch(effEditIdle), 1);

    dispatch(effEditClose);
    EXPECT_EQ(counts.closed, 1);
    EXPECT_EQ(counts.live, 0);
    EXPECT_TRUE(m_ws.windows().empty());
}

TEST_F(InterfaceVSTEditorTest, OpenWithoutAUsableWindowFails) {
    EXPECT_EQ(dispatch(effEditOpen, 0, nullptr), 0);
    // An id of 9999 passes the null check and fails later, when the child window is created, so
    // this covers the path that takes the new window out again.
    EXPECT_EQ(dispatch(effEditOpen, 0, windowId(9999)), 0);
    EXPECT_EQ(counts.opened, 0);
    EXPECT_TRUE(m_ws.windows().empty());
    // The failed opens still left an editor behind, and it is the close opcode that deletes it.
    dispatch(effEditClose);
    EXPECT_EQ(counts.live, 0);
}

TEST_F(InterfaceVSTEditorTest, HostWindowGoneBeforeCloseLeavesTheInstanceWorking) {
    const uint64_t hostView = m_ws.createHostView({0, 0, 800, 600});
    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
    // The child window goes with its parent. Its destroyed event closes the view, so closed
    // reaches 1 before the host has sent any close.
    m_ws.destroyHostView(hostView);
    EXPECT_EQ(counts.closed, 1);
    // The controller still exists here but has no window, and both idle and close must work in
    // that state.
    dispatch(effEditIdle);
    dispatch(effEditClose);
    EXPECT_EQ(counts.live, 0);
    // Open again in a new window of the host.
    const uint64_t second = m_ws.createHostView({0, 0, 800, 600});
    EXPECT_EQ(dispatch(effEditOpen, 0, windowId(second)), 1);
    EXPECT_EQ(counts.opened, 2);
}

TEST_F(InterfaceVSTEditorTest, InstanceClosedWithTheEditorOpenDeletesIt) {
    const uint64_t hostView = m_ws.createHostView({0, 0, 800, 600});
    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
    // There is no effEditClose first, so shutting down the instance has to delete the editor and
    // its window by itself.
    dispatch(effClose);
    EXPECT_EQ(counts.live, 0);
    EXPECT_TRUE(m_ws.windows().empty());
}

TEST_F(InterfaceVSTEditorTest, EditorOfAnotherBackendIsNotHosted) {
    fx->backend = 1;
    ERect* rect = nullptr;
    // An editor is made, found to have a backend other than 0 and deleted at once: made is 1, live
    // is 0 and no rectangle is available.
    EXPECT_EQ(dispatch(effEditGetRect, 0, &rect), 0);
    EXPECT_EQ(counts.made, 1);
    EXPECT_EQ(counts.live, 0);
    EXPECT_EQ(fx->getEditorController(), nullptr);
}

TEST_F(InterfaceVSTEditorTest, ViewModeGoesThroughTheEditor) {
    uint32_t mode = 0;
    fx->setViewModeMask(2);
    // No editor exists yet, so there is no view mode to read.
    EXPECT_FALSE(fx->getVendorSpecificProperty(InterfaceVST::ePropViewMode, &mode));
    ERect* rect = nullptr;
    // The rectangle request alone makes the editor; the view mode needs no open window.
    dispatch(effEditGetRect, 0, &rect);
    mode = 2;
    EXPECT_TRUE(fx->setVendorSpecificProperty(InterfaceVST::ePropViewMode, &mode, 4));
    // Reset so that the 2 expected below must come from the editor and not from the value passed
    // in.
    mode = 0;
    EXPECT_TRUE(fx->getVendorSpecificProperty(InterfaceVST::ePropViewMode, &mode));
    EXPECT_EQ(mode, 2u);
}

TEST_F(InterfaceVSTEditorTest, GUITickPaintsWhatTheEditorInvalidatedAndTheWindowShowsIt) {
    UIA::Application app;  // the master timer
    const uint64_t hostView = m_ws.createHostView({0, 0, 800, 600});
    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
    // The cast holds because createEditor in this fixture makes nothing but CountingEditor.
    auto* editor = static_cast<CountingEditor*>(fx->getEditorController()->getEditor());
    m_ws.advance(100);
    ASSERT_EQ(editor->painted.size(), 1u);  // the full redraw on opening
    EXPECT_EQ(editor->painted[0], GP::Rect(0, 0, 120, 90));
    ASSERT_EQ(m_ws.windows().size(), 1u);
    // (60, 45) is the middle of the 120 by 90 view.
    EXPECT_EQ(m_ws.windows()[0]->framebuffer().pixel(60, 45) & 0xFFFFFF, 0x102030u);

    m_ws.advance(200);  // ticks with nothing invalid paint nothing
    EXPECT_EQ(editor->painted.size(), 1u);

    editor->invalid = GP::Rect(10, 20, 30, 40);
    editor->colour = 0xFF405060;
    m_ws.advance(100);
    ASSERT_EQ(editor->painted.size(), 2u);
    EXPECT_EQ(editor->painted[1], GP::Rect(10, 20, 30, 40));
    // (15, 25) lies inside the repainted rectangle and has the new colour. (60, 45) lies outside
    // it and keeps the old one, so the back buffer was not redrawn as a whole.
    EXPECT_EQ(m_ws.windows()[0]->framebuffer().pixel(15, 25) & 0xFFFFFF, 0x405060u);
    EXPECT_EQ(m_ws.windows()[0]->framebuffer().pixel(60, 45) & 0xFFFFFF, 0x102030u);
    // Closed here because app is a local and is gone before TearDown runs; this way the GUI timer
    // ends while the application still exists.
    dispatch(effEditClose);
}

TEST_F(InterfaceVSTEditorTest, SizeLimitsAndIdealSizeComeFromTheEditor) {
    ERect* rect = nullptr;
    // This creates the controller without a window; the events are then handed to onEvent
    // directly.
    dispatch(effEditGetRect, 0, &rect);
    VST2::EditorControllerUIA* controller = fx->getEditorController();
    auto* editor = static_cast<CountingEditor*>(controller->getEditor());

    UIA::SizeLimitsEventData limits;
    UIA::IdealSizeEventData ideal;
    EXPECT_FALSE(controller->onEvent(UIA::kEventSizeLimits, &limits));
    EXPECT_EQ(limits.flags, 0u);
    EXPECT_FALSE(controller->onEvent(UIA::kEventIdealSize, &ideal));

    // With no minimum set, just the maximum bit is raised, giving flags 2.
    editor->maxSize = GP::Point(800, 500);
    EXPECT_TRUE(controller->onEvent(UIA::kEventSizeLimits, &limits));
    EXPECT_EQ(limits.flags, 2u);
    EXPECT_EQ(limits.maximum.width, 800);
    EXPECT_EQ(limits.maximum.height, 500);
    editor->minSize = GP::Point(100, 50);
    // A fresh record is needed because the handler adds bits to flags and clears none; the 2 from
    // before would otherwise still be there.
    limits = UIA::SizeLimitsEventData();
    EXPECT_TRUE(controller->onEvent(UIA::kEventSizeLimits, &limits));
    EXPECT_EQ(limits.flags, 3u);
    EXPECT_EQ(limits.minimum.width, 100);
    EXPECT_EQ(limits.minimum.height, 50);

    editor->idealSize = GP::Point(200, 150);
    EXPECT_TRUE(controller->onEvent(UIA::kEventIdealSize, &ideal));
    EXPECT_EQ(ideal.size.width, 200);
    EXPECT_EQ(ideal.size.height, 150);
}

TEST_F(InterfaceVSTEditorTest, SizeChangeOfTheEditorGoesToAHostThatCannotSizeWindowsToo) {
    const uint64_t hostView = m_ws.createHostView({0, 0, 800, 600});
    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
    VST2::EditorControllerUIA* controller = fx->getEditorController();
    EXPECT_FALSE(controller->getHostCanSizeWindow());
    // The call comes straight from the test, in place of an editor that changes its size.
    controller->onEditorSizeChanged(GP::Point(300, 200));
    // Exactly one request is expected: resizing the child window must not send the host a second
    // one.
    EXPECT_EQ(SizingHost::requests, (std::vector<std::pair<VstIntPtr, VstIntPtr>>{{300, 200}}));
    // getEditorSize() asks the window and getViewSize() the controller, so together they show that
    // both sides took the new size.
    EXPECT_EQ(controller->getEditorSize(), GP::Point(300, 200));
    EXPECT_EQ(controller->getViewSize(), GP::Point(300, 200));
}

}  // namespace
}  // namespace ZT::AB
