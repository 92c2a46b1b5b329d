// The in-cell editors of the default list: opening by column type, the text selected when a
// press opens the text editor, presses that reach the open editor, edits written back into the
// cells, slider value columns, and the editors hidden again when the edit is left.
#include <gtest/gtest.h>

#include "ListTestSupport.h"
#include "ListTextEditControl_TGK.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Collects the editor pointer of each shown event in order, null included, because a column type
// without an editor reports null. The pointers serve for comparison only and are not owned.
struct ShownEditors : ControlListener {
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        if (eventId == DETAIL::kListEditorShown)
            editors.push_back(static_cast<DETAIL::ListEditorShownEventData*>(data)->editor);
        return false;
    }
    std::vector<Control*> editors;
};

// Sets column 0 to type 2, which opens the text editor, and column 2 to type 3, which opens the
// value editor; column 1 is left for the tests to set. Cell (0, 2) holds text while the cell below
// it keeps its integer, so a value edit can be tried on both kinds. The base SetUp has to run
// first, since fill and the column types work on its list.
class ListEditorTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        fill(5, 3);
        list->setColumnType(0, 2);
        list->setColumnType(2, 3);
        list->cellAt(0, 2)->value = AlphaNumericalValue(std::string("x"));
        text = list->getTextEditor();
        value = list->getValueEditor();
        ASSERT_NE(text, nullptr);
        ASSERT_NE(value, nullptr);
    }
    // Sends a left button event straight to the list, by default a press. A release needs kMouseUp
    // passed explicitly.
    bool pressAt(const GP::Point& p, UIA::eMouseButtonState state = UIA::kMouseDown)
    {
        auto e = press(p.x, p.y, UIA::kMouseLeft, state);
        return list->onEvent(UIA::kEventMouseButton, &e);
    }
    TextEditControl* text = nullptr;
    ValueEditControl* value = nullptr;
};

TEST_F(ListEditorTest, EditorsWaitHiddenOnTheEmbeddedForm)
{
    EXPECT_EQ(text->getID(), 123u);
    EXPECT_EQ(value->getID(), 124u);
    EXPECT_NE(dynamic_cast<ListTextEditControl*>(text), nullptr);
    EXPECT_EQ(value->getSliderMode(), 1);
    for (Control* c : {static_cast<Control*>(text), static_cast<Control*>(value)}) {
        EXPECT_FALSE(c->isVisible());
        EXPECT_FALSE(c->isEnabled());
        EXPECT_EQ(c->getForm(), list->getEmbeddedForm());
    }
}

TEST_F(ListEditorTest, APressOpeningTheTextEditorSelectsItsTextAndTheNextPressReachesIt)
{
    click(1, 0);
    const GP::Point p = cellPoint(1, 0);
    pressAt(p);
    ASSERT_TRUE(list->isEditing());
    EXPECT_TRUE(text->isVisible());
    const GP::Point lt = list->getCellLeftTop(1, 0);
    // The editor covers the cell's 100 x 10 pixels and leaves out the spacing of 2 after the
    // column and the row.
    EXPECT_EQ(text->getPosition(), GP::Rect(lt.x, lt.y, lt.x + 100, lt.y + 10));
    EXPECT_EQ(text->getText(), "r1");
    EXPECT_EQ(text->getEditState(), TextEditControl::eEditing);
    EXPECT_EQ(text->getSelectedRange(), (UIA::TextInputBase::tRange{0, 2})) << "the whole text";
    pressAt(p, UIA::kMouseUp);
    // Counted after the release, so an unchanged number after the next press means that the list
    // itself did not handle it as a cell press.
    const size_t presses = rec.count(DETAIL::kListCellPressed);
    pressAt(GP::Point(p.x + 1, p.y));
    EXPECT_EQ(rec.count(DETAIL::kListCellPressed), presses) << "the editor took the press";
    EXPECT_TRUE(list->isEditing());
    EXPECT_NE(text->getEditState(), TextEditControl::eIdle);
}

