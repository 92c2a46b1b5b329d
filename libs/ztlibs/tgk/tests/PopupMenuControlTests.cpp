// The list-based popup: the entry tree and its paths, padding, placing levels on the overlay,
// the submenu timer in ticks, hovering, keys, choosing and closing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "MenuControlTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Drives the list-based popup as a user would and checks the state and notices that result. The
// tests without a fixture work on the entry tree of a menu that is never shown; the others fill
// the menu, pop it up on the manager's overlay form, send it mouse moves, buttons, keys and ticks,
// and read the open levels and the listener's recorded paths. A level can be inspected only after
// popup has created it, and a clicked or hovered submenu needs ticks before its level exists.
// Level 0 is the root, and level rectangles are compared in overlay coordinates, while positions
// given to a level are relative to the menu.
TEST(MenuEntryTest, ShortTextsArePaddedBySevenMinusThreeSpacesPerByte)
{
    // The count of spaces is 7 - 3 * bytes, with nothing added when that is negative: one byte
    // gets 7 - 3 = 4 spaces, two get 1, three would get -2 and stay as they are. The last text is
    // one accented letter of two UTF-8 bytes, so it gets one space like "ab"; counting characters
    // would give it four.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"", "       "}, {"a", "a    "}, {"ab", "ab "}, {"abc", "abc"}, {"\xC3\xA9", "\xC3\xA9 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DETAIL::padMenuText(c.text), c.stored) << '"' << c.text << '"';
    // The same padding has to happen when entries are added through the menu. The unchecked casts
    // below rely on the order of adding: index 0 is the common entry, index 1 the check box.
    EasyPopupMenuControl menu;
    menu.addEntry(Path(), "a", "ignored", 3);
    menu.addCheckboxEntry(Path(), "", true, 4);
    const auto* common = static_cast<DETAIL::CommonMenuEntry*>(menu.getMenuEntry(Path{0}));
    const auto* check = static_cast<DETAIL::CheckboxMenuEntry*>(menu.getMenuEntry(Path{1}));
    EXPECT_EQ(common->m_text, "a    ");
    EXPECT_EQ(common->getIntValue(), 3);
    EXPECT_EQ(check->m_text, "       ");
    EXPECT_TRUE(check->m_bChecked);
}

TEST(MenuEntryTest, PathsLeavingTheTreeThrowAndChangeNothing)
{
    // A path lists indices from the root down, so Path{0, 0} is the first child of root entry 0,
    // and the empty path stands for the root itself.
    EasyPopupMenuControl menu;
    const Path sub = menu.addSubMenu(Path(), "sub", 0);
    EXPECT_EQ(sub, (Path{0}));
    menu.addEntry(sub, "x", "", 1);
    EXPECT_EQ(menu.getNumEntries(sub), 1);
    EXPECT_EQ(menu.getMenuEntryType(Path{0, 0}), DETAIL::MenuEntry::eCommon);
    // The root is not an entry. Asking for its entry gives null, while asking for its entry type
    // throws, so a caller has to handle the empty path differently for the two.
    EXPECT_EQ(menu.getMenuEntry(Path()), nullptr);
    EXPECT_THROW(menu.getMenuEntryType(Path()), std::out_of_range);
    // With a single root entry, index 1 is just past the end and -1 lies before the start; both
    // ends of the range are checked.
    EXPECT_THROW(menu.getNumEntries(Path{1}), std::out_of_range);
    EXPECT_THROW(menu.getNumEntries(Path{-1}), std::out_of_range);
    // Here the parent path is wrong: entry 0 has one child, so there is no child 5 to add below.
    EXPECT_THROW(menu.addEntry(Path{0, 5}, "y", "", 2), std::out_of_range);
    // Here the parent is right but the insert position is not: with one child the positions 0 and
    // 1 remain, and 2 would leave a gap.
    EXPECT_THROW(menu.addEntry(Path{0}, 2, new DETAIL::SeparatorMenuEntry()), std::out_of_range);
    // Both counts are still one, so the throwing adds left neither the root nor the submenu half
    // changed.
    EXPECT_EQ(menu.getNumEntries(Path()), 1);
    EXPECT_EQ(menu.getNumEntries(sub), 1);
    // Inserting at 0 takes over the position of "x": the path that named a common entry above now
    // names the separator. Paths are positions, not lasting names for an entry.
    menu.addEntry(Path{0}, 0, new DETAIL::SeparatorMenuEntry());
    EXPECT_EQ(menu.getMenuEntryType(Path{0, 0}), DETAIL::MenuEntry::eSeparator);
    EXPECT_FALSE(menu.getMenuEntry(Path{0, 0})->m_bSelectable);
    menu.clear();
    EXPECT_EQ(menu.getNumEntries(Path()), 0);
}

