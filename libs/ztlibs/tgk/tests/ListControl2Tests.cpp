// List2: sorting (letter case, NaN, cells of different kinds), edits written back into the
// cells, ending an edit, editable column types, icon indices, the Shift anchor, and rows that go
// while an edit is open.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "ListTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::eSortAscending;
using DETAIL::eSortDescending;

// The first column's texts in the current row order, read through getCellValue, so a test sees the
// effect of a sort as a caller of the list would.
std::vector<std::string> column0(ListControl2& list)
{
    std::vector<std::string> out;
    for (int r = 0; r < list.getNumRows(); ++r) {
        AlphaNumericalValue v;
        list.getCellValue(r, 0, v);
        out.push_back(v.getString());
    }
    return out;
}

// Folds letter case so that a test need not fix the order of texts that differ only in case. The
// cast matters because tolower is undefined for negative char values other than EOF.
std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "Alpha" and "alpha" may come out in either order, so the ascending result is compared in lower
// case. Descending, "gamma" is unique and can be compared exactly, while the last row may be
// either spelling of alpha.
TEST_F(ListTest, TextColumnsSortAscendingThenDescendingAndLetterCaseTies)
{
    fill(0, 1);
    for (const char* t : {"beta", "Alpha", "gamma", "alpha", "Beta"})
        list->addRow()->cells[0].value = AlphaNumericalValue(std::string(t));
    list->doInvalidate();
    list->sortColumn(0, eSortAscending);
    std::vector<std::string> up;
    for (const std::string& s : column0(*list))
        up.push_back(lower(s));
    EXPECT_EQ(up, (std::vector<std::string>{"alpha", "alpha", "beta", "beta", "gamma"}));
    list->sortColumn(0, eSortDescending);
    EXPECT_EQ(column0(*list).front(), "gamma");
    EXPECT_EQ(lower(column0(*list).back()), "alpha");
}

// NaN compares false with every number, so a plain less-than is no valid ordering for std::sort,
// which may then run outside its range. The test checks that values are grouped by kind and that
// the NaNs end the float group.
TEST_F(ListTest, NaNAndMixedKindsSortWithoutFaultNaNLastInBothDirections)
{
    fill(0, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Enough rows for the sort to partition; every fourth a NaN, some texts and integers.
    for (int i = 0; i < 300; ++i) {
        // 37 and 101 share no factor, so this scatters the values 0 to 100 over the rows. The
        // order of the tests below decides overlaps: row 36 is a NaN although 9 divides it, and
        // row 99 is a text although 11 divides it.
        AlphaNumericalValue v(float((i * 37) % 101));
        if (i % 4 == 0)
            v = AlphaNumericalValue(nan);
        else if (i % 9 == 0)
            v = AlphaNumericalValue(numbered("t", i));
        else if (i % 11 == 0)
            v = AlphaNumericalValue::makeInt(i);
        list->addRow()->cells[0].value = v;
    }
    list->doInvalidate();
    for (auto direction : {eSortAscending, eSortDescending}) {
        list->sortColumn(0, direction);
        std::vector<float> floats;
        std::vector<uint32_t> kinds;
        for (const auto& row : list->m_rows) {
            kinds.push_back(row->cells[0].value.getKind());
            if (row->cells[0].value.getKind() == AlphaNumericalValue::kFloat)
                floats.push_back(row->cells[0].value.getFloat());
        }
        // Kinds ascend for both directions: descending reverses the values within a kind, not the
        // order of the groups.
        EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end())) << "kinds group";
        const auto firstNaN = std::find_if(floats.begin(), floats.end(), [](float f) { return std::isnan(f); });
        EXPECT_TRUE(std::all_of(firstNaN, floats.end(), [](float f) { return std::isnan(f); }));
        // Every fourth of 300 rows is a NaN, and 300 / 4 = 75, so none was lost or duplicated by
        // the sort.
        EXPECT_EQ(floats.end() - firstNaN, 75);
        // The check stops at the first NaN because is_sorted needs a valid ordering too. Equal
        // neighbours are accepted in both directions.
        if (direction == eSortAscending)
            EXPECT_TRUE(std::is_sorted(floats.begin(), firstNaN));
        else
            EXPECT_TRUE(std::is_sorted(floats.begin(), firstNaN, std::greater<float>()));
    }
}

