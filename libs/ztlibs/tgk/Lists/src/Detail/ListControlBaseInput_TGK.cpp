// The list's answers to the mouse, the keys, its editors and drag and drop: selection with
// Command and Shift, column resizing, header clicks, the edit state and drag scrolling.
#include <algorithm>
#include <climits>

#include "DragDropSupport_UIA.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Frame_TGK.h"
#include "Keys_UIA.h"
#include "ListControlBase_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

constexpr uint32_t kKeyF2 = 0x10002;
// Drag scrolling works in bands this deep along the edges.
constexpr int kScrollBand = 16;
// Larger than the band, so the speed stays non-zero inside it: from 20 at the left or top edge
// down to 5 at the inner end, and from -5 to -19 towards the right or bottom edge.
constexpr int kScrollBase = 20;

int sat(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The order decides who gets an event: the drag source, early state changes, the pane and editors,
// the list's own handlers, and last the embedded form again. A true return ends the chain, so a
// handler has to return false for whatever a later step still needs.
bool ListControlBase::onEvent(uint32_t id, UIA::EventData* data)
{
    // 1. The drag source watches the mouse first.
    if (id >= UIA::kEventMouseButton && id <= 1099 && data != nullptr) {
        // By the time a drag is recognised the pointer may be over another cell. The press point
        // is kept so that the drag belongs to the cell that was pressed.
        if (id == UIA::kEventMouseButton) {
            const auto* b = static_cast<const UIA::MouseButtonEventData*>(data);
            if (b->state == UIA::kMouseDown)
                m_dragPress = GP::Point(b->point.x, b->point.y);
        }
        if (handleDropSourceMouseEvent(id, data) == UIA::DropSource::kStartDrag) {
            // The drag takes the event only if the pressed cell is a drag source and a listener
            // agrees; otherwise the event goes on as an ordinary mouse event.
            const Cell cell = getCellUnderPoint(m_dragPress);
            if (cell.first >= 0 && cell.first < getNumRows() && cell.second >= 0 && cell.second < getNumCols() &&
                isCellDragSource(cell.first, cell.second) &&
                fireCellEvent(kListDragStart, cell.first, cell.second))
                return true;
        }
    }
    // 2. Whether a button is down now, from the frame.
    {
        // onMouseMove uses this flag to tell a column being dragged from a pointer merely passing
        // over a divider. If a link on the way to the frame is missing, the button counts as up.
        Form* form = getForm();
        FormContainer* container = form != nullptr ? form->getFormContainer() : nullptr;
        auto* manager = dynamic_cast<FormManager*>(container != nullptr ? container->getManagerContainer() : nullptr);
        Frame* frame = manager != nullptr ? manager->getFrame() : nullptr;
        m_bButtonDown = frame != nullptr && (frame->getSyncMouseButtons() & 1u) != 0;
    }
    // 3. Early handling.
    switch (id) {
    case UIA::kEventTimer:
        // One tick can scroll both axes: the second call starts from the origin the first one
        // left, so it does not undo the vertical step.
        if (m_iAutoScrollDY != 0)
            setOrigin(GP::Point(m_origin.x, sat(int64_t(m_origin.y) + m_iAutoScrollDY)), false);
        if (m_iAutoScrollDX != 0)
            setOrigin(GP::Point(sat(int64_t(m_origin.x) + m_iAutoScrollDX), m_origin.y), false);
        break;
    case UIA::kEventMouseWheel:
        // Used up while editing, so the pane never gets it and the edited cell does not scroll
        // away.
        if (m_bEditing)
            return true;
        break;
    case UIA::kEventMouseLeave: m_iAutoScrollDX = m_iAutoScrollDY = 0; break;
    case kEventCaptureLost:
        // Released only while the form still names this list as the holder, so a capture that has
        // passed to another control is left alone.
        if (getForm() != nullptr && getForm()->getCaptureControl() == this)
            releaseMouseCapture();
        break;
    default: break;
    }
    // 4. The pane, then the embedded form with the editors.
    bool handled = handleScrollablePaneEvent(id, data);
    // The call stands left of the or, so the embedded form gets the event even when the pane has
    // already handled it.
    if (getCallBaseOnEvent(id, data))
        handled = SubFormControl::onEvent(id, data) || handled;
    // Being handled does not end the processing by itself; the hook decides whether the list's own
    // handlers still run.
    if (handled && getReturnIfBaseClassHandled(id, data))
        return true;
    // 5. The list's own handlers.
    bool used = false;
    switch (id) {
    case UIA::kEventDragOver:
    case UIA::kEventDrop:
    case UIA::kEventDragGetData: used = onDragDropEvent(id, data); break;
    case UIA::kEventDragLeave:
        m_iAutoScrollDX = m_iAutoScrollDY = 0;
        // A leave with no indicator showing changes nothing visible, so it is not marked as used
        // and goes on to the embedded form.
        if (m_iDropIndicatorMode != 0) {
            m_iDropIndicatorMode = 0;
            invalidate(0);
            used = true;
        }
        break;
    case UIA::kEventMouseButton: {
        if (data == nullptr)
            break;
        auto& button = *static_cast<UIA::MouseButtonEventData*>(data);
        if (button.button == UIA::kMouseLeft && button.state != UIA::kMouseUp && getForm() != nullptr)
            getForm()->onControlSelected(*this, isHighlightable());
        // m_bEditing is read after the press has been handled. If the press opened an editor, the
        // event counts as unused and falls through to the embedded form below.
        used = onMouseButton(button) && !m_bEditing;
        break;
    }
    case UIA::kEventMouseMove:
        if (data != nullptr)
            used = onMouseMove(*static_cast<UIA::MouseMoveEventData*>(data));
        break;
    case UIA::kEventKeyDown:
        if (data != nullptr)
            used = onKeyDown(*static_cast<UIA::KeyEventData*>(data));
        break;
    default: break;
    }
    if (used)
        return true;
    // 6. A press that opened an editor reaches it here.
    return SubFormControl::onEvent(id, data);
}

// Mode 0 is idle and mode 1 means the pointer is on a column divider. The resize column is not
// touched here; onMouseButton clears it itself on release.
void ListControlBase::resetMouseMode()
{
    m_iMouseMode = 0;
    Control::setCursor(getStandardCursor());
    releaseMouseCapture();
}

bool ListControlBase::onMouseButton(UIA::MouseButtonEventData& data)
{
    // A double click on a divider sets the column to its optimal width. A result below the
    // column's minimum is not applied, and the event then goes on as an ordinary press.
    if (data.state == UIA::kMouseDoubleClick && m_iMouseMode == 1 && m_iResizeCol >= 0) {
        const int w = getOptimalColumnWidth(m_iResizeCol);
        const auto it = m_minColWidths.find(m_iResizeCol);
        if (w >= (it != m_minColWidths.end() ? it->second : 0)) {
            setColumnWidth(m_iResizeCol, w);
            return true;
        }
    }
    if ((m_iMouseButtonMask & uint32_t(data.button)) == 0)
        return false;
    if (data.state == UIA::kMouseUp) {
        // The capture was taken when the pointer reached a divider; it is given back before the
        // early returns below.
        releaseMouseCapture();
        if (doSelectionOnMouseUp(data))
            return true;
        if (m_iMouseMode != 0) {
            resetMouseMode();
            m_iResizeCol = -1;
        }
        return false;
    }
    // A press on a divider ends editing and goes no further, so it neither selects nor touches the
    // header. The moves that follow do the resizing.
    if (m_iMouseMode != 0) {
        leaveEditMode(false, 0, nullptr);
        if (m_iResizeCol == -1)
            resetMouseMode();
        return true;
    }
    return doSelectionOnMouseDown(data);
}

bool ListControlBase::onMouseMove(UIA::MouseMoveEventData& data)
{
    const GP::Point p(data.point.x, data.point.y);
    const int64_t dx = int64_t(p.x) - getPosition().left;
    if (m_bButtonDown && m_iMouseMode == 1) {
        // The new width is the pointer's distance from the column's left edge: dx 150, a column
        // left of 40 and an origin of -10 give 120.
        if (m_iResizeCol >= 0)
            setColumnWidth(m_iResizeCol, sat(dx - getCellLeftTop(0, m_iResizeCol).x - m_origin.x));
        invalidate(0);
        return true;
    }
    const int cols = getNumCols();
    // Dividers are looked for only with the button up, so a press begun elsewhere cannot turn into
    // a resize as it crosses the header.
    if (!m_bButtonDown && cols > 0 && pointInHeaderBand(p)) {
        const int j = std::clamp(columnAt(int64_t(p.x) - m_workArea.left - m_origin.x), 0, cols - 1);
        const int64_t L = int64_t(getCellLeftTop(0, j).x) + m_origin.x;
        const int64_t W = getColumnWidth(j);
        const int64_t S = getColumnSpacing();
        bool hit = false;
        int divider = j;
        // The divider to the right of column j resizes j and the one to its left resizes j - 1,
        // each with a reach of 2 on either side. With L 100, W 50 and S 1, dx from 148 to 153
        // means j and from 97 to 102 means j - 1.
        if (isColResizable(j) && L + W - 2 <= dx && dx <= L + W + S + 2) {
            hit = true;
        } else if (isColResizable(j - 1) && L - S - 2 <= dx && dx <= L + 2) {
            hit = true;
            divider = j - 1;
        }
        if (hit) {
            // Cursor and capture are set once on entry. The column below is updated on each such
            // move, since the pointer can pass straight on to a neighbouring divider.
            if (m_iMouseMode != 1) {
                m_iMouseMode = 1;
                Control::setCursor(getSIZEWECursor());
                setMouseCapture();
            }
            m_iResizeCol = divider;
            return true;
        }
    }
    // Off the dividers the cursor and capture go back, or the next press would still be taken for
    // a resize.
    if (m_iMouseMode != 0)
        resetMouseMode();
    return false;
}

// Looks up the row one work area height away from the current one. With rows 20 high, no gaps and
// a work area of 100, Page Down goes five rows on and Page Up four rows back. Without a current
// cell it counts from the first row going down and from the last going up.
int ListControlBase::pageTargetRow(bool down) const
{
    const int rows = getNumRows();
    const bool valid = m_iCurrentRow >= 0 && m_iCurrentCol >= 0;
    const int s = valid ? m_iCurrentRow : (down ? 0 : rows - 1);
    const int64_t h = m_workArea.bottom - m_workArea.top;
    // top(s) already holds the overrides above s.
    const int64_t y = down ? rowTop(s) + h : rowTop(s) + m_iDefRowHeight - h;
    // An empty list still yields 0 here, which onEnterRow then refuses.
    return std::clamp(rowAt(y), 0, std::max(rows - 1, 0));
}

// Turns keys into a target cell and leaves range checks and selection to onEnterRow. Navigation
// keys return true even when the move is refused: Up on row 0 asks for row -1, changes nothing and
// is still used up.
bool ListControlBase::onKeyDown(UIA::KeyEventData& data)
{
    if (!isHighlighted())
        return false;
    const uint32_t key = data.key & UIA::kKeyCodeMask;
    const bool command = (data.key & UIA::kModCommand) != 0;
    const bool shift = (data.key & UIA::kModShift) != 0;
    const bool current = m_iCurrentRow >= 0 && m_iCurrentCol >= 0;
    // Without a current cell, column moves count from row 0 and column 0, and Up and Down both
    // enter row 0.
    const int cr = current ? m_iCurrentRow : 0;
    const int cc = current ? m_iCurrentCol : 0;
    switch (key) {
    case kKeyF2:
    case UIA::kKeyReturn:
        if (m_iCurrentCol < 0 || m_iCurrentRow < 0)
            return false;
        onEnterRow(m_iCurrentRow, m_iCurrentCol, false, false, true);
        return true;
    case UIA::kKeyHome: onEnterRow(0, cc, command, shift, false); return true;
    case UIA::kKeyEnd: onEnterRow(getNumRows() - 1, cc, command, shift, false); return true;
    case UIA::kKeyPageUp: onEnterRow(pageTargetRow(false), cc, command, shift, false); return true;
    case UIA::kKeyPageDown: onEnterRow(pageTargetRow(true), cc, command, shift, false); return true;
    case UIA::kKeyUp: onEnterRow(current ? cr - 1 : 0, cc, command, shift, false); return true;
    case UIA::kKeyDown: onEnterRow(current ? cr + 1 : 0, cc, command, shift, false); return true;
    case UIA::kKeyLeft: onEnterRow(cr, cc - 1, command, shift, false); return true;
    case UIA::kKeyRight: onEnterRow(cr, cc + 1, command, shift, false); return true;
    default: return false;
    }
}

// Mouse and keys both change the selection and current cell through here: leave editing, set the
// anchor, update the rows, report the cell, then perhaps edit. A target out of range or a
// forbidden selection is refused before anything changes. Callers pass Command as toggle and Shift
// as range; without multiple selection either one just selects the single row.
bool ListControlBase::onEnterRow(int row, int col, bool toggle, bool range, bool startEdit)
{
    const int rows = getNumRows(), cols = getNumCols();
    if (row < 0 || col < 0 || !isSelectionAllowed() || rows <= 0 || cols <= 0 || row >= rows || col >= cols)
        return false;
    leaveEditMode(false, 0, nullptr);
    // Shift keeps the old anchor, so repeated Shift moves grow or shrink one range from the same
    // row. Note that setAnchor takes the column first.
    if (!range)
        setAnchor(col, row);
    if ((toggle || range) && isMultipleSelectionAllowed()) {
        if (!range) {
            selectRow(row, !getRowSelected(row), true);
        } else {
            // The range works in both directions: anchor 5 and row 2 select rows 2 to 5. Rows
            // outside it are cleared unless toggle is set too, which keeps those selected before.
            const int lo = std::min(m_iAnchorRow, row), hi = std::max(m_iAnchorRow, row);
            for (int i = 0; i < rows; ++i) {
                const bool before = getRowSelected(i);
                const bool state = (lo <= i && i <= hi) || (toggle && before);
                if (state != before)
                    selectRow(i, state, true);
            }
        }
    } else {
        // The other rows are cleared before the new one is added, so listeners get the
        // deselections first.
        for (int i = 0; i < rows; ++i)
            if (i != row && getRowSelected(i))
                selectRow(i, false, true);
        if (!getRowSelected(row))
            selectRow(row, true, true);
    }
    // Sent after the rows have been updated and only when the cell really changes, so a listener
    // reads the new selection and current cell together.
    if (col != m_iCurrentCol || row != m_iCurrentRow) {
        m_iCurrentCol = col;
        m_iCurrentRow = row;
        fireCellEvent(kListCurrentCellChanged, row, col);
    }
    if (startEdit && !toggle && !range && getRowSelected(row)) {
        // startEditMode refuses while more than one row is selected, so the others are cleared
        // first. Counting stops at two, because more makes no difference.
        int selected = 0;
        for (int i = 0; i < rows && selected < 2; ++i)
            selected += getRowSelected(i) ? 1 : 0;
        if (selected > 1)
            for (int i = 0; i < rows; ++i)
                if (i != row && getRowSelected(i))
                    selectRow(i, false, true);
        startEditMode(row, col);
    }
    invalidate(0);
    return true;
}

// The state is set before the event, so a listener asking the list sees the new one. An unchanged
// row sends nothing. The column is a fixed 0, as selection goes by whole rows.
void ListControlBase::selectRow(int row, bool selected, bool fire)
{
    if (getRowSelected(row) == selected)
        return;
    setRowSelected(row, selected);
    if (fire)
        fireCellEvent(selected ? kListRowSelected : kListRowDeselected, row, 0);
}

bool ListControlBase::doSelectionOnMouseDown(UIA::MouseButtonEventData& data)
{
    const Cell cell = getCellUnderPoint(GP::Point(data.point.x, data.point.y));
    const int row = cell.first, col = cell.second;
    // Row -1 is the header. Its press is accepted but does nothing yet; with the flag false,
    // doSelectionOnMouseUp does the work on release.
    if (row == -1) {
        m_bSelectionDoneOnPress = false;
        return true;
    }
    if (row < 0 || col < 0 || row >= getNumRows() || col >= getNumCols())
        return false;
    ListEventData e;
    e.event = UIA::kEventMouseButton;
    e.data = &data;
    e.row = row;
    e.column = col;
    fireEvent(kListCellPressed, &e);
    // Read after the press event, so a change a listener made to the selection counts.
    const bool wasSelected = getRowSelected(row);
    // A selected cell that can be dragged leaves the selection alone until the release; otherwise
    // the press that begins a drag would first cut it down to one row.
    if (wasSelected && isCellDragSource(row, col)) {
        m_bSelectionDoneOnPress = false;
        return true;
    }
    m_bSelectionDoneOnPress = true;
    // A press on a row that was already selected asks for editing, as a double click does. With
    // Command or Shift held, onEnterRow ignores that request.
    return onEnterRow(row, col, (data.modifiers & UIA::kModCommand) != 0, (data.modifiers & UIA::kModShift) != 0,
                      data.state == UIA::kMouseDoubleClick || wasSelected);
}

bool ListControlBase::doSelectionOnMouseUp(UIA::MouseButtonEventData& data)
{
    // The press has already done the selecting, so the release is just used up.
    if (m_bSelectionDoneOnPress)
        return true;
    const Cell cell = getCellUnderPoint(GP::Point(data.point.x, data.point.y));
    const int row = cell.first, col = cell.second;
    const int cols = getNumCols();
    if (row == -1 && col >= 0 && col < cols) {
        // On a column that cannot be sorted, or on a divider, the release is used up without a
        // click event.
        if (!isColumnSortable(col) || m_iMouseMode != 0)
            return true;
        bool chosen = true;
        eSortDirection direction = eSortAscending;
        // Clicking the leading sort column flips its direction, and another column starts
        // ascending. A leading entry with some other direction value leaves the order alone,
        // though the click is still reported.
        if (!m_sortList.empty() && m_sortList.front().first == col) {
            switch (m_sortList.front().second) {
            case eSortAscending: direction = eSortDescending; break;
            case eSortDescending:
            case eSortRemove: direction = eSortAscending; break;
            default: chosen = false; break;
            }
        }
        if (chosen)
            sortColumn(col, direction);
        ListEventData e;
        e.event = UIA::kEventMouseButton;
        e.data = &data;
        e.row = 0;
        e.column = col;
        fireEvent(kListHeaderClicked, &e);
        invalidate(0);
        return true;
    }
    if (row < 0 || col < 0 || row >= getNumRows() || col >= cols)
        return false;
    // Takes up the selection the press put off. If the row is still selected, a plain release also
    // asks for editing.
    return onEnterRow(row, col, (data.modifiers & UIA::kModCommand) != 0, (data.modifiers & UIA::kModShift) != 0,
                      getRowSelected(row));
}

// The front entry is the latest sort key. Sorting by C while A, B is in force gives C, A, B. A
// column already in the list moves to the front instead of appearing twice, and eSortRemove just
// drops it.
void ListControlBase::sortColumn(int col, eSortDirection direction)
{
    leaveEditMode(false, 0, nullptr);
    const auto it = std::find_if(m_sortList.begin(), m_sortList.end(), [col](const auto& e) { return e.first == col; });
    if (it != m_sortList.end())
        m_sortList.erase(it);
    if (direction != eSortRemove)
        m_sortList.emplace_front(col, direction);
    // The list holds no more keys than there are columns. The oldest ones at the back go first,
    // and with no columns it is emptied.
    while (!m_sortList.empty() && int64_t(m_sortList.size()) > getNumCols())
        m_sortList.pop_back();
    onSortRequest(m_sortList);
}

// --- the edit state ---

bool ListControlBase::startEditMode(int row, int col)
{
    leaveEditMode(false, 0, nullptr);
    // Listeners are told before the sizes are read and may change the list, so the range and
    // editability checks have to follow the event.
    fireCellEvent(kListEditRequested, row, col);
    const int rows = getNumRows(), cols = getNumCols();
    if (rows <= 0 || cols <= 0 || row < 0 || col < 0 || row >= rows || col >= cols || !isCellEditable(row, col))
        return false;
    int selected = 0;
    for (int i = 0; i < rows && selected < 2; ++i)
        selected += getRowSelected(i) ? 1 : 0;
    if (selected > 1)
        return false;
    // The edited cell is kept apart from the current cell, and the later edit events report this
    // pair.
    m_iEditRow = row;
    m_iEditCol = col;
    if (m_bScrollToCellOnEdit)
        scrollToCell(row, col);
    invalidate(0);
    m_bEditing = true;
    return true;
}

void ListControlBase::leaveEditMode(bool notify, unsigned int sourceId, UIA::EventData* sourceData)
{
    if (!m_bEditing)
        return;
    // Cleared before the event goes out, so a listener that calls back into this method returns at
    // once and is not notified again. The edit row and column stay set for the event.
    m_bEditing = false;
    if (notify) {
        ListEventData e;
        e.event = sourceId;
        e.data = sourceData;
        e.row = m_iEditRow;
        e.column = m_iEditCol;
        fireEvent(kListEditLeft, &e);
    }
    invalidate(0);
}

void ListControlBase::endEditMode(bool notify)
{
    if (!m_bEditing)
        return;
    // Sent while editing is still on, unlike kListEditLeft. If the listener has already ended the
    // edit, the silent leave below does nothing.
    if (notify)
        fireCellEvent(kListEditEnded, m_iEditRow, m_iEditCol);
    leaveEditMode(false, 0, nullptr);
}

bool ListControlBase::onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data)
{
    switch (eventId) {
    case kListenerEditEnd: {
        const uint32_t sourceId = data != nullptr ? data->event : 0;
        UIA::EventData* source = data != nullptr ? data->data : nullptr;
        leaveEditMode(true, sourceId, source);
        // The list takes the form's selection back after a key or a left button release. After a
        // button press it does not, since that press may be meant for another control.
        bool reselect = sourceId == UIA::kEventKeyDown;
        if (sourceId == UIA::kEventMouseButton && source != nullptr) {
            const auto* b = static_cast<const UIA::MouseButtonEventData*>(source);
            reselect = b->button == UIA::kMouseLeft && b->state == UIA::kMouseUp;
        }
        if (reselect && isEnabled() && isVisible() && getForm() != nullptr)
            getForm()->onControlSelected(*this, isHighlightable());
        return true;
    }
    case kListenerValue: {
        // The editor supplies its id and data, and the cell is added from the edit state. The
        // listeners' answer is returned to the caller.
        ListEditorEventData e;
        e.event = kListenerValue;
        e.editorId = controlId;
        e.editorData = data;
        e.row = m_iEditRow;
        e.column = m_iEditCol;
        return fireEvent(kListValueChanged, &e);
    }
    default: return false;
    }
}

