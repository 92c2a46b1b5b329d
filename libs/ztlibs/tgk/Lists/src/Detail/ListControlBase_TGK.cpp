/*
 * Lays out, scrolls, hit-tests and draws a grid of rows and columns with an optional header band,
 * and hosts an embedded form over the cells. Positions are not stored: they are worked out from a
 * default size, a spacing and ordered maps of the sizes that differ, and both drawing and
 * hit-testing use that one calculation. Changes to sizes or position run recalcLayout and then
 * invalidate, so the work area and the embedded form keep up. Cell coordinates are relative to the
 * control's corner and leave out the scroll offset m_origin, which is added when painting and
 * subtracted when a point is looked up.
 */
#include "ListControlBase_TGK.h"

#include <algorithm>
#include <climits>

#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Frame_TGK.h"
#include "OriginForm_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

// Widths, heights and spacings may come from records: sums are taken in 64 bits and stored
// saturated.
int sat(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

GP::Rect intersect(const GP::Rect& a, const GP::Rect& b)
{
    // Areas that do not meet give crossed edges: 0..10 and 20..30 yield left 20 and right 10.
    GP::Rect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom));
    return r.isEmpty() ? GP::Rect() : r;
}

GP::Rect moved(const GP::Rect& r, int64_t dx, int64_t dy)
{
    // The 64-bit offsets widen each sum before sat() narrows it, so a far scrolled rectangle
    // sticks at the int limits instead of wrapping round.
    return GP::Rect(sat(r.left + dx), sat(r.top + dy), sat(r.right + dx), sat(r.bottom + dy));
}

// Saves a picture's origin and clip and puts them back when it goes.
class PictureState {
public:
    explicit PictureState(UIA::Picture& picture)
        : m_picture(picture), m_bHadClip(picture.isClipActive()), m_clip(picture.getClipRect()),
          m_origin(picture.getOrigin())
    {
    }
    ~PictureState()
    {
        // The origin goes back before the clip because the saved clip was read while that origin
        // was in force.
        m_picture.setOrigin(m_origin);
        if (m_bHadClip)
            m_picture.setClipRect(m_clip);
        else
            m_picture.resetClipRect();
    }
    // A copy would restore the same picture a second time, at a moment of its own.
    PictureState(const PictureState&) = delete;
    PictureState& operator=(const PictureState&) = delete;

    // Narrows the clip to r (drawing coordinates).
    void clip(const GP::Rect& r)
    {
        // An active clip can only shrink here, so nested states never let a cell paint outside the
        // area its caller allowed. Without an active clip, r is taken as it is.
        m_picture.setClipRect(m_picture.isClipActive() ? intersect(r, m_picture.getClipRect()) : r);
    }
    void moveOrigin(int64_t dx, int64_t dy)
    {
        const GP::Point o = m_picture.getOrigin();
        m_picture.setOrigin(GP::Point(sat(o.x + dx), sat(o.y + dy)));
    }

private:
    UIA::Picture& m_picture;
    bool m_bHadClip;
    GP::Rect m_clip;
    GP::Point m_origin;
};

// The stretch walk shared by columns and rows: the start of item n, and the item at a position.
int64_t startOf(const std::map<int, int>& overrides, int n, int64_t size, int64_t spacing)
{
    // Starts as if all items had the default size, then corrects for each override before n. With
    // size 100, spacing 2 and item 1 set to 150, item 3 starts at 3 * 102 + 50 = 356.
    int64_t pos = int64_t(n) * (size + spacing);
    for (const auto& [k, w] : overrides) {
        // The map is ordered by index, so the first key at or past n ends the corrections; an
        // item's own size does not move its start.
        if (k >= n)
            break;
        pos += int64_t(w) - size;
    }
    return pos;
}

