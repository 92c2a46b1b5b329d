// List input: selection with Command and Shift, presses on selected and draggable rows, header
// clicks that sort, column dividers, keys, the wheel during an edit and drag scrolling.
#include <gtest/gtest.h>

#include <optional>

#include "DragDropSupport_UIA.h"
#include "FormManager_TGK.h"
#include "Keys_UIA.h"
#include "ListTestSupport.h"
#include "WindowingFrame_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::eSortAscending;
using DETAIL::eSortDescending;
using DETAIL::kListRowDeselected;
using DETAIL::kListRowSelected;

constexpr uint32_t kShift = UIA::kModShift;
constexpr uint32_t kCommand = UIA::kModCommand;

// The key goes straight to the list, past the form, so the result says whether the list itself
// consumed it. A modifier is or-ed into the code, as in kKeyDown | kShift.
bool key(ListControl2& list, uint32_t code)
{
    UIA::KeyDownEventData k;
    k.key = code;
    return list.onEvent(UIA::kEventKeyDown, &k);
}

// The helper returns void because ASSERT_TRUE needs that. A failed assertion leaves only this
// helper, and the calling test runs on.
void highlight(ListControl2& list)
{
    HighlightEventData h;
    h.control = &list;
    list.onEvent(kEventHighlight, &h);
    ASSERT_TRUE(list.isHighlighted());
}

TEST_F(ListTest, ShiftAndCommandClicksBuildRangesAndToggleRows)
{
    fill(12, 3);
    list->m_iSelectionMode = DETAIL::ListControlDefImpl::eSelectMultiple;
    click(2, 1);
    // Without this the recorder would still hold the selection of row 2. Cleared, it shows that
    // the Shift click reports just the newly selected rows 3 to 5 and not row 2 again.
    rec.events.clear();
    click(5, 1, kShift);
    EXPECT_EQ(rec.rowsOf(kListRowSelected), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4, 5}));
    // Command with Shift adds to the selection: rows 2 to 4 stay although the click is on row 8.
    click(8, 0, kCommand | kShift);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    rec.events.clear();
    // The Command click toggles row 4 off, yet row 4 still becomes the current cell and so the
    // start of the next Shift range.
    click(4, 0, kCommand);
    EXPECT_EQ(rec.rowsOf(kListRowDeselected), (std::vector<int>{4}));
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(list->getCurrentCell(), DETAIL::ListControlBase::Cell(4, 0));
    // A plain Shift range from the anchor (row 4 now) drops what lies outside it.
    click(6, 0, kShift);
    // The range 4 to 6 selects row 4 again and drops 2, 3, 7 and 8.
    EXPECT_EQ(selectedRows(), (std::vector<int>{4, 5, 6}));
}

TEST_F(ListTest, SingleSelectionIgnoresTheModifiers)
{
    fill(8, 2);
    click(2, 0);
    click(5, 0, kShift);
    EXPECT_EQ(selectedRows(), (std::vector<int>{5}));
    click(6, 0, kCommand);
    EXPECT_EQ(selectedRows(), (std::vector<int>{6}));
    // Each click that moves the single selection reports the row it leaves: 2 when 5 is clicked,
    // then 5 when 6 is clicked. Row 6 is still selected, so it is absent.
    EXPECT_EQ(rec.rowsOf(kListRowDeselected), (std::vector<int>{2, 5}));
}

TEST_F(ListTest, AClickOnASelectedRowOpensTheEditorOfTheClickedCell)
{
    fill(5, 3);
    list->setColumnType(2, 4);
    click(1, 2);
    // The first click only selects the row. An edit is requested by a click on a row that is
    // selected already.
    EXPECT_FALSE(list->isEditing());
    click(1, 2);
    ASSERT_TRUE(list->isEditing());
    EXPECT_EQ(list->getEditRow(), 1);
    EXPECT_EQ(list->getEditColumn(), 2);
    EXPECT_EQ(rec.cellsOf(DETAIL::kListEditRequested), (std::vector<std::pair<int, int>>{{1, 2}}));
    // Not editable: the request is reported and refused.
    click(1, 1);
    EXPECT_FALSE(list->isEditing());
    // The first request was for (1, 2) and the second for (1, 1). A listener therefore sees a
    // request even when no editor opens, and the earlier edit has ended.
    EXPECT_EQ(rec.count(DETAIL::kListEditRequested), 2u);
}