TEST_F(MenuControlTest, PopupShowsTheRootLevelOnTheOverlayAndClosingRemovesIt)
{
    // The standard rows are one, sub, separator, off (disabled), chk and last, at indices 0 to 5;
    // the row numbers in the tests below depend on this order.
    fillStandard();
    menu->popup(GP::Point(20, 30), &manager);
    ASSERT_TRUE(menu->isOpen());
    ASSERT_NE(level(0), nullptr);
    // The menu sits on the overlay under a fixed control ID, so looking that ID up shows both that
    // it was added and, after closing, that it is gone.
    EXPECT_EQ(manager.getOverlayForm().getControl(PopupMenuControlBase::kControlID), menu.get());
    EXPECT_EQ(menu->getPosition().left, 20);
    EXPECT_EQ(menu->getPosition().top, 30);
    EXPECT_EQ(level(0)->getNumRows(), 6);
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kLevelCreated), (std::vector<Path>{Path()}));
    expectMenuEnclosesLevels();
    // The standard look: a separator row is one pixel, a check-box level reserves 20 at the left.
    EXPECT_EQ(level(0)->getRowHeight(2), 1);
    // The dynamic cast checks that the level has the standard look before its own queries are
    // used; the assertion stops the test on any other kind of level.
    auto* standard = dynamic_cast<DETAIL::StandardMenuControl*>(level(0));
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(standard->hasCheckBoxes());
    EXPECT_TRUE(standard->hasSubMenus());
    EXPECT_EQ(standard->listItem().getTextBorderLeft(), 1 + 20);
    EXPECT_EQ(standard->listItem().getTextBorderRight(), 1 + 20);

    // A press outside every level closes the menu and is consumed by the easy menu.
    EXPECT_TRUE(mouse(GP::Point(290, 190), UIA::kMouseDown));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(manager.getOverlayForm().getControl(PopupMenuControlBase::kControlID), nullptr);
    // The root level reports its end with the empty path, the same path that its creation
    // reported.
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kLevelDestroyed), (std::vector<Path>{Path()}));
}

TEST_F(MenuControlTest, RootLevelsAreKeptOnTheForm)
{
    fillStandard();
    // Only 10 pixels remain between x = 290 and the right edge at 300, so the root is moved left
    // until it ends at 300.
    menu->popup(GP::Point(290, 10), &manager);
    EXPECT_EQ(levelRect(0).right, 300);
    expectMenuEnclosesLevels();
    // A level taller than the form ends at its bottom with a negative top.
    menu->setControlPosition(level(0), GP::Rect(0, 0, 50, 260));
    // The bottom edge wins over the top: 260 pixels that end at 200 have to start at 200 - 260 =
    // -60.
    EXPECT_EQ(levelRect(0).bottom, 200);
    EXPECT_EQ(levelRect(0).top, -60);
    expectMenuEnclosesLevels();
}

// Adds the steps that the submenu placement tests share: opening level 1 through real input, then
// putting it at a chosen overlay x. openSub has to come first, because flipDistance and placeSubAt
// both read level 1.
class SubMenuPlacementTest : public MenuControlTest {
protected:
    // Opens the submenu of root entry 1 by a click and a tick.
    void openSub()
    {
        fillStandard();
        menu->popup(GP::Point(10, 10), &manager);
        const GP::Point p = rowPoint(0, 1);
        mouse(p, UIA::kMouseDown);
        mouse(p, UIA::kMouseUp);
        // The click alone opens nothing; the submenu waits for the next tick. The fatal assertions
        // here are why this helper returns void, and a failing one leaves the helper, not the test
        // that called it.
        ASSERT_EQ(menu->getOpenLevels(), 1);
        tick(1);
        ASSERT_EQ(menu->getOpenLevels(), 2);
    }
    // How far a submenu moves when it changes sides. On the right it starts at the parent's left +
    // parent width + offset, on the left at the parent's left - own width - offset; the difference
    // is both widths plus twice the offset. With widths of 120 and 100 and an offset of -10 that
    // is 120 + 100 - 20 = 200.
    int flipDistance() const
    {
        return level(0)->getContentWidth() + level(1)->getContentWidth() + 2 * menu->getSubMenuOffset().x;
    }
    // Places level 1, 100 wide, so that it would start at overlay x.
    void placeSubAt(int x)
    {
        // The width is fixed before the level is placed, so that the overhang computed by the
        // caller holds for a level exactly 100 wide.
        const GP::Rect sub = level(1)->getPosition();
        level(1)->setPosition(GP::Rect(sub.left, sub.top, sub.left + 100, sub.bottom));
        const GP::Rect& m = menu->getPosition();
        const int top = levelRect(1).top - m.top;
        // A level's position is relative to the menu, so the menu's own left and top are taken
        // off: with the menu at x = 10, overlay x 210 becomes 200. All of this is worked out
        // before the call, which may itself move the menu that m refers to.
        menu->setControlPosition(level(1), GP::Rect(x - m.left, top, x - m.left + 100, top + sub.bottom - sub.top));
    }
};

