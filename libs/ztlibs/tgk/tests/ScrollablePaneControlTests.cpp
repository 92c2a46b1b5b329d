// The pane control in a form: layout on moves and draws, presses on bars kept from the form's
// selection, timers, and no timer left behind when the control goes mid-repeat.
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"
#include "ScrollablePaneControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// A pane whose content size the test sets freely and which counts layouts and events before
// passing them to the real pane, so its behaviour stays intact.
class ContentControl : public ScrollablePaneControl {
public:
    ContentControl(int w, int h) : contentW(w), contentH(h) { setHighlightable(true); }
    void getTotalSize(int& w, int& h) const override
    {
        w = contentW;
        h = contentH;
    }
    void recalcLayout() override
    {
        ++layouts;
        ScrollablePaneControl::recalcLayout();
    }
    bool onEvent(uint32_t id, UIA::EventData* data) override
    {
        if (id == UIA::kEventTimer)
            ++ticks;
        if (alive != nullptr)
            ++*alive;
        return ScrollablePaneControl::onEvent(id, data);
    }
    // Read afresh by getTotalSize() on each call. Changing them triggers no layout by itself.
    int contentW, contentH;
    int layouts = 0;
    int ticks = 0;
    // Points to a counter owned by the test, which can therefore still be read once the control is
    // gone. Null switches the counting off.
    int* alive = nullptr;
};

class PaneControlTest : public FormInContainerTest {
protected:
    ContentControl* add(int w, int h, GP::Rect rect, uint32_t id = 1)
    {
        auto* c = new ContentControl(w, h);
        c->setID(id);
        c->setPosition(rect);
        c->setEnable(true);
        c->setVisible(true);
        form->addControl(c);
        return c;
    }
};

TEST_F(PaneControlTest, LaysOutOnMovesAndBeforeEveryDraw)
{
    auto* c = add(80, 90, GP::Rect(0, 0, 100, 100));
    // Setting up the control may already have caused layouts, so the test compares with this
    // baseline instead of a fixed number.
    const int before = c->layouts;
    c->setPosition(GP::Rect(10, 10, 110, 110));
    c->setPosition(GP::Rect(10, 10, 110, 110));
    EXPECT_EQ(c->layouts, before + 1) << "the same position twice lays out once";
    EXPECT_FALSE(c->isVertShown());
    // The 80 x 90 content fits into 100 x 100, so no bar takes space and the work area is the
    // whole position, in the form's coordinates.
    EXPECT_EQ(c->getWorkArea(), GP::Rect(10, 10, 110, 110));

    c->contentH = 400;  // grew without telling: the next draw shows the bar
    UIA::Picture pic;
    ASSERT_TRUE(pic.setSize(120, 120, false));
    pic.clear(0xFF000000);
    c->onDraw(pic);
    EXPECT_TRUE(c->isVertShown());
    // The control spans x from 10 to 110, so x = 101 is on the bar at its right edge. The pixel at
    // (50, 50) is in the work area, which the pane leaves unpainted.
    EXPECT_EQ(pic.getPixelUC(101, 20), ScrollablePaneControl::kDefaultHandleColour);
    EXPECT_EQ(pic.getPixelUC(50, 50), 0xFF000000u);
    // The picture belongs to the caller, so a clip set while drawing must not remain on it.
    EXPECT_FALSE(pic.isClipActive());
}

TEST_F(PaneControlTest, BarPressIsThePanesWorkAreaPressSelects)
{
    auto* c = add(80, 400, GP::Rect(0, 0, 100, 100));
    // Content 400 high in a pane of 100 shows the vertical bar. The press at x = 93 hits it below
    // the handle, hence a page down.
    auto onBar = press(93, 80);
    EXPECT_TRUE(form->sendEvent(UIA::kEventMouseButton, &onBar));
    EXPECT_EQ(c->getWorkMode(), ScrollablePaneControl::ePageDown);
    EXPECT_TRUE(container.selections.empty());
    EXPECT_EQ(form->getCaptureControl(), c);
    // Letting go ends both the capture and the repeat timer; a listener left over would keep the
    // pane scrolling.
    auto up = press(93, 80, UIA::kMouseLeft, UIA::kMouseUp);
    form->sendEvent(UIA::kEventMouseButton, &up);
    EXPECT_EQ(form->getCaptureControl(), nullptr);
    EXPECT_EQ(form->getTimerListenerCount(), 0u);

    auto inWork = press(40, 40);
    form->sendEvent(UIA::kEventMouseButton, &inWork);
    ASSERT_FALSE(container.selections.empty());
    EXPECT_EQ(container.selections.back().first, c);
}

TEST_F(PaneControlTest, TimersReachPaneAndControlAndDieWithTheControl)
{
    // Content of 4000 against a height of 100 leaves plenty of room to scroll, so the repeat does
    // not run out after the first page.
    auto* c = add(80, 4000, GP::Rect(0, 0, 100, 100), 5);
    auto onBar = press(93, 90);
    ASSERT_TRUE(form->sendEvent(UIA::kEventMouseButton, &onBar));
    // Taken after the press, so any further drop in y must come from the ticks. Scrolling down
    // makes the origin more negative.
    const int32_t first = c->getOrigin().y;
    UIA::EventData tick;
    for (int i = 0; i < 40; ++i)
        form->sendEvent(2, &tick);
    EXPECT_GT(c->ticks, 0) << "the control sees the ticks";
    EXPECT_LT(c->getOrigin().y, first) << "the pane repeats on them";
    int events = 0;
    c->alive = &events;
    // A second press while the repeat runs keeps one timer.
    ASSERT_TRUE(form->sendEvent(UIA::kEventMouseButton, &onBar));
    EXPECT_EQ(form->getTimerListenerCount(), 1u);
    // The control goes while the button is still down and its timer runs, so removal itself has to
    // end both. The pointer c must not be used after this.
    form->removeControl(5);
    EXPECT_EQ(form->getTimerListenerCount(), 0u);
    EXPECT_EQ(form->getCaptureControl(), nullptr);
    // Cleared after the removal, so that events delivered during it don't count, only those that
    // would reach a control already gone.
    events = 0;
    for (int i = 0; i < 30; ++i)
        form->sendEvent(2, &tick);
    EXPECT_EQ(events, 0);
}

}  // namespace
}  // namespace ZT::TGK::TEST
