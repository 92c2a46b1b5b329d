/*
 * Draws the grid's cells and headings from panel items and up to two icon strips, and edits cells
 * in place with one shared text editor and one shared value editor. The editors live in the
 * embedded form from onInit to onDestroy, hidden and disabled until startEditMode lays the fitting
 * one over a cell; leaveEditMode parks both again. Pictures, fonts and strips are held between
 * acquireLooks and releaseLooks, so ids must change only with the old ones given back. Cell
 * values, types and header texts are asked for by data column, while positions, widths and icons
 * go by displayed column.
 */
#include "ListControlDefImpl_TGK.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <tuple>

#include "FontManager_TGK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "ListTextEditControl_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

// Brings a 64-bit sum back to int by clamping instead of wrapping: 2147483647 + 10 stays
// 2147483647. Coordinates and sizes are added in 64 bits first for this reason.
int sat(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Without a font, as before the looks are acquired, the fallback height keeps rows and header
// measurable.
int charHeight(const Font* font) { return font != nullptr ? font->getCharHeight() : ListControlDefImpl::kFallbackCharHeight; }

}  // namespace

ListControlDefImpl::ListControlDefImpl()
{
    m_headerItem.setDrawMode(PanelItem::eColour);
    m_headerItem.setColour(0xFFB0B0B0);
    m_headerItem.setTextBorders(1, 1, 1, 1);
    m_listItem.setDrawMode(PanelItem::eColour);
    m_listItem.setColour(0xFFB0B0B0);
    m_listItem.setTextBorders(1, 1, 1, 1);
    m_listItem.setSelectionColour(0xFFFFFFFF);
    m_listItem.setHighlightColour(0xFF7D7D7D);
    m_listItem.setSelectionOverContent(false);
    m_listItem.setHighlightOverContent(false);
    m_background.setDrawMode(PanelItem::eColour);
    m_background.setColour(0xFFB0B0B0);
    // Inside the constructor these virtual calls reach this class's versions at the deepest, not
    // those of a subclass.
    setPaneBordersAll(3);
    recalcLayout();
    invalidateScrollablePane();
    // The prototype's look wins, its pane borders included.
    applyStaticDefaultSetup();
}

ListControlDefImpl::~ListControlDefImpl() = default;

// --- layout answers ---

int ListControlDefImpl::getLineHeight() const
{
    // The taller of text and icons sets the height, at least 1, and the line spacing is added on
    // top. With a character height of 14, borders of 1 and 1, an icon height of 24 and a spacing
    // of 2, the text needs 16, the icons win with 24 and the result is 26.
    const int64_t text = int64_t(charHeight(m_listItem.getFont())) + m_listItem.getTextBorderTop() +
                         m_listItem.getTextBorderBottom();
    int64_t icons = 0;
    // Only a loaded strip counts, so the answer can change once acquireLooks has run.
    if (m_pIconStrip1 != nullptr)
        icons = m_pIconStrip1->getAnimationHeight();
    if (m_pIconStrip2 != nullptr)
        icons = std::max<int64_t>(icons, m_pIconStrip2->getAnimationHeight());
    return sat(int64_t(m_iLineSpacing) + std::max<int64_t>(1, std::max(text, icons)));
}

int ListControlDefImpl::getHeaderHeight() const
{
    // Line spacing and icons play no part here, unlike in getLineHeight: a character height of 14
    // with borders of 1 and 1 gives 18 only if the borders are 2 each, and 16 as they stand.
    return sat(int64_t(charHeight(m_headerItem.getFont())) + m_headerItem.getTextBorderTop() +
               m_headerItem.getTextBorderBottom());
}

