/*
 * Runs popup menus as trees of entries: opening, placing, hit testing, scrolling, choosing,
 * closing, and loading and saving the entry list. popup() measures the entries, fits the frame
 * into the available area and, for a root, records it as the master; mouse events are then
 * resolved against the master's whole tree. Submenus measure with their root's font and draw on
 * their root's form. Pointer moves open and close submenus, while a button release either picks an
 * entry or closes the cascade and then tells the listeners. Two static pointers, the master and
 * the last highlighted menu, are shared by all menus, so closing and destruction must clear them,
 * and redrawCascade() has to run while the master is still set.
 */
#include "PopupMenu_TGK.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "FormContainer_TGK.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "GetTextDomain_GP.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

namespace {

// The right and bottom edges are outside: a rectangle from 0 to 10 holds 9 but not 10. Touching
// rectangles therefore never both claim a point, and an empty one holds none.
bool holds(const GP::Rect& r, const GP::Point& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

GP::Rect unite(const GP::Rect& a, const GP::Rect& b)
{
    // Empty rectangles are skipped instead of merged, so a submenu that was never placed does not
    // stretch the result towards its unset coordinates.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return GP::Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
}

// Null means that no overlay can be used: there is no form, the form has no container, or the
// container's manager is not a FormManager. Callers take that as the plain, non-overlay case.
FormManager* formManagerOf(Form* form)
{
    if (form == nullptr || form->getFormContainer() == nullptr)
        return nullptr;
    return dynamic_cast<FormManager*>(form->getFormContainer()->getManagerContainer());
}

// Points and sizes of menus stay far from the int range: sums of them never overflow.
constexpr int32_t kNoArea = 1 << 28;

}  // namespace

PopupMenu::PopupMenu()
    : m_colorBackground(s_colorBackground),
      m_colorSelection(s_colorSelection),
      m_colorShadow(s_colorShadow),
      m_colorContent(s_colorContent),
      m_bUseSelectionFont(s_bUseSelectionFont)
{
    // Only the ID is set here. The font is acquired in onInit(), when a form can supply its font
    // manager.
    m_fontRef.assignID(s_uIDFont);
    setFormLayer(kLayer);
}

PopupMenu::~PopupMenu()
{
    // If this menu is the master, the whole cascade is closed properly. If the master is merely
    // somewhere below this menu, the pointer is just dropped. Both tests walk parent links, so
    // they must run here in the body, before m_entries and the submenus in it are destroyed.
    if (m_pMasterPopup == this)
        closeCascade();
    else if (m_pMasterPopup != nullptr && m_pMasterPopup->isInCascadeOf(this))
        m_pMasterPopup = nullptr;
    if (m_pLastHighLightedPopup != nullptr && m_pLastHighLightedPopup->isInCascadeOf(this))
        m_pLastHighLightedPopup = nullptr;
    // The entries' submenus go with the vector; each forgets itself the same way.
}

// Menus that already exist keep their colours and font ID. A submenu is constructed like any other
// menu, so one created after this call takes the new defaults even if its parent still has the old
// ones.
void PopupMenu::init(uint32_t fontResourceId, uint32_t background, uint32_t selection, uint32_t shadow,
                     uint32_t content, bool useSelectionFont)
{
    s_uIDFont = fontResourceId;
    s_colorBackground = background;
    s_colorSelection = selection;
    s_colorShadow = shadow;
    s_colorContent = content;
    s_bUseSelectionFont = useSelectionFont;
}

PopupMenu* PopupMenu::getRoot()
{
    PopupMenu* menu = this;
    while (menu->m_pParent != nullptr)
        menu = menu->m_pParent;
    return menu;
}

const PopupMenu* PopupMenu::getRoot() const
{
    const PopupMenu* menu = this;
    while (menu->m_pParent != nullptr)
        menu = menu->m_pParent;
    return menu;
}

// Climbs the parent links from this menu. A menu counts as part of its own cascade, so the answer
// is also true when root is this menu itself.
bool PopupMenu::isInCascadeOf(const PopupMenu* root) const
{
    for (const PopupMenu* menu = this; menu != nullptr; menu = menu->m_pParent)
        if (menu == root)
            return true;
    return false;
}

Form* PopupMenu::rootForm() const { return getRoot()->getForm(); }

// Compares roots, not the menus themselves, so a submenu gets the same answer as its root.
bool PopupMenu::isCascadeOpen() const
{
    return m_pMasterPopup != nullptr && m_pMasterPopup->getRoot() == getRoot();
}

// Appending can move the entries in memory, so Entry pointers fetched earlier must not be used
// afterwards. Submenus keep their address because each entry only owns a pointer to its own, and
// their m_pParent points at the menu, not at the entry.
int PopupMenu::addEntry()
{
    m_entries.emplace_back();
    return int(m_entries.size()) - 1;
}

// Destroys the submenus too; their destructors take them out of the static pointers. Both indices
// are reset because they would otherwise refer to entries that are gone.
void PopupMenu::clear()
{
    m_entries.clear();
    m_iSelectedIndex = -1;
    m_iHighlightedIndex = -1;
}

PopupMenu::Entry* PopupMenu::getEntry(int index)
{
    // The sign is tested before the cast, since -1 is the ordinary "no entry" index and would turn
    // into a huge size_t.
    return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)] : nullptr;
}