TEST_F(ListTest, ReleaseOnASelectedDraggableRowSelectsOnlyIt)
{
    fill(6, 2);
    list->m_iSelectionMode = DETAIL::ListControlDefImpl::eSelectMultiple;
    // With dragging enabled, a press on a selected row can't reduce the selection at once, since
    // it may be the start of a drag of the whole block. The reduction waits for the release.
    list->m_bDragSource = true;
    list->setColumnType(0, 4);
    click(1, 0);
    click(3, 0, kShift);
    ASSERT_EQ(selectedRows(), (std::vector<int>{1, 2, 3}));
    const GP::Point p = cellPoint(2, 0);
    // Press and release are sent separately here, because click() sends both and would hide the
    // state in between.
    auto down = press(p.x, p.y);
    list->onEvent(UIA::kEventMouseButton, &down);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3})) << "a selected block can still be dragged";
    auto up = press(p.x, p.y, UIA::kMouseLeft, UIA::kMouseUp);
    list->onEvent(UIA::kEventMouseButton, &up);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2}));
    EXPECT_TRUE(list->isEditing()) << "the released cell is editable";
}

TEST_F(ListTest, HeaderClicksCycleTheSortAndTheListNeverOutgrowsTheColumns)
{
    fill(4, 2);
    auto header = [&](int col) {
        // Row -1 addresses the header. The point is 20 pixels into the column, clear of the
        // divider zone, and 3 pixels down in the 10-pixel header. For column 1 that gives x = 10 +
        // 102 + 20 = 132.
        const GP::Point p(list->getPosition().left + list->getCellLeftTop(-1, col).x + 20, list->getPosition().top + 3);
        auto down = press(p.x, p.y);
        list->onEvent(UIA::kEventMouseButton, &down);
        auto up = press(p.x, p.y, UIA::kMouseLeft, UIA::kMouseUp);
        list->onEvent(UIA::kEventMouseButton, &up);
        // The lambda returns a copy, so each expectation compares a snapshot taken right after its
        // own click.
        return list->getSortList();
    };
    using S = DETAIL::ListControlBase::SortList;
    EXPECT_EQ(header(1), (S{{1, eSortAscending}}));
    EXPECT_EQ(header(1), (S{{1, eSortDescending}}));
    EXPECT_EQ(header(1), (S{{1, eSortAscending}}));
    EXPECT_EQ(header(0), (S{{0, eSortAscending}, {1, eSortAscending}}));
    // Column 1 moves back to the front and its direction isn't flipped. Only a click on the column
    // that already leads the list reverses it. The list keeps one entry per column, so it stays at
    // two.
    EXPECT_EQ(header(1), (S{{1, eSortAscending}, {0, eSortAscending}}));
    EXPECT_EQ(rec.cellsOf(DETAIL::kListHeaderClicked).size(), 5u);
    // Header clicks are reported with row 0, so the event id, not the row, tells them from events
    // of the first data row.
    EXPECT_EQ(rec.cellsOf(DETAIL::kListHeaderClicked).back(), std::make_pair(0, 1));
    list->setSortColumns(false);
    EXPECT_EQ(header(0), (S{{1, eSortAscending}, {0, eSortAscending}})) << "not sortable: nothing changes";
    EXPECT_TRUE(selectedRows().empty()) << "header clicks select nothing";
}