// Measures the text of each row in the column, so the cost grows with the row count. The column's
// minimum is the floor: with a minimum of 80 and borders of 1 and 1, a widest text of 57 gives 80
// and one of 90 gives 92. The header text is not measured.
int ListControlDefImpl::getOptimalColumnWidth(int col)
{
    const auto it = m_minColWidths.find(col);
    int64_t width = it != m_minColWidths.end() ? it->second : 0;
    const Font* font = m_listItem.getFont();
    const int rows = getNumRows();
    // Nothing can be measured without a font or rows, so the minimum alone answers, or 0 if none
    // is set.
    if (font == nullptr || rows <= 0)
        return sat(width);
    const int64_t borders = int64_t(m_listItem.getTextBorderLeft()) + m_listItem.getTextBorderRight();
    std::string text;
    // The minimum above is kept by displayed column, the values by data column.
    const int dataCol = getDataColumn(col);
    for (int row = 0; row < rows; ++row) {
        getCellValueAsString(row, dataCol, text);
        width = std::max<int64_t>(width, int64_t(font->getStringWidth(text.c_str(), int(text.size()))) + borders);
    }
    return sat(width);
}

void ListControlDefImpl::getCellValueAsString(int row, int col, std::string& out)
{
    // The value starts as an empty string, which is what comes out if getCellValue leaves it
    // alone; other kinds are turned into text by getString().
    AlphaNumericalValue value{std::string()};
    getCellValue(row, col, value);
    out = value.getString();
}

// --- looks ---

void ListControlDefImpl::acquireLooks()
{
    Form* form = getForm();
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    // Does nothing without a resource manager or while the looks are already held, so a repeated
    // call does not take a second reference.
    if (rm == nullptr || m_bLooksAcquired)
        return;
    PictureManager* pm = rm->getPictureManager();
    FontManager* fm = rm->getFontManager();
    m_headerItem.getPictureRef().acquire(pm);
    m_headerItem.TextItem::getFontRef().acquire(fm);
    m_listItem.init(pm, fm, false);
    m_background.getPictureRef().acquire(pm);
    m_headerItem.setCrop(true);
    m_headerItem.setCropMarker("~");
    m_listItem.setCrop(true);
    m_listItem.setCropMarker("~");
    updateDefaultRowHeight();
    if (pm != nullptr) {
        for (auto [id, strip, held] : {std::tuple{m_iIconStrip1ID, &m_pIconStrip1, &m_iHeldStrip1ID},
                                       std::tuple{m_iIconStrip2ID, &m_pIconStrip2, &m_iHeldStrip2ID}}) {
            // Id 0 stands for no strip: the pointer stays null and isIconCell ignores it.
            if (id == 0)
                continue;
            *strip = pm->allocResource(id, false);
            *held = id;
            if (*strip != nullptr)
                (*strip)->setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
        }
    }
    updateDefaultRowHeight();
    m_bLooksAcquired = true;
}

void ListControlDefImpl::releaseLooks()
{
    Form* form = getForm();
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    PictureManager* pm = rm != nullptr ? rm->getPictureManager() : nullptr;
    FontManager* fm = rm != nullptr ? rm->getFontManager() : nullptr;
    // Each strip goes back under the id it was allocated with, kept apart because the configured
    // id may have changed since. A strip whose allocation gave null is not released.
    if (pm != nullptr) {
        if (m_pIconStrip1 != nullptr)
            pm->releaseResource(m_iHeldStrip1ID);
        if (m_pIconStrip2 != nullptr)
            pm->releaseResource(m_iHeldStrip2ID);
    }
    // From here on the null pointers make row heights and drawing treat the strips as absent.
    m_pIconStrip1 = m_pIconStrip2 = nullptr;
    m_background.getPictureRef().release(pm);
    m_listItem.deInit(pm, fm);
    m_headerItem.getPictureRef().release(pm);
    m_headerItem.TextItem::getFontRef().release(fm);
    m_bLooksAcquired = false;
}

void ListControlDefImpl::setBackgroundDrawMode(PanelItem::eDrawMode mode)
{
    if (m_background.getDrawMode() == mode)
        return;
    m_background.setDrawMode(mode);
    invalidate(0);
}

void ListControlDefImpl::setBackgroundPictureID(unsigned int id)
{
    // Repaints only when the call reports true.
    if (setPanelItemPictureID(m_background, id))
        invalidate(0);
}

// --- lifecycle ---