const PopupMenu::Entry* PopupMenu::getEntry(int index) const
{
    return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)] : nullptr;
}

PopupMenu* PopupMenu::createSubMenu(int index)
{
    Entry* entry = getEntry(index);
    if (entry == nullptr)
        return nullptr;
    // A submenu the entry already had is destroyed here, so pointers to it end with this call.
    entry->subMenu = std::make_unique<PopupMenu>();
    entry->subMenu->m_pParent = this;
    // A submenu opens from its parent's highlight in onMouseMove(), not from a click of its own.
    entry->subMenu->m_ePopupTrigger = eTriggerNone;
    return entry->subMenu.get();
}

// Without a font the character height counts as 10, which gives rows of 10 + 2 + 0 = 12.
int PopupMenu::rowHeight() const
{
    const Font* font = getRoot()->m_fontRef.get();
    return (font != nullptr ? font->getCharHeight() : 10) + kExtraRowHeight + 2 * kTextInset;
}

// Only a separator without text is a thin line, 2 + 1 = 3 high. A separator with text takes a full
// row. Hit testing and measuring both rely on this height, so they agree on where rows lie.
int PopupMenu::entryHeight(const Entry& entry) const
{
    return entry.separator && entry.text.empty() ? kExtraRowHeight + 1 : rowHeight();
}

// One checkable entry is enough to reserve the column, 3 + 5 = 8 wide, for the whole menu.
int PopupMenu::checkColumnWidth() const
{
    for (const Entry& entry : m_entries)
        if (entry.checkState != eNotCheckable)
            return kMarkUnit + 5;
    return 0;
}

// Width is the widest entry plus the check column, height the sum of the rows. With rows of 12,
// two texts 40 wide, one of them with a submenu, a blank separator and a check mark, the result is
// 8 + 50 = 58 by 12 + 12 + 3 = 27.
int PopupMenu::getContentSize(int& width, int& height) const
{
    const Font* font = getRoot()->m_fontRef.get();
    int widest = 0;
    height = 0;
    for (const Entry& entry : m_entries) {
        int w = font != nullptr ? font->getStringWidth(entry.text.c_str(), int(entry.text.size())) : 0;
        if (entry.subMenu)
            w += 2 * kMarkUnit + 4;
        widest = std::max(widest, w);
        // The sum runs in 64 bits and is capped at kNoArea on each step, so a very long list
        // cannot overflow the int.
        height = int(std::min<int64_t>(int64_t(height) + entryHeight(entry), kNoArea));
    }
    width = std::min(checkColumnWidth() + widest + 2 * kTextInset, kNoArea);
    return rowHeight();
}

