#pragma once
// The rows, cells, column types and header texts of a data-holding list. The owner fills it
// (directly or through the fill operations) and calls doInvalidate afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AlphaNumericalValue_TGK.h"

namespace ZT::TGK::DETAIL {

class ListData {
public:
    struct CellData {
        AlphaNumericalValue value{std::string()};
        uint32_t type = 0;  // the type of the editor that last changed the cell
    };
    struct RowRecord {
        int32_t icon1 = -1;
        int32_t icon2 = -1;
        bool selected = false;
        bool enabled = true;
        std::vector<CellData> cells;
    };
    using Row = std::shared_ptr<RowRecord>;

    ListData() = default;
    ListData(const ListData&) = delete;
    ListData& operator=(const ListData&) = delete;
    virtual ~ListData() = default;

    virtual void doInvalidate() = 0;
    virtual void endEditMode(bool notify) = 0;

    // Fill operations: new rows get one empty text cell per column.
    void setNumCols(uint32_t count);
    void setHeaderText(uint32_t col, const std::string& text);
    void setColumnType(uint32_t col, uint32_t type);
    Row addRow();
    Row insertRow(size_t position);
    void removeRow(size_t index);
    void removeAllRows();
    // The cell, or null when the row or the column is outside the data.
    CellData* cellAt(int row, int col);
    const CellData* cellAt(int row, int col) const;
    bool setCell(int row, int col, const AlphaNumericalValue& value);

    std::vector<Row> m_rows;
    uint32_t m_iNumCols = 0;
    std::vector<std::string> m_headerTexts;
    std::vector<uint32_t> m_columnTypes;
};

}  // namespace ZT::TGK::DETAIL
