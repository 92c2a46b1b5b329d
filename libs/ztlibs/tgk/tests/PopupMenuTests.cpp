// The self-drawn menu: placing, choosing, the press guard, cascades, scrolling and the
// process-wide cascade state. Without a font manager rows are 12 pixels (10 + 2) high and
// texts measure 0.
#include <gtest/gtest.h>

#include <memory>

#include "Assertion_GP.h"
#include "FormTestSupport.h"
#include "PopupMenuTestSupport.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Checks the self-drawn menu by placing it on a real form and sending that form timer, button,
// move and wheel events. The root menu takes the form's capture and handles input for its whole
// cascade, and the choice reaches a listener on the root even when it was made in a submenu. The
// open root and the last highlighted menu are shared by the whole process, so each fixture test
// starts and ends by resetting them. A release chooses only after the press guard has run out or a
// new press has cleared it, which is why many tests tick seven times first. The record tests use
// menus without a form.
constexpr int kRow = 12;

// Provides a 200 by 100 form in a container and short ways to send it events. Helpers with an "on"
// parameter use the fixture's form unless another is given, which lets one test run two forms side
// by side.
class PopupMenuTest : public ToolkitTest {
protected:
    // The menu state is reset before the form is set up, because a cascade kept in static state
    // would otherwise carry over from an earlier test in the same process.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        resetMenuState();
        form.resize(GP::Point(200, 100));
        container.addForm(&form, true);
        form.init();
    }
    // The cascade is closed while the form and its menus still exist. The two checks then show
    // that no static pointer is left to a menu that is about to go.
    void TearDown() override
    {
        resetMenuState();
        EXPECT_EQ(PopupMenu::getMasterPopup(), nullptr);
        EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), nullptr);
        // Members are destroyed in reverse order, so the form goes before the container; it has to
        // be taken out first.
        container.removeForm(&form);
        ToolkitTest::TearDown();
    }
    // The menu is handed to the form and is gone once removeControl is called with its ID, so the
    // returned pointer is good only until then. Entry values equal their indices.
    PopupMenu* addMenu(int entries, uint32_t id = 5, Form* on = nullptr)
    {
        auto* menu = new PopupMenu();
        menu->setID(id);
        for (int i = 0; i < entries; ++i)
            addTextEntry(*menu, "entry", i);
        (on != nullptr ? on : &form)->addControl(menu);
        return menu;
    }
    // Each timer event is one tick; the press guard counts down on these.
    void tick(int n, Form* on = nullptr)
    {
        for (int i = 0; i < n; ++i)
            (on != nullptr ? on : &form)->sendEvent(UIA::kEventTimer, nullptr);
    }
    // The result tells whether the form consumed the release, which is not the same as an entry
    // having been chosen.
    bool release(GP::Point p, Form* on = nullptr)
    {
        auto d = press(p.x, p.y, UIA::kMouseLeft, UIA::kMouseUp);
        return (on != nullptr ? on : &form)->sendEvent(UIA::kEventMouseButton, &d);
    }
    bool pressAt(GP::Point p)
    {
        auto d = press(p.x, p.y);
        return form.sendEvent(UIA::kEventMouseButton, &d);
    }
    bool move(GP::Point p, Form* on = nullptr)
    {
        auto d = moveTo(p.x, p.y);
        return (on != nullptr ? on : &form)->sendEvent(UIA::kEventMouseMove, &d);
    }

    TestContainer container;
    Form form;
};

