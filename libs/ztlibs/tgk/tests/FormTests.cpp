// Forms built in code: layer order, initialisation, resizing and layout, invalidation,
// opaque regions and culling.
#include <gtest/gtest.h>

#include "FormTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using FormTest = ToolkitTest;

// The list runs from back to front. The cast is unchecked, so the form may hold nothing but
// ProbeControls.
std::vector<std::string> order(const Form& form)
{
    std::vector<std::string> names;
    for (const Control* c : form.getControls())
        names.push_back(static_cast<const ProbeControl*>(c)->m_name);
    return names;
}

TEST_F(FormTest, ControlsAreOrderedByLayerAndFrontControlMovesWithinItsLayer)
{
    Form form;
    auto* a = new ProbeControl("a3", nullptr, GP::Rect(0, 0, 10, 10), 3);
    form.addControl(a);
    form.addControl(new ProbeControl("b1", nullptr, GP::Rect(0, 0, 10, 10), 1));
    form.addControl(new ProbeControl("c3", nullptr, GP::Rect(0, 0, 10, 10), 3));
    form.addControl(new ProbeControl("d0", nullptr, GP::Rect(0, 0, 10, 10), 0));
    // The list is sorted by layer from 0 upwards, and controls of equal layer keep the order in
    // which they were added, so a3 stays before c3.
    EXPECT_EQ(order(form), (std::vector<std::string>{"d0", "b1", "a3", "c3"}));
    a->frontOfLayer();  // the form is not set until init: nothing
    form.init();
    a->frontOfLayer();
    // The control moves behind c3 in the list, which puts it in front on screen, but it does not
    // leave layer 3.
    EXPECT_EQ(order(form), (std::vector<std::string>{"d0", "b1", "c3", "a3"}));
    // Changing the layer places the control at the front end of its new layer, so it comes after
    // d0 and not before it.
    a->setFormLayer(0);
    EXPECT_EQ(order(form), (std::vector<std::string>{"d0", "a3", "b1", "c3"}));
    for (const Control* c : form.getControls()) {
        EXPECT_TRUE(c->isEnabled());
        EXPECT_TRUE(c->isVisible());
    }
}

TEST_F(FormTest, ControlsGetOnInitExactlyOnce)
{
    Form form;
    auto* early = new ProbeControl("early", nullptr);
    form.addControl(early);
    // Adding to a form that is not initialised defers onInit until init is called.
    EXPECT_EQ(early->initCount, 0);
    form.init();
    EXPECT_EQ(early->initCount, 1);
    auto* late = new ProbeControl("late", nullptr);
    form.addControl(late);
    // In an initialised form, addControl itself triggers onInit, since no later init would do so.
    EXPECT_EQ(late->initCount, 1);
    form.init();  // already initialised: no second onInit
    EXPECT_EQ(early->initCount, 1);
    EXPECT_EQ(late->getForm(), &form);
}

TEST_F(FormTest, ResizableFormKeepsItsMinimumAndLaysOutFromTheOldSize)
{
    Form form;
    auto* c = new ProbeControl("c", nullptr, GP::Rect(10, 10, 50, 50));
    // Both halves of the value are 1, which stretches the control in both directions.
    c->setLayoutAnchors(0x11);
    form.addControl(c);
    form.setResizable(true, GP::Point(200, 100));
    form.init();
    // The width 150 is raised to the minimum of 200, so the form changes from 300 by 200 to 200 by
    // 300. The control's right edge moves by -100 to -50 and its bottom by +100 to 150. The right
    // edge may end up left of the left edge: layout does not clamp it.
    form.resize(GP::Point(150, 300));
    EXPECT_EQ(form.getVisibleSize(), GP::Point(200, 300));
    EXPECT_EQ(c->getPosition(), GP::Rect(10, 10, 50 - 100, 150));
    GP::Region r;
    // Read just to empty the region, so that what is found after the next resize comes from that
    // resize alone.
    form.getInvalidRegion(r, 0);
    // The same size again must neither invalidate anything nor move the control a second time.
    form.resize(GP::Point(200, 300));
    GP::Region again;
    EXPECT_FALSE(form.getInvalidRegion(again, 0));
    EXPECT_EQ(c->getPosition(), GP::Rect(10, 10, -50, 150));
}

