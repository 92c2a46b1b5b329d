// Form containers: placement, visibility, routing between forms, capture and the full container.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FormTestSupport.h"
#include "ResourceManager_TGK.h"
#include "SubFormControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using FormContainerTest = ToolkitTest;

// Drives a form container with probe forms that write every event they get into a shared log, and
// checks where forms are placed, which form receives an event and in which coordinates. Forms
// occupy slots in container coordinates; an incoming point is shifted into the slot of the
// receiving form for the call. The last two tests nest a second container inside a control and
// follow events down into it and invalid areas back up. Forms and containers are mostly locals, so
// some tests detach their forms explicitly before leaving.
TEST_F(FormContainerTest, FormsArePlacedBelowTheVisibleOnes)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(200, 100)), hidden("h", &log, GP::Point(200, 40)),
        b("b", &log, GP::Point(200, 50)), c("c", &log, GP::Point(200, 30));
    EXPECT_EQ(container.addForm(&a, true), 1u);
    container.addForm(&hidden, false);
    container.addForm(&b, true);
    container.addForm(&c, true);
    EXPECT_EQ(*container.getFormRect(a), GP::Rect(0, 0, 200, 100));
    // The hidden form is given a slot from 100 to 140, but b starts at 100 too, because a hidden
    // form does not push the next one down.
    EXPECT_EQ(*container.getFormRect(hidden), GP::Rect(0, 100, 200, 140));
    EXPECT_EQ(*container.getFormRect(b), GP::Rect(0, 100, 200, 150));
    EXPECT_EQ(*container.getFormRect(c), GP::Rect(0, 150, 200, 180));
    // 180 is 100 + 50 + 30; the 40 of the hidden form is not counted.
    EXPECT_EQ(container.getSize(), GP::Point(200, 180));
    EXPECT_EQ(a.getFormContainer(), &container);
    EXPECT_EQ(container.getFormAtIndex(3), &c);
    // Four forms fill indexes 0 to 3. Asking past the end gives null, both just past it and far
    // beyond the container's capacity.
    EXPECT_EQ(container.getFormAtIndex(4), nullptr);
    EXPECT_EQ(container.getFormAtIndex(1000), nullptr);
}

TEST_F(FormContainerTest, OverlappingFormsAnswerTheFirstAdded)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(100, 100)), b("b", &log, GP::Point(100, 100));
    container.addForm(&a, GP::Rect(0, 0, 100, 100), true);
    container.addForm(&b, GP::Rect(50, 50, 150, 150), true);
    // (60, 60) lies in both rectangles, and the form added first wins.
    EXPECT_EQ(container.getFormFromPoint(GP::Point(60, 60)), &a);
    EXPECT_EQ(container.getFormFromPoint(GP::Point(120, 120)), &b);
    // Right edges are exclusive: x 100 is already outside a, and y 10 is above b.
    EXPECT_EQ(container.getFormFromPoint(GP::Point(100, 10)), nullptr);
}

TEST_F(FormContainerTest, MoveAcrossFormsSendsLeaveEnterThenTheMove)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(100, 100)), b("b", &log, GP::Point(100, 100));
    container.addForm(&a, true);
    container.addForm(&b, true);
    auto m1 = moveTo(10, 10);
    container.sendEvent(UIA::kEventMouseMove, &m1);
    EXPECT_EQ(container.getHoverForm(), &a);
    // The first move is logged as well, so the log is emptied to leave just the crossing.
    log.events.clear();
    auto m2 = moveTo(10, 130);
    container.sendEvent(UIA::kEventMouseMove, &m2);
    // The form being left hears of it first, then the new one is entered, and the move itself
    // comes last.
    const std::vector<std::pair<std::string, uint32_t>> expected{{"a", 1005}, {"b", 1004}, {"b", 1002}};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(container.getHoverForm(), &b);
    // The slot of b starts at y 100, so 130 arrives as 30.
    EXPECT_EQ(b.lastPoint, GP::Point(10, 30));
    EXPECT_EQ(m2.point.y, 130);  // restored after the call
}