// Fits a frame of the given size into the area by shifting it left and up, but never past 0, and
// writes the final corner back to point. A frame of 100 by 300 at y 50 in an area 400 by 200
// becomes 116 by 200 at y 0, with a scroll bar.
void PopupMenu::calcPopupPos(GP::Point& point, const GP::Point& size, const GP::Point& area)
{
    int32_t width = size.x;
    int32_t height = size.y;
    m_bNeedsScrollBar = false;
    if (area.y < height) {
        width += kScrollBarWidth + kBorder;
        m_bNeedsScrollBar = true;
        height = area.y;
    }
    width = std::min(width, area.x);
    int32_t left = point.x;
    if (int64_t(left) + width > area.x) {
        left = area.x - width;
        if (left < 0)
            left = 0;
    }
    int32_t top = point.y;
    if (int64_t(top) + height > area.y) {
        top = area.y - height;
        if (top < 0)
            top = 0;
    }
    point = GP::Point(left, top);
    m_popupRect = GP::Rect(left, top, left + width, top + height);
    // The scroll bar's inset, 4 + 4 + 12 = 20 instead of 4, equals the 16 added to the width
    // above, so the rows keep their width unless the area itself is too narrow.
    const int rightInset = m_bNeedsScrollBar ? kBorder + kBorder + kScrollBarWidth : kBorder;
    m_contentRect = GP::Rect(left + kBorder, top + kBorder, left + width - rightInset, top + height - kBorder - kShadow);
    m_scrollOffset = GP::Point(0, 0);
}

// Opens a root or a submenu. Only a root normally becomes the master and takes the capture; a
// submenu finds the master already set and returns early, leaving the redraw to its caller. A null
// form means the root's own form, without overlay.
void PopupMenu::popup(GP::Point point, Form* form, bool overlay, bool capture)
{
    // One cascade per process: a root opening while another cascade (perhaps another editor's)
    // is open closes that one first, so no state of it is left behind.
    if (m_pParent == nullptr && m_pMasterPopup != nullptr)
        closeCascade();
    m_iPressGuard = kPressGuardTicks;
    if (form == nullptr) {
        form = rootForm();
        overlay = false;
    }
    // If no manager is found, an overlay request falls back to showing the menu on its own form.
    // m_bShownOnOverlay records what really happened, so closing hides the overlay only when it
    // was used.
    FormManager* manager = overlay ? formManagerOf(form) : nullptr;
    m_bShownOnOverlay = manager != nullptr;
    if (manager != nullptr) {
        manager->showOverlayControl(*this);
        form->translatePointToOverlay(point);
    }
    int cw = 0, ch = 0;
    getContentSize(cw, ch);
    const GP::Point size(cw + 2 * kBorder + kShadow, ch + 2 * kBorder + kShadow);
    // Asked only now, because showing the menu as an overlay control puts it on the overlay form,
    // whose visible size is the one that counts. With no form at all, kNoArea leaves the position
    // practically unlimited.
    const Form* shown = rootForm();
    GP::Point area = shown != nullptr ? shown->getVisibleSize() : GP::Point(kNoArea, kNoArea);
    if (manager != nullptr)
        manager->calcPopupSpace(area, point, size);
    calcPopupPos(point, size, area);
    // A submenu keeps its frame in m_popupRect and widens the control rectangles of its ancestors;
    // a root starts afresh from its own frame, which drops the growth left by earlier submenus.
    if (m_pParent != nullptr)
        m_pParent->extendRootMenuPos(m_popupRect);
    else
        setPosition(m_popupRect);
    m_bOpen = true;
    m_iHighlightedIndex = m_iSelectedIndex;
    if (m_pMasterPopup != nullptr)
        return;
    m_pMasterPopup = this;
    if (capture)
        setMouseCapture();
    redrawCascade();
}

// Passes the widened rectangle up to the root, since the root paints the submenus and must cover
// them. Nothing shrinks here when a submenu closes.
void PopupMenu::extendRootMenuPos(GP::Rect rect)
{
    const GP::Rect own = getPosition();
    const GP::Rect both = own.isEmpty() ? rect : unite(own, rect);
    setPosition(both);
    if (m_pParent != nullptr)
        m_pParent->extendRootMenuPos(both);
}

