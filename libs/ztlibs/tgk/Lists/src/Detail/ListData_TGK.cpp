/*
 * Keeps header texts, column types and row cells in step with one column count, and funnels cell
 * access through a single bounds check. Out-of-range writes and removals are ignored, with only
 * setCell reporting the failure.
 */
#include "ListData_TGK.h"

#include <algorithm>

namespace ZT::TGK::DETAIL {

void ListData::setNumCols(uint32_t count)
{
    m_iNumCols = count;
    m_headerTexts.resize(count);
    m_columnTypes.resize(count, 0);
    // Shrinking drops the trailing cells of existing rows; growing appends default ones. Null row
    // pointers are skipped.
    for (const Row& row : m_rows)
        if (row)
            row->cells.resize(count);
}

void ListData::setHeaderText(uint32_t col, const std::string& text)
{
    if (col < m_headerTexts.size())
        m_headerTexts[col] = text;
}

void ListData::setColumnType(uint32_t col, uint32_t type)
{
    if (col < m_columnTypes.size())
        m_columnTypes[col] = type;
}

ListData::Row ListData::addRow() { return insertRow(m_rows.size()); }

ListData::Row ListData::insertRow(size_t position)
{
    auto row = std::make_shared<RowRecord>();
    row->cells.resize(m_iNumCols);
    // A position past the end becomes an append, which is also how addRow works.
    position = std::min(position, m_rows.size());
    m_rows.insert(m_rows.begin() + ptrdiff_t(position), row);
    return row;
}

void ListData::removeRow(size_t index)
{
    if (index < m_rows.size())
        m_rows.erase(m_rows.begin() + ptrdiff_t(index));
}

void ListData::removeAllRows() { m_rows.clear(); }

const ListData::CellData* ListData::cellAt(int row, int col) const
{
    // The negative tests come first because a cast of -1 to unsigned would give a huge index.
    if (row < 0 || col < 0 || size_t(row) >= m_rows.size() || uint32_t(col) >= m_iNumCols)
        return nullptr;
    const Row& r = m_rows[size_t(row)];
    if (!r || size_t(col) >= r->cells.size())
        return nullptr;
    return &r->cells[size_t(col)];
}

ListData::CellData* ListData::cellAt(int row, int col)
{
    // Sound because this object is itself non-const; both overloads thus share one check.
    return const_cast<CellData*>(static_cast<const ListData&>(*this).cellAt(row, col));
}

bool ListData::setCell(int row, int col, const AlphaNumericalValue& value)
{
    CellData* cell = cellAt(row, col);
    if (cell == nullptr)
        return false;
    cell->value = value;
    return true;
}

}  // namespace ZT::TGK::DETAIL