int indexAt(const std::map<int, int>& overrides, int64_t x, int64_t size, int64_t spacing)
{
    // The inverse of startOf: it hops from override to override and divides only within the last
    // stretch of default sizes. With size 100, spacing 2 and item 1 set to 150, x = 260 passes
    // item 0 (ends at 102) and item 1 (ends at 254), then (260 - 254) / 102 adds 0, giving item 2.
    // The result is not limited to the number of items, so callers that need a real index must
    // clamp it.
    const int64_t step = size + spacing;
    int64_t pos = 0;
    int64_t index = 0;
    for (const auto& [k, w] : overrides) {
        // Keys ascend and index never passes the next key, so this skips negative keys only.
        if (k < index)
            continue;
        const int64_t stretchEnd = pos + (int64_t(k) - index) * step;
        if (x < stretchEnd)
            break;
        pos = stretchEnd;
        index = k;
        // The spacing after an item counts as part of that item, so a position in the gap belongs
        // to the item before it.
        const int64_t end = pos + int64_t(w) + spacing;
        if (x < end)
            return sat(index);
        pos = end;
        index = int64_t(k) + 1;
    }
    // A default size and spacing that add up to zero or less would divide by zero or run
    // backwards, so the index reached so far is the answer.
    if (step <= 0)
        return sat(index);
    return sat(index + (x - pos) / step);
}

int64_t totalOf(const std::map<int, int>& overrides, int n, int64_t size, int64_t spacing)
{
    if (n <= 0)
        return 0;
    // Spacing lies between items only, so the one after the last item is taken off: three items
    // ending at 356 with spacing 2 occupy 354.
    return startOf(overrides, n, size, spacing) - spacing;
}

}  // namespace

ListControlBase::ListControlBase() : ScrollablePane(getPosition())
{
    m_scrollBarInsets = GP::Rect(0, 0, 0, 0);
    m_items[kCorner].setDrawMode(PanelItem::eNone);
    // Virtual calls made during construction reach this class's versions at most, not those of a
    // derived list.
    recalcLayout();
    invalidateScrollablePane();
    setHighlightable(true);
}

ListControlBase::~ListControlBase() = default;

// --- geometry ---

int64_t ListControlBase::columnLeft(int col) const
{
    return startOf(m_colWidths, col, m_iDefColWidth, getColumnSpacing());
}

int64_t ListControlBase::rowTop(int row) const
{
    return startOf(m_rowHeights, row, m_iDefRowHeight, getLineSpacing());
}

int ListControlBase::columnAt(int64_t x) const { return indexAt(m_colWidths, x, m_iDefColWidth, getColumnSpacing()); }

int ListControlBase::rowAt(int64_t y) const { return indexAt(m_rowHeights, y, m_iDefRowHeight, getLineSpacing()); }

int32_t ListControlBase::getEffPaneBorderTop() const
{
    // The header band belongs to the top border, which keeps it out of the scrolled rows. A border
    // of 1, a header of 20, a line spacing of 1 and a header spacing of 2 give 24.
    int64_t top = m_paneBorder.top;
    if (hasHeader())
        top += int64_t(getHeaderHeight()) + getLineSpacing() + getHeaderSpacing();
    return sat(top);
}

void ListControlBase::getTotalSize(int& width, int& height) const
{
    width = sat(totalOf(m_colWidths, getNumCols(), m_iDefColWidth, getColumnSpacing()));
    height = sat(totalOf(m_rowHeights, getNumRows(), m_iDefRowHeight, getLineSpacing()));
}

int ListControlBase::getColumnWidth(int col) const
{
    const auto it = m_colWidths.find(col);
    return it != m_colWidths.end() ? it->second : m_iDefColWidth;
}

int ListControlBase::getRowHeight(int row) const
{
    const auto it = m_rowHeights.find(row);
    return it != m_rowHeights.end() ? it->second : m_iDefRowHeight;
}

int ListControlBase::boundColWidth(int col, int w) const
{
    // The column's own minimum counts only where it exceeds the general one, and the result is
    // never below either.
    int bound = kMinColumnWidth;
    const auto it = m_minColWidths.find(col);
    if (it != m_minColWidths.end() && it->second > bound)
        bound = it->second;
    return std::max(w, bound);
}

int ListControlBase::getOptimalColumnWidth(int) { return m_iDefColWidth; }