void ListControlDefImpl::onInit(Form* form)
{
    // The base goes first, since the editors need the embedded form that is asked for below.
    ListControlBase::onInit(form);
    acquireLooks();
    Form* embedded = getEmbeddedForm();
    // An editor is created only while its pointer is null, so a further onInit keeps the existing
    // one. A factory override may return null; cells of that type then enter edit mode without a
    // control.
    if (embedded != nullptr && m_pTextEditor == nullptr) {
        m_pTextEditor = createTextEditControl();
        if (m_pTextEditor != nullptr) {
            m_pTextEditor->setID(kTextEditorID);
            embedded->addControl(m_pTextEditor);
            m_pTextEditor->setVisible(false);
            m_pTextEditor->setEnable(false);
            // Listening starts last, so adding, hiding and disabling the editor send nothing to
            // this list.
            m_pTextEditor->addEventListener(this);
        }
    }
    if (embedded != nullptr && m_pValueEditor == nullptr) {
        m_pValueEditor = createValueEditControl();
        if (m_pValueEditor != nullptr) {
            m_pValueEditor->setID(kValueEditorID);
            m_pValueEditor->setSliderMode(ValueEditControl::eLinear);
            embedded->addControl(m_pValueEditor);
            m_pValueEditor->setVisible(false);
            m_pValueEditor->setEnable(false);
            m_pValueEditor->addEventListener(this);
        }
    }
    updateDefaultRowHeight();
    recalcLayout();
}

void ListControlDefImpl::onDestroy()
{
    // Cleared first, so a leaveEditMode call during the teardown returns at once and fires no
    // event.
    m_bEditing = false;
    if (Form* embedded = getEmbeddedForm()) {
        // The listeners are detached while the editor pointers are still in use; the controls
        // leave the form after that, and the pointers are cleared last.
        if (m_pTextEditor != nullptr)
            m_pTextEditor->removeEventListener(this);
        if (m_pValueEditor != nullptr)
            m_pValueEditor->removeEventListener(this);
        embedded->removeControl(kTextEditorID);
        embedded->removeControl(kValueEditorID);
    }
    m_pTextEditor = nullptr;
    m_pValueEditor = nullptr;
    releaseLooks();
    ListControlBase::onDestroy();
}

TextEditControl* ListControlDefImpl::createTextEditControl() const { return new ListTextEditControl(); }

ValueEditControl* ListControlDefImpl::createValueEditControl() const { return new ValueEditControl(); }

void ListControlDefImpl::onSetupTextEditControl(TextEditControl* editor, int row, int col)
{
    if (editor == nullptr)
        return;
    // This also copies the list item's own text into the editor; the cell's value replaces it
    // below.
    setupEditControl(*editor, editor->getPanel(), row, col);
    AlphaNumericalValue value{std::string()};
    getCellValue(row, getDataColumn(col), value);
    // The size and layout are redone only when setText reports true.
    if (editor->getPanel().setText(value.getString())) {
        editor->adjustSize();
        editor->recalcLayout();
        editor->invalidate(0);
    }
}

void ListControlDefImpl::onSetupValueEditControl(ValueEditControl* editor, int row, int col)
{
    if (editor == nullptr)
        return;
    setupEditControl(*editor, editor->getPanel(), row, col);
    AlphaNumericalValue value{std::string()};
    getCellValue(row, getDataColumn(col), value);
    editor->setClickToEdit(true);
    // The whole range of the cell's kind; a text cell in a value column edits as a float.
    Value lowest(-FLT_MAX), highest(FLT_MAX);
    switch (value.getKind()) {
    case AlphaNumericalValue::kInt:
        lowest = Value::makeInt(eValueInteger, INT32_MIN);
        highest = Value::makeInt(eValueInteger, INT32_MAX);
        break;
    case AlphaNumericalValue::kMidiValue:
        lowest = Value::makeInt(eValueMidi, 0);
        highest = Value::makeInt(eValueMidi, 127);
        break;
    case AlphaNumericalValue::kMidiChannel:
        lowest = Value::makeInt(eValueMidiChannel, 1);
        highest = Value::makeInt(eValueMidiChannel, 16);
        break;
    case AlphaNumericalValue::kDouble:
        lowest = Value::makeDouble(-DBL_MAX);
        highest = Value::makeDouble(DBL_MAX);
        break;
    default: break;
    }
    // The editor is shared, so it still holds the limits and value of the cell edited before. Its
    // present value is set again after each new limit, and the cell's value goes in last, once
    // both limits are in place.
    editor->setMinimum(lowest);
    editor->setValue(editor->getValue(), false, 0, nullptr, false);
    editor->setMaximum(highest);
    editor->setValue(editor->getValue(), false, 0, nullptr, false);
    editor->setValue(value, false, 0, nullptr, false);
}