TEST_F(ListTest, KeysWorkOnlyWhileHighlightedAndAreAlwaysConsumed)
{
    fill(4, 2);
    list->setColumnType(0, 4);
    // Nothing is selected and the list has no highlight yet, so the key is left to others.
    EXPECT_FALSE(key(*list, 0x10002));
    highlight(*list);
    EXPECT_TRUE(key(*list, UIA::kKeyReturn));
    EXPECT_EQ(selectedRows(), (std::vector<int>{0}));
    ASSERT_TRUE(list->isEditing()) << "Return on a fresh list opens the editor of (0, 0)";
    EXPECT_EQ(list->getEditColumn(), 0);
    rec.events.clear();
    EXPECT_TRUE(key(*list, UIA::kKeyUp));
    EXPECT_TRUE(rec.events.empty()) << "Up on row 0 is swallowed";
    EXPECT_TRUE(list->isEditing()) << "only an accepted move leaves the edit";
    EXPECT_TRUE(key(*list, UIA::kKeyDown));
    EXPECT_FALSE(list->isEditing());
    // Shift doesn't extend anything in single selection: the move from row 1 to row 2 replaces the
    // selected row.
    EXPECT_TRUE(key(*list, UIA::kKeyDown | kShift));
    EXPECT_EQ(selectedRows(), (std::vector<int>{2})) << "single selection";
    EXPECT_TRUE(key(*list, UIA::kKeyEnd));
    EXPECT_EQ(list->getCurrentCell().first, 3);
    EXPECT_TRUE(key(*list, UIA::kKeyRight));
    // The first Right reaches column 1, the last one. The second has nowhere to go but is consumed
    // all the same.
    EXPECT_TRUE(key(*list, UIA::kKeyRight));
    EXPECT_EQ(list->getCurrentCell(), DETAIL::ListControlBase::Cell(3, 1));
    // A plain character is not consumed, even while the list is highlighted.
    EXPECT_FALSE(key(*list, 'a'));
}

TEST_F(ListTest, PageKeysMoveByTheWorkAreaCountingOverridesOnce)
{
    fill(100, 2);
    highlight(*list);
    // 188 pixels of work area over 12-pixel rows.
    EXPECT_TRUE(key(*list, UIA::kKeyPageDown));
    // Integer division: 15 whole rows of 12 pixels take 180 of the 188, so the first page goes
    // from row 0 to row 15.
    EXPECT_EQ(list->getCurrentCell().first, 188 / 12);
    // Row 3 grows from 10 to 50 pixels, which moves every later row down by 40. Paging must
    // include those 40 pixels exactly once.
    list->setRowHeight(3, 50);
    key(*list, UIA::kKeyHome);
    for (int i = 0; i < 3; ++i)
        key(*list, UIA::kKeyPageDown);
    const int s = list->getCurrentCell().first;
    key(*list, UIA::kKeyPageUp);
    // Page Up measures from the bottom of row s, its top plus the usual height of 10, and goes
    // back one work area of 188 pixels. The row found there is the target.
    EXPECT_EQ(list->getCurrentCell().first, list->rowAt(list->rowTop(s) + 10 - 188));
}

TEST_F(ListTest, TheWheelDoesNotScrollDuringAnEdit)
{
    fill(60, 2);
    list->setColumnType(0, 4);
    ASSERT_TRUE(list->startEditMode(0, 0));
    UIA::MouseWheelEventData wheel;
    wheel.point = {50, 100};
    wheel.axis = 1;
    wheel.delta = -1000;
    // The event counts as handled although nothing moves.
    EXPECT_TRUE(list->onEvent(UIA::kEventMouseWheel, &wheel));
    EXPECT_EQ(list->getOrigin().y, 0);
    list->endEditMode(false);
    list->onEvent(UIA::kEventMouseWheel, &wheel);
    // The same event scrolls once the edit has ended. The origin gets negative as the content
    // moves up.
    EXPECT_LT(list->getOrigin().y, 0);
}

TEST_F(ListTest, DragsNearTheBottomScrollByTheDistanceFromTheEdge)
{
    fill(100, 2);
    list->m_bDropTarget = true;
    rec.answer = true;
    const GP::Rect& pos = list->getPosition();
    struct Case {
        int inside;
        int perTick;
    };
    // Within 20 pixels of the bottom edge the step is 20 minus the distance: 10 inside gives 10, 2
    // inside gives 18, and 30 inside gives none. The list keeps its state between the cases, so
    // the last one also shows the step falling from 18 back to 0.
    for (const Case& c : {Case{10, 10}, Case{2, 18}, Case{30, 0}}) {
        list->setOrigin(GP::Point(0, 0), false);
        UIA::DragDropRequestEventData over;
        over.point = {pos.left + 50, pos.bottom - c.inside};
        list->onEvent(UIA::kEventDragOver, &over);
        EXPECT_EQ(list->getAutoScrollDelta().y, -c.perTick) << c.inside;
        // An observer is added to the request only while there is something to scroll.
        EXPECT_EQ(over.observers.size(), c.perTick != 0 ? 1u : 0u);
        // The delta alone moves nothing; each timer tick adds it to the origin once.
        list->onEvent(UIA::kEventTimer, nullptr);
        EXPECT_EQ(list->getOrigin().y, -c.perTick);
    }
    UIA::DragDropLeavedEventData leave;
    list->onEvent(UIA::kEventDragLeave, &leave);
    EXPECT_EQ(list->getAutoScrollDelta(), GP::Point(0, 0));
}

