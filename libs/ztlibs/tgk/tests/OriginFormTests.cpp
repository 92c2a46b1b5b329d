// The list origin form: points shifted by the scroll origin, presses outside the work area
// turned into mouse-leave, drops never delivered, sizes and drawing with the origin.
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"
#include "OriginForm_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Passes events, rectangles and drawing through a DETAIL::OriginForm and checks them on the way in
// and out. The fixture builds the form from a work area, a scroll origin and a list position, puts
// it in a container and gives it one probe control that logs the events it receives. The expected
// numbers follow from those three values: the visible rectangle is the work area relative to the
// list's left top corner, and a point in the content is the visible point minus the origin.
class OriginFormTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        form = std::make_unique<DETAIL::OriginForm>(workArea, origin, listPosition);
        container.addForm(form.get(), true);
        form->init();
        // At 400 pixels high the probe reaches far beyond the 60 visible rows, so a point shifted
        // by the origin still hits it.
        probe = new ProbeControl("probe", &log, GP::Rect(0, 0, 100, 400));
        probe->setEnable(true);
        probe->setVisible(true);
        form->addControl(probe);
    }
    void TearDown() override
    {
        // Taken out of the container before it is destroyed, so the container does not keep a
        // pointer to a deleted form.
        container.removeForm(form.get());
        form.reset();
        ToolkitTest::TearDown();
    }
    GP::Rect workArea{20, 30, 100, 90};
    GP::Point origin{0, -30};
    GP::Rect listPosition{10, 20, 112, 100};
    EventLog log;
    TestContainer container;
    std::unique_ptr<DETAIL::OriginForm> form;
    ProbeControl* probe = nullptr;
};

TEST_F(OriginFormTest, ClickReachesTheFormShiftedByTheOrigin)
{
    const GP::Rect v = form->getVisibleRect();
    EXPECT_EQ(v, GP::Rect(10, 10, 90, 70));
    auto p = press(v.left + 5, v.top + 10);
    form->sendEvent(UIA::kEventMouseButton, &p);
    // The origin's y is -30, so a press at y 20 reaches the probe at 20 + 30 = 50, which is v.top
    // + 40.
    EXPECT_EQ(probe->lastPoint, GP::Point(v.left + 5, v.top + 40));
    EXPECT_EQ(p.point.y, v.top + 10) << "the point is moved back afterwards";
}

TEST_F(OriginFormTest, ClickOutsideGivesOnlyMouseLeaveAndDropsNeverArrive)
{
    // The probe must be hovered first, since only a hovered control can receive the mouse-leave
    // expected below.
    auto in = moveTo(20, 20);
    form->sendEvent(UIA::kEventMouseMove, &in);
    ASSERT_EQ(form->getHoverControl(), probe);
    log.events.clear();
    // x 95 lies beyond the visible right edge of 90.
    auto out = press(95, 20);
    EXPECT_FALSE(form->sendEvent(UIA::kEventMouseButton, &out));
    EXPECT_EQ(log.events, (std::vector<std::pair<std::string, uint32_t>>{{"probe", UIA::kEventMouseLeave}}));

    log.events.clear();
    UIA::MouseEventData drop;
    // This point is inside the visible rectangle, so the refusal is due to the kind of event and
    // not to the position.
    drop.point = {20, 20};
    EXPECT_FALSE(form->sendEvent(UIA::kEventDrop, &drop));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(OriginFormTest, SizesRegionsTranslationsAndAutomation)
{
    form->setVisibleSize(GP::Point(500, 500));
    // The requested 500 by 500 has no effect; the size stays that of the work area, 100 - 20 by 90
    // - 30.
    EXPECT_EQ(form->getVisibleSize(), GP::Point(80, 60));

    GP::Point p(5, 5);
    form->translatePointToWindow(p);
    EXPECT_EQ(p, GP::Point(5, -25));

    GP::Region opaque;
    EXPECT_TRUE(form->getOpaqueRegion(opaque));
    EXPECT_EQ(opaque.getBoundingBox(), GP::Rect(0, 0, 90, 70));

    probe->setAutomationID(3);
    int id = -1;
    EXPECT_EQ(form->getAutomationControlUnderPoint(GP::Point(20, 20), id), probe);
    EXPECT_EQ(id, 3);

    GP::Region invalid;
    form->getInvalidRegion(invalid, 0xFFFF);  // the first collection is the whole form
    form->invalidateRect(GP::Rect(0, 35, 50, 45));
    GP::Region part;
    ASSERT_TRUE(form->getInvalidRegion(part, 0xFFFF));
    // Rows 35 to 45 move up by 30 to 5 to 15, and the visible rectangle then cuts the top to 10
    // and the left to 10.
    EXPECT_EQ(part.getBoundingBox(), GP::Rect(10, 10, 50, 15)) << "moved by the origin and cut to the work area";
}

TEST_F(OriginFormTest, DrawsShiftedAndCutToTheWorkArea)
{
    form->getBackground().setDrawMode(DETAIL::PanelItem::eColour);
    form->getBackground().setColour(0xFF00FF00);
    UIA::Picture pic;
    ASSERT_TRUE(pic.setSize(120, 100, false));
    pic.clear(0xFF000000);
    // The update region is larger than the work area, so the untouched pixels outside it show the
    // form's own clipping.
    form->onDraw(pic, GP::Region(GP::Rect(0, 0, 500, 500)));
    EXPECT_EQ(pic.getPixelUC(10, 10), 0xFF00FF00u);
    EXPECT_EQ(pic.getPixelUC(89, 69), 0xFF00FF00u);
    EXPECT_EQ(pic.getPixelUC(9, 10), 0xFF000000u);
    EXPECT_EQ(pic.getPixelUC(90, 69), 0xFF000000u);
    EXPECT_FALSE(pic.isClipActive());
    EXPECT_EQ(pic.getOrigin(), GP::Point(0, 0));
}

}  // namespace
}  // namespace ZT::TGK::TEST
