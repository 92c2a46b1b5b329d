// The framework form manager: the main form and its resources, overlays in the header
// resources, and the controller-integration view.
#include <gtest/gtest.h>

#include "ComponentContainerControl_EFK.h"
#include "FormManager_EFK.h"
#include "GuiTestSupport.h"
#include "HintSelector_EFK.h"
#include "LabelControl_TGK.h"
#include "MainFormBase_EFK.h"

namespace ZT::EFK::GUI::TEST {
namespace {

// The tests drive a FormManager over a window-less TestFrame and a MainFormBase, and check
// initialisation, overlays, the integration view and click hints. SetUp makes the manager and the
// frame, but the form exists only after a test calls open(), so a test can also look at a manager
// that has none. Two small control subclasses help: one records which resource manager the form
// offers when it initialises the control, the other turns click hints on. Pointer input goes in
// through the manager's sendEvent and not to the control itself.
class ResourceProbe : public ZT::TGK::LabelControl {
public:
    void onInit(ZT::TGK::Form* form) override
    {
        seen = form != nullptr ? form->getResourceManager() : nullptr;
        LabelControl::onInit(form);
    }
    ZT::TGK::ResourceManager* seen = nullptr;
};

class ClickHintSelector : public HintSelector {
public:
    // With this flag set a press shows the hint; a move alone only registers the control as hint
    // owner, which the click hint test checks step by step.
    ClickHintSelector() { m_bClickHint = true; }
};

class FormManagerEFKTest : public EditorGuiTest {
protected:
    void SetUp() override
    {
        EditorGuiTest::SetUp();
        ASSERT_TRUE(instance.ok);
        manager = new FormManager();
        // The second argument makes the frame the owner of the manager, which is why nothing here
        // deletes the raw pointer.
        frame = std::make_unique<TestFrame>(manager, true);
        manager->setManagerContainer(frame.get());
    }
    void TearDown() override
    {
        // A test that never called open() has no form to detach. Otherwise the manager must let go
        // of the form before form.reset() destroys it, and the frame goes after the form because
        // it takes the manager with it.
        if (form) {
            manager->deInit();
            manager->resetForms();
        }
        form.reset();
        frame.reset();
        EditorGuiTest::TearDown();
    }
    void open()
    {
        // The fixture keeps ownership and hands the manager a plain pointer, so the form has to
        // live until the manager's deInit.
        form = std::make_unique<MainFormBase>(instance.mgr);
        manager->init(form.get(), nullptr);
    }