void ListControlBase::setColumnWidth(int col, int w)
{
    if (col < 0)
        return;
    const int bounded = boundColWidth(col, w);
    // Only widths that differ from the default are stored; a column back at the default loses its
    // entry and follows m_iDefColWidth again.
    if (bounded == m_iDefColWidth)
        m_colWidths.erase(col);
    else
        m_colWidths[col] = bounded;
    // Listeners already read the new width through getColumnWidth, but the layout is not
    // recalculated until they return. The event also fires when the width stays the same.
    fireCellEvent(kListColumnWidthChanged, -1, col);
    recalcLayout();
    invalidate(0);
}

void ListControlBase::setRowHeight(int row, int h)
{
    if (row < 0)
        return;
    const int bounded = boundRowHeight(row, h);
    // Stored by the same rule as column widths, but no event is fired for a row.
    if (bounded == m_iDefRowHeight)
        m_rowHeights.erase(row);
    else
        m_rowHeights[row] = bounded;
    // Called directly because invalidate() recalculates the layout only when the control has a
    // form.
    recalcLayout();
    invalidate(0);
}

GP::Point ListControlBase::getCellLeftTop(int row, int col) const
{
    const GP::Rect& pos = getPosition();
    const int x = sat(columnLeft(col) + m_workArea.left - pos.left);
    // Row -1 stands for the header, which sits at the pane border whatever the rows do. Without a
    // header, -1 is computed like any other index and lands one default row above row 0.
    if (row == -1 && hasHeader())
        return GP::Point(x, m_paneBorder.top);
    return GP::Point(x, sat(rowTop(row) + m_workArea.top - pos.top));
}

bool ListControlBase::pointInHeaderBand(const GP::Point& p) const
{
    const int hh = getHeaderHeight();
    if (!hasHeader() || hh <= 0 || m_workArea.right <= m_workArea.left)
        return false;
    if (p.x < m_workArea.left || p.x >= m_workArea.right)
        return false;
    // The band covers the header height alone; the line and header spacing below it do not count
    // as a hit.
    const int64_t top = int64_t(getPosition().top) + m_paneBorder.top;
    return p.y >= top && p.y < top + hh;
}

ListControlBase::Cell ListControlBase::getCellUnderPoint(const GP::Point& p) const
{
    const bool haveCols = getNumCols() > 0;
    // A header hit is reported as row -1 with a column, a miss as -1 for both, and a list without
    // columns as a row with column -1.
    if (pointInHeaderBand(p))
        return {-1, haveCols ? columnAt(int64_t(p.x) - m_workArea.left - m_origin.x) : -1};
    const GP::Rect& w = m_workArea;
    if (w.isEmpty() || p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom)
        return {-1, -1};
    // Subtracting m_origin undoes the scrolling: with the work area at 10 and an origin of -50, x
    // = 30 becomes 30 - 10 + 50 = 70. The row is not checked against getNumRows(), so a point
    // below the last row can give an index past the end.
    return {rowAt(int64_t(p.y) - w.top - m_origin.y),
            haveCols ? columnAt(int64_t(p.x) - w.left - m_origin.x) : -1};
}

void ListControlBase::onNumColumnsChanged()
{
    const int n = getNumCols();
    // Keys are ordered, so removing from the end until one is below n drops just the columns that
    // are gone. If they come back later, they start at the default width.
    while (!m_colWidths.empty() && std::prev(m_colWidths.end())->first >= n)
        m_colWidths.erase(std::prev(m_colWidths.end()));
}

void ListControlBase::onNumRowsChanged()
{
    const int n = getNumRows();
    while (!m_rowHeights.empty() && std::prev(m_rowHeights.end())->first >= n)
        m_rowHeights.erase(std::prev(m_rowHeights.end()));
}

// --- scrolling and sizing ---

