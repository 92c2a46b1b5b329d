/*
 * Answers the base list's questions about spacing, selection, sorting and dropping straight from
 * public fields, and asks subclasses for content through three pure virtual methods. Header, list
 * and background looks sit in three member items, which drawing code reaches through getters that
 * a subclass may override per column. Two editor pointers and two icon strip pointers start out
 * null. The default row height is a derived value, so a plain assignment to the spacing field does
 * not update it.
 */
#pragma once
// The drawable text grid over the abstract list: header, list and background looks, text cells
// with two optional icon columns, the in-cell text and value editors on the embedded form, and
// the list's resource record. Cell values, header texts and column types come from subclasses.
#include <cstdint>
#include <string>

#include "AlphaNumericalValue_TGK.h"
#include "ListControlBase_TGK.h"
#include "PanelItem_TGK.h"
#include "SelectableTextPanelItem_TGK.h"
#include "TextPanelItem_TGK.h"

namespace ZT::TGK {
// Only pointers to the editors appear below, so forward declarations are enough. Code that calls
// into an editor has to include its full header.
class TextEditControl;
class ValueEditControl;
}

namespace ZT::TGK::DETAIL {

// Event 100201: an editor was set up over a cell (null for columns without one).
struct ListEditorShownEventData : ListEventData {
    Control* editor = nullptr;
};

class ListControlDefImpl : public ListControlBase {
public:
    // The field holding this is a plain int32_t. isSelectionAllowed tests for "not none" and
    // isMultipleSelectionAllowed for exactly 2, so a stored 3 would allow selection but not
    // multiple selection.
    enum eSelectionMode : int32_t { eSelectNone = 0, eSelectSingle = 1, eSelectMultiple = 2 };
    // The zero that ListData::setNumCols gives a new column equals neither value, so a column's
    // type has to be set explicitly to match one of them.
    enum eCellType : uint32_t { eCellText = 2, eCellValue = 3 };
    static constexpr uint32_t kRecordVersion = 12;
    static constexpr uint32_t kTextEditorID = 123;
    static constexpr uint32_t kValueEditorID = 124;
    static constexpr int kFallbackCharHeight = 8;

    ListControlDefImpl();
    ~ListControlDefImpl() override;

    int getLineHeight() const override;
    void onInit(Form* form) override;
    bool onEvent(uint32_t id, UIA::EventData* data) override;
    using ListControlBase::onDraw;
    // Declaring this overload alone would hide any other onDraw of the base class; the using line
    // above keeps them callable.
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    void onDestroy() override;
    bool startEditMode(int row, int col) override;
    void leaveEditMode(bool notify, unsigned int sourceId, UIA::EventData* sourceData) override;
    int getOptimalColumnWidth(int col) override;
    bool highlightCellIfSelected(int row, int col) const override;
    bool hasHeader() const override { return m_bHasHeader; }
    bool isColResizable(int) const override { return true; }
    bool isRowResizable(int) const override { return false; }
    int getHeaderHeight() const override;
    bool isColumnSortable(int) const override { return m_bColumnsSortable; }
    // Answers no for each cell, so a subclass that wants editable cells must override it.
    bool isCellEditable(int, int) const override { return false; }
    bool isCellDragSource(int row, int col) const override;
    bool isCellDropTarget(int, int) const override { return m_bDropTarget; }
    void drawListCell(UIA::Picture& picture, int row, int col, const GP::Rect& rect) override;
    void drawHeaderCell(UIA::Picture& picture, int col, const GP::Rect& rect) override;
    int getLineSpacing() const override { return m_iLineSpacing; }
    int getColumnSpacing() const override { return m_iColumnSpacing; }
    bool isMultipleSelectionAllowed() const override { return m_iSelectionMode == eSelectMultiple; }
    bool isSelectionAllowed() const override { return m_iSelectionMode != eSelectNone; }