TEST_F(FormTest, LayoutAnchorsFollowTheResize)
{
    // The low hex digit governs the horizontal direction and the high one the vertical. In both, 0
    // leaves the edges alone, 1 stretches, 2 follows the far edge and 3 stays centred.
    struct Case {
        uint32_t anchors;
        GP::Rect expected;
    } cases[] = {
        {0x12, GP::Rect(110, 20, 140, 100)},  // right-anchored, vertically stretching
        {0x21, GP::Rect(10, 80, 140, 100)},   // stretches, bottom-anchored
        {0x33, GP::Rect(60, 50, 90, 70)},     // stays centred
        {0x00, GP::Rect(10, 20, 40, 40)},     // not moved
        {0x44, GP::Rect(10, 20, 40, 40)},     // unknown anchors: not moved
    };
    for (const Case& c : cases) {
        Form form;
        auto* control = new ProbeControl("c", nullptr, GP::Rect(10, 20, 40, 40));
        control->setLayoutAnchors(c.anchors);
        form.addControl(control);
        form.setResizable(true, GP::Point(0, 0));
        form.init();
        // The form grows from 300 by 200 to 400 by 260, that is by 100 and 60. An edge that
        // follows the far side moves by the full amount, so 0x12 takes the left edge from 10 to
        // 110. A centred control moves by half, so 0x33 takes (10, 20) to (60, 50).
        form.resize(GP::Point(400, 260));
        EXPECT_EQ(control->getPosition(), c.expected) << std::hex << c.anchors;
    }
}

TEST_F(FormTest, InvalidRegionIsConsumedByReading)
{
    Form form;
    auto* c = new ProbeControl("c", nullptr, GP::Rect(5, 5, 15, 15));
    form.addControl(c);
    form.init();
    form.invalidate(0);
    GP::Region first;
    // Reading hands over the pending area and clears it, together with the aspects of the visible
    // control, so a second read finds nothing.
    EXPECT_TRUE(form.getInvalidRegion(first, 0));
    EXPECT_EQ(first.getBoundingBox(), GP::Rect(0, 0, 300, 200));
    EXPECT_EQ(c->getInvalidAspects(), 0u);
    GP::Region second;
    EXPECT_FALSE(form.getInvalidRegion(second, 0));
    EXPECT_TRUE(second.isEmpty());

    c->invalidate(4);
    form.invalidateRect(GP::Rect(100, 100, 110, 110));
    GP::Region third;
    EXPECT_TRUE(form.getInvalidRegion(third, 0));
    EXPECT_EQ(third.getBoundingBox(), GP::Rect(5, 5, 110, 110));
    // The region holds two separate rectangles. The space between them lies inside the bounding
    // box but is not due for repainting.
    EXPECT_EQ(third.testRect(GP::Rect(20, 20, 90, 90)), GP::Region::eOutside);
}

TEST_F(FormTest, HiddenControlsKeepTheirAspects)
{
    Form form;
    auto* c = new ProbeControl("c", nullptr, GP::Rect(5, 5, 15, 15));
    form.addControl(c);
    form.init();
    GP::Region r;
    // Empties what init left pending, so the region read later is due to the hiding.
    form.getInvalidRegion(r, 0);
    c->setVisible(false);
    c->invalidate(2);
    GP::Region hidden;
    EXPECT_TRUE(form.getInvalidRegion(hidden, 0));  // the old rectangle is repainted
    // Reading clears the aspects of visible controls only; those of a hidden one stay pending.
    EXPECT_EQ(c->getInvalidAspects(), 2u);
}