void ListControlBase::scrollToRow(int row)
{
    const GP::Rect& pos = getPosition();
    const int64_t y = getCellLeftTop(row, 0).y;
    const int64_t h = (row == -1 && hasHeader()) ? getHeaderHeight() : getRowHeight(row);
    const int64_t oy = m_origin.y;
    // lower and upper are the visible limits in unscrolled cell coordinates. With a work area 100
    // high at the control's top and origin 0, a row at 120 of height 20 ends at 140, so the origin
    // becomes 100 - 140 = -40 and the row shows at 80..100.
    const int64_t lower = int64_t(m_workArea.bottom) - (pos.top + oy);
    const int64_t upper = int64_t(m_workArea.top) - (pos.top + oy);
    int64_t newY = oy;
    if (y + h > lower)
        newY += lower - y - h;
    if (y < upper)
        newY += upper - y;
    setOrigin(GP::Point(m_origin.x, sat(newY)), false);
}

void ListControlBase::scrollToCell(int row, int col)
{
    // The vertical scroll comes first; the calls below pass on m_origin.y as it then stands.
    scrollToRow(row);
    const GP::Rect& pos = getPosition();
    const int64_t x = getCellLeftTop(row, col).x;
    const int64_t w = getColumnWidth(col);
    const int64_t right = int64_t(m_workArea.right) - m_origin.x - pos.left;
    if (x + w > right)
        setOrigin(GP::Point(sat(m_origin.x - (x + w - right)), m_origin.y), false);
    // Worked out from m_origin again, after the right edge was handled, so for a column wider than
    // the work area the left edge has the last word.
    const int64_t left = int64_t(m_workArea.left) - m_origin.x - pos.left;
    if (x < left)
        setOrigin(GP::Point(sat(int64_t(m_workArea.left) - x - pos.left), m_origin.y), false);
}

void ListControlBase::setToOptimalSize(const GP::Point& maxSize)
{
    const int cols = getNumCols();
    // Each column is set through setColumnWidth, so minimum widths apply and one width event fires
    // per column.
    for (int col = 0; col < cols; ++col)
        setColumnWidth(col, getOptimalColumnWidth(col));
    int64_t height = totalOf(m_rowHeights, getNumRows(), m_iDefRowHeight, getLineSpacing()) +
                     getEffPaneBorderTop() + getEffPaneBorderBottom();
    // The effective top border already holds the header band; it is counted once more.
    if (hasHeader())
        height += int64_t(getHeaderHeight()) + getLineSpacing() + getHeaderSpacing();
    int64_t width = totalOf(m_colWidths, cols, m_iDefColWidth, getColumnSpacing()) + getEffPaneBorderLeft() +
                    getEffPaneBorderRight();
    if (m_bIncludeWorkAreaBordersInOptSize) {
        height += int64_t(m_workAreaBorder.top) + m_workAreaBorder.bottom;
        width += int64_t(m_workAreaBorder.left) + m_workAreaBorder.right;
    }
    auto resize = [this](int64_t w, int64_t h) {
        const GP::Rect& pos = getPosition();
        const GP::Rect next(pos.left, pos.top, sat(pos.left + w), sat(pos.top + h));
        if (!(next == pos))
            setPosition(next);
    };
    const GP::Rect& pos = getPosition();
    width = std::min<int64_t>(width, maxSize.x);
    height = std::min<int64_t>(height, maxSize.y);
    resize(width, int64_t(pos.bottom) - pos.top);
    resize(width, height);
    // The thickness of the vertical track serves for both bars. Each bar shown takes space from
    // the cells, so the control grows by it up to maxSize: a height of 200 with a bar of 16
    // becomes 216. The flags are read after the resizes because setPosition redoes the layout.
    const int64_t bar = int64_t(m_itemRects[kVertTrack].right) - m_itemRects[kVertTrack].left;
    if (m_bHorzShown) {
        height = std::min<int64_t>(height + bar, maxSize.y);
        resize(width, height);
    }
    if (m_bVertShown) {
        width = std::min<int64_t>(width + bar, maxSize.x);
        resize(width, height);
    }
}

// --- pane services ---

void ListControlBase::setMouseCapture() { Control::setMouseCapture(); }

bool ListControlBase::hasMouseCapture() const { return Control::hasMouseCapture(); }