void ListControlDefImpl::parkEditor(Control* editor)
{
    if (editor == nullptr)
        return;
    // The listener is off while the editor is moved and hidden, so events fired by these steps do
    // not come back to the list as edits.
    editor->removeEventListener(this);
    const GP::Rect& r = editor->getPosition();
    // Moves the editor to the origin and keeps its size: 40, 60, 140, 80 becomes 0, 0, 100, 20.
    editor->setPosition(GP::Rect(0, 0, sat(int64_t(r.right) - r.left), sat(int64_t(r.bottom) - r.top)));
    editor->setVisible(false);
    editor->setEnable(false);
    editor->addEventListener(this);
}

void ListControlDefImpl::setupEditControl(Control& editor, TextPanelItem& item, int row, int col)
{
    const GP::Point lt = getCellLeftTop(row, col);
    // Row -1 is the header, whose height does not come from getRowHeight.
    const int h = (row == -1 && hasHeader()) ? getHeaderHeight() : getRowHeight(row);
    editor.setPosition(GP::Rect(lt.x, lt.y, sat(int64_t(lt.x) + getColumnWidth(col)), sat(int64_t(lt.y) + h)));
    editor.setVisible(true);
    editor.setEnable(true);
    editor.setHighlightable(true);
    Form* form = getForm();
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    PictureManager* pm = rm != nullptr ? rm->getPictureManager() : nullptr;
    FontManager* fm = rm != nullptr ? rm->getFontManager() : nullptr;
    // The old picture and font go back before new ids are assigned, because the release must match
    // the ids they were acquired under. The new ones are acquired at the end.
    item.getPictureRef().release(pm);
    item.TextItem::getFontRef().release(fm);
    // The look is copied from the item for this column, so the editor blends in with the cell it
    // covers.
    const SelectableTextPanelItem& from = getEditItem(col);
    item.setDrawMode(from.getDrawMode());
    item.setColour(from.getColour());
    item.getPictureRef().assignID(from.getPictureRef().getID());
    item.TextItem::getFontRef().assignID(from.TextItem::getFontRef().getID());
    item.setHorzAlignment(from.getHorzAlignment());
    item.setVertAlignment(from.getVertAlignment());
    item.setText(from.getText());
    item.setCrop(from.getCrop());
    item.setCropMarker(from.getCropMarker());
    item.setCropType(from.getCropType());
    item.setTextBorders(from.getTextBorderLeft(), from.getTextBorderRight(), from.getTextBorderTop(),
                        from.getTextBorderBottom());
    item.getPictureRef().acquire(pm);
    item.TextItem::getFontRef().acquire(fm);
}

// --- events and editing ---

bool ListControlDefImpl::onEvent(uint32_t id, UIA::EventData* data)
{
    m_iLastEventID = id;
    // Taken before the base handles the event, so a press that opens the editor can be told from
    // one inside an editor already open.
    const bool wasEditing = m_bEditing;
    const bool result = ListControlBase::onEvent(id, data);
    // The press that opened the text editor also reached it and placed its cursor: the whole
    // text is selected again, ready to be typed over.
    if (!wasEditing && m_bEditing && id == UIA::kEventMouseButton && data != nullptr) {
        // The event id decides the type of the data, so the cast holds only after the id check
        // above.
        const auto* b = static_cast<const UIA::MouseButtonEventData*>(data);
        if (b->button == UIA::kMouseLeft && b->state != UIA::kMouseUp && m_pTextEditor != nullptr &&
            m_pTextEditor->isEnabled() && m_pTextEditor->isVisible() &&
            m_pTextEditor->getEditState() == TextEditControl::eEditing)
            m_pTextEditor->selectAll();
    }
    return result;
}