TEST_F(ListTest, DropsBetweenRowsTargetTheRowBelowTheLowerHalfAndAfterTheLast)
{
    fill(3, 2);
    list->m_bDropTarget = true;
    DETAIL::ListControlBase::Cell cell(1, 0);
    const int top = list->getCellLeftTop(1, 0).y;
    EXPECT_TRUE(list->calcDragDropTargetCell(cell, GP::Point(5, top + 2)));
    EXPECT_EQ(cell, DETAIL::ListControlBase::Cell(1, 0));
    // The cell is both input and result, so it is set again before each call.
    cell = {1, 0};
    // Rows are 10 high: an offset of 2 lies in the upper half and keeps row 1, while 6 lies in the
    // lower half and gives row 2.
    list->calcDragDropTargetCell(cell, GP::Point(5, top + 6));
    EXPECT_EQ(cell, DETAIL::ListControlBase::Cell(2, 0));
    cell = {7, 0};
    EXPECT_TRUE(list->calcDragDropTargetCell(cell, GP::Point(5, 500))) << "after the last row: accepted unasked";
    // Row 7 doesn't exist among the three rows. The result is 3, one past the last index, which
    // stands for the place after the last row.
    EXPECT_EQ(cell, DETAIL::ListControlBase::Cell(3, 0));
    list->m_bDropTarget = false;
    cell = {0, 0};
    EXPECT_FALSE(list->calcDragDropTargetCell(cell, GP::Point(5, 0))) << "no drop target";
}

// A frame that reports the mouse buttons and the standard cursors the test sets.
class ButtonFrame : public WindowingFrame {
public:
    explicit ButtonFrame(FormManager* manager) : WindowingFrame(nullptr, manager, false) {}
    const UIA::WindowBase* getWindowBase() const override { return nullptr; }
    UIA::WindowBase* getWindowBase() override { return nullptr; }
    bool isFrameNull() const override { return false; }
    void setFrameKeyFocus() override {}
    bool releaseFrameKeyFocus() override { return true; }
    GP::Point getFrameSize() const override { return GP::Point(400, 300); }
    void setFrameSize(const GP::Point&) override {}
    void frameToWindow(GP::Point&) const override {}
    void frameToScreen(GP::Point&) const override {}
    void invalidateFrame() override {}
    void invalidateFrameRect(const GP::Rect&) override {}
    void setFrameCursor(void* cursor) override { this->cursor = cursor; }
    // Null differs from every address getStdCursor returns, so a test can tell "no cursor set"
    // from standard cursor 0.
    void resetFrameCursor() override { cursor = nullptr; }
    void onShowOverlayControl(GP::Rect&) override {}
    void onHideOverlayControl() override {}
    uint32_t getSyncMouseButtons() const override { return buttons; }
    // The handle is just an address in the array, distinct for each kind and not to be read as a
    // cursor. The kind must stay below 32.
    void* getStdCursor(UIA::CursorSupport::StdCursor kind) const override { return cursors + kind; }

    uint32_t buttons = 0;
    void* cursor = nullptr;
    // Mutable because the const getStdCursor hands out non-const pointers into it.
    mutable char cursors[32] = {};
};