TEST_F(SubMenuPlacementTest, ASubmenuOpensRightOfItsEntryMovedByTheOffsets)
{
    openSub();
    const GP::Rect root = levelRect(0);
    const GP::Point cell = level(0)->getCellLeftTop(1, 0);
    // The submenu starts at the right edge of its entry's cell and at the bottom of its row, each
    // moved back by 10, so the two levels overlap a little.
    EXPECT_EQ(levelRect(1).left, root.left + cell.x + level(0)->getColumnWidth(0) - 10);
    EXPECT_EQ(levelRect(1).top, root.top + cell.y + level(0)->getRowHeight(1) - 10);
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kLevelCreated), (std::vector<Path>{Path(), Path{1}}));
    expectMenuEnclosesLevels();
}

TEST_F(SubMenuPlacementTest, OverhangOfTenOrMoreFlipsLeftLessIsPushedBack)
{
    openSub();
    // Wider levels than the font-less rows give, so that a flip lands well inside the form.
    const GP::Rect root = level(0)->getPosition();
    menu->setControlPosition(level(0), GP::Rect(root.left, root.top, root.left + 120, root.bottom));
    const int width = 100;
    // The overhang is how far the 100-pixel level would pass the right edge at 300. An overhang of
    // 10 means x = 210 and an end at 310, which flips; 9 means an end at 309, which is pushed back
    // to 300; 0 already ends at 300 and stays.
    const struct {
        int overhang;
        bool flips;
    } cases[] = {{10, true}, {25, true}, {9, false}, {1, false}, {0, false}};
    for (const auto& c : cases) {
        const int x = 300 + c.overhang - width;
        // Each case places the level anew from an overlay x, using the menu's position at that
        // moment, so where the previous case left it does not matter.
        placeSubAt(x);
        if (c.flips)
            EXPECT_EQ(levelRect(1).left, x - flipDistance()) << c.overhang;
        else
            EXPECT_EQ(levelRect(1).right, 300) << c.overhang;
        expectMenuEnclosesLevels();
    }
}

TEST_F(MenuControlTest, ASubmenuOfALeftRunningCascadeGoesLeftUnlessItWouldPassMinusTen)
{
    menu->addEntry(Path(), "root", "", 0);
    // Three levels are needed: the side on which level 1 lies relative to the root decides which
    // way level 2 goes.
    const Path a = menu->addSubMenu(Path(), "a", 1);
    const Path b = menu->addSubMenu(a, "b", 2);
    menu->addEntry(b, "leaf", "", 3);
    menu->popup(GP::Point(200, 10), &manager);
    // Setting the pending path and opening it directly skips the timer. The order matters, since
    // the entry for b is in the level that opening a creates.
    menu->setPendingPath(a);
    menu->openSubMenu();
    menu->setPendingPath(b);
    menu->openSubMenu();
    ASSERT_EQ(menu->getOpenLevels(), 3);
    // Moves a level to an overlay x and keeps its size and its top; as in placeSubAt, the menu's
    // origin is subtracted.
    const auto placeAt = [&](int id, int x) {
        const GP::Rect r = levelRect(id);
        const GP::Rect& m = menu->getPosition();
        menu->setControlPosition(level(id), GP::Rect(x - m.left, r.top - m.top, x - m.left + r.right - r.left,
                                                     r.bottom - m.top));
    };
    // Level 1 left of the root: the cascade runs to the left.
    placeAt(1, 100);
    ASSERT_LT(levelRect(1).left, levelRect(0).left);
    // The same sum as flipDistance for levels 1 and 2, with -20 as twice the offset of -10.
    const int flip = level(1)->getContentWidth() + level(2)->getContentWidth() - 20;
    placeAt(2, 150);
    // The move to the left has to stay allowed for this check, so 150 - flip may not fall below
    // -10; much wider rows would need a larger start than 150.
    EXPECT_EQ(levelRect(2).left, 150 - flip);
    expectMenuEnclosesLevels();
    // Going left would end below -10: it stays where it was put.
    placeAt(2, flip - 11);
    // From flip - 11 the flipped position would be (flip - 11) - flip = -11, one pixel past the
    // limit of -10, so the level is not moved.
    EXPECT_EQ(levelRect(2).left, flip - 11);
    expectMenuEnclosesLevels();
}