TEST(PopupMenuPlacement, MovesBackInsideAndScrollsWhenTallerThanTheArea)
{
    struct Case {
        GP::Point point, size, area;
        GP::Rect rect;
        bool bar;
    };
    // The menu keeps its size and moves back: 180 + 50 would end at 230, so it starts at 150. A
    // height of 150 does not fit 100, so the menu takes the full height and grows from 50 to 66
    // for the bar; from x = 10 it ends at 76, and from 190 it has to move back to 200 - 66 = 134.
    const Case cases[] = {
        {{10, 10}, {50, 40}, {200, 100}, {10, 10, 60, 50}, false},
        {{180, 10}, {50, 40}, {200, 100}, {150, 10, 200, 50}, false},   // crosses the right edge
        {{10, 10}, {250, 40}, {200, 100}, {0, 10, 200, 50}, false},     // wider than the area
        {{10, 80}, {50, 40}, {200, 100}, {10, 60, 60, 100}, false},     // crosses the bottom
        {{10, 10}, {50, 150}, {200, 100}, {10, 0, 76, 100}, true},      // taller: 16 wider, area high
        {{190, 50}, {50, 150}, {200, 100}, {134, 0, 200, 100}, true},
    };
    for (const Case& c : cases) {
        PopupMenu menu;
        GP::Point p = c.point;
        menu.calcPopupPos(p, c.size, c.area);
        EXPECT_EQ(menu.getPopupRect(), c.rect) << c.point.x << "," << c.point.y;
        EXPECT_EQ(menu.needsScrollBar(), c.bar);
        const GP::Rect& r = c.rect;
        // The content lies 4 pixels inside the left, top and right edges and 5 above the bottom; a
        // bar takes 16 more at the right. The fifth case, {10, 0, 76, 100}, gives {14, 4, 56, 95}.
        EXPECT_EQ(menu.getContentRect(), GP::Rect(r.left + 4, r.top + 4, r.right - (c.bar ? 20 : 4), r.bottom - 5));
    }
}

TEST_F(PopupMenuTest, TallerThanItsFormGetsATwelvePixelBarSixteenPixelsWiderAndTheFormsHeight)
{
    PopupMenu* menu = addMenu(12);  // 144 pixels of rows in a 100-pixel form
    int cw = 0, ch = 0;
    // The call returns the height of one row and fills in the width and height of all the rows
    // together.
    EXPECT_EQ(menu->getContentSize(cw, ch), kRow);
    EXPECT_EQ(ch, 12 * kRow);
    menu->popup(GP::Point(30, 20), nullptr, false, true);
    ASSERT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->needsScrollBar());
    // The width is that of the content plus 9 for the frame and 16 for the bar. The top goes from
    // the requested 20 to 0 because the menu takes the form's whole height, while the left stays
    // at 30.
    EXPECT_EQ(menu->getPopupRect(), GP::Rect(30, 0, 30 + cw + 9 + 16, 100));
    EXPECT_EQ(menu->getPosition(), menu->getPopupRect()) << "a root covers its popup rectangle";
    EXPECT_EQ(form.getCaptureControl(), menu);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(200, 100, false));
    menu->onDraw(picture);
    // The track is read after the menu has been drawn; it fills 12 of the 16 pixels added for the
    // bar.
    EXPECT_EQ(menu->getTrackRect().right - menu->getTrackRect().left, 12);
}

