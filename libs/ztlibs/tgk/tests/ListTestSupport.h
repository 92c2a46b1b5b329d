#pragma once
// A List2 on a form for the list tests: rows of text and number cells, and a listener that
// records the list's events with their cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FormTestSupport.h"
#include "ListControl2_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK::TEST {

// prefix + decimal n, built by appending (GCC 12 warns falsely on "literal" + std::to_string).
inline std::string numbered(const char* prefix, long n)
{
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

struct ListRecorder : ControlListener {
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        const auto* e = static_cast<const DETAIL::ListEventData*>(data);
        events.emplace_back(eventId, e->row, e->column);
        return answer;
    }
    // (row, column) of every event with this id, in order.
    std::vector<std::pair<int, int>> cellsOf(uint32_t id) const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& [e, row, col] : events)
            if (e == id)
                out.emplace_back(row, col);
        return out;
    }
    std::vector<int> rowsOf(uint32_t id) const
    {
        std::vector<int> out;
        for (const auto& [e, row, col] : events)
            if (e == id)
                out.push_back(row);
        return out;
    }
    size_t count(uint32_t id) const { return cellsOf(id).size(); }
    std::vector<std::tuple<uint32_t, int, int>> events;
    bool answer = false;
};

// The list lies at (10, 20) on a form without resources: the default look, no fonts (text
// height 8), header 10 high, rows 10 high with 2 of spacing, columns 100 wide with 2 of spacing.
class ListTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        form.setResourceManager(&rm);
        container.addForm(&form, true);
        form.init();
        list = new ListControl2();
        list->setID(7);
        list->setPosition(GP::Rect(10, 20, 330, 220));
        form.addControl(list);
        list->addEventListener(&rec);
    }
    void TearDown() override
    {
        list->removeEventListener(&rec);
        container.removeForm(&form);
        ToolkitTest::TearDown();
    }
    // rows x cols cells: column 0 texts "r<i>", the others integers 10 * i + column.
    void fill(int rows, int cols)
    {
        list->setNumCols(uint32_t(cols));
        for (int c = 0; c < cols; ++c)
            list->setHeaderText(uint32_t(c), numbered("H", c));
        for (int r = 0; r < rows; ++r) {
            auto row = list->addRow();
            row->cells[0].value = AlphaNumericalValue(numbered("r", r));
            for (int c = 1; c < cols; ++c)
                row->cells[size_t(c)].value = AlphaNumericalValue::makeInt(10 * r + c);
        }
        list->doInvalidate();
    }
    // A point in form coordinates inside a cell (2 pixels in from its left top).
    GP::Point cellPoint(int row, int col) const
    {
        const GP::Point lt = list->getCellLeftTop(row, col);
        const GP::Point o = list->getOrigin();
        return GP::Point(list->getPosition().left + lt.x + o.x + 2, list->getPosition().top + lt.y + o.y + 2);
    }
    bool click(int row, int col, uint32_t modifiers = 0, UIA::eMouseButtonState state = UIA::kMouseDown)
    {
        const GP::Point p = cellPoint(row, col);
        auto down = press(p.x, p.y, UIA::kMouseLeft, state);
        down.modifiers = modifiers;
        const bool used = list->onEvent(UIA::kEventMouseButton, &down);
        auto up = press(p.x, p.y, UIA::kMouseLeft, UIA::kMouseUp);
        up.modifiers = modifiers;
        list->onEvent(UIA::kEventMouseButton, &up);
        return used;
    }
    std::vector<int> selectedRows() const
    {
        std::vector<int> out;
        for (int r = 0; r < list->getNumRows(); ++r)
            if (list->getRowSelected(r))
                out.push_back(r);
        return out;
    }

    ResourceManager rm;
    TestContainer container;
    Form form;
    ListControl2* list = nullptr;
    ListRecorder rec;
};

}  // namespace ZT::TGK::TEST