TEST_F(MenuControlTest, SubmenuTimingInTicks)
{
    fillStandard();
    menu->popup(GP::Point(10, 10), &manager);
    // Hovered: after ten ticks.
    hover(0, 1);
    EXPECT_EQ(level(0)->getHighlightedRow(), 1);
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kEntryHighlighted), (std::vector<Path>{Path{1}}));
    // Nine ticks and then one more pin the delay from both sides: a menu that opened early would
    // fail after the ninth, one that opened late after the tenth.
    tick(9);
    EXPECT_EQ(menu->getOpenLevels(), 1);
    tick(1);
    EXPECT_EQ(menu->getOpenLevels(), 2);
    // Hovering a common root entry closes the submenu after ten ticks; its entry stays lit meanwhile.
    moveMouse(rowPoint(0, 0));
    // The highlight moves to row 0 at once; only the closing of level 1 waits for the ticks.
    EXPECT_EQ(level(0)->getHighlightedRow(), 0);
    tick(9);
    EXPECT_EQ(menu->getOpenLevels(), 2);
    tick(1);
    EXPECT_EQ(menu->getOpenLevels(), 1);
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kLevelDestroyed), (std::vector<Path>{Path{1}}));
    // Clicked: on the next tick.
    const GP::Point p = rowPoint(0, 1);
    mouse(p, UIA::kMouseDown);
    mouse(p, UIA::kMouseUp);
    // A countdown of 0 makes the next tick act, and -1 means that nothing is waiting. A click
    // therefore replaces the long hover delay instead of running beside it.
    EXPECT_EQ(menu->getCountdown(), 0);
    tick(1);
    EXPECT_EQ(menu->getOpenLevels(), 2);
    EXPECT_EQ(menu->getCountdown(), -1);
}

// Closing a submenu shrinks the menu back to what is left, the root staying where it is on
// screen, whether the submenu opened to the right or flipped to the left of the root.
TEST_F(MenuControlTest, ClosingASubmenuShrinksTheMenuToTheLevelsLeft)
{
    // Closing the menu keeps its entries, so one fill serves all the cases.
    fillStandard();
    // Popping up at x = 290 presses the root against the right edge, leaving no room for the
    // submenu there, so it flips to the left. Each side is closed once by key and once by the
    // hover timer.
    const struct {
        const char* name;
        GP::Point at;
        bool byKey;  // Left in the submenu, else hovering a common root entry for ten ticks
    } cases[] = {{"right, key", {10, 10}, true},
                 {"right, hover", {10, 10}, false},
                 {"flipped, key", {290, 10}, true},
                 {"flipped, hover", {290, 10}, false}};
    for (const auto& c : cases) {
        menu->popup(c.at, &manager);
        const GP::Point p = rowPoint(0, 1);
        mouse(p, UIA::kMouseDown);
        mouse(p, UIA::kMouseUp);
        tick(1);
        ASSERT_EQ(menu->getOpenLevels(), 2) << c.name;
        const GP::Rect root = levelRect(0);
        // The menu has to be larger than its root here, or the shrinking checked below would prove
        // nothing.
        ASSERT_NE(menu->getPosition(), root) << c.name;
        if (c.byKey) {
            EXPECT_TRUE(key(UIA::kKeyLeft)) << c.name;
        } else {
            hover(0, 0);
            tick(10);
        }
        ASSERT_EQ(menu->getOpenLevels(), 1) << c.name;
        // With a flipped submenu the menu's left edge moves right when level 1 goes. The root's
        // position inside the menu has to change by the same amount, or the root would jump on
        // screen.
        EXPECT_EQ(levelRect(0), root) << c.name;
        EXPECT_EQ(menu->getPosition(), root) << c.name;
        menu->close();
    }
}