// The list lies at (0, 0), so form and list coordinates are the same and the tests can use column
// positions directly.
class ListFrameTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        frame.emplace(&manager);
        form.setResourceManager(&rm);
        manager.addForm(&form, true);
        form.init();
        list = new ListControl2();
        list->setID(7);
        list->setPosition(GP::Rect(0, 0, 320, 200));
        form.addControl(list);
        list->setNumCols(3);
        for (int r = 0; r < 4; ++r)
            list->addRow();
        list->doInvalidate();
    }
    void TearDown() override
    {
        manager.removeForm(&form);
        // The frame was built on the manager's address, so it goes after the form is removed and
        // while the manager still exists.
        frame.reset();
        ToolkitTest::TearDown();
    }
    bool move(int x, int y)
    {
        auto m = moveTo(x, y);
        return list->onEvent(UIA::kEventMouseMove, &m);
    }
    void* cursor(uint32_t kind) { return frame->cursors + kind; }

    ResourceManager rm;
    FormManager manager;
    std::optional<ButtonFrame> frame;
    Form form;
    ListControl2* list = nullptr;
};

TEST_F(ListFrameTest, TheDividerZoneShowsTheResizeCursorBeforeAnyPress)
{
    // Column 0 spans [0, 100), its spacing [100, 102); the zone reaches 2 pixels to each side.
    struct Case {
        int x;
        int mode;
        int column;
    };
    // Order matters, since mouse mode and cursor carry over from case to case. Both edges are
    // probed: 98 and 104 are inside, 97 and 105 outside. Column 1 ends at 202, so 201 lies in its
    // zone.
    for (const Case& c : {Case{97, 0, 0}, Case{98, 1, 0}, Case{104, 1, 0}, Case{105, 0, 0}, Case{201, 1, 1},
                          Case{50, 0, 0}}) {
        const bool wasResizing = list->getMouseMode() == 1;
        move(c.x, 4);
        EXPECT_EQ(list->getMouseMode(), c.mode) << c.x;
        if (c.mode == 1) {
            EXPECT_EQ(list->getResizeColumn(), c.column) << c.x;
            EXPECT_EQ(frame->cursor, cursor(9)) << c.x;
            // The capture is held from the hover on, before any button is pressed.
            EXPECT_TRUE(list->hasMouseCapture());
        } else {
            // Leaving a divider sets standard cursor 0. Null is expected only when the preceding
            // case wasn't on a divider, as for the first case, where no cursor has been set yet.
            EXPECT_EQ(frame->cursor, wasResizing ? cursor(0) : nullptr) << c.x;
            EXPECT_FALSE(list->hasMouseCapture());
        }
    }
}

TEST_F(ListFrameTest, DraggingADividerResizesAndADoubleClickFitsTheColumn)
{
    move(100, 4);
    ASSERT_EQ(list->getMouseMode(), 1);
    auto down = press(100, 4);
    EXPECT_TRUE(list->onEvent(UIA::kEventMouseButton, &down));
    // The polled button state has to agree with the events sent: held during the drag move,
    // cleared again before the release.
    frame->buttons = 1;
    move(140, 4);
    // The pointer moved 40 pixels from the press at 100, so the width grows from 100 to 140.
    EXPECT_EQ(list->getColumnWidth(0), 140);
    auto up = press(140, 4, UIA::kMouseLeft, UIA::kMouseUp);
    frame->buttons = 0;
    list->onEvent(UIA::kEventMouseButton, &up);
    EXPECT_TRUE(list->getSortList().empty()) << "a release on a divider does not sort";
    // The divider has moved with the column: its spacing is now [140, 142), and 141 lies in it.
    move(141, 4);
    ASSERT_EQ(list->getMouseMode(), 1);
    list->setMinColumnWidth(0, 30);
    auto dbl = press(141, 4, UIA::kMouseLeft, UIA::kMouseDoubleClick);
    EXPECT_TRUE(list->onEvent(UIA::kEventMouseButton, &dbl));
    EXPECT_EQ(list->getColumnWidth(0), 30) << "no font: the optimal width is the minimum";
}

}  // namespace
}  // namespace ZT::TGK::TEST