TEST_F(PopupMenuTest, ChoosingTogglesChecksAndIgnoresSeparatorsAndSubmenuEntries)
{
    struct Case {
        int index;
        int32_t checkBefore, checkAfter;
        bool chosen;
    };
    // Row 1 starts checked and has to end at 2, row 2 starts unchecked and has to end at 1, and
    // rows without a mark stay at 0. The separator and the submenu entry can be neither chosen nor
    // toggled.
    const Case cases[] = {{0, 0, 0, true}, {1, 1, 2, true}, {2, 2, 1, true}, {3, 0, 0, false}, {4, 0, 0, false}};
    for (const Case& c : cases) {
        // Each case gets a new menu, since a choice changes check marks and the remembered
        // selection.
        PopupMenu* menu = addMenu(0);
        addTextEntry(*menu, "plain", 10);
        addTextEntry(*menu, "checked", 11);
        addTextEntry(*menu, "unchecked", 12);
        menu->getEntry(menu->addEntry())->separator = true;
        addTextEntry(*menu, "more", 14);
        // The submenu is left empty on purpose: having one is enough to keep its entry from being
        // chosen.
        menu->createSubMenu(4);
        menu->getEntry(1)->checkState = PopupMenu::eChecked;
        menu->getEntry(2)->checkState = PopupMenu::eUnchecked;
        MenuListener listener;
        menu->addEventListener(&listener);
        menu->popup(GP::Point(20, 10), nullptr, false, true);
        // Seven ticks run the press guard down, so that the release counts; without them the
        // chosen cases would fail.
        tick(7);
        // The open menu consumes the release in every case, even when it chooses nothing.
        EXPECT_TRUE(release(rowPoint(*menu, c.index, kRow)));
        EXPECT_EQ(menu->getEntry(c.index)->checkState, c.checkAfter) << c.index;
        if (c.chosen) {
            EXPECT_FALSE(menu->isOpen());
            // The first ID carries the choice and the second follows when the menu closes; a close
            // without a choice sends the second alone.
            ASSERT_EQ(listener.ids(), (std::vector<uint32_t>{100001, 100101})) << c.index;
            EXPECT_EQ(listener.notices[0].index, c.index);
            EXPECT_EQ(listener.notices[0].menu, menu);
            EXPECT_EQ(listener.notices[0].cause, UIA::kEventMouseButton);
            EXPECT_EQ(menu->getSelectedIndex(), c.index);
            EXPECT_EQ(menu->getSelectedMenu(), menu);
        } else {
            EXPECT_TRUE(menu->isOpen()) << c.index;
            EXPECT_TRUE(listener.notices.empty());
        }
        // The listener is local to this pass of the loop, so it is taken off before it goes out of
        // scope.
        menu->removeEventListener(&listener);
        form.removeControl(5);
        EXPECT_EQ(PopupMenu::getMasterPopup(), nullptr) << "a destroyed open menu leaves no cascade";
    }
}

TEST_F(PopupMenuTest, APressPopsAClosedMenuUpAtThePointByItsTrigger)
{
    struct Case {
        uint32_t trigger;
        UIA::eMouseButton button;
        bool opens;
    };
    // Left and right each open the menu only under their own trigger or the one for either; with
    // no trigger neither does. The button that does not match must also stay unconsumed, so that
    // other controls can use it.
    const Case cases[] = {
        {PopupMenu::eTriggerRight, UIA::kMouseRight, true}, {PopupMenu::eTriggerRight, UIA::kMouseLeft, false},
        {PopupMenu::eTriggerLeft, UIA::kMouseLeft, true},   {PopupMenu::eTriggerLeft, UIA::kMouseRight, false},
        {PopupMenu::eTriggerEither, UIA::kMouseLeft, true}, {PopupMenu::eTriggerEither, UIA::kMouseRight, true},
        {PopupMenu::eTriggerNone, UIA::kMouseLeft, false},  {PopupMenu::eTriggerNone, UIA::kMouseRight, false},
    };
    for (const Case& c : cases) {
        PopupMenu* menu = addMenu(2);
        // A closed menu takes presses within its own position, so it is stretched over the form to
        // make the point (40, 30) hit it.
        menu->setPosition(GP::Rect(0, 0, 200, 100));
        menu->setPopupTrigger(c.trigger);
        auto d = press(40, 30, c.button);
        EXPECT_EQ(form.sendEvent(UIA::kEventMouseButton, &d), c.opens) << c.trigger << " " << c.button;
        EXPECT_EQ(menu->isOpen(), c.opens) << c.trigger << " " << c.button;
        if (c.opens) {
            // Two rows need only 2 * 12 + 9 = 33 pixels of height, so the menu fits and stays
            // exactly at the press.
            EXPECT_EQ(GP::Point(menu->getPopupRect().left, menu->getPopupRect().top), GP::Point(40, 30));
            EXPECT_EQ(form.getCaptureControl(), menu);
            // The guard starts full, so that letting go of the button that opened the menu does
            // not choose the entry under it.
            EXPECT_EQ(menu->getPressGuard(), PopupMenu::kPressGuardTicks);
        }
        form.removeControl(5);
    }
}

