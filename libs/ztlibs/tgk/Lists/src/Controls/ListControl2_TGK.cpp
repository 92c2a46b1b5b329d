/*
 * Answers the list's questions from rows of cells and writes finished edits back into them. A
 * value change from an in-cell editor arrives in fireEvent, is stored by writeBackValue or
 * writeBackText, and then goes on to the listeners. While an edit is being ended with a report,
 * m_bEnding makes fireEvent hold back the value-changed and edit-left events. Sorting moves the
 * rows themselves, so an edit, which is known by its row index, has to end before it.
 */
#include "ListControl2_TGK.h"

#include <algorithm>
#include <climits>

#include "Sorter_TGK.h"
#include "TextEditControl_TGK.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK {

using DETAIL::ListData;

// Null stands both for an index out of range and for an empty row slot, so callers need one test.
const ListData::RowRecord* ListControl2::record(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    return m_rows[size_t(row)].get();
}

// Clamped so that a huge unsigned count cannot turn into a negative int.
int ListControl2::getNumCols() const { return int(std::min<uint32_t>(m_iNumCols, INT_MAX)); }

int ListControl2::getNumRows() const { return int(std::min<size_t>(m_rows.size(), INT_MAX)); }

uint32_t ListControl2::getCellType(int col) const
{
    // An unknown column has type 0, which isCellEditable answers with false.
    return col >= 0 && size_t(col) < m_columnTypes.size() ? m_columnTypes[size_t(col)] : 0;
}

const std::string& ListControl2::getHeaderText(int col)
{
    // The method returns a reference, so the empty text for an unknown column has to outlive the
    // call.
    static const std::string s_none;
    return col >= 0 && size_t(col) < m_headerTexts.size() ? m_headerTexts[size_t(col)] : s_none;
}

void ListControl2::getCellValue(int row, int col, AlphaNumericalValue& out)
{
    if (const CellData* cell = cellAt(row, col)) {
        out = cell->value;
        return;
    }
    // A missing cell reads as an empty text, not as the number 0.
    out = AlphaNumericalValue(std::string());
}

void ListControl2::getCellValueAsString(int row, int col, std::string& out)
{
    if (const CellData* cell = cellAt(row, col))
        cell->value.formatTo(out);
    else
        out.clear();
}

bool ListControl2::isCellEditable(int, int col) const
{
    const uint32_t type = getCellType(col);
    return type >= 2 && type <= 6;
}

bool ListControl2::getRowSelected(int row) const
{
    const RowRecord* r = record(row);
    return r != nullptr && r->selected;
}

bool ListControl2::getRowEnabled(int row) const
{
    const RowRecord* r = record(row);
    return r != nullptr && r->enabled;
}

void ListControl2::setRowSelected(int row, bool selected)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)])
        return;
    m_rows[size_t(row)]->selected = selected;
    if (selected) {
        // Exactly one selected row now moves the Shift anchor to it. The row selected last is
        // looked at first, so that a range selection does not scan the rows for every row.
        bool other = m_iSelectionHint != row && getRowSelected(m_iSelectionHint);
        for (size_t i = 0; !other && i < m_rows.size(); ++i)
            other = int(i) != row && m_rows[i] && m_rows[i]->selected;
        // With row 3 selected last, selecting row 4 finds row 3 still selected and the anchor
        // stays. Had row 3 been deselected, and no other row were selected, the anchor would move
        // to 4. A hint beyond the rows counts as not selected and leads to the scan.
        if (!other)
            m_iAnchorRow = row;
        m_iSelectionHint = row;
    }
    invalidate(0);
}

int ListControl2::getIcon1Index(int row) const
{
    const RowRecord* r = record(row);
    return r != nullptr ? r->icon1 : -1;
}

int ListControl2::getIcon2Index(int row) const
{
    const RowRecord* r = record(row);
    return r != nullptr ? r->icon2 : -1;
}

bool ListControl2::setIcon1Index(int row, int index)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)])
        return false;
    m_rows[size_t(row)]->icon1 = index;
    invalidate(0);
    return true;
}

bool ListControl2::setIcon2Index(int row, int index)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)])
        return false;
    m_rows[size_t(row)]->icon2 = index;
    invalidate(0);
    return true;
}

void ListControl2::setSortColumns(bool sortable)
{
    m_bColumnsSortable = sortable;
    invalidate(0);
}

void ListControl2::onSortRequest(const SortList& sortList)
{
    // The edit is known by its row index, which would name another row after the sort.
    endEditMode(true);
    // A merge sort never reads outside the rows, whatever the comparison answers.
    std::stable_sort(m_rows.begin(), m_rows.end(), DETAIL::Sorter(sortList));
    doInvalidate();
}

void ListControl2::doInvalidate()
{
    onNumColumnsChanged();
    onNumRowsChanged();
    // An edit of a cell that went with its row or column is left without a report.
    if (m_bEditing && (m_iEditRow >= getNumRows() || m_iEditCol >= getNumCols()))
        leaveEditMode(false, 0, nullptr);
    invalidate(0);
}

// With notify the listeners get the ended event; what the editor still sends while it is left is
// neither written into the cell nor reported, because m_bEnding is set. Without notify no ended
// event is fired, unless an outer call is already ending the edit.
void ListControl2::endEditMode(bool notify)
{
    m_bEnding = notify || m_bEnding;
    if (m_bEditing) {
        if (m_bEnding)
            fireCellEvent(DETAIL::kListEditEnded, m_iEditRow, m_iEditCol);
        leaveEditMode(false, 0, nullptr);
    }
    m_bEnding = false;
}

bool ListControl2::writeBackValue(int row, int col, const AlphaNumericalValue& value)
{
    CellData* cell = cellAt(row, col);
    if (cell == nullptr)
        return false;
    if (cell->value.getKind() == AlphaNumericalValue::kText) {
        // A text cell stays a text: a float of 2.5 is stored as "2.500000". The copy is needed
        // because getString writes into its value.
        AlphaNumericalValue formatted = value;
        cell->value.setText(formatted.getString());
    } else {
        cell->value.setValue(value);
    }
    cell->type = eCellValue;
    return true;
}

bool ListControl2::writeBackText(int row, int col, const std::string& text)
{
    CellData* cell = cellAt(row, col);
    if (cell == nullptr)
        return false;
    // This turns a cell that held a number into a text cell.
    cell->value.setText(text);
    cell->type = eCellText;
    return true;
}

bool ListControl2::fireEvent(unsigned int id, ControlEventData* data)
{
    if (m_bEnding && (id == DETAIL::kListValueChanged || id == DETAIL::kListEditLeft))
        return false;
    if (id == DETAIL::kListValueChanged && data != nullptr) {
        // Only the editor the column's type shows writes into the cell.
        const auto& e = *static_cast<DETAIL::ListEditorEventData*>(data);
        // In a column of values, for example, a change from the text editor leaves the cell alone;
        // the listeners still hear of it.
        const uint32_t type = getCellType(e.column);
        if (type == eCellValue && e.editorId == kValueEditorID && e.editorData != nullptr)
            writeBackValue(e.row, e.column,
                           AlphaNumericalValue(static_cast<const ValueEditEventData*>(e.editorData)->value));
        else if (type == eCellText && e.editorId == kTextEditorID && e.editorData != nullptr) {
            const char* text = static_cast<const TextControlEventData*>(e.editorData)->text;
            writeBackText(e.row, e.column, text != nullptr ? text : "");
        }
        invalidate(0);
    }
    // Called after the write-back, so a listener that reads the cell finds the new value.
    return notifyListeners(id, data, false);
}

}  // namespace ZT::TGK