namespace ZT::TGK::TEST {
namespace {

TEST_F(ListTest, APressOnASelectedDragSourceStartsADragOnceThePointerMoves)
{
    fill(4, 2);
    list->m_bDragSource = true;
    // This click selects the row; the next press then finds it selected and can begin a drag.
    click(1, 0);
    const GP::Point p = cellPoint(1, 0);
    auto down = press(p.x, p.y);
    list->onEvent(UIA::kEventMouseButton, &down);
    auto near = moveTo(p.x + 2, p.y + 1);
    list->onEvent(UIA::kEventMouseMove, &near);
    EXPECT_EQ(rec.count(DETAIL::kListDragStart), 0u) << "a squared distance of 5";
    // The distance counts from the press, not from the last move: 2 * 2 + 2 * 2 = 8 starts the
    // drag, where 5 did not.
    auto far = moveTo(p.x + 2, p.y + 2);
    list->onEvent(UIA::kEventMouseMove, &far);
    EXPECT_EQ(rec.cellsOf(DETAIL::kListDragStart), (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(ListTest, AnAcceptedDragOverMarksTheTargetRowAndItsRectangle)
{
    fill(4, 2);
    list->m_bDropTarget = true;
    // The recorder returns this from every event, which is how the listener accepts the drop.
    rec.answer = true;
    const GP::Point p = cellPoint(2, 1);
    UIA::DragDropRequestEventData over;
    over.point = {p.x, p.y};
    over.effect = 1;
    EXPECT_TRUE(list->onEvent(UIA::kEventDragOver, &over));
    EXPECT_EQ(rec.cellsOf(DETAIL::kListDragOver), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(list->getDropTargetRow(), 2);
    EXPECT_EQ(list->getDropIndicatorMode(), 1);
    const GP::Point lt = list->getCellLeftTop(2, 1);
    const int x = list->getPosition().left + lt.x, y = list->getPosition().top + lt.y;
    // The rectangle covers the cell without its spacing, in form coordinates: for column 1, x runs
    // from 10 + 102 = 112 to 212. The origin can be left out because the list isn't scrolled.
    EXPECT_EQ(over.highlightRect, GP::Rect(x, y, x + 100, y + 10));
    UIA::DragDropReceiveEventData drop;
    drop.point = {p.x, p.y};
    list->onEvent(UIA::kEventDrop, &drop);
    EXPECT_EQ(rec.cellsOf(DETAIL::kListDrop), (std::vector<std::pair<int, int>>{{2, 1}}));
    UIA::DragDropLeavedEventData leave;
    EXPECT_TRUE(list->onEvent(UIA::kEventDragLeave, &leave));
    EXPECT_EQ(list->getDropIndicatorMode(), 0);
}

}  // namespace
}  // namespace ZT::TGK::TEST

namespace ZT::TGK::TEST {
namespace {

TEST_F(ListTest, AScrollRepeatEndsWithoutTakingTheFrameTimer)
{
    fill(100, 2);
    ASSERT_TRUE(list->isVertShown());
    // The one listener present before any press is the frame timer's; the repeat must add its own
    // and later remove only that one.
    ASSERT_EQ(form.getTimerListenerCount(), 1u);
    const GP::Rect track = list->itemRect(DETAIL::ScrollablePane::kVertTrack);
    auto down = press(track.left + 2, track.bottom - 3);
    EXPECT_TRUE(list->onEvent(UIA::kEventMouseButton, &down));
    EXPECT_EQ(form.getTimerListenerCount(), 2u) << "the repeat runs";
    auto up = press(track.left + 2, track.bottom - 3, UIA::kMouseLeft, UIA::kMouseUp);
    list->onEvent(UIA::kEventMouseButton, &up);
    ASSERT_EQ(form.getTimerListenerCount(), 1u);
    // The frame timer still ticks the list on every tick: drag scrolling moves at once.
    list->setOrigin(GP::Point(0, 0), false);
    list->m_bDropTarget = true;
    UIA::DragDropRequestEventData over;
    over.point = {list->getPosition().left + 50, list->getPosition().bottom - 10};
    list->onEvent(UIA::kEventDragOver, &over);
    UIA::TimerEventData tick;
    // The tick goes through the form, not directly to the list, so it arrives only if the list is
    // still registered. The pointer is 10 pixels inside the edge, hence the step of 10, and it
    // scrolls although the recorder's answer is false.
    form.onEvent(UIA::kEventTimer, &tick);
    EXPECT_EQ(list->getOrigin().y, -10);
}

}  // namespace
}  // namespace ZT::TGK::TEST