bool ListControlDefImpl::startEditMode(int row, int col)
{
    // The base decides whether the cell may be edited and sets the editing state; the rest only
    // picks and opens a control.
    if (!ListControlBase::startEditMode(row, col))
        return false;
    const uint32_t type = getCellType(getDataColumn(col));
    Control* editor = nullptr;
    if (type == eCellText && m_pTextEditor != nullptr) {
        onSetupTextEditControl(m_pTextEditor, row, col);
        editor = m_pTextEditor;
    } else if (type == eCellValue && m_pValueEditor != nullptr) {
        onSetupValueEditControl(m_pValueEditor, row, col);
        editor = m_pValueEditor;
    }
    // Sent for cells without a fitting editor too, with a null control, so a listener can tell
    // that the cell is in edit mode. The editor is already placed and filled by now, and the
    // listener may still adjust it.
    ListEditorShownEventData e;
    e.row = row;
    e.column = col;
    e.editor = editor;
    fireEvent(kListEditorShown, &e);
    // The listener may have ended editing during the event, in which case the parked editor must
    // not be started.
    if (editor == nullptr || !m_bEditing)
        return true;
    const GP::Rect& r = editor->getPosition();
    // The edges are added in 64 bits and halved: 100 and 201 give 150.
    const GP::Point centre(int((int64_t(r.left) + r.right) / 2), int((int64_t(r.top) + r.bottom) / 2));
    if (editor == m_pValueEditor) {
        // A value editor that drags stays up for dragging, without typing.
        if (m_pValueEditor->getSliderMode() != ValueEditControl::eNoDrag)
            return true;
        m_pValueEditor->startEditMode(centre);
    } else {
        m_pTextEditor->startEditMode(centre);
    }
    return true;
}

void ListControlDefImpl::leaveEditMode(bool notify, unsigned int sourceId, UIA::EventData* sourceData)
{
    // A second call finds editing already over and does nothing, so the base reports the end only
    // once.
    if (!m_bEditing)
        return;
    // Both editors are parked, whichever was in use, before the base ends the editing state and
    // notifies.
    parkEditor(m_pTextEditor);
    parkEditor(m_pValueEditor);
    ListControlBase::leaveEditMode(notify, sourceId, sourceData);
}

bool ListControlDefImpl::isCellDragSource(int, int col) const
{
    // Dragging on a value cell moves the value, so such a cell starts a drag and drop only when
    // its editor has no drag mode. The list's own drag setting is not asked for these cells.
    if (getCellType(getDataColumn(col)) == eCellValue)
        return m_pValueEditor != nullptr && m_pValueEditor->getSliderMode() == ValueEditControl::eNoDrag;
    return m_bDragSource;
}

// --- drawing ---

bool ListControlDefImpl::isIconCell(int row, int col) const
{
    // Icons appear only in the first displayed column. An index other than -1 is not enough: its
    // strip must be loaded too, otherwise the cell falls back to text.
    if (col != 0)
        return false;
    return (getIcon1Index(row) != -1 && m_pIconStrip1 != nullptr) ||
           (getIcon2Index(row) != -1 && m_pIconStrip2 != nullptr);
}

// Icon cells keep their normal look in a selected row.
bool ListControlDefImpl::highlightCellIfSelected(int row, int col) const { return !isIconCell(row, col); }

bool ListControlDefImpl::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    const GP::Rect& pos = getPosition();
    for (const GP::Rect& r : region) {
        // Clips each invalid rectangle to the control: with the control from 10 to 110 and a
        // region from 100 to 150, only 100 to 110 is painted. The item still gets the full
        // position, and the cells are drawn over it by the base.
        const GP::Rect part(std::max(pos.left, r.left), std::max(pos.top, r.top), std::min(pos.right, r.right),
                            std::min(pos.bottom, r.bottom));
        if (!part.isEmpty())
            m_background.draw(picture, pos, 0, part);
    }
    return ListControlBase::onDraw(picture, region);
}

void ListControlDefImpl::drawListCell(UIA::Picture& picture, int row, int col, const GP::Rect& rect)
{
    drawListCellTextLen(picture, row, col, rect, rect.right - rect.left, 0);
}