TEST_F(PopupMenuTest, AReleaseBelowTheLastEntryChoosesIt)
{
    // Five rows fix the content height at 5 * 12 = 60 pixels. After the rebuild three rows fill
    // only 36 of them, and the point tested below lies at 36 + 20 = 56, still inside the content
    // but under the last row.
    PopupMenu* menu = addMenu(5);
    MenuListener listener;
    menu->addEventListener(&listener);
    menu->popup(GP::Point(20, 10), nullptr, false, true);
    // Rebuilt while open, as the framework does: the content rectangle is now taller than
    // the rows.
    menu->clear();
    for (int i = 0; i < 3; ++i)
        addTextEntry(*menu, "new", 100 + i);
    tick(7);
    const GP::Rect content = menu->getContentRect();
    const GP::Point below(content.left, content.top + 3 * kRow + 20);
    ASSERT_LT(below.y, content.bottom);
    // Below the rows the search holds at the last entry, whereas a point above the content finds
    // nothing.
    EXPECT_EQ(menu->findMenuEntry(below), 2);
    EXPECT_EQ(menu->findMenuEntry(GP::Point(content.left, content.top - 1)), -1);
    release(below);
    ASSERT_FALSE(listener.notices.empty());
    EXPECT_EQ(listener.notices[0].index, 2);
    menu->removeEventListener(&listener);
}

TEST_F(PopupMenuTest, AReleaseWithinSevenTicksOfOpeningIsIgnoredUnlessPressedAgain)
{
    PopupMenu* menu = addMenu(3);
    MenuListener listener;
    menu->addEventListener(&listener);
    menu->popup(GP::Point(20, 10), nullptr, false, true);
    // One tick of the guard is left, so the release is consumed but neither chooses nor closes.
    tick(6);
    EXPECT_TRUE(release(rowPoint(*menu, 1, kRow)));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(listener.notices.empty());
    tick(1);
    EXPECT_EQ(menu->getPressGuard(), 0);
    release(rowPoint(*menu, 1, kRow));
    EXPECT_FALSE(menu->isOpen());
    ASSERT_EQ(listener.notices.size(), 2u);
    EXPECT_EQ(listener.notices[0].index, 1);

    // A new press clears the guard at once.
    listener.notices.clear();
    // Opening again refills the guard, and no ticks are sent this time, so only the new press can
    // make the release count.
    menu->popup(GP::Point(20, 10), nullptr, false, true);
    EXPECT_EQ(menu->getHighlightedIndex(), 1) << "the last choice is highlighted again";
    pressAt(rowPoint(*menu, 2, kRow));
    release(rowPoint(*menu, 2, kRow));
    ASSERT_EQ(listener.notices.size(), 2u);
    EXPECT_EQ(listener.notices[0].index, 2);

    // A release outside every menu closes with 100101 alone.
    listener.notices.clear();
    menu->popup(GP::Point(20, 10), nullptr, false, true);
    tick(7);
    // The point lies outside the menu's rectangle, so there is no entry to report and no choice
    // notice.
    release(GP::Point(190, 90));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(listener.ids(), (std::vector<uint32_t>{100101}));
    menu->removeEventListener(&listener);
}