TEST_F(FormTest, Mode2CullsControlsCoveredByOpaqueHigherLayers)
{
    Form form;
    auto* back = new ProbeControl("back", nullptr, GP::Rect(10, 10, 40, 40), 2);
    // Covers back completely, since 10 to 40 lies within 0 to 50 both ways, and is itself covered
    // by overTop.
    auto* cover = new OpaqueProbe("cover", nullptr, GP::Rect(0, 0, 50, 50), 5);
    auto* top = new ProbeControl("top", nullptr, GP::Rect(10, 10, 40, 40), 6);
    auto* overTop = new OpaqueProbe("overTop", nullptr, GP::Rect(0, 0, 50, 50), 6);
    form.addControl(back);
    form.addControl(cover);
    form.addControl(top);
    form.addControl(overTop);
    form.init();
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(300, 200, false));
    GP::Region all(GP::Rect(0, 0, 300, 200));
    form.onDraw(picture, all);
    EXPECT_EQ(back->drawCount, 0);
    EXPECT_EQ(cover->drawCount, 0);  // covered by the layer-6 opaque control
    // Covered by overTop just as cover is, yet painted: being in layer 6 is what spares it.
    EXPECT_EQ(top->drawCount, 1);    // layer 6 is never culled
    EXPECT_EQ(overTop->drawCount, 1);

    // Mode 0 turns the culling off, so back is painted for the first time although nothing has
    // moved.
    form.setORBMode(0);
    form.onDraw(picture, all);
    EXPECT_EQ(back->drawCount, 1);
}

TEST_F(FormTest, PartlyCoveredControlIsStillPainted)
{
    Form form;
    auto* back = new ProbeControl("back", nullptr, GP::Rect(10, 10, 40, 40), 2);
    form.addControl(back);
    // The cover ends at x = 30 while back reaches to 40, so a strip 10 wide still shows and back
    // has to be painted.
    form.addControl(new OpaqueProbe("cover", nullptr, GP::Rect(0, 0, 30, 50), 5));
    form.init();
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(300, 200, false));
    form.onDraw(picture, GP::Region(GP::Rect(0, 0, 300, 200)));
    EXPECT_EQ(back->drawCount, 1);
}

TEST_F(FormTest, TransparencyFollowsTheBackground)
{
    struct Case {
        uint32_t mode;
        uint32_t colour;
        bool transparent;
    } cases[] = {{1, 0x80FFFFFF, true}, {1, 0xFF000000, false}, {0, 0xFF000000, true}, {2, 0xFF000000, false}};
    for (const Case& c : cases) {
        Form form;
        form.getBackground().setDrawMode(c.mode);
        form.getBackground().setColour(c.colour);
        form.init();
        EXPECT_EQ(form.isTransparent(), c.transparent) << c.mode << " " << std::hex << c.colour;
    }
}

TEST_F(FormTest, OpaqueRegionByMode)
{
    Form opaque;
    opaque.getBackground().setColour(0xFF000000);
    opaque.init();
    GP::Region r;
    EXPECT_TRUE(opaque.getOpaqueRegion(r));
    // An opaque background answers for the whole form at its default size, with no controls
    // needed.
    EXPECT_EQ(r.getBoundingBox(), GP::Rect(0, 0, 300, 200));

    Form clear;
    clear.getBackground().setDrawMode(0);
    // With the background off, this control is the sole source of an opaque area, so the region
    // must be exactly its rectangle.
    clear.addControl(new OpaqueProbe("o", nullptr, GP::Rect(1, 2, 3, 4)));
    clear.init();
    for (uint32_t mode : {0u, 1u, 2u}) {
        clear.setORBMode(mode);
        GP::Region got;
        const bool answered = clear.getOpaqueRegion(got);
        // In mode 0 the form does not look at its controls and gives no answer; modes 1 and 2 both
        // report the control.
        EXPECT_EQ(answered, mode != 0) << mode;
        if (answered) {
            EXPECT_EQ(got.getBoundingBox(), GP::Rect(1, 2, 3, 4));
        }
    }
}