TEST_F(MenuControlTest, HoverStartsOnlyAfterThePointerMovesFivePixels)
{
    fillStandard();
    menu->popup(GP::Point(10, 10), &manager);
    const GP::Point rest = rowPoint(0, 0);
    // The straight-line distance counts: (3, 3) gives 9 + 9 = 18, below 25, and does nothing,
    // though its sum is 6; (3, 4) gives 9 + 16 = 25 and starts the hover, though neither part
    // reaches 5.
    const struct {
        int dx, dy;
        int highlighted;
    } cases[] = {{0, 0, -1}, {4, 0, -1}, {3, 3, -1}, {3, 4, 0}, {5, 0, 0}};
    for (const auto& c : cases) {
        // Popping up again starts each case afresh: the highlight that the (3, 4) case leaves has
        // to be gone before (5, 0) is tried. The first move after that only sets the resting
        // point.
        menu->popup(GP::Point(10, 10), &manager);
        moveMouse(rest);
        EXPECT_EQ(level(0)->getHighlightedRow(), -1);
        moveMouse(GP::Point(rest.x + c.dx, rest.y + c.dy));
        EXPECT_EQ(level(0)->getHighlightedRow(), c.highlighted) << c.dx << "," << c.dy;
    }
}

TEST_F(MenuControlTest, ArrowKeysSkipSeparatorsAndDisabledEntriesAndWrap)
{
    fillStandard();  // rows: one, sub, separator, off (disabled), chk, last
    menu->popup(GP::Point(10, 10), &manager);
    // With nothing highlighted, Up starts at the last row, 5. From 4 it goes to 1, passing the
    // disabled row 3 and the separator 2, and from 0 it wraps to 5; Down wraps from 5 to 0 and
    // jumps from 1 to 4.
    const struct {
        uint32_t key;
        int highlighted;
    } steps[] = {
        {UIA::kKeyUp, 5}, {UIA::kKeyUp, 4}, {UIA::kKeyUp, 1}, {UIA::kKeyUp, 0}, {UIA::kKeyUp, 5},
        {UIA::kKeyDown, 0}, {UIA::kKeyDown, 1}, {UIA::kKeyDown, 4},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(key(s.key));
        EXPECT_EQ(level(0)->getHighlightedRow(), s.highlighted);
    }
    // Row -1 takes the highlight away, so that Down can be seen to start at the first row.
    level(0)->setRowSelected(-1, false);
    EXPECT_TRUE(key(UIA::kKeyDown));
    EXPECT_EQ(level(0)->getHighlightedRow(), 0);
    // Left in the root and Right on a common entry are consumed without a change.
    const size_t before = listener.notices.size();
    EXPECT_TRUE(key(UIA::kKeyLeft));
    EXPECT_TRUE(key(UIA::kKeyRight));
    EXPECT_EQ(listener.notices.size(), before);
    EXPECT_EQ(menu->getOpenLevels(), 1);
    // Highlighting row 0 started the full delay of ten ticks, and Right on a common entry does not
    // shorten it.
    EXPECT_EQ(menu->getCountdown(), 10);
    // Right on the submenu opens it at the next tick; Left there closes it again.
    key(UIA::kKeyDown);
    key(UIA::kKeyRight);
    tick(1);
    ASSERT_EQ(menu->getOpenLevels(), 2);
    EXPECT_TRUE(key(UIA::kKeyDown));
    EXPECT_EQ(level(1)->getHighlightedRow(), 0);
    // Keys now go to the deepest level, while the root keeps entry 1 lit to show where the submenu
    // belongs.
    EXPECT_EQ(level(0)->getHighlightedRow(), 1);
    EXPECT_TRUE(key(UIA::kKeyLeft));
    EXPECT_EQ(menu->getOpenLevels(), 1);
    EXPECT_TRUE(key(UIA::kKeyEscape));
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(MenuControlTest, UpAndDownWithOneChoosableRowChangeNothing)
{
    menu->addEntry(Path(), "only", "", 0);
    // The separator cannot be chosen, so wrapping in either direction comes back to row 0.
    menu->appendEntry(Path(), new DETAIL::SeparatorMenuEntry());
    menu->popup(GP::Point(10, 10), &manager);
    key(UIA::kKeyDown);
    ASSERT_EQ(level(0)->getHighlightedRow(), 0);
    // Dropping the notices of the first highlight leaves only what the next two keys report:
    // highlighting the same row again must not be announced.
    listener.notices.clear();
    EXPECT_TRUE(key(UIA::kKeyDown));
    EXPECT_TRUE(key(UIA::kKeyUp));
    EXPECT_TRUE(listener.notices.empty());
    EXPECT_EQ(level(0)->getHighlightedRow(), 0);
}

TEST_F(MenuControlTest, ChoosingReportsThePathRunsTheCallbackAndCloses)
{
    fillStandard();
    int calls = 0;
    // The callback belongs to the entry, not to the open level, so it can be set before the menu
    // is shown.
    menu->getMenuEntry(Path{4})->m_callback = [&calls] { ++calls; };
    menu->popup(GP::Point(10, 10), &manager);
    // Press on the check box, release over another row: the highlighted entry is chosen.
    mouse(rowPoint(0, 4), UIA::kMouseDown);
    EXPECT_EQ(level(0)->getHighlightedRow(), 4);
    mouse(rowPoint(0, 5), UIA::kMouseUp);
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kEntryChosen), (std::vector<Path>{Path{4}}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(menu->isOpen());
    // The menu leaves the check box to its owner.
    EXPECT_FALSE(static_cast<DETAIL::CheckboxMenuEntry*>(menu->getMenuEntry(Path{4}))->m_bChecked);
    // Return chooses; a disabled entry is never chosen.
    menu->popup(GP::Point(10, 10), &manager);
    // Choosing row 3 directly goes round the mouse and key handling, which would skip it; the menu
    // itself has to refuse the disabled entry.
    level(0)->chooseRow(3);
    EXPECT_TRUE(menu->isOpen());
    key(UIA::kKeyUp);
    key(UIA::kKeyReturn);
    // The listener still holds the first choice, so the list shows both, with no Path{3} between
    // them.
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kEntryChosen), (std::vector<Path>{Path{4}, Path{5}}));
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(MenuControlTest, HintsComeFromTheEntryUnderThePoint)
{
    fillStandard();
    menu->getMenuEntry(Path{0})->m_hint = "first";
    menu->popup(GP::Point(10, 10), &manager);
    HintRequestEventData hint;
    hint.point = rowPoint(0, 0);
    // The request goes to the overlay form, which has to pass it on to the menu; the answer comes
    // back in the same event data.
    EXPECT_TRUE(manager.getOverlayForm().sendEvent(kEventHintRequest, &hint));
    EXPECT_EQ(hint.text, "first");
    EXPECT_TRUE(hint.lookup);
}