    ViewInstance instance;
    FormManager* manager = nullptr;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<MainFormBase> form;
};

TEST_F(FormManagerEFKTest, InitWithoutAFormMakesNothing)
{
    manager->init(nullptr, nullptr);
    EXPECT_EQ(manager->getFormCount(), 0u);
    EXPECT_EQ(manager->getMainResourceManager(), nullptr);
    EXPECT_EQ(manager->getMainForm(), nullptr);
}

TEST_F(FormManagerEFKTest, InitGivesTheMainFormItsOwnSharedResourcesAndManagesIt)
{
    open();
    ASSERT_NE(manager->getMainResourceManager(), nullptr);
    EXPECT_TRUE(manager->getMainResourceManager()->isInitialized());  // tables 1 and 1
    EXPECT_EQ(form->getResourceManager(), manager->getMainResourceManager());
    EXPECT_EQ(manager->getFormCount(), 1u);
    EXPECT_EQ(manager->getFormAtIndex(0), form.get());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isInitialized());
}

TEST_F(FormManagerEFKTest, OverlayResolvesInHeaderResourcesAndLeavesTheContainersOwn)
{
    open();
    ZT::TGK::ResourceManager before;
    frame->setResourceManager(&before);
    ResourceProbe popup;
    popup.setID(77);
    // Starts hidden, so the visibility checked below can only come from showOverlayControl.
    popup.setVisible(false);
    ASSERT_TRUE(manager->showOverlayControl(popup));
    EXPECT_EQ(popup.seen, form->getHeaderResourceManager());
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(frame->getResourceManager(), &before);
    manager->hideOverlayControl();
    // The frame outlives the local resource manager, so its address must not stay behind in the
    // frame.
    frame->setResourceManager(nullptr);
}

TEST_F(FormManagerEFKTest, IntegrationViewOf400By300Is396WideWithoutHeader)
{
    open();
    const int header = form->getHeaderContainer()->getPosition().bottom;
    ASSERT_GT(header, 0);
    // The height adds up, header plus the view's 300, while the width is the larger of the two:
    // 500 against 400.
    EXPECT_EQ(form->getVisibleSize(), GP::Point(500, header + 300));  // the header is wider

    manager->setHVXViewVisible(true);
    EXPECT_FALSE(form->getHeaderContainer()->isVisible());
    EXPECT_EQ(form->getVisibleSize(), GP::Point(396, 298));
    // The container keeps its 400 by 300 but starts at x = -2, so two columns fall off the left.
    // With 396 by 298 visible, two more columns are cut at the right and two rows at the bottom.
    EXPECT_EQ(form->getViewContainer()->getPosition(), GP::Rect(-2, 0, 398, 300));
    EXPECT_EQ(manager->getSize(), GP::Point(396, 298));

    manager->setHVXViewVisible(false);
    EXPECT_TRUE(form->getHeaderContainer()->isVisible());
    EXPECT_EQ(form->getViewContainer()->getPosition(), GP::Rect(0, header, 400, header + 300));
    // After the round trip the expected width is the view's 400, not the 500 measured before the
    // switch.
    EXPECT_EQ(form->getVisibleSize(), GP::Point(400, header + 300));
}

TEST_F(FormManagerEFKTest, ClickHintShowsBelowThePointerAndHidesOnReleaseOrLeaving)
{
    open();
    auto* owner = new ClickHintSelector();
    owner->setID(500);
    owner->setPosition(GP::Rect(410, 40, 460, 60));  // beside the 400-wide view
    owner->setHint("Gain 3 dB");
    form->addControl(owner);
    auto move = [this](int x, int y) {
        ZT::UIA::MouseMoveEventData d;
        d.point = {x, y};
        manager->sendEvent(ZT::UIA::kEventMouseMove, &d);
    };
    auto button = [this](int x, int y, ZT::UIA::eMouseButtonState state) {
        ZT::UIA::MouseButtonEventData d;
        d.point = {x, y};
        d.state = state;
        manager->sendEvent(ZT::UIA::kEventMouseButton, &d);
    };

    move(420, 50);
    EXPECT_EQ(manager->getHintOwner(), owner);  // registered on the move, not shown yet
    EXPECT_EQ(manager->getDisplayedHint(), nullptr);
    button(420, 50, ZT::UIA::kMouseDown);
    ASSERT_EQ(manager->getDisplayedHint(), &manager->getHintDisplay());
    EXPECT_TRUE(manager->getOverlayForm().isVisible());
    EXPECT_EQ(manager->getHintDisplay().getText(), "Gain 3 dB");
    const GP::Rect shown = manager->getHintDisplay().getPosition();
    EXPECT_EQ(shown.left, 420);
    // The hint starts at the pointer's x and 20 pixels below its y: 50 + 20 = 70.
    EXPECT_EQ(shown.top, 70);
    EXPECT_GE(shown.right - shown.left, 12);
    EXPECT_LE(shown.right - shown.left, 305);
    button(420, 50, ZT::UIA::kMouseUp);
    EXPECT_EQ(manager->getDisplayedHint(), nullptr);
    EXPECT_FALSE(manager->getOverlayForm().isVisible());
    EXPECT_EQ(manager->getHintOwner(), nullptr);

    // Shown again, then the pointer leaves the owner's rectangle (right edge excluded).
    move(420, 50);
    // Shown by a direct call with no button down, so no release can be what hides it afterwards.
    manager->displayHint();
    ASSERT_EQ(manager->getDisplayedHint(), &manager->getHintDisplay());
    // The owner covers x from 410 to 459, so this is its last column and the move to 460 is the
    // first one outside.
    move(459, 50);
    EXPECT_EQ(manager->getDisplayedHint(), &manager->getHintDisplay());
    move(460, 50);
    EXPECT_EQ(manager->getDisplayedHint(), nullptr);
}

}  // namespace
}  // namespace ZT::EFK::GUI::TEST
