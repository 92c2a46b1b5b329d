/*
 * Runs a popup menu as a stack of levels in the embedded form of an overlay control. popup shows
 * the root; highlighting or choosing an entry sets a pending path and a countdown, and the timer
 * event that brings it to zero makes openSubMenu add the next level. A level's control ID is its
 * depth, so m_iOpenLevels is both the number of levels and the next free ID. Levels closed while
 * an event is handled wait in m_retired until the outermost DispatchGuard ends, because their own
 * methods may still be running.
 */
#include "PopupMenuControlBase_TGK.h"

#include <algorithm>
#include <stdexcept>

#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "MenuControl_TGK.h"

namespace ZT::TGK {

PopupMenuControlBase::DispatchGuard::~DispatchGuard()
{
    // Guards nest when a level's event reaches back into the menu; only the outermost one may
    // delete, as the inner ones still have level code above them on the stack.
    if (--m_menu.m_iDispatchDepth == 0)
        m_menu.flushRetired();
}

PopupMenuControlBase::PopupMenuControlBase()
{
    setID(kControlID);
    setHighlightable(true);
}

PopupMenuControlBase::~PopupMenuControlBase()
{
    // A menu going away while shown leaves the overlay first, so nothing points at it.
    if (m_pFormManager != nullptr && getForm() == &m_pFormManager->getOverlayForm())
        m_pFormManager->hideOverlayControl();
    m_iDispatchDepth = 0;
    flushRetired();
}

void PopupMenuControlBase::flushRetired()
{
    // Swapping first keeps the loop valid even if a destructor causes another level to be retired.
    std::vector<Control*> retired;
    retired.swap(m_retired);
    for (Control* level : retired)
        delete level;
}

// Gives null for a negative ID, for a menu without an embedded form and for a control that is no
// level, so callers can ask for a parent or child level without checking first.
PopupMenuControlBase::Level* PopupMenuControlBase::getLevel(int id) const
{
    Form* sub = getEmbeddedForm();
    if (sub == nullptr || id < 0)
        return nullptr;
    return dynamic_cast<Level*>(sub->getControl(uint32_t(id)));
}

GP::Point PopupMenuControlBase::formSize() const
{
    return getForm() != nullptr ? getForm()->getVisibleSize() : GP::Point();
}

// The event data and the path it points to last only for this call; a listener that wants the path
// later must copy it.
bool PopupMenuControlBase::notifyPath(uint32_t eventId, const Path& path, Level* level)
{
    ControlDataEventData data;
    data.path = &path;
    data.level = level;
    return notifyListeners(eventId, &data, true);
}

void PopupMenuControlBase::takeCapture()
{
    if (Form* sub = getEmbeddedForm(); sub != nullptr && getForm() != nullptr)
        setMouseCapture(*sub);
}

void PopupMenuControlBase::popup(const GP::Point& point, FormManager* manager)
{
    DispatchGuard guard(*this);
    if (isOpen())
        close();
    m_iOpenLevels = 0;
    m_pFormManager = manager;
    if (manager == nullptr)
        return;
    manager->showOverlayControl(*this);
    if (getEmbeddedForm() == nullptr || getForm() == nullptr) {
        // An overlay without resources cannot hold levels.
        manager->hideOverlayControl();
        return;
    }
    // An empty rectangle at the requested point comes first, because setControlPosition reads the
    // menu's position to place the root and then grows the menu around it.
    setPosition(GP::Rect(point.x, point.y, point.x, point.y));
    Level* root = addLevel(Path());
    if (root == nullptr)
        return;
    const GP::Rect& r = root->getPosition();
    setControlPosition(root, GP::Rect(0, 0, r.right - r.left, r.bottom - r.top));
    takeCapture();
}

PopupMenuControlBase::Level* PopupMenuControlBase::addLevel(const Path& path)
{
    Level* level = createMenuControl(path, 0);
    if (level == nullptr)
        return nullptr;
    notifyPath(kLevelCreated, path, level);
    Form* sub = getEmbeddedForm();
    // The level is not in the form yet, so nothing else would delete it.
    if (sub == nullptr || getForm() == nullptr) {
        // A listener closed the menu while hearing of the level.
        delete level;
        return nullptr;
    }
    // IDs follow the depth: the root gets 0, its submenu 1. getLevel, trimLevels and the search
    // for a parent depend on this numbering having no gaps.
    level->setID(uint32_t(m_iOpenLevels));
    ++m_iOpenLevels;
    sub->addControl(level);
    level->setToOptimalSize(formSize());
    return level;
}

// Takes a rectangle relative to the menu, works in the coordinates of the surrounding form to keep
// the level visible, and converts back at the end. A submenu that would cross the right edge moves
// to the other side of its parent, and the menu is then fitted around its levels.
void PopupMenuControlBase::setControlPosition(Control* control, const GP::Rect& rect)
{
    Form* sub = getEmbeddedForm();
    if (control == nullptr || sub == nullptr)
        return;
    const GP::Rect& own = getPosition();
    const GP::Point size = formSize();
    GP::Rect a(rect.left + own.left, rect.top + own.top, rect.right + own.left, rect.bottom + own.top);
    const auto moveBy = [&a](int dx, int dy) {
        a.left += dx;
        a.right += dx;
        a.top += dy;
        a.bottom += dy;
    };
    auto* level = dynamic_cast<Level*>(control);
    if (level != nullptr && control->getID() != 0) {
        Level* parent = getLevel(int(control->getID()) - 1);
        if (parent != nullptr) {
            // The distance from the right side of the parent to its left. With content widths 100
            // and 80 and an offset of 2 it is 184: in a form 480 wide, a submenu at 402 to 482
            // moves to 218 to 298, just left of a parent starting at 300.
            const int flip = parent->getContentWidth() + level->getContentWidth() + 2 * m_subMenuOffset.x;
            Level* grand = parent->getID() != 0 ? getLevel(int(parent->getID()) - 1) : nullptr;
            // Once the parent lies left of its own parent, the chain keeps opening leftwards as
            // long as there is room, so that a new level does not cover the older ones.
            if (grand != nullptr && parent->getPosition().left < grand->getPosition().left) {
                if (a.left - flip >= m_subMenuOffset.x)
                    moveBy(-flip, 0);
            } else if (a.right + m_subMenuOffset.x >= size.x) {
                moveBy(-flip, 0);
            }
        }
    }
    // Left and top are corrected before right and bottom, so for a level larger than the form the
    // right and bottom edges win: 0 to 120 in a width of 100 becomes -20 to 100.
    if (a.left < 0)
        moveBy(-a.left, 0);
    if (a.top < 0)
        moveBy(0, -a.top);
    if (a.right > size.x)
        moveBy(size.x - a.right, 0);
    if (a.bottom > size.y)
        moveBy(0, size.y - a.bottom);
    control->setPosition(GP::Rect(a.left - own.left, a.top - own.top, a.right - own.left, a.bottom - own.top));
    fitToLevels();
}

// Makes the menu's rectangle the smallest one around its levels and shifts the levels so that this
// box starts at (0, 0). The menu moves by the same amount, so nothing moves on screen.
void PopupMenuControlBase::fitToLevels()
{
    Form* sub = getEmbeddedForm();
    if (sub == nullptr)
        return;
    GP::Rect box;
    bool first = true;
    for (Control* c : sub->getControls()) {
        const GP::Rect& p = c->getPosition();
        if (first) {
            box = p;
            first = false;
        } else {
            box.left = std::min(box.left, p.left);
            box.top = std::min(box.top, p.top);
            box.right = std::max(box.right, p.right);
            box.bottom = std::max(box.bottom, p.bottom);
        }
    }
    GP::Rect menu = getPosition();
    // With the menu at 300, a root at 0 to 100 and a submenu at -82 to -2, box.left is -82. The
    // root moves to 82 to 182, the submenu to 0 to 80, and the menu spans 218 to 400.
    if (box.left != 0 || box.top != 0) {
        const std::list<Control*> levels = sub->getControls();
        for (Control* c : levels) {
            GP::Rect p = c->getPosition();
            p.left -= box.left;
            p.right -= box.left;
            p.top -= box.top;
            p.bottom -= box.top;
            c->setPosition(p);
        }
        sub->setOptDataDirty();
        menu.left += box.left;
        menu.right += box.left;
        menu.top += box.top;
        menu.bottom += box.top;
    }
    menu.right = menu.left + (box.right - box.left);
    menu.bottom = menu.top + (box.bottom - box.top);
    if (!(menu == getPosition()))
        setPosition(menu);
}

// Closes levels from the deepest up until count are left; a negative count works like 0. Listeners
// hear of a level while it is still in the form.
void PopupMenuControlBase::trimLevels(int count)
{
    Form* sub = getEmbeddedForm();
    const bool removed = sub != nullptr && m_iOpenLevels > std::max(count, 0);
    while (m_iOpenLevels > std::max(count, 0)) {
        // Counting down before the notification lets a listener trim again: the nested call goes
        // on with the next level and does not report this one twice.
        --m_iOpenLevels;
        if (sub == nullptr)
            continue;
        Control* control = sub->getControl(uint32_t(m_iOpenLevels));
        if (control == nullptr)
            continue;
        if (auto* level = dynamic_cast<Level*>(control)) {
            const Path path = level->getPath();
            notifyPath(kLevelDestroyed, path);
        }
        // A listener may have emptied the form meanwhile.
        if (Control* detached = sub->detachControl(uint32_t(m_iOpenLevels))) {
            if (m_iDispatchDepth > 0)
                m_retired.push_back(detached);
            else
                delete detached;
        }
    }
    // What is left shrinks the menu, so that the overlay repaints where the closed levels were.
    if (removed && m_iOpenLevels > 0)
        fitToLevels();
}

void PopupMenuControlBase::closeLevels()
{
    Form* sub = getEmbeddedForm();
    int highest = m_iOpenLevels;
    // Raises the count to cover the highest ID in the form, so that trimLevels also reaches
    // controls the counter does not know of. ID 4 makes it 5.
    if (sub != nullptr)
        for (Control* c : sub->getControls())
            highest = std::max(highest, int(c->getID()) + 1);
    m_iOpenLevels = highest;
    trimLevels(0);
    if (sub != nullptr) {
        // Anything else a subclass put there.
        while (!sub->getControls().empty()) {
            Control* detached = sub->detachControl(sub->getControls().front()->getID());
            if (detached == nullptr)
                break;
            if (m_iDispatchDepth > 0)
                m_retired.push_back(detached);
            else
                delete detached;
        }
    }
}

// Brings the open levels in line with the pending path. For {2, 1} the entry lies in level 1 and
// its submenu becomes level 2, so trimming to 2 closes whatever hung there before. A common or
// disabled entry gets just the trimming.
void PopupMenuControlBase::openSubMenu()
{
    if (m_pendingPath.empty() || getEmbeddedForm() == nullptr)
        return;
    // A copy, because trimming notifies listeners, and one that closes the menu clears
    // m_pendingPath.
    const Path path = m_pendingPath;
    const int n = int(path.size());
    DETAIL::MenuEntry* entry = getMenuEntry(path);
    const bool opens = entry != nullptr && entry->getMenuEntryType() == DETAIL::MenuEntry::eSubMenu && entry->m_bEnabled;
    trimLevels(n);
    if (!opens)
        return;
    Level* parent = getLevel(n - 1);
    if (parent == nullptr)
        return;
    const int row = path.back();
    const int col = parent->getNumCols() - 1;
    const GP::Point cell = parent->getCellLeftTop(row, col);
    const int h = row == -1 && parent->hasHeader() ? parent->getHeaderHeight() : parent->getRowHeight(row);
    const GP::Rect& pp = parent->getPosition();
    const GP::Point origin = parent->getOrigin();
    // The submenu starts at the bottom right corner of the row's last cell, corrected for
    // scrolling and the parent's position and then moved by m_subMenuOffset.
    const int x = cell.x + parent->getColumnWidth(col) + pp.left + origin.x + m_subMenuOffset.x;
    const int y = cell.y + h + pp.top + origin.y + m_subMenuOffset.y;
    Level* level = addLevel(path);
    if (level == nullptr)
        return;
    // addLevel has given the level its best size; only width and height are taken from this
    // rectangle.
    const GP::Rect& r = level->getPosition();
    setControlPosition(level, GP::Rect(x, y, x + (r.right - r.left), y + (r.bottom - r.top)));
    m_pendingPath.clear();
}

void PopupMenuControlBase::onMenuEntrySelection(const Path& chosen)
{
    DispatchGuard guard(*this);
    // Copied because the listeners and the callback called below may change what the caller's
    // reference points to.
    const Path path = chosen;
    DETAIL::MenuEntry* entry = getMenuEntry(path);
    if (entry == nullptr)
        return;
    // Type and generation are read before anyone is told, since a listener may rebuild the tree
    // and free the entry. Afterwards the entry is touched only if the generation is unchanged.
    const int32_t type = entry->getMenuEntryType();
    const uint64_t generation = m_iContentGeneration;
    notifyPath(kEntryChosen, path);
    // A listener that rebuilt the entries took the chosen one with them.
    if (generation == m_iContentGeneration && entry->m_callback) {
        // Calling a copy keeps the function alive even if it rebuilds the menu and so destroys the
        // entry that holds it.
        const std::function<void()> callback = entry->m_callback;
        callback();
    }
    switch (type) {
    case DETAIL::MenuEntry::eCommon:
    case DETAIL::MenuEntry::eCheckbox:
        close();
        break;
    case DETAIL::MenuEntry::eSubMenu:
        // Does not open the submenu here: countdown 0 makes the next timer event do it. A menu
        // closed or rebuilt in between is left alone.
        if (isOpen() && generation == m_iContentGeneration) {
            m_pendingPath = path;
            m_iCountdown = 0;
        }
        break;
    default:
        break;
    }
}

void PopupMenuControlBase::close()
{
    if (!isOpen())
        return;
    // Pending path and countdown go first, so that a later timer event cannot open a submenu of a
    // closed menu.
    m_pendingPath.clear();
    m_iCountdown = -1;
    // The overlay is hidden only if it still shows this menu; otherwise just the levels are
    // removed.
    if (m_pFormManager != nullptr && getForm() == &m_pFormManager->getOverlayForm() &&
        m_pFormManager->getOverlayControlID() == getID())
        m_pFormManager->hideOverlayControl();
    else
        closeLevels();
    m_iOpenLevels = 0;
}

void PopupMenuControlBase::onInit(Form* form)
{
    SubFormControl::onInit(form);
    if (Form* sub = getEmbeddedForm(); sub != nullptr && sub->getBackground().getDrawMode() != 0) {
        sub->getBackground().setDrawMode(0);
        sub->invalidate(0);
    }
}

void PopupMenuControlBase::onDestroy()
{
    DispatchGuard guard(*this);
    // Levels go before the base class is taken down, because removing them needs the embedded
    // form. The guard deletes the retired ones at the end.
    closeLevels();
    SubFormControl::onDestroy();
    m_pendingPath.clear();
    m_iOpenLevels = 0;
    m_iCountdown = -1;
}

bool PopupMenuControlBase::onEvent(uint32_t id, UIA::EventData* data)
{
    DispatchGuard guard(*this);
    if (id == kEventCaptureLost) {
        close();
        SubFormControl::onEvent(id, data);
        return true;
    }
    if (id == UIA::kEventTimer) {
        // Counts timer events: a delay of 3 opens the submenu on the third one, 0 on the next, and
        // -1 means nothing is waiting.
        if (m_iCountdown > 0)
            --m_iCountdown;
        if (m_iCountdown == 0) {
            // Reset before opening, so that the attempt is made once even if it throws.
            m_iCountdown = -1;
            try {
                openSubMenu();
            } catch (const std::out_of_range&) {
                // The entries changed under the pending path.
                m_pendingPath.clear();
            }
        }
        return SubFormControl::onEvent(id, data);
    }
    bool handled = false;
    try {
        // Keys belong to the deepest open level.
        if (id >= UIA::kEventKeyDown && id <= 1199 && m_iOpenLevels > 0)
            if (Level* deepest = getLevel(m_iOpenLevels - 1))
                return deepest->sendEvent(id, data);
        handled = SubFormControl::onEvent(id, data);
    } catch (const std::out_of_range&) {
        return false;
    }
    if (handled)
        return true;
    if (id == UIA::kEventMouseButton && data != nullptr) {
        const auto* mouse = static_cast<const UIA::MouseButtonEventData*>(data);
        if (mouse->state == UIA::kMouseDown || mouse->state == UIA::kMouseDoubleClick) {
            // Level positions are relative to the menu, so the press is converted before
            // comparing. A press on a level counts as handled even if the level ignored it; one
            // outside them all closes the menu and is reported as unhandled, so that a subclass
            // can act on it.
            const GP::Point p(mouse->point.x - getPosition().left, mouse->point.y - getPosition().top);
            if (Form* sub = getEmbeddedForm())
                for (Control* c : sub->getControls()) {
                    const GP::Rect& r = c->getPosition();
                    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                        return true;
                }
            close();
        }
    }
    return false;
}

}  // namespace ZT::TGK
