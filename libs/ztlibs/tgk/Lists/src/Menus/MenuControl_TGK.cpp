/*
 * Turns the events of one open level into highlighting and choosing. onEvent offers an event to
 * onMenuEvent first and passes what that leaves to the base list; while the level's own scroll bar
 * holds the capture, the list gets it directly. Apart from icons, rows store nothing: getRowPath
 * turns a row into an index path and the popup looks the entry up anew, so a changed tree gives
 * null or zero rows. Mouse, keys and child levels share m_iHighlightedRow, and setting it through
 * setRowSelected also starts the popup's countdown to a submenu.
 */
#include "MenuControl_TGK.h"

#include <cmath>
#include <stdexcept>

#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "Keys_UIA.h"

namespace ZT::TGK::DETAIL {

namespace {
// Stands for a pointer not seen yet, so it must equal the initial value of m_hoverAnchor.
constexpr GP::Point kNoAnchor{-1, -1};
// Stands for a pointer that has moved far enough; from then on moves highlight without a distance
// test.
constexpr GP::Point kHovering{-16, -16};
}  // namespace

MenuControl<ListControlDefImpl>::MenuControl(PopupMenuControlBase& popup, const Path& path, int firstIndex)
    : m_popup(popup), m_path(path), m_iFirstIndex(firstIndex)
{
    setHighlightable(true);
}

MenuControl<ListControlDefImpl>::~MenuControl() = default;

// Adds the row to the level's own path: row 1 of the level at {2}, with first index 0, is entry
// {2, 1}.
MenuControl<ListControlDefImpl>::Path MenuControl<ListControlDefImpl>::getRowPath(int row) const
{
    Path path = m_path;
    path.push_back(m_iFirstIndex + row);
    return path;
}

MenuEntry* MenuControl<ListControlDefImpl>::getMenuEntry(int row) const
{
    if (row < 0)
        return nullptr;
    try {
        return m_popup.getMenuEntry(getRowPath(row));
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

// Returns 0 when the row names no entry, a value that no MenuEntry type uses, so comparisons with
// a type simply fail.
int32_t MenuControl<ListControlDefImpl>::getEntryType(int row) const
{
    const MenuEntry* entry = getMenuEntry(row);
    return entry != nullptr ? entry->getMenuEntryType() : 0;
}

int MenuControl<ListControlDefImpl>::getNumRows() const
{
    try {
        return m_popup.getNumEntries(m_path);
    } catch (const std::out_of_range&) {
        return 0;
    }
}

bool MenuControl<ListControlDefImpl>::getRowEnabled(int row) const
{
    const MenuEntry* entry = getMenuEntry(row);
    return entry != nullptr && entry->m_bEnabled;
}

// Stricter than getRowEnabled: the entry must also be selectable. Arrow keys and chooseRow both
// rely on this test.
bool MenuControl<ListControlDefImpl>::isChoosable(int row) const
{
    const MenuEntry* entry = getMenuEntry(row);
    return entry != nullptr && entry->m_bEnabled && entry->m_bSelectable;
}

int MenuControl<ListControlDefImpl>::iconOf(const std::vector<int>& icons, int row)
{
    return row >= 0 && size_t(row) < icons.size() ? icons[size_t(row)] : -1;
}

// Grows the icon list only when an icon is first set, filling the gap with -1. Setting row 3 of 5
// makes five slots, four of them -1. iconOf copes with a list that is still shorter than the rows.
bool MenuControl<ListControlDefImpl>::storeIcon(std::vector<int>& icons, int row, int index)
{
    const int rows = getNumRows();
    if (row < 0 || row >= rows)
        return false;
    if (icons.size() < size_t(rows))
        icons.resize(size_t(rows), -1);
    icons[size_t(row)] = index;
    invalidate(0);
    return true;
}

void MenuControl<ListControlDefImpl>::getCellValue(int row, int, AlphaNumericalValue& out)
{
    // Entries without a text, such as separators, fail the cast and show an empty cell.
    const auto* entry = dynamic_cast<const CommonMenuEntry*>(getMenuEntry(row));
    m_cachedValue.setText(entry != nullptr ? entry->m_text : std::string());
    out = m_cachedValue;
}

int MenuControl<ListControlDefImpl>::getContentWidth() const
{
    const GP::Rect& p = getPosition();
    int w = p.right - p.left - getEffPaneBorderLeft() - getEffPaneBorderRight();
    if (isVertShown())
        w -= m_iButtonGap;
    return w;
}

// Deselecting clears the highlight whatever row is given. Selecting reports the entry and makes
// its path the pending one, for common entries too: when the countdown ends, openSubMenu uses that
// path to close deeper levels even if it opens nothing.
void MenuControl<ListControlDefImpl>::setRowSelected(int row, bool selected)
{
    if (!selected) {
        m_iHighlightedRow = -1;
        return;
    }
    m_iHighlightedRow = row;
    const Path path = getRowPath(row);
    m_popup.notifyPath(PopupMenuControlBase::kEntryHighlighted, path);
    m_popup.setPendingPath(path);
    m_popup.setCountdown(m_popup.getSubMenuDelay());
}

void MenuControl<ListControlDefImpl>::chooseRow(int row)
{
    // The row index as it stands: the first index is 0 wherever levels are made.
    if (isChoosable(row))
        m_popup.onMenuEntrySelection(getRowPath(row));
}

// Repainting a level also puts the highlight of its ancestors right. The last index of the path is
// the row in the parent: the level at {2, 1} marks row 1 in its parent, whose own invalidate then
// marks row 2 in the root. The climb ends at the empty path or where the row is already marked.
void MenuControl<ListControlDefImpl>::invalidate(uint32_t aspects)
{
    if (getForm() != nullptr && getID() != 0 && !m_path.empty()) {
        auto* parent = m_popup.getLevel(int(getID()) - 1);
        if (parent != nullptr && parent != this) {
            const int row = m_path.back() - parent->m_iFirstIndex;
            if (!parent->getRowSelected(row)) {
                // Sets the field directly because setRowSelected would notify listeners and
                // restart the submenu countdown.
                parent->m_iHighlightedRow = row;
                parent->invalidate(0);
            }
        }
    }
    ListControlDefImpl::invalidate(aspects);
}

void MenuControl<ListControlDefImpl>::setOrigin(GP::Point origin, bool skipClamp)
{
    // Scrolling moves the row that a submenu hangs from, so deeper levels close first. The lookup
    // makes sure this control still is the level under its ID before it trims others.
    if (getForm() != nullptr && m_popup.getLevel(int(getID())) == this)
        m_popup.trimLevels(int(getID()) + 1);
    ListControlDefImpl::setOrigin(origin, skipClamp);
}

// Hands the capture back to the popup instead of dropping it, so that the open menu goes on
// receiving the mouse. Clearing the flag lets events reach onMenuEvent again.
bool MenuControl<ListControlDefImpl>::releaseMouseCapture()
{
    m_bOwnCapture = false;
    if (Control::hasMouseCapture()) {
        FormContainer::releaseMouseCapture();
        Control::releaseMouseCapture();
    }
    m_popup.takeCapture();
    return true;
}

void MenuControl<ListControlDefImpl>::stepHighlight(bool down)
{
    const int rows = getNumRows();
    if (rows <= 0)
        return;
    const int from = m_iHighlightedRow;
    // With no highlight the search starts at the first row going down or the last going up. It
    // wraps at the ends: from row 3 of 4, down tries row 0 next.
    int row = from < 0 ? (down ? 0 : rows - 1) : (down ? from + 1 : from - 1);
    for (int steps = 0; steps < rows; ++steps) {
        if (row < 0)
            row = rows - 1;
        if (row >= rows)
            row = 0;
        // Back at the start, so no other row can be chosen and the highlight stays. With no
        // highlight, from is -1 and never matches; the step count ends the loop then.
        if (row == from)
            return;
        if (isChoosable(row)) {
            onEnterRow(row, 0, false, false, false);
            return;
        }
        row += down ? 1 : -1;
    }
}

bool MenuControl<ListControlDefImpl>::onMenuKey(uint32_t key)
{
    switch (key) {
    case UIA::kKeyEscape:
        m_popup.close();
        return true;
    case UIA::kKeyReturn:
        if (m_iHighlightedRow >= 0)
            chooseRow(m_iHighlightedRow);
        return true;
    case UIA::kKeyUp:
        stepHighlight(false);
        return true;
    case UIA::kKeyDown:
        stepHighlight(true);
        return true;
    case UIA::kKeyLeft:
        // The path length equals the level's depth, so trimming to it closes this level and deeper
        // ones: {2} leaves just the root. The root itself stays open, yet the key counts as
        // handled.
        if (!m_path.empty())
            m_popup.trimLevels(int(m_path.size()));
        return true;
    case UIA::kKeyRight:
        // Right acts on submenu entries alone; on others the key is taken without effect, so it
        // cannot trigger a command.
        if (m_iHighlightedRow >= 0 && getEntryType(m_iHighlightedRow) == MenuEntry::eSubMenu)
            chooseRow(m_iHighlightedRow);
        return true;
    default:
        return false;
    }
}

// The return value says whether the event is finished here, and handled is then the answer onEvent
// gives. On false the base list gets the event and handled is ignored. Only the leave event may
// come without data, since its case does not read any.
bool MenuControl<ListControlDefImpl>::onMenuEvent(uint32_t id, UIA::EventData* data, bool& handled)
{
    handled = true;
    if (data == nullptr && id != UIA::kEventMouseLeave)
        return false;
    switch (id) {
    case UIA::kEventMouseButton: {
        const auto* mouse = static_cast<const UIA::MouseButtonEventData*>(data);
        const GP::Rect& w = getWorkArea();
        const GP::Point p(mouse->point.x, mouse->point.y);
        // The release chooses the highlighted row, not the one under the pointer. If nothing is
        // highlighted yet, as when the release belongs to the click that opened the menu, the
        // event passes on to the list.
        if (mouse->state == UIA::kMouseUp && m_iHighlightedRow >= 0 && p.x >= w.left && p.x < w.right &&
            p.y >= w.top && p.y < w.bottom) {
            chooseRow(m_iHighlightedRow);
            return true;
        }
        return false;
    }
    case UIA::kEventMouseMove: {
        if (Control::hasMouseCapture())
            return false;
        const auto* mouse = static_cast<const UIA::MouseMoveEventData*>(data);
        const GP::Point p(mouse->point.x, mouse->point.y);
        if (m_hoverAnchor == kNoAnchor) {
            m_hoverAnchor = p;
            handled = false;
            return true;
        }
        if (!(m_hoverAnchor == kHovering)) {
            const double dx = p.x - m_hoverAnchor.x, dy = p.y - m_hoverAnchor.y;
            // With the anchor at (10, 10), a move to (13, 13) is about 4.2 pixels and is ignored,
            // while (13, 14) is exactly 5 and starts highlighting. This keeps a menu that opens
            // under a resting pointer from highlighting at once.
            if (std::sqrt(dx * dx + dy * dy) < kHoverDistance) {
                handled = false;
                return true;
            }
            m_hoverAnchor = kHovering;
        }
        const Cell cell = getCellUnderPoint(p);
        if (cell.first >= 0 && cell.first < getNumRows() && cell.second >= 0 && cell.second < getNumCols()) {
            const MenuEntry* entry = getMenuEntry(cell.first);
            // Only m_bSelectable counts here, so the pointer can highlight a disabled entry that
            // the arrow keys skip; chooseRow still refuses it.
            if (entry != nullptr && entry->m_bSelectable && !getRowSelected(cell.first))
                onEnterRow(cell.first, cell.second, false, false, getRowSelected(cell.first));
        }
        return true;
    }
    case UIA::kEventMouseLeave:
        // While a deeper level is open the highlight stays, because the pointer is probably on its
        // way into the submenu and the row shows where that belongs.
        if (m_popup.getLevel(int(getID()) + 1) == nullptr && m_iHighlightedRow >= 0) {
            const int row = m_iHighlightedRow;
            setRowSelected(row, false);
            ListEventData deselected;
            deselected.row = row;
            deselected.column = 0;
            notifyListeners(kListRowDeselected, &deselected, false);
            invalidate(0);
        }
        return false;
    case UIA::kEventKeyDown:
        return onMenuKey(static_cast<const UIA::KeyEventData*>(data)->key & UIA::kKeyCodeMask);
    case kEventHintRequest: {
        auto* hint = static_cast<HintRequestEventData*>(data);
        const GP::Rect& w = getWorkArea();
        const GP::Point& p = hint->point;
        if (p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom)
            return false;
        const Cell cell = getCellUnderPoint(p);
        if (cell.first >= 0 && cell.first < getNumRows() && cell.second == 0) {
            const MenuEntry* entry = getMenuEntry(cell.first);
            if (entry != nullptr && !entry->m_hint.empty()) {
                hint->text = entry->m_hint;
                hint->lookup = true;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool MenuControl<ListControlDefImpl>::onEvent(uint32_t id, UIA::EventData* data)
{
    // Closing levels during the event only retires them, so this object outlives its own handler.
    // The guard is destroyed last; if it deletes this level, no member is touched afterwards.
    PopupMenuControlBase::DispatchGuard guard(m_popup);
    try {
        if (m_bOwnCapture)
            return ListControlDefImpl::onEvent(id, data);
        bool handled = false;
        if (onMenuEvent(id, data, handled))
            return handled;
        const bool before = Control::hasMouseCapture();
        const bool result = ListControlDefImpl::onEvent(id, data);
        // The list took the capture during this event, so it gets the following ones unfiltered.
        // Levels below this one close: a level at {2} keeps two, itself and the root. A level
        // detached meanwhile has no form and is left alone.
        if (!before && getForm() != nullptr && Control::hasMouseCapture()) {
            m_bOwnCapture = true;
            m_popup.trimLevels(int(m_path.size()) + 1);
        }
        return result;
    } catch (const std::out_of_range&) {
        return false;
    }
}

}  // namespace ZT::TGK::DETAIL