// A value edit keeps the kind of the cell it lands in, whereas a text edit replaces the kind.
TEST_F(ListTest, EditsAreWrittenBackByTheCellsKind)
{
    fill(2, 3);
    // A number from the value editor into a text cell is formatted; into a number cell converted.
    ASSERT_TRUE(list->writeBackValue(0, 0, AlphaNumericalValue(2.5f)));
    EXPECT_EQ(list->cellAt(0, 0)->value.getText(), "2.500000");
    EXPECT_EQ(list->cellAt(0, 0)->value.getKind(), AlphaNumericalValue::kText);
    EXPECT_EQ(list->cellAt(0, 0)->type, 3u);
    list->writeBackValue(0, 1, AlphaNumericalValue(2.5f));
    EXPECT_EQ(list->cellAt(0, 1)->value.getKind(), AlphaNumericalValue::kInt);
    // 2.5 lies halfway between two integers and goes to the even one; rounding halves up would
    // give 3.
    EXPECT_EQ(list->cellAt(0, 1)->value.getInt(), 2) << "ties to even";
    // A text edit makes any cell a text cell.
    list->writeBackText(1, 2, "x");
    EXPECT_EQ(list->cellAt(1, 2)->value.getKind(), AlphaNumericalValue::kText);
    EXPECT_EQ(list->cellAt(1, 2)->type, 2u);
    // The list has rows 0 to 1 and columns 0 to 2, so row 5 and column 3 are outside and the write
    // is refused.
    EXPECT_FALSE(list->writeBackText(5, 0, "gone"));
    EXPECT_FALSE(list->writeBackValue(0, 3, AlphaNumericalValue(1.0f)));
}

TEST_F(ListTest, AlphaNumericalValuesAsText)
{
    struct Case {
        AlphaNumericalValue value;
        const char* text;
    };
    for (Case c : {Case{AlphaNumericalValue(2.5f), "2.500000"}, Case{AlphaNumericalValue::makeInt(-42), "-42"},
                   Case{AlphaNumericalValue::makeInt(7, 3), "7"}, Case{AlphaNumericalValue::makeDouble(-0.125), "-0.125000"},
                   Case{AlphaNumericalValue(std::string("plain")), "plain"}})
        EXPECT_EQ(c.value.getString(), c.text);
    // setValue converts to the target's kind and keeps the limits of its integer type: 300 stops
    // at 127 here, and -4 becomes 0 for the next value.
    AlphaNumericalValue midi = AlphaNumericalValue::makeInt(0, 2);
    midi.setValue(AlphaNumericalValue(300.0f));
    EXPECT_EQ(midi.getInt(), 127);
    AlphaNumericalValue channel = AlphaNumericalValue::makeInt(0, 3);
    channel.setValue(AlphaNumericalValue::makeInt(-4));
    EXPECT_EQ(channel.getInt(), 0);
    channel.setValue(AlphaNumericalValue(std::string("text")));
    EXPECT_EQ(channel.getInt(), 0) << "a text source gives 0";
}

// Fires 100110 itself while it hears 100111, as a listener that reacts to the end might.
struct ReEntrant : ControlListener {
    // Fires both events from inside the handler, while the list is still ending the edit, and
    // takes a false return from fireEvent as dropped. The id check also prevents recursion, since
    // neither nested event is kListEditEnded.
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData*) override
    {
        if (eventId == DETAIL::kListEditEnded) {
            DETAIL::ListEditorEventData e;
            droppedLeft = !list->fireEvent(DETAIL::kListEditLeft, &e);
            droppedValue = !list->fireEvent(DETAIL::kListValueChanged, &e);
        }
        return false;
    }
    // Must be set before the listener is added, as the handler uses it unchecked.
    ListControl2* list = nullptr;
    bool droppedLeft = false;
    bool droppedValue = false;
};