bool ListControlBase::releaseMouseCapture()
{
    if (!Control::hasMouseCapture())
        return false;
    // The caller gets the form container's answer, not whether the control itself held the
    // capture.
    const bool inner = FormContainer::releaseMouseCapture();
    Control::releaseMouseCapture();
    return inner;
}

// The pane's timers get ids above the embedded form's frame timer (id 0 of this control), so
// that the end of a scroll repeat never removes the frame timer instead of its own.
void ListControlBase::setTimer(unsigned int timerId, unsigned int interval)
{
    Control::setTimer(timerId + kPaneTimerBase, interval);
}

void ListControlBase::deleteTimer(unsigned int timerId) { Control::deleteTimer(timerId + kPaneTimerBase); }

void ListControlBase::recalcLayout()
{
    ScrollablePane::recalcLayout();
    if (Form* embedded = getEmbeddedForm())
        embedded->resize(GP::Point(m_workArea.right - m_workArea.left, m_workArea.bottom - m_workArea.top));
}

// The qualified call goes past this class's invalidate(), which calls this method and would
// otherwise recurse.
void ListControlBase::invalidateScrollablePane() { Control::invalidate(s_uDefaultInvalidAspects); }

bool ListControlBase::setPanelItemPictureID(PanelItem& item, unsigned int id)
{
    Form* form = getForm();
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    PictureManager* pm = rm != nullptr ? rm->getPictureManager() : nullptr;
    auto& ref = item.getPictureRef();
    // The old picture is released before the new id replaces the one it was held under.
    if (id != ref.getID()) {
        ref.release(pm);
        ref.assignID(id);
    }
    // True means that acquire was called, not that a picture was found. Without a picture manager
    // only the id is kept, and a later call with the same id can still acquire it.
    if (pm != nullptr && ref.get() == nullptr && id != 0) {
        ref.acquire(pm);
        return true;
    }
    return false;
}

void ListControlBase::invalidate(uint32_t aspects)
{
    if (getForm() != nullptr) {
        recalcLayout();
        invalidateScrollablePane();
    }
    Control::invalidate(aspects);
}

void* ListControlBase::stdCursor(uint32_t kind) const
{
    Form* form = getForm();
    FormContainer* container = form != nullptr ? form->getFormContainer() : nullptr;
    // Each link from the form to the frame may be absent; dynamic_cast passes a null pointer
    // through, so a gap at any point ends in a null cursor.
    auto* manager = dynamic_cast<FormManager*>(container != nullptr ? container->getManagerContainer() : nullptr);
    Frame* frame = manager != nullptr ? manager->getFrame() : nullptr;
    return frame != nullptr ? frame->getStdCursor(UIA::CursorSupport::StdCursor(kind)) : nullptr;
}

void* ListControlBase::getSIZENSCursor() const { return stdCursor(UIA::CursorSupport::kSizeUpDown); }

void* ListControlBase::getSIZEWECursor() const { return stdCursor(UIA::CursorSupport::kSizeLeftRight); }

void* ListControlBase::getStandardCursor() const { return stdCursor(UIA::CursorSupport::kArrow); }

bool ListControlBase::fireEvent(unsigned int id, ControlEventData* data) { return notifyListeners(id, data, false); }

bool ListControlBase::fireCellEvent(unsigned int id, int row, int col)
{
    // The event data lives on the stack, so a listener must not keep the pointer after this call.
    ListEventData e;
    e.row = row;
    e.column = col;
    return fireEvent(id, &e);
}

// --- lifecycle ---

Form* ListControlBase::onCreateEmbeddedForm()
{
    auto* form = new OriginForm(m_workArea, m_origin, getPosition());
    // The editors' form lies over the cells: it must not paint a background of its own.
    form->getBackground().setDrawMode(PanelItem::eNone);
    return form;
}

void ListControlBase::onInit(Form* form)
{
    // The rectangle is saved and put back so that the base class's initialisation cannot leave the
    // list with another size.
    const GP::Rect saved = getPosition();
    SubFormControl::onInit(form);
    initScrollablePane(form != nullptr ? form->getResourceManager() : nullptr);
    setPosition(saved);
    if (Form* embedded = getEmbeddedForm()) {
        if (!embedded->isInitialized()) {
            embedded->init();
            embedded->invalidate(0);
        }
        embedded->setResizable(true, GP::Point(0, 0));
    }
    // Needed even after setPosition, which returns early when the rectangle is unchanged; this
    // also sizes the embedded form to the work area.
    recalcLayout();
}