TEST_F(MenuControlTest, AListenerMayCloseTheMenuAndClearItsEntriesWhileAChoiceIsReported)
{
    fillStandard();
    bool callbackRan = false;
    menu->getMenuEntry(Path{1, 0})->m_callback = [&callbackRan] { callbackRan = true; };
    // This runs inside the choice notice. It destroys the entry being chosen and its level, so the
    // menu may not touch either once the listener returns.
    listener.hook = [this](uint32_t id, const Path&) {
        if (id != PopupMenuControlBase::kEntryChosen)
            return;
        menu->close();
        menu->clear();
        menu->addEntry(Path(), "rebuilt", "", 9);
    };
    menu->popup(GP::Point(10, 10), &manager);
    hover(0, 1);
    tick(10);
    ASSERT_EQ(menu->getOpenLevels(), 2);
    const GP::Point p = rowPoint(1, 0);
    mouse(p, UIA::kMouseDown);
    mouse(p, UIA::kMouseUp);
    EXPECT_FALSE(menu->isOpen());
    // The chosen entry was cleared before its callback was due, so the callback has to be dropped
    // with it.
    EXPECT_FALSE(callbackRan);
    EXPECT_EQ(menu->getNumEntries(Path()), 1);
    // Levels are destroyed from the deepest up, and each reports once, although both the listener
    // and the choice ask for the menu to close.
    EXPECT_EQ(listener.pathsOf(PopupMenuControlBase::kLevelDestroyed), (std::vector<Path>{Path{1}, Path()}));
    // Ticks after the close give any leftover submenu timer a chance to act on the rebuilt
    // entries.
    tick(2);
    // The rebuilt menu opens as usual.
    listener.hook = nullptr;
    menu->popup(GP::Point(10, 10), &manager);
    EXPECT_EQ(level(0)->getNumRows(), 1);
}