TEST_F(FormContainerTest, CaptureFormGetsEveryMouseEvent)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(100, 100)), b("b", &log, GP::Point(100, 100));
    container.addForm(&a, true);
    container.addForm(&b, true);
    EXPECT_TRUE(container.setMouseCapture(a));
    // A capture that is already held is refused, even to the form that holds it.
    EXPECT_FALSE(container.setMouseCapture(a));
    // This point lies in the slot of b, yet the capturing form must receive the press.
    auto p = press(10, 150);
    container.sendEvent(UIA::kEventMouseButton, &p);
    // Outside every slot the capture still applies. The slot of a starts at the origin, so the
    // point reaches it unchanged.
    auto m = moveTo(500, 500);
    container.sendEvent(UIA::kEventMouseMove, &m);
    EXPECT_EQ(log.namesFor(1000), std::vector<std::string>{"a"});
    EXPECT_EQ(log.namesFor(1002), std::vector<std::string>{"a"});
    EXPECT_EQ(a.lastPoint, GP::Point(500, 500));
    EXPECT_TRUE(container.releaseMouseCapture());
    // The second release finds nothing to release and says so.
    EXPECT_FALSE(container.releaseMouseCapture());
}

TEST_F(FormContainerTest, RemovingAFormHeldTwiceDropsBothSlots)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(10, 10)), b("b", &log, GP::Point(10, 10)), c("c", &log, GP::Point(10, 10));
    container.addForm(&a, true);
    container.addForm(&b, true);
    // The same form now takes two of the four slots. Removing it has to clear both and close the
    // gaps, leaving b and c at indexes 0 and 1; one slot left behind would still point to the
    // removed form.
    container.addForm(&a, true);
    container.addForm(&c, true);
    container.removeForm(&a);
    EXPECT_EQ(container.getFormCount(), 2u);
    EXPECT_EQ(container.getFormAtIndex(0), &b);
    EXPECT_EQ(container.getFormAtIndex(1), &c);
    EXPECT_FALSE(a.isVisible());
}

TEST_F(FormContainerTest, SwapVisibilityWithAnOutsiderHidesOnly)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(10, 10)), outsider("o", &log, GP::Point(10, 10));
    container.addForm(&a, true);
    // The outsider is not in the container, so it is neither shown nor adopted, while a is hidden
    // all the same.
    container.swapVisibility(a, outsider);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(outsider.isVisible());
    EXPECT_EQ(outsider.getFormContainer(), nullptr);
    // With the arguments reversed, the member form is the one to be shown, and the outsider does
    // not prevent that.
    container.swapVisibility(outsider, a);
    EXPECT_TRUE(a.isVisible());
}

TEST_F(FormContainerTest, FullContainerRefusesAnotherFormUntouched)
{
    EventLog log;
    TestContainer container;
    std::vector<std::unique_ptr<Form>> forms;
    for (uint32_t i = 0; i < FormContainer::kMaxForms; ++i) {
        forms.push_back(std::make_unique<Form>());
        // addForm() returns the number of forms after the call, which leaves 0 free to mean
        // refusal.
        EXPECT_EQ(container.addForm(forms.back().get(), GP::Rect(0, 0, 5, 5), true), i + 1);
    }
    Form extra;
    extra.resize(GP::Point(70, 80));
    // All three ways of adding must fail before they touch the form. Otherwise it would have taken
    // the 5 by 5 size, become visible or received id 7.
    EXPECT_EQ(container.addForm(&extra, GP::Rect(0, 0, 5, 5), true), 0u);
    EXPECT_EQ(container.addForm(&extra, true), 0u);
    EXPECT_EQ(container.createAndAddForm(&extra, 7, true), 0u);
    EXPECT_EQ(container.getFormCount(), 128u);
    EXPECT_EQ(extra.getFormContainer(), nullptr);
    EXPECT_EQ(extra.getVisibleSize(), GP::Point(70, 80));
    EXPECT_FALSE(extra.isVisible());
    EXPECT_EQ(extra.getID(), Form::kNoID);
    // The forms are destroyed before the container because they were declared after it, so the
    // container lets go of its pointers while they are still valid.
    container.resetForms();
}