void ListControlBase::setPosition(const GP::Rect& rect)
{
    if (rect == getPosition())
        return;
    // Editing ends while the old rectangle still holds, before the cell under the editor moves.
    leaveEditMode(false, 0, nullptr);
    // The control keeps the rectangle it is given; the embedded form follows the work area.
    Control::setPosition(rect);
    recalcLayout();
    invalidate(0);
}

void ListControlBase::onDestroy()
{
    endWorkMode();
    m_iAutoScrollDX = m_iAutoScrollDY = 0;
    // The form is asked for its resource manager before the base class is torn down, since the
    // pane needs it for its own clean-up.
    Form* form = getForm();
    deInitScrollablePane(form != nullptr ? form->getResourceManager() : nullptr);
    setPaneBordersAll(0);
    SubFormControl::onDestroy();
}

bool ListControlBase::getInvalidRegion(GP::Region& region, uint32_t aspects)
{
    if (!SubFormControl::getInvalidRegion(region, aspects))
        return false;
    // Nothing outside the control's rectangle is reported, and a region left empty by this counts
    // as no change.
    region.intersect(getPosition());
    return !region.isEmpty();
}

// --- drawing ---

bool ListControlBase::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    const GP::Rect& pos = getPosition();
    // For each rectangle the layers go from back to front: cells, embedded form, header. The
    // scroll pane is drawn once at the end, over all of them.
    for (const GP::Rect& r : region) {
        {
            PictureState state(picture);
            // Both clips are set before the origin moves, as r and the work area are given in the
            // unshifted coordinates.
            state.clip(r);
            state.clip(m_workArea);
            const int64_t dx = int64_t(pos.left) + m_origin.x, dy = int64_t(pos.top) + m_origin.y;
            // After this shift a cell can be drawn at the point getCellLeftTop returns. With the
            // control at 100 and a scroll of -30 the shift is 70, so a cell at 40 lands on 110; r
            // is moved the opposite way to match.
            state.moveOrigin(dx, dy);
            drawArea(picture, moved(r, -dx, -dy));
        }
        {
            PictureState state(picture);
            state.clip(r);
            GP::Region part(r);
            SubFormControl::onDraw(picture, part);
        }
        if (hasHeader()) {
            PictureState state(picture);
            const GP::Rect band(sat(int64_t(pos.left) + m_paneBorder.left), sat(int64_t(pos.top) + m_paneBorder.top),
                                sat(int64_t(pos.right) - m_paneBorder.right),
                                sat(int64_t(pos.top) + m_paneBorder.top + getHeaderHeight() + getLineSpacing() +
                                    getHeaderSpacing()));
            state.clip(intersect(r, band));
            // The scroll offset is left out, so the header stays put when rows scroll;
            // drawHeadings adds the horizontal part itself.
            state.moveOrigin(pos.left, pos.top);
            drawHeadings(picture, moved(r, -int64_t(pos.left), -int64_t(pos.top)));
        }
    }
    drawScrollablePane(picture, region);
    return true;
}