// maxWidth counts from the left edge of the cell, not from the offset, so xOffset takes room from
// the text. With a cell from 100 to 200, maxWidth 50, xOffset 10 and borders of 1, the text runs
// from 111 to 149.
void ListControlDefImpl::drawListCellTextLen(UIA::Picture& picture, int row, int col, const GP::Rect& rect,
                                             int maxWidth, int xOffset)
{
    const int icon1 = col == 0 ? getIcon1Index(row) : -1;
    const int icon2 = col == 0 ? getIcon2Index(row) : -1;
    const bool iconCell = isIconCell(row, col);
    const bool selected = getRowSelected(row);
    const bool enabled = getRowEnabled(row);
    std::string text;
    if (!iconCell)
        getCellValueAsString(row, getDataColumn(col), text);
    SelectableTextPanelItem& item = getListItem(col);
    // A disabled row takes the highlighted look and is never drawn selected.
    item.startDraw(picture, rect, rect, selected, !enabled);
    // The state is read after startDraw, which was given the selected and disabled flags.
    item.PanelItem::draw(picture, rect, uint32_t(item.getState()), rect);
    const int64_t left = int64_t(rect.left) + xOffset + item.getTextBorderLeft();
    const int64_t right = std::min<int64_t>(rect.right, int64_t(rect.left) + maxWidth) - item.getTextBorderRight();
    const int64_t top = int64_t(rect.top) + item.getTextBorderTop();
    const int64_t bottom = int64_t(rect.bottom) - item.getTextBorderBottom();
    // Borders or an offset larger than the cell turn the rectangle inside out; the text is then
    // left out.
    if (right >= left && bottom >= top)
        item.TextItem::draw(picture, GP::Rect(sat(left), sat(top), sat(right), sat(bottom)), text.c_str(), false);
    // Closes what startDraw opened; the icons follow, so they lie over the item's own drawing.
    item.endDraw(picture, rect, rect);
    if (!iconCell)
        return;
    if (icon1 != -1 && m_pIconStrip1 != nullptr)
        picture.putPicture(rect.left, rect.top, *m_pIconStrip1, unsigned(icon1));
    if (icon2 != -1 && m_pIconStrip2 != nullptr) {
        // The first strip's width is reserved even in rows without a first icon, which keeps the
        // second icons in line. With the cell at 100, a gap of 4 and a width of 16, they start at
        // 120.
        const int64_t x = int64_t(rect.left) + m_iIconGap +
                          (m_pIconStrip1 != nullptr ? int64_t(m_pIconStrip1->getAnimationWidth()) : 0);
        picture.putPicture(sat(x), rect.top, *m_pIconStrip2, unsigned(icon2));
    }
}

void ListControlDefImpl::drawHeaderCell(UIA::Picture& picture, int col, const GP::Rect& rect)
{
    drawHeaderCellTextLen(picture, col, rect, rect.right - rect.left, 0);
}

void ListControlDefImpl::drawHeaderCellTextLen(UIA::Picture& picture, int col, const GP::Rect& rect, int maxWidth,
                                               int xOffset)
{
    // The item is chosen by displayed column and the text by data column, so a heading follows its
    // data when the two differ.
    TextPanelItem& item = getHeaderItem(col);
    item.PanelItem::draw(picture, rect, 0, rect);
    const std::string& text = getHeaderText(getDataColumn(col));
    // The same limits as for a cell's text: the offset moves only the left edge, and maxWidth is
    // measured from the cell.
    const int64_t left = int64_t(rect.left) + xOffset + item.getTextBorderLeft();
    const int64_t right = std::min<int64_t>(rect.right, int64_t(rect.left) + maxWidth) - item.getTextBorderRight();
    const int64_t top = int64_t(rect.top) + item.getTextBorderTop();
    const int64_t bottom = int64_t(rect.bottom) - item.getTextBorderBottom();
    if (right >= left && bottom >= top)
        item.TextItem::draw(picture, GP::Rect(sat(left), sat(top), sat(right), sat(bottom)), text.c_str(), false);
}

}  // namespace ZT::TGK::DETAIL