TEST_F(PopupMenuTest, HoveringOpensASubmenuBesideItsEntryAndTheRootCoversTheCascade)
{
    PopupMenu* root = addMenu(3);
    PopupMenu* sub = root->createSubMenu(1);
    addTextEntry(*sub, "a", 1);
    addTextEntry(*sub, "b", 2);
    sub->getEntry(0)->hint = "first of the submenu";
    MenuListener listener;
    root->addEventListener(&listener);
    root->popup(GP::Point(20, 10), nullptr, false, true);
    const GP::Rect rootRect = root->getPopupRect();

    // A submenu of this menu opens with the move itself; no ticks are sent in between.
    EXPECT_TRUE(move(rowPoint(*root, 1, kRow)));
    ASSERT_TRUE(sub->isOpen());
    // The submenu leaves one pixel between the two rectangles, and its top lines up with row 1: 4
    // pixels of frame and one row of 12 below the root's top, 10 + 16 = 26.
    EXPECT_EQ(sub->getPopupRect().left, rootRect.right + 1);
    EXPECT_EQ(sub->getPopupRect().top, rootRect.top + 4 + kRow);
    // The root's position grows to take in the submenu, so that one control covers the whole
    // cascade on the form. It reaches to whichever bottom is lower.
    EXPECT_EQ(root->getPosition(), GP::Rect(rootRect.left, rootRect.top, sub->getPopupRect().right,
                                            std::max(rootRect.bottom, sub->getPopupRect().bottom)));

    move(rowPoint(*root, 0, kRow));
    EXPECT_FALSE(sub->isOpen()) << "another root entry closes the submenu";
    move(rowPoint(*root, 1, kRow));
    ASSERT_TRUE(sub->isOpen());
    move(rowPoint(*sub, 0, kRow));
    EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), sub);
    HintRequestEventData hint;
    // The root answers for the whole cascade: the hint comes from the entry highlighted last, here
    // in the submenu, without the test giving a point.
    EXPECT_TRUE(root->onEvent(kEventHintRequest, &hint));
    EXPECT_EQ(hint.text, "first of the submenu");

    tick(7);
    release(rowPoint(*sub, 1, kRow));
    ASSERT_EQ(listener.ids(), (std::vector<uint32_t>{100001, 100101}));
    // The listener is on the root alone, so the notice has to name the menu as well; the index by
    // itself would be read as a root entry.
    EXPECT_EQ(listener.notices[0].menu, sub);
    EXPECT_EQ(listener.notices[0].index, 1);
    EXPECT_FALSE(sub->isOpen());
    EXPECT_EQ(root->getSelectedMenu(), sub);
    root->removeEventListener(&listener);
}

// Two editors in one process: the second root's cascade replaces the first one's.
TEST_F(PopupMenuTest, ASecondRootOpeningClosesTheOpenCascadeAndDestroyedMenusLeaveNoTrace)
{
    // A second container and form stand for the other editor; only the static menu state is common
    // to both.
    TestContainer otherContainer;
    Form other;
    other.resize(GP::Point(200, 100));
    otherContainer.addForm(&other, true);
    other.init();

    PopupMenu* first = addMenu(3);
    PopupMenu* firstSub = first->createSubMenu(0);
    addTextEntry(*firstSub, "x");
    first->popup(GP::Point(20, 10), nullptr, false, true);
    move(rowPoint(*first, 0, kRow));
    move(rowPoint(*firstSub, 0, kRow));
    // The shared pointer now refers to a submenu of the first cascade, which is just what must not
    // survive the second one's opening.
    ASSERT_EQ(PopupMenu::getLastHighLightedPopup(), firstSub);

    PopupMenu* second = addMenu(2, 6, &other);
    second->popup(GP::Point(10, 10), nullptr, false, true);
    EXPECT_EQ(PopupMenu::getMasterPopup(), second);
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(firstSub->isOpen());
    EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), nullptr);
    // The replaced cascade has to give its own form the capture back, or that form would go on
    // sending its mouse events to a closed menu.
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    EXPECT_EQ(other.getCaptureControl(), second);

    // The first editor's leftovers change nothing of the second's cascade.
    EXPECT_FALSE(move(rowPoint(*first, 0, kRow)));
    const GP::Point p = rowPoint(*first, 1, kRow);
    auto down = press(p.x, p.y);
    // The events go straight to the first menu here, past its form, to show that the menu itself
    // ignores them.
    EXPECT_FALSE(first->onEvent(UIA::kEventMouseButton, &down));
    auto up = press(p.x, p.y, UIA::kMouseLeft, UIA::kMouseUp);
    first->onEvent(UIA::kEventMouseButton, &up);
    EXPECT_TRUE(second->isOpen());
    EXPECT_EQ(PopupMenu::getMasterPopup(), second);

    move(rowPoint(*second, 1, kRow), &other);
    EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), second);
    // Destroying a menu may reset the shared state only if that state refers to its own cascade;
    // the second stays the master until it is removed itself.
    form.removeControl(5);
    EXPECT_EQ(PopupMenu::getMasterPopup(), second);
    other.removeControl(6);
    EXPECT_EQ(PopupMenu::getMasterPopup(), nullptr);
    EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), nullptr);
    // The second form was declared after its container and so is destroyed before it; it has to be
    // taken out by then.
    otherContainer.removeForm(&other);
}

