// The stacked form: one current page, page selection and removal, sizes, events and drawing.
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"
#include "StackedForm_TGK.h"
#include "StackedSubFormControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Builds a StackedForm of 100 x 80 inside a container and checks that one page at a time is
// visible, gets the events and is the page returned to after a removal. Ownership runs downwards:
// the container owns the stacked form, which owns its pages, so tests pass raw pointers and delete
// nothing. The pages write to a shared log, declared first so that it outlives them.
class StackedFormTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        stacked = new StackedForm();
        stacked->resize(GP::Point(100, 80));
        stacked->setOwnsForms(true);
        container.setOwnsForms(true);
        container.addForm(stacked, true);
    }
    void TearDown() override
    {
        // Frees the stacked form and its pages while the toolkit is still up.
        container.resetForms();
        ToolkitTest::TearDown();
    }
    // The result has no owner until it is passed to addForm.
    ProbeForm* page(const std::string& name, uint32_t id)
    {
        auto* p = new ProbeForm(name, &log, GP::Point(100, 80));
        p->setID(id);
        return p;
    }
    EventLog log;
    TestContainer container;
    StackedForm* stacked = nullptr;
};

// Adding b as selected hides a, while c joins without being shown. Selecting c remembers b's id 2;
// removing c goes back to b and uses that memory up, hence -1. An unknown id changes nothing.
TEST_F(StackedFormTest, ThreePagesSelectionAndRemovalReturnToThePreviousPage)
{
    ProbeForm* a = page("a", 1);
    ProbeForm* b = page("b", 2);
    ProbeForm* c = page("c", 3);
    stacked->addForm(a, true);
    stacked->addForm(b, true);
    stacked->addForm(c, false);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(stacked->getCurrentPage(), b);
    stacked->selectForm(3);
    EXPECT_EQ(stacked->getCurrentPage(), c);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(stacked->getPreviousPageID(), 2);
    stacked->removeForm(c);
    EXPECT_EQ(stacked->getCurrentPage(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(stacked->getPreviousPageID(), -1);
    EXPECT_EQ(stacked->getFormCount(), 2u);
    stacked->selectForm(99);  // no such page
    EXPECT_EQ(stacked->getCurrentPage(), b);
}

TEST_F(StackedFormTest, RemovingTheOnlyPageLeavesNoneAndRepaintsTheWholeForm)
{
    ProbeForm* a = page("a", 1);
    stacked->addForm(a, true);
    // Takes the area left over from adding the page, so the second query shows only what the
    // removal invalidated.
    GP::Region drop;
    stacked->getInvalidRegion(drop, 0);
    stacked->removeForm(a);
    EXPECT_EQ(stacked->getCurrentPage(), nullptr);
    GP::Region region;
    EXPECT_TRUE(stacked->getInvalidRegion(region, 0));
    EXPECT_EQ(region.getBoundingBox(), GP::Rect(0, 0, 100, 80));
}

// The hidden page is resized too, so it already fits when it is selected later.
TEST_F(StackedFormTest, ResizingTheStackedFormResizesEveryPage)
{
    ProbeForm* a = page("a", 1);
    ProbeForm* b = page("b", 2);
    stacked->addForm(a, true);
    stacked->addForm(b, false);
    stacked->resize(GP::Point(140, 60));
    EXPECT_EQ(a->getVisibleSize(), GP::Point(140, 60));
    EXPECT_EQ(b->getVisibleSize(), GP::Point(140, 60));
}

TEST_F(StackedFormTest, EventsGoToTheCurrentPageOnly)
{
    auto move = moveTo(5, 5);
    EXPECT_FALSE(stacked->sendEvent(UIA::kEventMouseMove, &move));  // no pages
    ProbeForm* a = page("a", 1);
    ProbeForm* b = page("b", 2);
    b->answers = true;
    stacked->addForm(a, false);
    stacked->addForm(b, true);
    // Adding and selecting pages may log events of their own; only the move is of interest.
    log.events.clear();
    EXPECT_TRUE(stacked->sendEvent(UIA::kEventMouseMove, &move));
    EXPECT_EQ(log.namesFor(UIA::kEventMouseMove), (std::vector<std::string>{"b"}));
}

// The stacked form passes page notifications on to its container. The page lies at its origin, so
// translating (3, 4) adds nothing at either level.
TEST_F(StackedFormTest, PageNotificationsReachTheParentAsTheStackedForm)
{
    ProbeForm* a = page("a", 1);
    stacked->addForm(a, true);
    ProbeControl control("c", &log);
    stacked->onControlSelected(control, *a, true);
    ASSERT_EQ(container.selections.size(), 1u);
    EXPECT_EQ(container.selections[0].first, &control);
    GP::Point p(3, 4);
    EXPECT_TRUE(stacked->translatePointFormToWindow(*a, p));
    EXPECT_EQ(p, GP::Point(3, 4));  // the stacked form sits at the container's origin
}

// Both created objects belong to the caller, hence the two unique_ptrs. The embedded form is made
// in code, so the form id stays 0.
TEST_F(StackedFormTest, StackedSubFormIsRegisteredAndEmbedsAStackedForm)
{
    std::unique_ptr<Control> control(Control::createObject("StackedSubForm"));
    ASSERT_NE(control, nullptr);
    auto* sub = dynamic_cast<StackedSubFormControl*>(control.get());
    ASSERT_NE(sub, nullptr);
    std::unique_ptr<Form> embedded(sub->onCreateEmbeddedForm());
    EXPECT_NE(dynamic_cast<StackedForm*>(embedded.get()), nullptr);
    EXPECT_EQ(sub->getEmbeddedFormID(), 0u);
}

}  // namespace
}  // namespace ZT::TGK::TEST