TEST_F(ListTest, EndingAnEditReportsTheEndAndDropsReportsOfLeavingMeanwhile)
{
    fill(3, 2);
    list->setColumnType(1, 5);
    ReEntrant re;
    re.list = list;
    list->addEventListener(&re);
    ASSERT_TRUE(list->startEditMode(2, 1));
    list->endEditMode(true);
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(rec.cellsOf(DETAIL::kListEditEnded), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(rec.count(DETAIL::kListEditLeft), 0u);
    EXPECT_TRUE(re.droppedLeft);
    EXPECT_TRUE(re.droppedValue);
    // The ending state must not outlast endEditMode, or later edits would have their reports
    // dropped too.
    EXPECT_FALSE(list->isEnding());
    // The listener is local to this test while the list belongs to the fixture, so it has to be
    // removed before it goes out of scope.
    list->removeEventListener(&re);
}

TEST_F(ListTest, ColumnTypesTwoToSixAreEditable)
{
    fill(2, 1);
    // Runs past both ends of the editable range, so types 0, 1, 7 and 8 must be refused.
    for (uint32_t type = 0; type < 9; ++type) {
        list->setColumnType(0, type);
        EXPECT_EQ(list->isCellEditable(0, 0), type >= 2 && type <= 6) << type;
    }
    list->setColumnType(0, 6);
    EXPECT_TRUE(list->startEditMode(1, 0)) << "no editor, but the edit is open";
    EXPECT_EQ(rec.cellsOf(DETAIL::kListEditorShown), (std::vector<std::pair<int, int>>{{1, 0}}));
}

// -1 stands both for a row without an icon and for a row outside the list. With two rows, index 2
// is the first one past the end, and setters there return false.
TEST_F(ListTest, IconIndicesOutsideTheRows)
{
    fill(2, 1);
    EXPECT_EQ(list->getIcon1Index(0), -1);
    EXPECT_TRUE(list->setIcon1Index(1, 4));
    EXPECT_EQ(list->getIcon1Index(1), 4);
    EXPECT_EQ(list->getIcon1Index(2), -1);
    EXPECT_EQ(list->getIcon2Index(-1), -1);
    EXPECT_FALSE(list->setIcon1Index(-1, 0));
    EXPECT_FALSE(list->setIcon2Index(2, 0));
}

TEST_F(ListTest, TheAnchorFollowsASingleSelection)
{
    fill(8, 1);
    list->selectRow(5, true, true);
    EXPECT_EQ(list->getAnchorCell().first, 5);
    list->selectRow(2, true, true);
    EXPECT_EQ(list->getAnchorCell().first, 5) << "two rows selected: the anchor stays";
    // Both rows are deselected first so that row 6 becomes the only selected one, which is what
    // moves the anchor from 5 to 6.
    list->selectRow(5, false, true);
    list->selectRow(2, false, true);
    list->selectRow(6, true, true);
    EXPECT_EQ(list->getAnchorCell().first, 6);
    EXPECT_FALSE(list->getRowSelected(99));
    // Selecting a row outside the list has no effect: row 6 stays the only selection.
    list->setRowSelected(99, true);
    EXPECT_EQ(selectedRows(), (std::vector<int>{6}));
}

TEST_F(ListTest, RowsThatGoDuringAnEditEndItQuietlyAndTheirWriteBackIsDropped)
{
    fill(5, 2);
    list->setColumnType(1, 2);
    ASSERT_TRUE(list->startEditMode(4, 1));
    // Removes rows 2 to 4 directly, including the one being edited. The list catches up in
    // doInvalidate, which closes the edit without reporting that it was left.
    list->m_rows.resize(2);
    list->doInvalidate();
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(rec.count(DETAIL::kListEditLeft), 0u);
    DETAIL::ListEditorEventData e;
    e.row = 4;
    e.column = 1;
    // A write that arrives after its row has gone must be refused and must not bring the row back,
    // so the count stays 2.
    EXPECT_FALSE(list->writeBackText(4, 1, "late"));
    EXPECT_EQ(list->getNumRows(), 2);
}

}  // namespace
}  // namespace ZT::TGK::TEST
