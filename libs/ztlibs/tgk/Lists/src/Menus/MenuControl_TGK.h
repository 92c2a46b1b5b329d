#pragma once
// One open level of a list-based popup: a one-column list whose rows are the entries under one
// index path of the popup's tree. It highlights the entry under the pointer (once the pointer
// has moved 5 pixels from where the level first saw it) or chosen with the arrow keys, reports
// highlighting and choosing to its popup, keeps its ancestors' entries highlighted and closes
// deeper levels when it scrolls. While its own scroll bar holds the capture it is a plain list.
#include <cstdint>
#include <list>
#include <vector>

#include "AlphaNumericalValue_TGK.h"
#include "ListControlDefImpl_TGK.h"
#include "PopupMenuControlBase_TGK.h"

namespace ZT::TGK::DETAIL {

template <class List>
class MenuControl;

template <>
class MenuControl<ListControlDefImpl> : public ListControlDefImpl {
public:
    using Path = std::list<int>;
    static constexpr double kHoverDistance = 5.0;

    MenuControl(PopupMenuControlBase& popup, const Path& path, int firstIndex);
    ~MenuControl() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void setRowSelected(int row, bool selected) override;
    bool getRowSelected(int row) const override { return row == m_iHighlightedRow; }
    void setOrigin(GP::Point origin, bool skipClamp) override;
    bool releaseMouseCapture() override;
    void invalidate(uint32_t aspects) override;

    int getNumCols() const override { return 1; }
    int getNumRows() const override;
    bool hasHeader() const override { return false; }
    bool isRowResizable(int) const override { return true; }
    // A single column with no divider to drag: hovering its edge must not take the capture.
    bool isColResizable(int) const override { return false; }
    uint32_t getCellType(int) const override { return 1; }
    bool getRowEnabled(int row) const override;
    void getCellValue(int row, int col, AlphaNumericalValue& out) override;
    const std::string& getHeaderText(int) override { return m_cachedValue.getText(); }
    // Icon frames of a row (-1 none), kept by the level: the object box gives each match's icons.
    int getIcon1Index(int row) const override { return iconOf(m_icons1, row); }
    int getIcon2Index(int row) const override { return iconOf(m_icons2, row); }
    bool setIcon1Index(int row, int index) override { return storeIcon(m_icons1, row, index); }
    bool setIcon2Index(int row, int index) override { return storeIcon(m_icons2, row, index); }

    // The entry of a row; null when the row names none (the tree may have changed).
    MenuEntry* getMenuEntry(int row) const;
    int32_t getEntryType(int row) const;
    Path getRowPath(int row) const;
    const Path& getPath() const { return m_path; }
    int getFirstIndex() const { return m_iFirstIndex; }
    int getHighlightedRow() const { return m_iHighlightedRow; }
    bool hasOwnCapture() const { return m_bOwnCapture; }
    GP::Point getHoverAnchor() const { return m_hoverAnchor; }
    PopupMenuControlBase& getPopup() const { return m_popup; }
    // Width minus the pane borders and, with the vertical bar shown, its gap.
    int getContentWidth() const;
    // Chooses a row's entry when it is enabled and selectable.
    void chooseRow(int row);

protected:
    bool onMenuEvent(uint32_t id, UIA::EventData* data, bool& handled);
    bool onMenuKey(uint32_t key);
    // Searches from the highlighted row (or the end) for the next enabled, selectable row.
    void stepHighlight(bool down);
    bool isChoosable(int row) const;
    static int iconOf(const std::vector<int>& icons, int row);
    bool storeIcon(std::vector<int>& icons, int row, int index);

    AlphaNumericalValue m_cachedValue{std::string()};
    PopupMenuControlBase& m_popup;
    int m_iHighlightedRow = -1;
    Path m_path;
    int m_iFirstIndex = 0;
    bool m_bOwnCapture = false;
    GP::Point m_hoverAnchor{-1, -1};
    std::vector<int> m_icons1;
    std::vector<int> m_icons2;
};

}  // namespace ZT::TGK::DETAIL