    // View and data columns have the same number here. A subclass that reorders columns has to
    // override both mappings consistently, or the two directions disagree.
    virtual int getViewColumn(int col) const { return col; }
    virtual int getDataColumn(int col) const { return col; }
    virtual void getCellValue(int row, int col, AlphaNumericalValue& out) = 0;
    virtual const std::string& getHeaderText(int col) = 0;
    virtual uint32_t getCellType(int col) const = 0;
    // The default is index 0, unlike a fresh ListData row, whose icon fields start at -1.
    virtual int getIcon1Index(int) const { return 0; }
    virtual int getIcon2Index(int) const { return 0; }
    // Does nothing here; in particular it leaves m_bColumnsSortable as it was.
    virtual void setSortColumns(bool) {}
    virtual bool getRowEnabled(int) const { return true; }
    virtual void getCellValueAsString(int row, int col, std::string& out);
    virtual void onSetupTextEditControl(TextEditControl* editor, int row, int col);
    virtual void onSetupValueEditControl(ValueEditControl* editor, int row, int col);
    // The control record, then the list record (version 12; 9 to 11 read; others refused).
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    // This class has no per-row icon storage, so false reports that nothing was stored.
    virtual bool setIcon1Index(int, int) { return false; }
    virtual bool setIcon2Index(int, int) { return false; }
    // The column is ignored and one item is shared, so a change made through column 0 shows in the
    // others too.
    virtual TextPanelItem& getHeaderItem(int) { return m_headerItem; }
    virtual SelectableTextPanelItem& getListItem(int) { return m_listItem; }
    virtual TextEditControl* createTextEditControl() const;
    virtual ValueEditControl* createValueEditControl() const;
    // Returns the same item as getListItem, so restyling it for an editor also restyles the drawn
    // cells, unless a subclass overrides one of the two.
    virtual SelectableTextPanelItem& getEditItem(int) { return m_listItem; }

    void drawListCellTextLen(UIA::Picture& picture, int row, int col, const GP::Rect& rect, int maxWidth,
                             int xOffset);
    void drawHeaderCellTextLen(UIA::Picture& picture, int col, const GP::Rect& rect, int maxWidth, int xOffset);
    void setBackgroundDrawMode(PanelItem::eDrawMode mode);
    void setBackgroundPictureID(unsigned int id);
    void setupEditControl(Control& editor, TextPanelItem& item, int row, int col);

    // A cell that shows its row's icons instead of its text.
    virtual bool isIconCell(int row, int col) const;
    // The pointer starts as null, so callers must test it before use.
    TextEditControl* getTextEditor() const { return m_pTextEditor; }
    ValueEditControl* getValueEditor() const { return m_pValueEditor; }
    UIA::Picture* getIconStrip1() const { return m_pIconStrip1; }
    UIA::Picture* getIconStrip2() const { return m_pIconStrip2; }
    uint32_t getLastEventID() const { return m_iLastEventID; }
    // Not virtual: this gives the member item even when a subclass returns another one from
    // getHeaderItem.
    TextPanelItem& headerItem() { return m_headerItem; }
    SelectableTextPanelItem& listItem() { return m_listItem; }
    PanelItem& backgroundItem() { return m_background; }

    int32_t m_iSelectionMode = eSelectSingle;
    int32_t m_iColumnSpacing = 2;
    int32_t m_iLineSpacing = 2;
    uint32_t m_iStoredColour = 0xFF808080;
    bool m_bStoredFlag = false;
    bool m_bColumnsSortable = true;
    bool m_bHasHeader = true;
    bool m_bDragSource = false;
    bool m_bDropTarget = false;
    int32_t m_iStoredNumber = 0;
    int32_t m_iIconGap = 1;
    uint32_t m_iIconStrip1ID = 0;
    uint32_t m_iIconStrip2ID = 0;

protected:
    // Looks: acquired from the form's managers, and released again.
    void acquireLooks();
    void releaseLooks();
    // Row height excludes the gap between rows: a line height of 20 with the initial spacing of 2
    // gives 18. Call it again after either value changes.
    void updateDefaultRowHeight() { m_iDefRowHeight = getLineHeight() - getLineSpacing(); }
    bool readLegacy(GP::Stream& stream, uint32_t version);
    // Hides an editor without it reporting to the list.
    void parkEditor(Control* editor);

    TextPanelItem m_headerItem;
    SelectableTextPanelItem m_listItem;
    PanelItem m_background;
    UIA::Picture* m_pIconStrip1 = nullptr;
    UIA::Picture* m_pIconStrip2 = nullptr;
    // Separate from the public strip IDs, which can be reassigned at any time and so may differ
    // from these.
    uint32_t m_iHeldStrip1ID = 0;
    uint32_t m_iHeldStrip2ID = 0;
    bool m_bLooksAcquired = false;
    uint32_t m_iLastEventID = 0;
    TextEditControl* m_pTextEditor = nullptr;
    ValueEditControl* m_pValueEditor = nullptr;
};

}  // namespace ZT::TGK::DETAIL