TEST_F(PopupMenuTest, ClearingAnOpenCascadeForgetsItsSubmenusAndKeepsTheRootOpen)
{
    PopupMenu* root = addMenu(2);
    PopupMenu* sub = root->createSubMenu(0);
    addTextEntry(*sub, "a");
    root->popup(GP::Point(20, 10), nullptr, false, true);
    move(rowPoint(*root, 0, kRow));
    move(rowPoint(*sub, 0, kRow));
    ASSERT_EQ(PopupMenu::getLastHighLightedPopup(), sub);
    // Clearing the entries also ends their submenus, so sub may not be used from here on, and the
    // shared highlight that pointed to it has to be dropped.
    root->clear();
    EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), nullptr);
    EXPECT_EQ(PopupMenu::getMasterPopup(), root);
    EXPECT_TRUE(root->isOpen());
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(200, 100, false));
    // Drawing, moving and ticking with no entries left all have to cope with an empty root.
    root->onDraw(picture);
    move(GP::Point(60, 30));
    tick(7);
    // Even with nothing to choose, a release after the guard closes the menu.
    release(GP::Point(60, 30));
    EXPECT_FALSE(root->isOpen());
}

TEST_F(PopupMenuTest, AListenerMayCloseTheMenuAndRebuildItsEntriesWhileAChoiceIsReported)
{
    PopupMenu* root = addMenu(2);
    PopupMenu* sub = root->createSubMenu(1);
    addTextEntry(*sub, "a", 1);
    addTextEntry(*sub, "b", 2);
    MenuListener listener;
    // The hook acts only on the choice notice and runs in the middle of the release, while the
    // menu is still reporting.
    listener.hook = [&](uint32_t id) {
        if (id != kListenerValue)
            return;
        // Deletes the submenu that holds the choice.
        root->clear();
        addTextEntry(*root, "rebuilt", 9);
        PopupMenu::closeCascade();
    };
    root->addEventListener(&listener);
    root->popup(GP::Point(20, 10), nullptr, false, true);
    move(rowPoint(*root, 1, kRow));
    ASSERT_TRUE(sub->isOpen());
    move(rowPoint(*sub, 1, kRow));
    tick(7);
    // The point is worked out before the event is sent. During the event the hook deletes sub, so
    // the lines below use only the root.
    release(rowPoint(*sub, 1, kRow));
    // The closing notice still follows, and just once, although the hook has already closed the
    // cascade.
    EXPECT_EQ(listener.ids(), (std::vector<uint32_t>{100001, 100101}));
    ASSERT_EQ(root->getEntryCount(), 1u);
    EXPECT_EQ(root->getEntry(0)->text, "rebuilt");
    EXPECT_EQ(PopupMenu::getMasterPopup(), nullptr);
    EXPECT_EQ(PopupMenu::getLastHighLightedPopup(), nullptr);
    root->removeEventListener(&listener);
}