// Closed submenus are included with their last frame, so the area one has just left is repainted
// as well.
void PopupMenu::calculateCascadeArea(GP::Rect& area) const
{
    area = unite(area, m_popupRect);
    for (const Entry& entry : m_entries)
        if (entry.subMenu)
            entry.subMenu->calculateCascadeArea(area);
}

// Does nothing once the master is cleared, so code that closes a cascade has to call this first.
void PopupMenu::redrawCascade()
{
    PopupMenu* master = m_pMasterPopup;
    if (master == nullptr)
        return;
    Form* form = master->rootForm();
    if (form == nullptr)
        return;
    GP::Rect area = master->m_initialPosition;
    master->calculateCascadeArea(area);
    form->invalidateRect(area);
    master->getRoot()->invalidate(0);
}

// Closes this menu and the open submenus below it, leaving the rest of the cascade and the master
// pointer as they are.
void PopupMenu::closeLevel()
{
    m_bOpen = false;
    m_bThumbDragging = false;
    if (getForm() != nullptr)
        releaseMouseCapture();
    redrawCascade();
    if (m_bShownOnOverlay) {
        m_bShownOnOverlay = false;
        if (FormManager* manager = formManagerOf(rootForm()))
            manager->hideOverlayControl();
    }
    if (m_pLastHighLightedPopup == this)
        m_pLastHighLightedPopup = nullptr;
    closeSubMenus();
}

void PopupMenu::closeSubMenus()
{
    for (Entry& entry : m_entries)
        if (entry.subMenu && entry.subMenu->m_bOpen)
            entry.subMenu->closeLevel();
}

void PopupMenu::closeCascade()
{
    // The local copy is needed because hiding the overlay can reach onDestroy(), which clears
    // m_pMasterPopup. After that call the master is not touched again.
    PopupMenu* master = m_pMasterPopup;
    if (master == nullptr)
        return;
    if (master->getForm() != nullptr)
        master->releaseMouseCapture();
    master->closeSubMenus();
    master->m_bOpen = false;
    master->m_bThumbDragging = false;
    if (master->getForm() != nullptr)
        master->releaseMouseCapture();
    redrawCascade();
    if (master->m_bShownOnOverlay) {
        // Cleared before hiding, so that nothing reached through the hide asks for it a second
        // time.
        master->m_bShownOnOverlay = false;
        // Hiding takes the menu off the overlay form, which forgets the master as it goes.
        if (FormManager* manager = formManagerOf(master->rootForm()))
            manager->hideOverlayControl();
    }
    m_pMasterPopup = nullptr;
    m_pLastHighLightedPopup = nullptr;
}

void PopupMenu::close()
{
    if (isCascadeOpen())
        closeCascade();
    else if (m_bOpen)
        closeLevel();
}

// Run from the root by selectEntry() before it sets the new index, so a choice leaves just one
// menu of the tree with a selection for getSelectedMenu() to find.
void PopupMenu::resetSelectionCascade()
{
    m_iSelectedIndex = -1;
    for (Entry& entry : m_entries)
        if (entry.subMenu)
            entry.subMenu->resetSelectionCascade();
}

PopupMenu* PopupMenu::getSelectedMenu()
{
    if (m_iSelectedIndex != -1)
        return this;
    for (Entry& entry : m_entries)
        if (entry.subMenu)
            if (PopupMenu* found = entry.subMenu->getSelectedMenu())
                return found;
    return nullptr;
}

bool PopupMenu::contains(GP::Point point) const { return m_bOpen && holds(m_popupRect, point); }

// Searches the open submenus below this menu, not the menu itself, and skips a closed one with all
// that hangs below it. A submenu is tested before its own children, so where the two overlap the
// outer one wins.
PopupMenu* PopupMenu::findSubMenu(GP::Point& point)
{
    for (Entry& entry : m_entries) {
        if (!entry.subMenu || !entry.subMenu->m_bOpen)
            continue;
        if (holds(entry.subMenu->m_popupRect, point))
            return entry.subMenu.get();
        if (PopupMenu* deeper = entry.subMenu->findSubMenu(point))
            return deeper;
    }
    return nullptr;
}

