#pragma once
// The abstract grid: rows and columns of cells in a scrollable pane, an optional header row,
// per-column widths and per-row heights, an embedded form for in-cell editors, selection,
// editing, sorting requests and drag and drop. It owns no cell data: subclasses answer the
// counts, the selection state and the drawing. Main thread only.
#include <cstdint>
#include <list>
#include <map>
#include <utility>

#include "DropSource_UIA.h"
#include "ScrollablePane_TGK.h"
#include "SubFormControl_TGK.h"

namespace ZT::UIA {
struct DragEventData;
struct KeyEventData;
}

namespace ZT::TGK::DETAIL {

enum eSortDirection : int32_t { eSortAscending = 0, eSortDescending = 1, eSortRemove = 2 };

// Listener events of the lists.
enum : uint32_t {
    kListValueChanged = 100001,
    kListCellPressed = 100101,
    kListDragStart = 100102,
    kListDragGetData = 100103,
    kListDragOver = 100104,
    kListDrop = 100105,
    kListRowSelected = 100107,
    kListRowDeselected = 100108,
    kListEditRequested = 100109,
    kListEditLeft = 100110,
    kListEditEnded = 100111,
    kListColumnWidthChanged = 100112,
    kListHeaderClicked = 100113,
    kListCurrentCellChanged = 100114,
    kListEditorShown = 100201,
};

// Row -1 is the header row, column -1 no column.
struct ListEventData : ControlEventData {
    int32_t row = 0;
    int32_t column = 0;
};

// 100001 from an in-cell editor: the cell, the editor's control id and its own event data. The
// list fires 100001 only with this record.
struct ListEditorEventData : ListEventData {
    uint32_t editorId = 0;
    ControlEventData* editorData = nullptr;
};

class ListControlBase : public SubFormControl, public ScrollablePane, public ControlListener, public UIA::DropSource {
public:
    using SortList = std::list<std::pair<int, eSortDirection>>;
    using Cell = std::pair<int, int>;  // (row, column)

    static constexpr int kDefaultColumnWidth = 100;
    static constexpr int kDefaultRowHeight = 20;
    static constexpr int kMinColumnWidth = 10;
    static constexpr uint32_t kDefaultDropColour = 0x80FF0000;
    static constexpr unsigned int kPaneTimerBase = 1;

    ListControlBase();
    ~ListControlBase() override;

    // Pane services and layout.
    int32_t getEffPaneBorderTop() const override;
    void setMouseCapture() override;
    bool hasMouseCapture() const override;
    bool releaseMouseCapture() override;
    void setTimer(unsigned int timerId, unsigned int interval) override;
    void deleteTimer(unsigned int timerId) override;
    void getTotalSize(int& width, int& height) const override;
    void recalcLayout() override;
    void invalidateScrollablePane() override;
    bool setPanelItemPictureID(PanelItem& item, unsigned int id) override;

    // Control.
    void onInit(Form* form) override;
    bool onEvent(uint32_t id, UIA::EventData* data) override;
    using SubFormControl::onDraw;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    void setPosition(const GP::Rect& rect) override;
    void onDestroy() override;
    bool getInvalidRegion(GP::Region& region, uint32_t aspects) override;
    void invalidate(uint32_t aspects) override;
    Form* onCreateEmbeddedForm() override;
    using SubFormControl::setMouseCapture;

    // The list's own operations.
    using ScrollablePane::getColumnWidth;
    virtual int getColumnWidth(int col) const;
    virtual int getRowHeight(int row) const;
    virtual bool startEditMode(int row, int col);
    virtual void endEditMode(bool notify);
    virtual void leaveEditMode(bool notify, unsigned int sourceId, UIA::EventData* sourceData);
    virtual int getOptimalColumnWidth(int col);
    virtual int getNumCols() const { return 0; }
    virtual int getNumRows() const { return 0; }
    virtual bool highlightCellIfSelected(int, int) const { return true; }
    virtual bool hasHeader() const { return true; }
    virtual bool isColResizable(int) const { return true; }
    virtual bool isRowResizable(int) const { return true; }
    virtual int getHeaderHeight() const { return m_iDefRowHeight; }
    virtual int getHeaderSpacing() const { return 0; }
    virtual bool isColumnSortable(int) const { return false; }
    virtual int boundRowHeight(int, int h) const { return h; }
    virtual int boundColWidth(int col, int w) const;
    virtual bool isCellEditable(int, int) const { return true; }
    virtual void* getSIZENSCursor() const;
    virtual void* getSIZEWECursor() const;
    virtual void* getStandardCursor() const;
    virtual bool fireEvent(unsigned int id, ControlEventData* data);
    virtual bool isCellDragSource(int, int) const { return true; }
    virtual bool isCellDropTarget(int, int) const { return true; }
    bool canDragStart(const GP::Point& point) const override;
    virtual void drawListRow(UIA::Picture& picture, int row, int firstCol, int lastCol);
    virtual void drawListCell(UIA::Picture&, int, int, const GP::Rect&) {}
    virtual void drawHeaderCell(UIA::Picture&, int, const GP::Rect&) {}
    virtual int getLineSpacing() const { return 5; }
    virtual int getColumnSpacing() const { return 5; }
    virtual bool getCallBaseOnEvent(unsigned int, UIA::EventData*) { return true; }
    virtual bool getReturnIfBaseClassHandled(unsigned int, UIA::EventData*) { return true; }
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) override;
    virtual bool onEnterRow(int row, int col, bool toggle, bool range, bool startEdit);
    virtual void selectRow(int row, bool selected, bool fire);
    virtual void setRowSelected(int row, bool selected) = 0;
    virtual bool getRowSelected(int row) const = 0;
    virtual bool isMultipleSelectionAllowed() const { return true; }
    virtual bool isSelectionAllowed() const { return true; }
    virtual void onSortRequest(const SortList&) {}
    virtual int getCurrentDropTargetAction(const Cell&) const { return 1; }