// --- drag and drop ---

bool ListControlBase::canDragStart(const GP::Point& point) const
{
    // On a divider the press belongs to column resizing, so no drag may start there.
    if (m_iMouseMode == 1)
        return false;
    const Cell cell = getCellUnderPoint(point);
    return cell.first >= 0 && cell.second >= 0 && cell.first < getNumRows() && cell.second < getNumCols();
}

// Turns the cell under the pointer into the drop target, in place. Where the action is 1, the row
// is split in halves: with top 40 and height 20, y from 50 on means the next row, provided that
// one has action 1 too.
bool ListControlBase::calcDragDropTargetCell(Cell& cell, const GP::Point& local) const
{
    int row = cell.first, col = cell.second;
    if (row < 0 || col < 0)
        return false;
    const int rows = getNumRows(), cols = getNumCols();
    if (row < rows && col < cols && getCurrentDropTargetAction(cell) == 1) {
        const int64_t top = getCellLeftTop(row, col).y;
        if (local.y >= top + getRowHeight(row) / 2 && getCurrentDropTargetAction(Cell(row + 1, col)) == 1)
            ++row;
    }
    // The row may equal the row count, meaning the place after the last row, and such a target is
    // accepted without asking isCellDropTarget. The column becomes -1 when there are no columns.
    row = std::clamp(row, 0, std::max(rows, 0));
    col = cols <= 0 ? -1 : std::clamp(col, 0, cols);
    cell = Cell(row, col);
    if (row < rows && col >= 0 && col < cols)
        return isCellDropTarget(row, col);
    return true;
}