TEST_F(FormTest, BackgroundIsPaintedOnlyOutsideOpaqueControls)
{
    Form form;
    form.getBackground().setColour(0xFF112233);
    // Spans the upper half of the default 300 by 200 form, down to y = 100.
    auto* c = new OpaqueProbe("o", nullptr, GP::Rect(0, 0, 300, 100));
    form.addControl(c);
    form.init();
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(300, 200, false));
    picture.clear(0xFF000000);
    GP::Region top(GP::Rect(0, 0, 300, 100));
    form.onDraw(picture, top);
    // The black from clear is still there: the form left out its background under the opaque
    // control, and the probe itself paints nothing. A background painted everywhere would give
    // 0xFF112233 here.
    EXPECT_EQ(picture.getPixelUC(5, 5), 0xFF000000u);
    GP::Region bottom(GP::Rect(0, 100, 300, 200));
    form.onDraw(picture, bottom);
    EXPECT_EQ(picture.getPixelUC(5, 150), 0xFF112233u);
}

TEST_F(FormTest, RemovalReleasesRolesAndDetachHandsTheControlBack)
{
    // Declared before the form, so it is destroyed after it.
    TestContainer container;
    Form form;
    container.addForm(&form, true);
    auto* a = new ProbeControl("a", nullptr, GP::Rect(0, 0, 50, 50));
    a->setID(1);
    auto* b = new ProbeControl("b", nullptr, GP::Rect(0, 0, 50, 50));
    b->setID(2);
    form.addControl(a);
    form.addControl(b);
    form.init();
    // The capture is recorded in two places, the control in the form and the form in the
    // container.
    b->setMouseCapture();
    EXPECT_EQ(container.getCaptureForm(), &form);
    // Deletes b, so b must not be used from here on. Both capture records have to be cleared, or
    // later mouse events would be sent to a deleted control.
    form.removeControl(2);
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    EXPECT_EQ(container.getCaptureForm(), nullptr);
    EXPECT_EQ(form.getControl(2), nullptr);
    // Unlike removeControl, this returns the control alive and gives ownership back, so the test
    // has to delete it.
    Control* detached = form.detachControl(1);
    ASSERT_EQ(detached, a);
    EXPECT_EQ(detached->getForm(), nullptr);
    delete detached;
    form.removeControl(99);  // unknown id: nothing
    container.removeForm(&form);
}

TEST_F(FormTest, AutomationLookupsWalkFrontFirstAndSkipNegativeIDs)
{
    Form form;
    auto* back = new ProbeControl("back", nullptr, GP::Rect(0, 0, 50, 50));
    back->setAutomationID(4);
    // Left without an automation id, so the lookup by point passes through it to back, although it
    // lies in front.
    auto* front = new ProbeControl("front", nullptr, GP::Rect(0, 0, 50, 50));
    auto* disabled = new ProbeControl("disabled", nullptr, GP::Rect(0, 0, 50, 50), 5);
    disabled->setAutomationID(9);
    form.addControl(back);
    form.addControl(front);
    form.addControl(disabled);
    // A disabled control is skipped by the lookup by point but is still found by its id.
    disabled->setEnable(false);
    int id = -1;
    EXPECT_EQ(form.getAutomationControlUnderPoint(GP::Point(10, 10), id), back);
    EXPECT_EQ(id, 4);
    // x = 60 lies outside the 50 wide rectangles, so nothing is found.
    EXPECT_EQ(form.getAutomationControlUnderPoint(GP::Point(60, 10), id), nullptr);
    EXPECT_EQ(form.getControlWithAutomationID(9), disabled);
    EXPECT_EQ(form.getControlWithAutomationID(4), back);
    // A negative id means that there is none, so it must not match a control like front.
    EXPECT_EQ(form.getControlWithAutomationID(-1), nullptr);
    EXPECT_EQ(form.getControlWithAutomationID(5), nullptr);
}

}  // namespace
}  // namespace ZT::TGK::TEST