TEST_F(MenuControlTest, ASecondMenuOnTheOverlayClosesTheFirstCascade)
{
    fillStandard();
    menu->popup(GP::Point(10, 10), &manager);
    hover(0, 1);
    tick(10);
    ASSERT_EQ(menu->getOpenLevels(), 2);
    auto second = std::make_unique<EasyPopupMenuControl>();
    second->addEntry(Path(), "x", "", 0);
    second->popup(GP::Point(50, 50), &manager);
    EXPECT_FALSE(menu->isOpen());
    // Closing has to take the level controls out of the menu's embedded form too, not just the
    // menu off the overlay.
    EXPECT_EQ(menu->getEmbeddedForm()->getControls().size(), 0u);
    EXPECT_TRUE(second->isOpen());
    tick(3);
    // Destroying the open menu takes it off the overlay.
    second.reset();
    EXPECT_EQ(manager.getOverlayForm().getControls().size(), 0u);
    // Being pushed out by another menu does no lasting harm: the first one can be shown again.
    menu->popup(GP::Point(10, 10), &manager);
    EXPECT_TRUE(menu->isOpen());
}

TEST_F(MenuControlTest, LeavingALevelClearsItsHighlightUnlessItsSubmenuIsOpen)
{
    fillStandard();
    menu->popup(GP::Point(10, 10), &manager);
    hover(0, 0);
    ASSERT_EQ(level(0)->getHighlightedRow(), 0);
    moveMouse(GP::Point(290, 190));
    EXPECT_EQ(level(0)->getHighlightedRow(), -1);
    hover(0, 1);
    tick(10);
    ASSERT_EQ(menu->getOpenLevels(), 2);
    moveMouse(GP::Point(290, 190));
    // Row 1 has to stay lit while its submenu is open, since it shows which entry the submenu came
    // from.
    EXPECT_EQ(level(0)->getHighlightedRow(), 1);
}

TEST_F(MenuControlTest, ScrollingOrDraggingTheBarClosesDeeperLevels)
{
    const Path sub = menu->addSubMenu(Path(), "sub", 0);
    menu->addEntry(sub, "x", "", 1);
    for (int i = 0; i < 60; ++i)
        menu->addEntry(Path(), "row", "", i);
    menu->popup(GP::Point(10, 10), &manager);
    ASSERT_TRUE(level(0)->isVertShown()) << "60 rows do not fit 200 pixels";
    EXPECT_EQ(levelRect(0).bottom - levelRect(0).top, 200);
    // Scrolling closes the submenu each time, so it is opened anew before each check.
    const auto openSub = [&] {
        menu->setPendingPath(sub);
        menu->openSubMenu();
        ASSERT_EQ(menu->getOpenLevels(), 2);
    };
    openSub();
    // A negative y moves the rows up: -30 scrolls 30 pixels down. The new origin has to survive
    // the closing of the submenu.
    level(0)->setOrigin(GP::Point(0, -30), false);
    EXPECT_EQ(menu->getOpenLevels(), 1);
    EXPECT_EQ(level(0)->getOrigin().y, -30);

    // Pressing the bar's handle: the level holds the capture, acts as a plain list meanwhile
    // and closes its submenu; releasing gives the capture back to the menu.
    level(0)->setOrigin(GP::Point(0, 0), false);
    // The list was scrolled back to its start first, because scrolling with the submenu open would
    // already close it and leave nothing for the press to show.
    openSub();
    // The handle's rectangle is taken as relative to the menu, so the menu's left and top are
    // added to its centre to get an overlay point.
    const GP::Rect handle = level(0)->getVertHandleRect();
    const GP::Point at(menu->getPosition().left + (handle.left + handle.right) / 2,
                       menu->getPosition().top + (handle.top + handle.bottom) / 2);
    mouse(at, UIA::kMouseDown);
    EXPECT_TRUE(level(0)->hasOwnCapture());
    // The press alone closes the submenu, before the handle has moved at all.
    EXPECT_EQ(menu->getOpenLevels(), 1);
    mouse(at, UIA::kMouseUp);
    level(0)->releaseMouseCapture();
    EXPECT_FALSE(level(0)->hasOwnCapture());
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(manager.getOverlayForm().getCaptureControl(), menu.get());
}

}  // namespace
}  // namespace ZT::TGK::TEST