    void setColumnWidth(int col, int w);
    void setRowHeight(int row, int h);
    // Control coordinates of the unscrolled cell.
    GP::Point getCellLeftTop(int row, int col) const;
    // (row, column) under a point in form coordinates; (-1, -1) outside the work area.
    Cell getCellUnderPoint(const GP::Point& point) const;
    void scrollToRow(int row);
    void scrollToCell(int row, int col);
    void setToOptimalSize(const GP::Point& maxSize);
    void onNumColumnsChanged();
    void onNumRowsChanged();
    void drawArea(UIA::Picture& picture, const GP::Rect& r);
    void drawHeadings(UIA::Picture& picture, const GP::Rect& r);
    void drawCell(UIA::Picture& picture, int row, int col);
    void sortColumn(int col, eSortDirection direction);

    // Input.
    bool onMouseButton(UIA::MouseButtonEventData& data);
    bool onMouseMove(UIA::MouseMoveEventData& data);
    bool onKeyDown(UIA::KeyEventData& data);
    bool onDragDropEvent(uint32_t id, UIA::EventData* data);
    bool doSelectionOnMouseDown(UIA::MouseButtonEventData& data);
    bool doSelectionOnMouseUp(UIA::MouseButtonEventData& data);
    bool calcDragDropTargetCell(Cell& cell, const GP::Point& local) const;
    // The drop target under p (in the form's coordinates) as a list event of the drag event id,
    // remembered as the last target row; false when p gives no target.
    bool dragTargetEventAt(const GP::Point& p, uint32_t id, UIA::EventData* data, ListEventData& e);

    // Content geometry: the left edge of a column and the column at a content x, and the same
    // for rows.
    int64_t columnLeft(int col) const;
    int64_t rowTop(int row) const;
    int columnAt(int64_t x) const;
    int rowAt(int64_t y) const;

    bool isEditing() const { return m_bEditing; }
    int getEditRow() const { return m_iEditRow; }
    int getEditColumn() const { return m_iEditCol; }
    const SortList& getSortList() const { return m_sortList; }
    Cell getCurrentCell() const { return {m_iCurrentRow, m_iCurrentCol}; }
    Cell getAnchorCell() const { return {m_iAnchorRow, m_iAnchorCol}; }
    int getMouseMode() const { return m_iMouseMode; }
    int getResizeColumn() const { return m_iResizeCol; }
    int getDropTargetRow() const { return m_iDropTargetRow; }
    int getDropIndicatorMode() const { return m_iDropIndicatorMode; }
    GP::Point getAutoScrollDelta() const { return GP::Point(m_iAutoScrollDX, m_iAutoScrollDY); }
    bool isButtonDown() const { return m_bButtonDown; }
    int getDefaultColumnWidth() const { return m_iDefColWidth; }
    int getDefaultRowHeight() const { return m_iDefRowHeight; }
    void setDefaultColumnWidth(int w) { m_iDefColWidth = w; }
    void setDefaultRowHeight(int h) { m_iDefRowHeight = h; }
    void setMinColumnWidth(int col, int w) { m_minColWidths[col] = w; }
    const std::map<int, int>& getColumnWidthOverrides() const { return m_colWidths; }
    const std::map<int, int>& getRowHeightOverrides() const { return m_rowHeights; }

    bool m_bScrollToCellOnEdit = true;
    uint32_t m_iMouseButtonMask = 1;
    bool m_bIncludeWorkAreaBordersInOptSize = false;
    uint32_t m_iDropIndicatorColour = kDefaultDropColour;

protected:
    // Fires a list event with no source for a cell.
    bool fireCellEvent(unsigned int id, int row, int col);
    void setAnchor(int col, int row)
    {
        m_iAnchorCol = col;
        m_iAnchorRow = row;
    }
    // The standard cursor of the given kind from the form's frame; null without one.
    void* stdCursor(uint32_t kind) const;
    // Mouse mode back to idle: the standard cursor, and the capture released.
    void resetMouseMode();
    bool pointInHeaderBand(const GP::Point& point) const;
    int pageTargetRow(bool down) const;

    SortList m_sortList;
    bool m_bEditing = false;
    int m_iEditCol = -1;
    int m_iEditRow = -1;
    std::map<int, int> m_colWidths;
    std::map<int, int> m_rowHeights;
    std::map<int, int> m_minColWidths;
    int m_iDefColWidth = kDefaultColumnWidth;
    int m_iDefRowHeight = kDefaultRowHeight;
    int m_iMouseMode = 0;
    int m_iResizeCol = 0;
    bool m_bButtonDown = false;
    bool m_bSelectionDoneOnPress = false;
    int m_iAnchorCol = 0;
    int m_iAnchorRow = 0;
    int m_iCurrentCol = 0;
    int m_iCurrentRow = 0;
    int m_iLastDragTargetRow = 0;
    int m_iAutoScrollDX = 0;
    int m_iAutoScrollDY = 0;
    int m_iDropTargetRow = 0;
    int m_iDropIndicatorMode = 0;
    GP::Point m_dragPress;  // where the last press was, for the drag start
};

}  // namespace ZT::TGK::DETAIL