PopupMenu* PopupMenu::findMenu(GP::Point point)
{
    if (contains(point))
        return this;
    return findSubMenu(point);
}

// Walks the row bottoms down from the scrolled start. With the content top at 4, an offset of -12
// and rows of 12, the rows end at 4, 16 and so on, so y 10 is entry 1. Space below the last row
// counts as the last entry.
int PopupMenu::findMenuEntry(GP::Point point) const
{
    if (!holds(m_contentRect, point) || m_entries.empty())
        return -1;
    int64_t y = int64_t(m_contentRect.top) + m_scrollOffset.y;
    if (point.y < y)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        y += entryHeight(m_entries[i]);
        if (point.y < y)
            return int(i);
    }
    return int(m_entries.size()) - 1;
}

// Separators, entries with a submenu and index -1 are refused with nothing changed, so the cascade
// stays open. Otherwise the selection and check mark are updated and the cascade is closed before
// any listener runs; the value notice comes first, then the closed notice.
bool PopupMenu::selectEntry(PopupMenu* menu, int index, uint32_t eventId, UIA::EventData* data)
{
    Entry* entry = menu != nullptr ? menu->getEntry(index) : nullptr;
    if (entry == nullptr || entry->separator || entry->subMenu)
        return false;
    menu->getRoot()->resetSelectionCascade();
    m_bChosen = true;
    menu->m_iSelectedIndex = index;
    if (entry->checkState == eChecked)
        entry->checkState = eUnchecked;
    else if (entry->checkState == eUnchecked)
        entry->checkState = eChecked;
    redrawCascade();
    closeCascade();
    PopupMenuEventData chosen;
    chosen.event = eventId;
    chosen.data = data;
    chosen.index = index;
    chosen.menu = menu;
    notifyListeners(kListenerValue, &chosen, false);
    // A listener may have rebuilt the entries (and with them menu): only this menu's listeners
    // are reached from here on.
    notifyClosed(eventId, data);
    return true;
}

void PopupMenu::notifyClosed(uint32_t eventId, UIA::EventData* data)
{
    ControlEventData closed;
    closed.event = eventId;
    closed.data = data;
    notifyListeners(kEventClosed, &closed, false);
}

bool PopupMenu::onEvent(uint32_t id, UIA::EventData* data)
{
    switch (id) {
    // Counts the guard set by popup() down from 7 to 0. It never goes below 0 here, and -1 stays
    // as it is.
    case UIA::kEventTimer:
        if (m_iPressGuard > 0)
            --m_iPressGuard;
        return true;
    case UIA::kEventMouseButton: {
        auto* mouse = static_cast<UIA::MouseButtonEventData*>(data);
        if (mouse == nullptr)
            return false;
        if (mouse->state == UIA::kMouseUp) {
            // The release of the click that opened the menu is not a choice.
            if (m_iPressGuard < 1)
                onLButtonUp(mouse);
            return true;
        }
        if (mouse->state != UIA::kMouseDown)
            return false;
        // A fresh press ends the guard, so its release counts as a choice. This must come before
        // the popup() call below, which starts the guard again for the click that opens the menu.
        m_iPressGuard = 0;
        if (mouse->button == UIA::kMouseLeft)
            return onLButtonDown(mouse);
        if (mouse->button == UIA::kMouseRight && !isCascadeOpen() &&
            (m_ePopupTrigger == eTriggerRight || m_ePopupTrigger == eTriggerEither)) {
            popup(GP::Point(mouse->point.x, mouse->point.y), nullptr, false, true);
            redrawCascade();
            return true;
        }
        return false;
    }
    case UIA::kEventMouseMove:
        return onMouseMove(static_cast<UIA::MouseEventData*>(data));
    case UIA::kEventMouseWheel: {
        auto* wheel = static_cast<UIA::MouseWheelEventData*>(data);
        if (wheel != nullptr)
            onMouseWheel(wheel, (wheel->modifiers & UIA::kModCommand) != 0);
        return true;
    }
    case kEventCaptureLost:
        if (m_bOpen) {
            redrawCascade();
            if (isCascadeOpen())
                closeCascade();
            else
                closeLevel();
            notifyClosed(kEventCaptureLost, data);
        }
        return true;
    case kEventHintRequest: {
        auto* hint = static_cast<HintRequestEventData*>(data);
        // The hint comes from the menu last under the pointer, which may be a submenu, whichever
        // menu receives the request.
        const PopupMenu* menu = m_pLastHighLightedPopup;
        const Entry* entry = menu != nullptr ? menu->getEntry(menu->m_iHighlightedIndex) : nullptr;
        if (hint == nullptr || entry == nullptr || entry->hint.empty())
            return false;
        hint->text = entry->hint;
        return true;
    }
    default:
        return Control::onEvent(id, data);
    }
}

