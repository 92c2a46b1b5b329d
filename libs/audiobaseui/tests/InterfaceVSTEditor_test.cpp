// The VST 2 adapter's editor opcodes over the headless window system.
#include <gtest/gtest.h>

#include <cstdint>

#include "EditorControllerUIA_AB.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "InterfaceVST_AB.h"
#include "Keys_UIA.h"
#include "Region_GP.h"
#include "TestInstrument.h"
#include "UiaTestSupport.h"

namespace ZT::AB {
namespace {

struct EditorCounts {
    int made = 0;
    int live = 0;
    int opened = 0;
    int closed = 0;
};

class CountingEditor : public EditorUIA {
public:
    CountingEditor(EditorCounts& counts, int backend) : EditorUIA(nullptr), m_counts(counts), m_iBackend(backend) {
        ++counts.made;
        ++counts.live;
    }
    ~CountingEditor() override { --m_counts.live; }
    GP::Point getSize() const override { return GP::Point(120, 90); }
    int editorBackend() const override { return m_iBackend; }
    void update(GP::Region&) override {}
    void paint(UIA::Picture&, const GP::Region&, ePaintMode) override {}
    bool onViewEvent(uint32_t, UIA::EventData*) override { return false; }
    void cancelOverlays() override {}
    void setBackingScaleFactor(float) override {}
    void onViewOpened() override { ++m_counts.opened; }
    void onViewClosed() override { ++m_counts.closed; }

private:
    EditorCounts& m_counts;
    int m_iBackend;
};

class TestInterface : public InterfaceVST {
public:
    TestInterface(const ConfigVST2& config, EditorCounts& counts) : InterfaceVST(config), m_counts(counts) {}
    int backend = 0;

protected:
    Editor* createEditor() override { return new CountingEditor(m_counts, backend); }

private:
    EditorCounts& m_counts;
};

class InterfaceVSTEditorTest : public UIA::TEST::HeadlessLoopTest {
protected:
    void SetUp() override {
        UIA::DETAIL::Keys::init();
        GP::Region::init();
        ConfigVST2 cfg;
        cfg.m_hostCallback = &TEST::FakeHost::callback;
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
        if (fx) dispatch(effClose);
        GP::Region::deInit();
        UIA::DETAIL::Keys::deInit();
    }
    VstIntPtr dispatch(VstInt32 op, VstIntPtr value = 0, void* ptr = nullptr) {
        AEffect* e = fx->getAeffect();
        if (op == effClose) fx = nullptr;
        return e->dispatcher(e, op, 0, value, ptr, 0.f);
    }
    static void* windowId(uint64_t id) { return reinterpret_cast<void*>(uintptr_t(id)); }

    TEST::FakeHost host;
    EditorCounts counts;
    TestInterface* fx = nullptr;
};

TEST_F(InterfaceVSTEditorTest, RectangleTwiceMakesOneEditorOfItsSize) {
    EXPECT_TRUE(fx->getAeffect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 90);
    EXPECT_EQ(rect->right, 120);
    EXPECT_EQ(dispatch(effEditGetRect, 0, &rect), 1);
    EXPECT_EQ(counts.made, 1);
    EXPECT_EQ(dispatch(effEditGetRect, 0, nullptr), 0);
}

TEST_F(InterfaceVSTEditorTest, CloseDeletesTheEditorAndOpenMakesAFreshOne) {
    const uint64_t hostView = m_ws.createHostView({100, 100, 900, 700});
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, &rect);
    dispatch(effEditClose);
    EXPECT_EQ(counts.live, 0);
    EXPECT_EQ(fx->getEditorController(), nullptr);

    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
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
    EXPECT_EQ(dispatch(effEditOpen, 0, windowId(9999)), 0);
    EXPECT_EQ(counts.opened, 0);
    EXPECT_TRUE(m_ws.windows().empty());
    dispatch(effEditClose);
    EXPECT_EQ(counts.live, 0);
}

TEST_F(InterfaceVSTEditorTest, HostWindowGoneBeforeCloseLeavesTheInstanceWorking) {
    const uint64_t hostView = m_ws.createHostView({0, 0, 800, 600});
    ASSERT_EQ(dispatch(effEditOpen, 0, windowId(hostView)), 1);
    m_ws.destroyHostView(hostView);
    EXPECT_EQ(counts.closed, 1);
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
    dispatch(effClose);
    EXPECT_EQ(counts.live, 0);
    EXPECT_TRUE(m_ws.windows().empty());
}

TEST_F(InterfaceVSTEditorTest, EditorOfAnotherBackendIsNotHosted) {
    fx->backend = 1;
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effEditGetRect, 0, &rect), 0);
    EXPECT_EQ(counts.made, 1);
    EXPECT_EQ(counts.live, 0);
    EXPECT_EQ(fx->getEditorController(), nullptr);
}

TEST_F(InterfaceVSTEditorTest, ViewModeGoesThroughTheEditor) {
    uint32_t mode = 0;
    fx->setViewModeMask(2);
    EXPECT_FALSE(fx->getVendorSpecificProperty(InterfaceVST::ePropViewMode, &mode));
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, &rect);
    mode = 2;
    EXPECT_TRUE(fx->setVendorSpecificProperty(InterfaceVST::ePropViewMode, &mode, 4));
    mode = 0;
    EXPECT_TRUE(fx->getVendorSpecificProperty(InterfaceVST::ePropViewMode, &mode));
    EXPECT_EQ(mode, 2u);
}

}  // namespace
}  // namespace ZT::AB