TEST_F(FormContainerTest, KeysGoToFormsUntilOneAnswersAndTicksToVisibleForms)
{
    EventLog log;
    TestContainer container;
    ProbeForm a("a", &log, GP::Point(10, 10)), b("b", &log, GP::Point(10, 10)), hidden("h", &log, GP::Point(1, 1));
    // An answered key stops at this form, so b never sees it. The hidden form was added first but
    // is passed over.
    a.answers = true;
    container.addForm(&hidden, false);
    container.addForm(&a, true);
    container.addForm(&b, true);
    UIA::KeyDownEventData key;
    EXPECT_TRUE(container.sendEvent(1100, &key));
    EXPECT_EQ(log.namesFor(1100), std::vector<std::string>{"a"});
    UIA::EventData tick;
    // A tick is not stopped by an answer: a answers it too, and b still receives it.
    EXPECT_TRUE(container.sendEvent(2, &tick));
    EXPECT_EQ(log.namesFor(2), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FormContainerTest, SubFormPassesAPressIntoItsEmbeddedForm)
{
    EventLog log;
    ResourceManager rm;  // only handed on; nothing is loaded
    TestContainer container;
    Form owner;
    owner.setResourceManager(&rm);
    container.addForm(&owner, true);
    auto* sub = new SubFormControl();
    sub->setPosition(GP::Rect(10, 10, 110, 60));
    owner.addControl(sub);
    // The embedded form is asked for after init(), once the owner has its resource manager, its
    // container and the control.
    owner.init();
    Form* embedded = sub->getEmbeddedForm();
    ASSERT_NE(embedded, nullptr);
    // The embedded form takes the size of the control: 110 - 10 by 60 - 10.
    EXPECT_EQ(embedded->getVisibleSize(), GP::Point(100, 50));
    EXPECT_EQ(*sub->getContainer().getFormRect(*embedded), GP::Rect(0, 0, 100, 50));
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(sub->getContainer().getParent(), &container);
    auto* inner = new ProbeControl("inner", &log, GP::Rect(0, 0, 100, 50));
    embedded->addControl(inner);
    auto p = press(20, 30);
    container.sendEvent(UIA::kEventMouseButton, &p);
    EXPECT_EQ(log.namesFor(1000), std::vector<std::string>{"inner"});
    // The control starts at (10, 10), so the press at (20, 30) arrives as (10, 20). The caller's
    // event must hold its own point again afterwards.
    EXPECT_EQ(inner->lastPoint, GP::Point(10, 20));
    EXPECT_EQ(p.point.x, 20);

    // Ticks of the owner form reach the embedded form's timer listeners.
    inner->setTimer(4, 0);
    UIA::EventData tick;
    container.sendEvent(2, &tick);
    EXPECT_EQ(log.namesFor(2), std::vector<std::string>{"inner"});

    // The embedded form follows the control's size.
    sub->setPosition(GP::Rect(10, 10, 60, 40));
    // The new rectangle gives 60 - 10 by 40 - 10.
    EXPECT_EQ(embedded->getVisibleSize(), GP::Point(50, 30));
    // The owner form is a local that goes before the container, so it is detached while both
    // exist.
    container.removeForm(&owner);
}

// What a control of the embedded form invalidates reaches the owner's update region, in the
// owner's coordinates, once.
TEST_F(FormContainerTest, SubFormReportsWhatItsEmbeddedFormInvalidated)
{
    EventLog log;
    ResourceManager rm;
    TestContainer container;
    Form owner;
    owner.setResourceManager(&rm);
    container.addForm(&owner, true);
    auto* sub = new SubFormControl();
    sub->setPosition(GP::Rect(10, 10, 110, 60));
    owner.addControl(sub);
    owner.init();
    Form* embedded = sub->getEmbeddedForm();
    ASSERT_NE(embedded, nullptr);
    auto* inner = new ProbeControl("inner", &log, GP::Rect(20, 5, 40, 15));
    embedded->addControl(inner);
    // The first call collects what setting up the forms invalidated; the second one proves that
    // nothing is left, so that later results come from the explicit invalidations alone.
    GP::Region clean;
    owner.getInvalidRegion(clean, 0);
    GP::Region none;
    EXPECT_FALSE(owner.getInvalidRegion(none, 0));

    inner->invalidate(0);
    GP::Region region;
    ASSERT_TRUE(owner.getInvalidRegion(region, 0));
    // The control's rectangle (20, 5, 40, 15) moves by the (10, 10) of the embedding control.
    EXPECT_EQ(region.getBoundingBox(), GP::Rect(30, 15, 50, 25));
    GP::Region again;
    // Collecting clears the region in the embedded form too; otherwise the same area would be
    // reported and drawn again.
    EXPECT_FALSE(owner.getInvalidRegion(again, 0));

    // This area lies outside the inner control, so it checks an invalidation made on the embedded
    // form itself.
    embedded->invalidateRect(GP::Rect(0, 40, 5, 50));
    GP::Region area;
    ASSERT_TRUE(owner.getInvalidRegion(area, 0));
    EXPECT_EQ(area.getBoundingBox(), GP::Rect(10, 50, 15, 60));
    container.removeForm(&owner);
}

}  // namespace
}  // namespace ZT::TGK::TEST