// On a closed menu a press opens it if the trigger allows. On an open one it only starts a thumb
// drag or is swallowed, even outside every frame: choosing and closing wait for the release.
bool PopupMenu::onLButtonDown(UIA::MouseButtonEventData* mouse)
{
    const GP::Point point(mouse->point.x, mouse->point.y);
    if (!isCascadeOpen()) {
        if (m_ePopupTrigger != eTriggerLeft && m_ePopupTrigger != eTriggerEither)
            return false;
        popup(point, nullptr, false, true);
        redrawCascade();
        return true;
    }
    PopupMenu* target = findMenu(point);
    if (target == nullptr)
        target = this;
    if (target->m_bNeedsScrollBar && target->m_bOpen) {
        GP::Rect hit = target->m_thumbRect;
        // A thumb of 15 or less is hard to hit, so its target grows to 16 around the middle: one
        // from 100 to 106 answers from 95 up to 111. Only the hit test uses this, not m_thumbRect.
        if (hit.bottom - hit.top <= 15) {
            const int32_t middle = hit.top + (hit.bottom - hit.top) / 2;
            hit.top = middle - 8;
            hit.bottom = middle + 8;
        }
        if (holds(hit, point)) {
            target->m_bThumbDragging = true;
            target->m_iDragStartY = point.y;
            target->m_dragStartOffset = target->m_scrollOffset;
        }
    }
    return true;
}

bool PopupMenu::onLButtonUp(UIA::MouseButtonEventData* mouse)
{
    GP::Point point(mouse->point.x, mouse->point.y);
    // A thumb drag ends wherever the pointer is.
    if (PopupMenu* under = findMenu(point); under != nullptr && under->m_bThumbDragging) {
        under->m_bThumbDragging = false;
        return true;
    }
    if (m_bThumbDragging) {
        m_bThumbDragging = false;
        return true;
    }
    PopupMenu* master = m_pMasterPopup;
    if (isCascadeOpen()) {
        // A release inside any open frame ends here whether or not selectEntry() accepted the
        // entry, so letting go on a separator or a submenu's parent keeps the cascade open.
        if (master->contains(point)) {
            selectEntry(master, master->findMenuEntry(point), UIA::kEventMouseButton, mouse);
            return true;
        }
        if (PopupMenu* sub = master->findSubMenu(point)) {
            selectEntry(sub, sub->findMenuEntry(point), UIA::kEventMouseButton, mouse);
            return true;
        }
    }
    // The release was outside every frame, so the menu closes without a choice. The flag is
    // cleared before the notice so that a listener asking wasChosen() gets the right answer.
    m_bChosen = false;
    // Another editor's cascade is not this menu's to close.
    if (master == nullptr || isCascadeOpen()) {
        redrawCascade();
        closeCascade();
    }
    notifyClosed(UIA::kEventMouseButton, mouse);
    return true;
}

void PopupMenu::clampScroll()
{
    int cw = 0, ch = 0;
    getContentSize(cw, ch);
    const int32_t crw = m_contentRect.right - m_contentRect.left;
    const int32_t crh = m_contentRect.bottom - m_contentRect.top;
    // Offsets run from 0 down to the visible size minus the content size: 100 of content in 60
    // gives -40 to 0. Taking the minimum with 0 pins content that fits to 0 and keeps the lower
    // bound of std::clamp from exceeding the upper.
    m_scrollOffset.x = std::clamp(m_scrollOffset.x, std::min(crw - cw, 0), 0);
    m_scrollOffset.y = std::clamp(m_scrollOffset.y, std::min(crh - ch, 0), 0);
}