// The pointer rests on a row while the wheel scrolls the level: the highlight follows the
// row now under the pointer, not the one it left.
TEST_F(PopupMenuTest, TheHighlightFollowsThePointerWhenTheWheelScrolls)
{
    PopupMenu* menu = addMenu(12);
    menu->popup(GP::Point(20, 0), nullptr, false, true);
    ASSERT_TRUE(menu->needsScrollBar());
    const GP::Point at = rowPoint(*menu, 2, kRow);
    move(at);
    ASSERT_EQ(menu->getHighlightedIndex(), 2);
    UIA::MouseWheelEventData wheel;
    // Three units are three rows down, so the offset becomes -3 * 12 = -36.
    wheel.delta = -3 * UIA::MouseWheelEventData::getDeltaUnit();
    wheel.point = UIA::Point32{at.x, at.y};
    form.sendEvent(UIA::kEventMouseWheel, &wheel);
    ASSERT_EQ(menu->getScrollOffset().y, -3 * kRow);
    // The resting point was over row 2, and with three rows scrolled away row 5 is there. No move
    // event is sent, so the wheel handling has to update the highlight itself.
    EXPECT_EQ(menu->getHighlightedIndex(), 5);
    EXPECT_EQ(menu->findMenuEntry(at), 5);
}

TEST_F(PopupMenuTest, TheWheelScrollsByRowsWithItsRemainderAndTheThumbDragsTheContent)
{
    PopupMenu* menu = addMenu(12);
    menu->popup(GP::Point(20, 0), nullptr, false, true);
    ASSERT_TRUE(menu->needsScrollBar());
    // The content reaches from 4 to 95, 91 pixels for 144 pixels of rows, so the offset can run
    // from 0 to 91 - 144 = -53.
    const int visible = menu->getContentRect().bottom - menu->getContentRect().top;
    UIA::MouseWheelEventData wheel;
    wheel.delta = -100;  // a tenth of a step: 1.2 pixels each
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(form.sendEvent(UIA::kEventMouseWheel, &wheel));
    // Five times 1.2 is 6. Cutting each event to a whole pixel would give 5, so the fraction has
    // to be carried to the next event.
    EXPECT_EQ(menu->getScrollOffset().y, -6);
    wheel.delta = -100000;
    form.sendEvent(UIA::kEventMouseWheel, &wheel);
    EXPECT_EQ(menu->getScrollOffset().y, visible - 12 * kRow) << "held at the last row";
    // At the lowest offset the last visible pixel has to belong to the last entry: it is 90 pixels
    // into the content, 90 + 53 = 143, and 143 / 12 is row 11.
    EXPECT_EQ(menu->findMenuEntry(GP::Point(menu->getContentRect().left, menu->getContentRect().bottom - 1)), 11);
    wheel.delta = 100000;
    form.sendEvent(UIA::kEventMouseWheel, &wheel);
    EXPECT_EQ(menu->getScrollOffset().y, 0);

    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(200, 100, false));
    // The menu is drawn before its thumb rectangle is read.
    menu->onDraw(picture);
    const GP::Rect thumb = menu->getThumbRect();
    const GP::Point grip(thumb.left + 2, (thumb.top + thumb.bottom) / 2);
    pressAt(grip);
    move(GP::Point(grip.x, grip.y + 10));
    // Ten pixels of thumb are 10 / (visible / content) pixels of content.
    EXPECT_EQ(menu->getScrollOffset().y, int(-10.0 / (double(visible) / double(12 * kRow))));
    release(GP::Point(grip.x, grip.y + 10));
    EXPECT_TRUE(menu->isOpen()) << "ending a drag chooses nothing";
}

// The length in bytes comes first as a 32-bit number, then the bytes with no terminator: "One" is
// the number 3 followed by its three bytes.
Bytes stringBytes(const std::string& s)
{
    Le le;
    le.u32(uint32_t(s.size()));
    for (char c : s)
        le.u8(uint8_t(c));
    return le.b;
}