void ListControlBase::drawArea(UIA::Picture& picture, const GP::Rect& r)
{
    const int cols = getNumCols(), rows = getNumRows();
    if (cols <= 0 || rows <= 0)
        return;
    const GP::Rect& pos = getPosition();
    // cx and cy turn control-relative positions into distances from the first column and row. With
    // the control at 100 and the work area at 110, cx is -10 and position 40 becomes 30.
    const int64_t cx = int64_t(pos.left) - m_workArea.left;
    const int64_t cy = int64_t(pos.top) - m_workArea.top;
    // columnAt and rowAt may return indexes outside the grid, so all four are clamped to existing
    // cells.
    const int firstCol = std::clamp(columnAt(r.left + cx), 0, cols - 1);
    const int lastCol = std::clamp(columnAt(r.right + cx), 0, cols - 1);
    const int firstRow = std::clamp(rowAt(r.top + cy), 0, rows - 1);
    const int lastRow = std::clamp(rowAt(r.bottom + cy), 0, rows - 1);
    const int64_t left = columnLeft(firstCol) - cx;
    const int64_t right = columnLeft(lastCol) + getColumnWidth(lastCol) - cx;
    auto band = [&](int64_t top, int64_t height) {
        picture.fillArea(sat(left), sat(top), sat(right - left), sat(height), m_iDropIndicatorColour);
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        drawListRow(picture, row, firstCol, lastCol);
        if (m_iDropIndicatorMode != 0 && row == m_iDropTargetRow) {
            const int64_t top = rowTop(row);
            // Mode 2 fills the whole target row; other non-zero modes draw a bar 3 high across its
            // upper edge, so a row starting at 42 gets 40..43. Near the top the bar starts at 0.
            // It is drawn after the row so that the cells do not cover it.
            if (m_iDropIndicatorMode == 2)
                band(top - cy, getRowHeight(row));
            else
                band((top < 2 ? 0 : top - 2) - cy, 3);
        }
    }
    // A target equal to the row count means behind the last row: if that row ends at 100, the bar
    // covers 98..101.
    if (m_iDropIndicatorMode != 0 && m_iDropTargetRow == rows && rows > 0)
        band(rowTop(rows - 1) + getRowHeight(rows - 1) - 2 - cy, 3);
}

void ListControlBase::drawListRow(UIA::Picture& picture, int row, int firstCol, int lastCol)
{
    for (int col = firstCol; col <= lastCol; ++col)
        drawCell(picture, row, col);
}

void ListControlBase::drawCell(UIA::Picture& picture, int row, int col)
{
    // The cell being edited is left to the editor in the embedded form, which is drawn over the
    // cells.
    if (m_bEditing && row == m_iEditRow && col == m_iEditCol)
        return;
    const GP::Point lt = getCellLeftTop(row, col);
    const int w = getColumnWidth(col);
    const int h = (row == -1 && hasHeader()) ? getHeaderHeight() : getRowHeight(row);
    PictureState state(picture);
    // The clip is set in the caller's coordinates before the origin moves to the cell's corner.
    // drawListCell can then work from 0, 0 without spilling into its neighbours.
    state.clip(GP::Rect(lt.x, lt.y, sat(int64_t(lt.x) + w), sat(int64_t(lt.y) + h)));
    state.moveOrigin(lt.x, lt.y);
    drawListCell(picture, row, col, GP::Rect(0, 0, w, h));
}

void ListControlBase::drawHeadings(UIA::Picture& picture, const GP::Rect& r)
{
    const int cols = getNumCols();
    if (!hasHeader() || r.top >= getEffPaneBorderTop() || cols <= 0)
        return;
    const GP::Rect& pos = getPosition();
    // The origin is unscrolled here, so the scroll offset enters the conversion: control 100, work
    // area 110 and scroll -30 give cx = 20.
    const int64_t cx = int64_t(pos.left) - m_workArea.left - m_origin.x;
    const int firstCol = std::clamp(columnAt(r.left + cx), 0, cols - 1);
    const int lastCol = std::clamp(columnAt(r.right + cx), 0, cols - 1);
    const int hh = getHeaderHeight();
    const int y = m_paneBorder.top;
    for (int col = firstCol; col <= lastCol; ++col) {
        // Row 0 is passed only to get x, which does not depend on the row. The scroll offset is
        // added so that headings stay above their columns.
        const int x = sat(int64_t(getCellLeftTop(0, col).x) + m_origin.x);
        const GP::Rect cell(x, y, sat(int64_t(x) + getColumnWidth(col)), sat(int64_t(y) + hh));
        PictureState state(picture);
        state.clip(cell);
        // Unlike drawListCell, this gets the cell in control coordinates, with no origin moved to
        // its corner.
        drawHeaderCell(picture, col, cell);
    }
}

}  // namespace ZT::TGK::DETAIL