// A thumb drag takes precedence over everything else. Otherwise the move updates the highlight,
// closes the submenu of the entry left behind and opens that of the entry now under the pointer.
// False means that this menu's cascade is not open or the pointer is outside it.
bool PopupMenu::onMouseMove(UIA::MouseEventData* mouse)
{
    PopupMenu* master = m_pMasterPopup;
    if (mouse == nullptr || master == nullptr || master->getRoot() != getRoot())
        return false;
    GP::Point point(mouse->point.x, mouse->point.y);
    PopupMenu* dragging = master->findMenu(point);
    if (dragging != nullptr && !dragging->m_bThumbDragging)
        dragging = nullptr;
    // The pointer may leave the frame during a drag, so a drag on the menu receiving the event
    // goes on without a hit.
    if (dragging == nullptr && m_bThumbDragging)
        dragging = this;
    if (dragging != nullptr) {
        int cw = 0, ch = 0;
        dragging->getContentSize(cw, ch);
        const int32_t crh = dragging->m_contentRect.bottom - dragging->m_contentRect.top;
        // Pointer travel is scaled up by content over visible height. With 60 visible of 240 the
        // ratio is 0.25, so dragging down by 10 moves the rows by -40, within a limit of -180.
        const double ratio = ch >= crh && ch > 0 ? double(crh) / double(ch) : 1.0;
        const double moved = double(dragging->m_iDragStartY - point.y) / (ratio > 0.0 ? ratio : 1.0);
        const double wanted = double(dragging->m_dragStartOffset.y) + moved;
        const int32_t lowest = -std::max(ch - crh, 0);
        dragging->m_scrollOffset.y = int32_t(std::clamp(std::trunc(wanted), double(lowest), 0.0));
        dragging->m_scrollOffset.x = dragging->m_dragStartOffset.x;
        invalidate(0);
        return true;
    }
    PopupMenu* target = master->contains(point) ? master : master->findSubMenu(point);
    if (target == nullptr)
        return false;
    int index = target->findMenuEntry(point);
    m_pLastHighLightedPopup = target;
    // Over the border or the scroll bar the highlight stays and an open submenu is kept.
    if (index < 0)
        return true;
    // A blank separator cannot be highlighted, so moving onto one clears the highlight and closes
    // the submenu that was open.
    if (target->m_entries[size_t(index)].separator && target->m_entries[size_t(index)].text.empty())
        index = -1;
    const int previous = target->m_iHighlightedIndex;
    const bool changed = index != previous;
    if (changed) {
        const Entry* old = target->getEntry(previous);
        if (old != nullptr && old->subMenu && old->subMenu->m_bOpen)
            old->subMenu->closeLevel();
    }
    target->m_iHighlightedIndex = index;
    m_pLastHighLightedPopup = target;
    Entry* entry = target->getEntry(index);
    if (entry != nullptr && entry->subMenu && !entry->subMenu->m_bOpen) {
        int64_t y = int64_t(target->m_popupRect.top) + kBorder;
        for (int i = 0; i < index; ++i)
            y += target->entryHeight(target->m_entries[size_t(i)]);
        // Null form, no overlay and no capture: the submenu uses the root's form, and input keeps
        // going to the menu that already has it.
        entry->subMenu->popup(GP::Point(target->m_popupRect.right + 1, int32_t(std::min<int64_t>(y, kNoArea))),
                              nullptr, false, false);
        redrawCascade();
    } else if (changed) {
        redrawCascade();
    }
    return true;
}