// The part of the record that comes before the menu's own version. Its rectangle and layer have to
// agree with what the round-trip test sets and expects, so change them together.
Bytes menuControlRecord()
{
    // Version 7: rectangle, transparent, anchors, layer 7, empty hint.
    return Le().u32(7).s32(1).s32(2).s32(30).s32(40).u8(1).u32(0).u32(7).u32(0).b;
}

TEST(PopupMenuRecord, WritesVersionOneAndReadsVersionsZeroAndOne)
{
    PopupMenu menu;
    menu.setPosition(GP::Rect(1, 2, 30, 40));
    addTextEntry(menu, "One", 7);
    menu.getEntry(menu.addEntry())->separator = true;
    addTextEntry(menu, "Two", -1);
    WriteStream out;
    ASSERT_TRUE(menu.write(out));
    // The count comes first. A text entry is a 0 byte, its text and its value; a separator is a
    // single 1 byte with neither text nor value after it.
    const Bytes entries = Le()
                              .u32(3)
                              .u8(0)
                              .raw(stringBytes("One"))
                              .s32(7)
                              .u8(1)
                              .u8(0)
                              .raw(stringBytes("Two"))
                              .s32(-1)
                              .b;
    EXPECT_EQ(out.bytes(), Le().raw(menuControlRecord()).u32(1).raw(entries).b);

    // The same entry bytes are read under both versions; only the version number before them
    // differs.
    for (uint32_t version : {0u, 1u}) {
        PopupMenu copy;
        // An entry is there beforehand to show that reading replaces the list: the count has to be
        // 3, not 4.
        addTextEntry(copy, "replaced");
        ReadStream in(Le().raw(menuControlRecord()).u32(version).raw(entries).b);
        ASSERT_TRUE(copy.read(in)) << version;
        ASSERT_EQ(copy.getEntryCount(), 3u);
        EXPECT_EQ(copy.getEntry(0)->text, "One");
        EXPECT_EQ(copy.getEntry(0)->value, 7);
        EXPECT_TRUE(copy.getEntry(1)->separator);
        // The record holds no value for a separator, so the entry keeps -1.
        EXPECT_EQ(copy.getEntry(1)->value, -1);
        EXPECT_EQ(copy.getEntry(2)->text, "Two");
        EXPECT_EQ(copy.getFormLayer(), 7u);
        EXPECT_EQ(copy.getPosition(), GP::Rect(1, 2, 30, 40));
    }
}

TEST(PopupMenuRecord, ACountTheBytesDoNotHoldGivesWhatIsThereAndFails)
{
    PopupMenu menu;
    // The count promises far more than follows: a separator, the text entry "ok" with value 3, and
    // a third entry that breaks off after its first byte.
    ReadStream in(Le().raw(menuControlRecord()).u32(1).u32(0xFFFFFFFF).u8(1).u8(0).raw(stringBytes("ok")).s32(3).u8(0).b);
    EXPECT_FALSE(menu.read(in));
    // The two complete entries stay although the read fails, and the broken third one is not
    // added.
    ASSERT_EQ(menu.getEntryCount(), 2u);
    EXPECT_EQ(menu.getEntry(1)->text, "ok");
}

TEST(PopupMenuRecord, VersionTwoFailsTheAssertion)
{
    PopupMenu menu;
    ReadStream in(Le().raw(menuControlRecord()).u32(2).u32(0).b);
    try {
        menu.read(in);
        // Reached only if the read returns normally; the failure is recorded here because nothing
        // was thrown for the catch below to check.
        ADD_FAILURE() << "no assertion";
    } catch (const GP::Assertion::exception& e) {
        // The message is searched rather than compared whole, so other text around it does not
        // matter.
        EXPECT_NE(std::string(e.what()).find("Invalid PopupMenu control resource version!"), std::string::npos);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
