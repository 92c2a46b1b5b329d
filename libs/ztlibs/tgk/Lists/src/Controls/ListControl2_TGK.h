#pragma once
// The data-holding list, registered as "List2": the default list's look over rows of cells,
// with edits in the in-cell editors written back into the cells, the selection kept in the
// rows, and sorting by header clicks.
#include <cstdint>
#include <string>

#include "ListControlDefImpl_TGK.h"
#include "ListData_TGK.h"

namespace ZT::TGK {

class ListControl2 : public DETAIL::ListControlDefImpl, public DETAIL::ListData {
public:
    ListControl2() = default;
    ~ListControl2() override = default;
    static Control* createControl() { return new ListControl2(); }

    int getNumCols() const override;
    int getNumRows() const override;
    uint32_t getCellType(int col) const override;
    const std::string& getHeaderText(int col) override;
    void getCellValue(int row, int col, AlphaNumericalValue& out) override;
    void getCellValueAsString(int row, int col, std::string& out) override;
    bool isCellEditable(int row, int col) const override;
    bool getRowSelected(int row) const override;
    bool getRowEnabled(int row) const override;
    void setRowSelected(int row, bool selected) override;
    int getIcon1Index(int row) const override;
    int getIcon2Index(int row) const override;
    bool setIcon1Index(int row, int index) override;
    bool setIcon2Index(int row, int index) override;
    void setSortColumns(bool sortable) override;
    void onSortRequest(const SortList& sortList) override;
    bool fireEvent(unsigned int id, ControlEventData* data) override;
    void doInvalidate() override;
    void endEditMode(bool notify) override;

    // Write-back of an edit into a cell: a number from the value editor, a text from the text
    // editor. False when the cell no longer exists.
    bool writeBackValue(int row, int col, const AlphaNumericalValue& value);
    bool writeBackText(int row, int col, const std::string& text);

    bool isEnding() const { return m_bEnding; }

private:
    const RowRecord* record(int row) const;

    bool m_bEnding = false;
    int m_iSelectionHint = -1;  // the row last selected, to tell quickly whether another is
};

}  // namespace ZT::TGK