bool PopupMenu::onMouseWheel(UIA::MouseWheelEventData* wheel, bool command)
{
    PopupMenu* menu = m_pLastHighLightedPopup != nullptr ? m_pLastHighLightedPopup : this;
    if (!menu->m_bOpen)
        return true;
    const float steps = float(wheel->delta) / float(UIA::MouseWheelEventData::getDeltaUnit());
    const float step = command ? float(menu->m_contentRect.right - menu->m_contentRect.left) : float(rowHeight());
    // The carry keeps the fraction that rounding drops, so small wheel steps add up correctly. Two
    // movements of 1.5 scroll 2 and leave -0.5, then scroll 1 and leave 0, which makes 3 in all.
    const float movement = steps * step + m_fWheelCarry;
    const float rounded = std::round(movement);  // halves away from zero
    m_fWheelCarry = movement - rounded;
    // Limited while still a double, because casting a value outside the int32_t range is
    // undefined. clampScroll() then applies the real lower limit.
    const double y = std::clamp(double(menu->m_scrollOffset.y) + double(rounded), double(INT32_MIN), 0.0);
    menu->m_scrollOffset.y = int32_t(y);
    menu->clampScroll();
    invalidate(0);
    // The rows moved under a pointer that stayed: the highlight goes to the row now under it.
    onMouseMove(wheel);
    return true;
}

void PopupMenu::onInit(Form* form)
{
    Control::onInit(form);
    FontManager* fonts = form != nullptr ? form->getFontManager() : nullptr;
    // The manager is remembered only when the font was acquired from it, so that releaseFont()
    // hands the font back to the same one.
    if (m_fontRef.get() == nullptr && fonts != nullptr && m_fontRef.acquire(fonts) != nullptr)
        m_pFontManager = fonts;
    // redrawCascade() starts its repaint area from this rectangle, because popup() later replaces
    // the control's own position.
    m_initialPosition = getPosition();
    // This timer drives the press guard; onDestroy() deletes it.
    setTimer(0, 0);
}

void PopupMenu::releaseFont()
{
    m_fontRef.release(m_pFontManager);
    m_pFontManager = nullptr;
}

void PopupMenu::onDestroy()
{
    deleteTimer(0);
    m_iPressGuard = -1;
    releaseFont();
    if (m_pMasterPopup == this) {
        // Taken off its form while open (another overlay control, the form going away): the
        // cascade ends here with nothing left pointing at it.
        m_bOpen = false;
        // The menu is already leaving its form, so the flag is dropped without asking the manager
        // to hide it. The submenus close while the master is still set, as their redraw needs it.
        m_bShownOnOverlay = false;
        closeSubMenus();
        m_pMasterPopup = nullptr;
        m_pLastHighLightedPopup = nullptr;
    }
    Control::onDestroy();
}

// Reads the base record, the version, the entry count and then the entries. A version that is too
// new fails before clear(), so the old entries survive; a later failure returns false with the
// entries read so far still in the menu.
bool PopupMenu::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    // Set again after the base class has read its part, so the menu ends up on kLayer whatever
    // layer that part left.
    setFormLayer(kLayer);
    const uint32_t version = stream.readU32();
    if (version > kRecordVersion) {
        ZT_FAIL("Invalid PopupMenu control resource version!");
        return false;
    }
    clear();
    const uint32_t count = stream.readU32();
    if (!DETAIL::isStreamGood(stream))
        return false;
    // Entries are appended as they arrive: a count the bytes do not hold ends at the first
    // short read.
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.separator = stream.readU8() != 0;
        if (!entry.separator) {
            // A separator is stored as its flag byte alone; text and value follow only for other
            // entries. The text is looked up in the resource text domain before it is kept.
            const std::string text = stream.readString();
            entry.value = stream.readS32();
            if (!DETAIL::isStreamGood(stream))
                return false;
            entry.text = GP::GetResourceTextDomain().get(text);
        } else if (!DETAIL::isStreamGood(stream)) {
            return false;
        }
        m_entries.push_back(std::move(entry));
    }
    return DETAIL::isStreamGood(stream);
}

// Mirrors the layout that read() expects, so the two must change together, along with
// kRecordVersion. Labels, hints, check states, submenus and the text of separators are not part of
// the record.
bool PopupMenu::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    stream.writeU32(uint32_t(m_entries.size()));
    for (const Entry& entry : m_entries) {
        if (entry.separator) {
            stream.writeU8(1);
            continue;
        }
        stream.writeU8(0);
        stream.writeString(entry.text);
        stream.writeS32(entry.value);
    }
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