TEST_F(ListEditorTest, EditorsFollowTheColumnType)
{
    ShownEditors shown;
    list->addEventListener(&shown);
    ASSERT_TRUE(list->startEditMode(0, 0));
    // Type 5 has no editor control here, yet the edit starts and the shown event still comes, with
    // a null editor.
    list->setColumnType(1, 5);
    ASSERT_TRUE(list->startEditMode(0, 1));
    EXPECT_FALSE(text->isVisible()) << "the last edit was left first";
    ASSERT_TRUE(list->startEditMode(0, 2));
    EXPECT_EQ(shown.editors, (std::vector<Control*>{text, nullptr, value}));
    list->removeEventListener(&shown);
}

TEST_F(ListEditorTest, ATextEditMakesANumberCellText)
{
    list->setColumnType(1, 2);
    ASSERT_TRUE(list->startEditMode(3, 1));
    EXPECT_EQ(text->getText(), "31");
    text->setText("thirty-one");
    text->endEditMode(0, nullptr);
    // The cell held the number 31 before. Ending the edit replaces the value with text instead of
    // trying to convert it back.
    EXPECT_EQ(list->cellAt(3, 1)->value.getKind(), AlphaNumericalValue::kText);
    EXPECT_EQ(list->cellAt(3, 1)->value.getText(), "thirty-one");
    EXPECT_EQ(list->cellAt(3, 1)->type, 2u);
    EXPECT_EQ(rec.cellsOf(DETAIL::kListValueChanged), (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(ListEditorTest, AValueEditIntoATextCellWritesTheFormattedNumber)
{
    ASSERT_TRUE(list->startEditMode(0, 2));
    value->setValue(Value(2.5f), true, 0, nullptr, true);
    // The cell already has the new value while the edit is still open, so the write does not wait
    // for endEditMode.
    EXPECT_EQ(list->cellAt(0, 2)->value.getText(), "2.500000");
    EXPECT_EQ(list->cellAt(0, 2)->type, 3u);
    list->endEditMode(false);
    ASSERT_TRUE(list->startEditMode(1, 2));
    EXPECT_EQ(value->getMinimum().getInt(), INT32_MIN) << "the range of the cell's kind";
    value->setValue(Value(2.5f), true, 0, nullptr, true);
    // Row 1 holds an integer and keeps that kind, so 2.5 is stored as 2. In the text cell above,
    // the same value kept its fraction.
    EXPECT_EQ(list->cellAt(1, 2)->value.getKind(), AlphaNumericalValue::kInt);
    EXPECT_EQ(list->cellAt(1, 2)->value.getInt(), 2);
}

TEST_F(ListEditorTest, SliderValueColumnsOpenWithoutTypingAndDragOnlyWithoutSlider)
{
    ASSERT_TRUE(list->startEditMode(1, 2));
    EXPECT_TRUE(value->isVisible());
    EXPECT_NE(value->getEditState(), ValueEditControl::eTyping);
    EXPECT_FALSE(list->isCellDragSource(1, 2));
    list->endEditMode(false);
    // Only the editor's slider mode changes. For the same cell this turns both answers around: it
    // becomes a drag source, and its editor opens for typing.
    value->setSliderMode(ValueEditControl::eNoDrag);
    EXPECT_TRUE(list->isCellDragSource(1, 2));
    ASSERT_TRUE(list->startEditMode(1, 2));
    EXPECT_EQ(value->getEditState(), ValueEditControl::eTyping);
}

TEST_F(ListEditorTest, LeavingTheEditParksTheEditorsAndTheEditorsEndReportsIt)
{
    ASSERT_TRUE(list->startEditMode(2, 0));
    UIA::KeyDownEventData key;
    ControlEventData end;
    end.event = UIA::kEventKeyDown;
    end.data = &key;
    // Plays the text editor's report that its edit ended: 123 is that editor's ID, and the key
    // event inside tells the list what ended it. The selection checked at the end depends on this
    // being a key.
    EXPECT_TRUE(list->onControlEvent(123, kListenerEditEnd, &end));
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(rec.cellsOf(DETAIL::kListEditLeft), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_FALSE(text->isVisible());
    EXPECT_FALSE(text->isEnabled());
    EXPECT_EQ(text->getPosition().left, 0);
    EXPECT_EQ(text->getPosition().top, 0);
    EXPECT_EQ(container.selections.back(), std::make_pair(static_cast<const Control*>(list), true))
        << "a key ended the edit: the list takes the keys again";
}

}  // namespace
}  // namespace ZT::TGK::TEST