bool ListControlBase::dragTargetEventAt(const GP::Point& p, uint32_t id, UIA::EventData* data, ListEventData& e)
{
    const GP::Rect& pos = getPosition();
    Cell cell = getCellUnderPoint(p);
    // The list's position and scroll origin are taken off, so the point can be compared with what
    // getCellLeftTop returns.
    const GP::Point local(sat(int64_t(p.x) - m_origin.x - pos.left), sat(int64_t(p.y) - m_origin.y - pos.top));
    if (!calcDragDropTargetCell(cell, local))
        return false;
    m_iLastDragTargetRow = cell.first;
    e.event = id;
    e.data = data;
    e.row = cell.first;
    e.column = cell.second;
    return true;
}

bool ListControlBase::onDragDropEvent(uint32_t id, UIA::EventData* data)
{
    // Scrolling stops unless this event sets it again, so a drop or a move to the middle of the
    // list ends it.
    m_iAutoScrollDX = m_iAutoScrollDY = 0;
    if (data == nullptr)
        return false;
    const GP::Rect& pos = getPosition();
    switch (id) {
    case UIA::kEventDragOver: {
        auto& drag = *static_cast<UIA::DragDropRequestEventData*>(data);
        const GP::Point p(drag.point.x, drag.point.y);
        ListEventData e;
        if (!dragTargetEventAt(p, id, data, e))
            return false;
        const Cell cell(e.row, e.column);
        // The target is marked only if a listener accepts and the drag still carries an effect.
        // Edge scrolling below works either way.
        if (fireEvent(kListDragOver, &e) && drag.effect != 0) {
            const GP::Point lt = getCellLeftTop(cell.first, cell.second);
            const int64_t x = int64_t(lt.x) + pos.left + m_origin.x, y = int64_t(lt.y) + pos.top + m_origin.y;
            GP::Rect r(sat(x), sat(y), sat(x + getColumnWidth(cell.second)), sat(y + getRowHeight(cell.first)));
            if (Form* form = getForm())
                form->translateRectToWindow(r);
            drag.highlightRect = r;
            const int mode = getCurrentDropTargetAction(cell);
            // Drag over comes repeatedly, so a redraw is asked for only when the indicator's mode
            // or row changes.
            if (mode != m_iDropIndicatorMode || cell.first != m_iDropTargetRow) {
                m_iDropIndicatorMode = mode;
                m_iDropTargetRow = cell.first;
                invalidate(0);
            }
        }
        // The header is left out of the area, so the upper scroll band begins right below it.
        GP::Rect area = pos;
        if (hasHeader())
            area.top = sat(int64_t(area.top) + getHeaderHeight());
        if (p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom) {
            // In an area too short for both vertical bands the bottom one wins. Across, the right
            // band is tested last and replaces the left one's speed.
            if (int64_t(area.bottom) - p.y < kScrollBand)
                m_iAutoScrollDY = sat(int64_t(area.bottom) - kScrollBase - p.y);
            else if (int64_t(p.y) - area.top < kScrollBand)
                m_iAutoScrollDY = sat(int64_t(area.top) + kScrollBase - p.y);
            if (int64_t(p.x) - area.left < kScrollBand)
                m_iAutoScrollDX = sat(int64_t(area.left) + kScrollBase - p.x);
            if (p.x > int64_t(area.right) - kScrollBand)
                m_iAutoScrollDX = sat(int64_t(area.right) - kScrollBase - p.x);
        }
        if (m_iAutoScrollDX != 0 || m_iAutoScrollDY != 0)
            drag.addObserver(static_cast<Control*>(this));
        return true;
    }
    case UIA::kEventDrop: {
        auto& drop = *static_cast<UIA::DragEventData*>(data);
        // Translating (0, 0) yields the form's offset in the window, and subtracting it brings the
        // drop point back to the coordinates getCellUnderPoint works in: offset (30, 50) and a
        // drop at (100, 120) give (70, 70).
        GP::Point offset(0, 0);
        if (Form* form = getForm())
            form->translatePointToWindow(offset);
        const GP::Point p(sat(int64_t(drop.point.x) - offset.x), sat(int64_t(drop.point.y) - offset.y));
        ListEventData e;
        return dragTargetEventAt(p, id, data, e) && fireEvent(kListDrop, &e);
    }
    case UIA::kEventDragGetData: {
        ListEventData e;
        e.event = id;
        e.data = data;
        // The row is the one stored by the last successful target search. No column is stored with
        // it, hence -1.
        e.row = m_iLastDragTargetRow;
        e.column = -1;
        return fireEvent(kListDragGetData, &e);
    }
    default: return false;
    }
}

}  // namespace ZT::TGK::DETAIL
