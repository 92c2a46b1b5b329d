/*
 * Keeps an owned tree of nodes and shows it as indented rows in a scrolling pane. Edits through
 * addNode, removeNode and the like end in a layout: measureRows walks the expanded part for the
 * widest row and the row count, and the pane takes its content size from those figures. Drawing,
 * hit testing and measuring rest on the same geometry, that is line height, indent per level and
 * icon column, so a change to one has to be carried into the others. Input arrives through
 * onEvent, which finds the node under the pointer, changes selection or expansion and tells the
 * listeners.
 */
#include "TreeControl_TGK.h"

#include <algorithm>

#include "DragDropSupport_UIA.h"
#include "EventData_UIA.h"
#include "FontManager_TGK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

namespace {
constexpr int kDefaultIconWidth = 10;
// Drag scrolling works in bands this deep at the top and bottom of the work area.
constexpr int kScrollBand = 16;
// The base exceeds the band, so the speed is never zero inside it: it runs from 20 at the top edge
// down to 5 at the inner end of the upper band, and from -5 to -19 towards the bottom edge.
constexpr int kScrollBase = 20;
// Record values are outside input: sums and products are taken in 64 bits and saturated.
int sat(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

TreeControl::TreeControl()
{
    // The root is a member with no parent and level 0; removeNode and moveNode refuse a node with
    // a null parent, which keeps it in place. It starts expanded, otherwise its children would
    // count as hidden.
    m_root.name = "<root>";
    m_root.expanded = true;
    m_root.shown = true;
    m_rowPanel.setDrawMode(DETAIL::PanelItem::eNone);
    m_background.setDrawMode(DETAIL::PanelItem::eNone);
    setPaneBordersAll(3);
    // The prototype carries the pane borders too: an unchanged one sets them back to 0.
    applyStaticDefaultSetup();
}

TreeControl::~TreeControl() { deleteSubNodes(m_root); }

// Frees the subtree depth first but leaves the given node alive. The current and drop pointers are
// cleared before the node they name is deleted, so neither is left dangling. No layout happens
// here; outside destruction the caller has to invalidate afterwards, as removeNode does.
void TreeControl::deleteSubNodes(Node& node)
{
    for (Node* child : node.children) {
        deleteSubNodes(*child);
        if (m_pCurrentNode == child)
            m_pCurrentNode = nullptr;
        if (m_pDropNode == child)
            m_pDropNode = nullptr;
        delete child;
    }
    node.children.clear();
    node.hasChildren = false;
}

// The level is stored, not derived from the parent chain, and it sets the indent, so a subtree
// whose depth has changed needs this walk.
void TreeControl::fixLevels(Node& node, int level)
{
    node.level = level;
    for (Node* child : node.children)
        fixLevels(*child, level + 1);
}

// The parent owns the new node from here on, through its children vector. A position past the end
// appends, which is what the default SIZE_MAX relies on.
TreeControl::Node* TreeControl::addNode(Node& parent, const std::string& name, size_t position)
{
    auto* node = new Node();
    node->name = name;
    node->parent = &parent;
    node->level = parent.level + 1;
    position = std::min(position, parent.children.size());
    parent.children.insert(parent.children.begin() + ptrdiff_t(position), node);
    parent.hasChildren = true;
    // A new leaf only adds its own row: the last measure is brought up to date without a walk
    // of the whole tree, so building a tree node by node stays linear.
    if (m_bMeasured) {
        // A node under a collapsed ancestor adds neither width nor height, so the totals stay as
        // they are. A visible node at level 2 with text 30 wide and an indent of 4 offers 38 as
        // the widest row.
        if (isRowVisible(*node)) {
            m_iMeasuredWidest =
                std::max(m_iMeasuredWidest, sat(int64_t(nodeTextWidth(*node)) + int64_t(m_iIndent) * node->level));
            ++m_iMeasuredRows;
        }
        layOutPane();
        // The base version is called on purpose: this class's own invalidate would measure the
        // whole tree and undo the saving.
        ScrollablePaneControl::invalidate(0);
    } else {
        invalidate(0);
    }
    return node;
}

// Null and the root are ignored. The descendants go first, then the node is unlinked from its
// siblings while its parent pointer can still be read, and it is deleted last.
void TreeControl::removeNode(Node* node)
{
    if (node == nullptr || node == &m_root || node->parent == nullptr)
        return;
    deleteSubNodes(*node);
    auto& siblings = node->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    node->parent->hasChildren = !siblings.empty();
    if (m_pCurrentNode == node)
        m_pCurrentNode = nullptr;
    if (m_pDropNode == node)
        m_pDropNode = nullptr;
    delete node;
    invalidate(0);
}

void TreeControl::renameNode(Node& node, const std::string& name, const std::string& label)
{
    node.name = name;
    node.label = label;
    invalidate(0);
}

// The position counts among the siblings once the node has been taken out: moving A in A, B, C to
// position 2 gives B, C, A. A larger position appends. The parent stays the same, so no level
// changes.
void TreeControl::moveNode(Node& node, size_t position)
{
    if (node.parent == nullptr)
        return;
    auto& siblings = node.parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &node));
    position = std::min(position, siblings.size());
    siblings.insert(siblings.begin() + ptrdiff_t(position), &node);
    invalidate(0);
}

void TreeControl::setNodeIcons(Node& node, int closedIcon, int openIcon)
{
    node.closedIcon = closedIcon;
    node.openIcon = openIcon;
    invalidate(0);
}

// This is the distance between row tops. A drawn row is only m_iTextHeight high, so with the
// defaults rows are 10 high and 11 apart.
int TreeControl::getLineHeight() const { return sat(int64_t(m_iTextHeight) + m_iLineSpacing); }

// Without an icon picture the column keeps a default width, so text starts at the same offset in
// measuring, drawing and hit testing.
int TreeControl::iconColumnWidth() const
{
    return m_pIcons != nullptr ? int(m_pIcons->getAnimationWidth()) : kDefaultIconWidth;
}

int TreeControl::textWidth(const std::string& text) const
{
    return m_pRowFont != nullptr ? m_pRowFont->getStringWidth(text.c_str(), int(text.size())) : 0;
}

// Each call compares the font and the text with what the cached width was taken from. A changed
// font key raises the generation, which outdates the caches of the nodes without visiting them.
// Nodes start at generation 0 and the tree at 1, so a fresh node is measured even when its text is
// empty. With no font the answer is 0 and the cache is left alone.
int TreeControl::nodeTextWidth(const Node& node) const
{
    if (m_pRowFont == nullptr)
        return 0;
    const Font& f = *m_pRowFont;
    const FontKey key{&f,
                      f.getStandardFont(),
                      f.getFontHeight(),
                      f.getWidthRoundingMode(),
                      f.getHintingMode(),
                      f.getStandardTrueTypeID(),
                      f.getStandardFontPictureID(),
                      int(f.getMode())};
    if (!(key == m_measuredFont)) {
        m_measuredFont = key;
        ++m_iMeasureGeneration;
    }
    const std::string& text = node.text();
    if (node.measuredGeneration != m_iMeasureGeneration || node.measuredText != text) {
        node.measuredWidth = textWidth(text);
        node.measuredText = text;
        node.measuredGeneration = m_iMeasureGeneration;
    }
    return node.measuredWidth;
}

// Adds the indent to the text width. The icon column and gap are the same for each row, so
// contentWidth adds them once at the end.
int TreeControl::getWidestNode(const Node& node) const
{
    int widest = std::max(0, sat(int64_t(nodeTextWidth(node)) + int64_t(m_iIndent) * node.level));
    if (node.expanded || m_bExpandAll)
        for (const Node* child : node.children)
            widest = std::max(widest, getWidestNode(*child));
    return widest;
}

// The root's own row counts only while it is shown, but its children are counted either way as
// long as it is expanded or everything is.
int TreeControl::getNumNodesVisible(const Node& node) const
{
    int count = (&node != &m_root || m_bShowRoot) ? 1 : 0;
    if (node.expanded || m_bExpandAll)
        for (const Node* child : node.children)
            count += getNumNodesVisible(*child);
    return count;
}

// While layOutPane runs, the pane is answered from the stored size. At other times the tree is
// walked afresh, so fields changed directly on nodes are taken into account.
void TreeControl::getTotalSize(int& width, int& height) const
{
    if (m_bLayingOut) {
        width = m_iLayoutWidth;
        height = m_iLayoutHeight;
        return;
    }
    int widest = 0;
    int64_t rows = 0;
    measureRows(m_root, widest, rows);
    width = contentWidth(widest);
    height = contentHeight(rows);
}

// getWidestNode and getNumNodesVisible in one walk.
void TreeControl::measureRows(const Node& node, int& widest, int64_t& rows) const
{
    widest = std::max(widest, sat(int64_t(nodeTextWidth(node)) + int64_t(m_iIndent) * node.level));
    if (&node != &m_root || m_bShowRoot)
        ++rows;
    if (node.expanded || m_bExpandAll)
        for (const Node* child : node.children)
            measureRows(*child, widest, rows);
}

// Looks at the ancestors alone: a node's own expanded flag decides about its children, not about
// its row.
bool TreeControl::isRowVisible(const Node& node) const
{
    if (&node == &m_root)
        return m_bShowRoot;
    for (const Node* p = node.parent; p != nullptr; p = p->parent)
        if (!p->expanded && !m_bExpandAll)
            return false;
    return true;
}

// A widest row of 40 with the default icon column of 10 and a gap of 3 gives 53.
int TreeControl::contentWidth(int widest) const
{
    return sat(int64_t(std::max(widest, 0)) + iconColumnWidth() + m_iIconGap);
}

// The row count is clamped before the multiplication, because two factors within 32 bits cannot
// overflow a 64-bit product. Five rows with a line height of 11 give 55.
int TreeControl::contentHeight(int64_t rows) const
{
    return sat(std::clamp<int64_t>(rows, 0, INT32_MAX) * getLineHeight());
}

// The pane asks for the content size several times per layout; the nodes cannot change
// meanwhile, so the tree is walked once.
void TreeControl::recalcLayout()
{
    int widest = 0;
    int64_t rows = 0;
    measureRows(m_root, widest, rows);
    // addNode extends these totals later. Anything else that shows, hides or renames rows has to
    // come through this walk again to replace them.
    m_iMeasuredWidest = widest;
    m_iMeasuredRows = rows;
    m_bMeasured = true;
    layOutPane();
}

void TreeControl::layOutPane()
{
    m_iContentW = contentWidth(m_iMeasuredWidest);
    m_iContentH = contentHeight(m_iMeasuredRows);
    m_iLayoutWidth = m_iContentW;
    m_iLayoutHeight = m_iContentH;
    // The flag covers just the base layout, during which getTotalSize is asked; left set, it would
    // make later calls return this size after the tree has changed.
    m_bLayingOut = true;
    ScrollablePaneControl::recalcLayout();
    m_bLayingOut = false;
}

// Measures before repainting, so a change to a node or a setting that affects the content size
// reaches the pane before the next draw.
void TreeControl::invalidate(uint32_t aspects)
{
    recalcLayout();
    ScrollablePaneControl::invalidate(aspects);
}

// Opaque is reported for a picture without an alpha channel or a colour whose top byte is 0xFF. A
// picture mode with no picture loaded counts as transparent.
bool TreeControl::isTransparent() const
{
    switch (m_background.getDrawMode()) {
    case DETAIL::PanelItem::ePicture:
    case DETAIL::PanelItem::eStretchedPicture: {
        const UIA::Picture* p = m_background.getPicture();
        return p == nullptr || p->hasAlphaChannel();
    }
    case DETAIL::PanelItem::eColour: return (m_background.getColour() >> 24) < 0xFF;
    default: return true;
    }
}

void TreeControl::onInit(Form* form)
{
    // The base is attached first. A link missing on the way to the managers leaves its pointer
    // null, and the icons and row font are then not acquired.
    ScrollablePaneControl::onInit(form);
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    PictureManager* pm = rm != nullptr ? rm->getPictureManager() : nullptr;
    m_rowPanel.getPictureRef().acquire(pm);
    m_background.getPictureRef().acquire(pm);
    if (m_iIconsPictureID != 0 && pm != nullptr) {
        m_pIcons = pm->allocResource(m_iIconsPictureID, false);
        if (m_pIcons != nullptr)
            m_pIcons->setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
    }
    FontManager* fm = form != nullptr ? form->getFontManager() : nullptr;
    // A font set directly beforehand wins and is not marked as acquired, so onDestroy does not
    // give back something that was never taken from the manager.
    if (m_pRowFont == nullptr && m_iRowFontID != 0 && fm != nullptr) {
        m_pRowFont = fm->allocResource(m_iRowFontID, false);
        m_bRowFontAcquired = m_pRowFont != nullptr;
        m_iHeldRowFontID = m_iRowFontID;
    }
    // Zero asks for an automatic height: the taller of font and icons, with 10 standing in for a
    // missing one. This has to follow both acquisitions. The result is stored, so a later attach
    // keeps it.
    if (m_iTextHeight == 0) {
        const int text = m_pRowFont != nullptr ? m_pRowFont->getCharHeight() : 10;
        const int icon = m_pIcons != nullptr ? int(m_pIcons->getAnimationHeight()) : 10;
        m_iTextHeight = std::max(text, icon);
    }
    recalcLayout();
}

// A record read while attached may name another row font: give the held one back and take
// the new one, so the reference counts stay balanced.
void TreeControl::reacquireRowFont()
{
    Form* form = getForm();
    FontManager* fm = form != nullptr ? form->getFontManager() : nullptr;
    if (fm == nullptr)
        return;
    if (m_bRowFontAcquired && m_iHeldRowFontID == m_iRowFontID)
        return;
    if (m_bRowFontAcquired) {
        // The held id is given back, not m_iRowFontID, which may already name the new font.
        fm->releaseResource(m_iHeldRowFontID);
        m_pRowFont = nullptr;
        m_bRowFontAcquired = false;
    }
    if (m_iRowFontID != 0) {
        m_pRowFont = fm->allocResource(m_iRowFontID, false);
        m_bRowFontAcquired = m_pRowFont != nullptr;
        m_iHeldRowFontID = m_iRowFontID;
    }
    invalidate(0);
}

void TreeControl::onDestroy()
{
    // The managers are reached through the form, so the resources go back before the base class is
    // torn down.
    Form* form = getForm();
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    PictureManager* pm = rm != nullptr ? rm->getPictureManager() : nullptr;
    if (m_pIcons != nullptr && pm != nullptr)
        pm->releaseResource(m_iIconsPictureID);
    m_pIcons = nullptr;
    FontManager* fm = form != nullptr ? form->getFontManager() : nullptr;
    if (m_bRowFontAcquired && fm != nullptr)
        fm->releaseResource(m_iHeldRowFontID);
    // A font that was set directly keeps its pointer and serves again after another attach.
    if (m_bRowFontAcquired)
        m_pRowFont = nullptr;
    m_bRowFontAcquired = false;
    m_background.getPictureRef().release(pm);
    m_rowPanel.getPictureRef().release(pm);
    m_iDragScrollSpeed = 0;
    m_bDragTracking = false;
    ScrollablePaneControl::onDestroy();
}

// A node counts as open when it is expanded with children below it, or when it opens on selection
// and is selected. An index of -1 makes drawNode paint a plus sign in place of an icon.
int TreeControl::getIconIdx(const Node& node) const
{
    const bool open = (!node.children.empty() && (node.expanded || m_bExpandAll)) ||
                      (node.openWhenSelected && node.selected);
    return open ? node.openIcon : node.closedIcon;
}

void TreeControl::onDraw(UIA::Picture& picture)
{
    m_background.draw(picture, getPosition(), 0, getPosition());
    ScrollablePaneControl::onDraw(picture);
    // The clip and origin belong to the caller's drawing as well, so both are saved here and put
    // back at the end.
    const bool hadClip = picture.isClipActive();
    const GP::Rect oldClip = picture.getClipRect();
    const GP::Point oldOrigin = picture.getOrigin();
    const GP::Rect& w = getWorkArea();
    // Rows must stay inside the work area and inside whatever clip the caller had set, so the two
    // are intersected.
    GP::Rect clip = w;
    if (hadClip)
        clip = GP::Rect(std::max(w.left, oldClip.left), std::max(w.top, oldClip.top), std::min(w.right, oldClip.right),
                        std::min(w.bottom, oldClip.bottom));
    // Two rectangles that do not meet give an inverted intersection; a default rectangle replaces
    // it before it reaches the picture.
    if (clip.isEmpty())
        clip = GP::Rect();
    picture.setClipRect(clip);
    if (!clip.isEmpty())
        drawNodes(picture, clip);
    picture.setOrigin(oldOrigin);
    if (hadClip)
        picture.setClipRect(oldClip);
    else
        picture.resetClipRect();
}

void TreeControl::drawNodes(UIA::Picture& picture, const GP::Rect& update)
{
    // The origin is added to the work area's top, so content scrolled upwards has a negative
    // origin y. Each drawNode call returns the height its subtree took, which places the next
    // sibling.
    int y = getWorkArea().top + getOrigin().y;
    if (m_bShowRoot) {
        drawNode(picture, m_root, y, update);
        return;
    }
    for (Node* child : m_root.children)
        if (child->shown)
            y += drawNode(picture, *child, y, update);
}

// Draws one row and what lies beneath it, and returns the height of the whole. Rows outside the
// update area are not painted, but their height still counts, or the rows after them would move
// up. With a line height of 11, an expanded node with two leaves returns 33.
int TreeControl::drawNode(UIA::Picture& picture, Node& node, int y, const GP::Rect& update)
{
    if (int64_t(y) + m_iTextHeight > update.top && y < update.bottom) {
        const int x = sat(int64_t(getWorkArea().left) + getOrigin().x + int64_t(m_iIndent) * node.level);
        drawNode(picture, x, y, getIconIdx(node), node.text().c_str(), node.selected, &node == m_pDropNode);
    }
    int64_t next = int64_t(y) + getLineHeight();
    if (node.expanded || m_bExpandAll || (node.openWhenSelected && node.selected))
        for (Node* child : node.children)
            next += drawNode(picture, *child, sat(next), update);
    return sat(next - y);
}

void TreeControl::drawNode(UIA::Picture& picture, int x, int y, int iconIndex, const char* text, bool selected,
                           bool highlighted)
{
    const GP::Rect& w = getWorkArea();
    const GP::Rect row(w.left, y, w.right, sat(int64_t(y) + m_iTextHeight));
    // Rows are drawn only within the clip the work area set, so no extent can overflow.
    GP::Rect visible = row;
    if (picture.isClipActive()) {
        const GP::Rect& c = picture.getClipRect();
        visible = GP::Rect(std::max(row.left, c.left), std::max(row.top, c.top), std::min(row.right, c.right),
                           std::min(row.bottom, c.bottom));
    }
    if (visible.isEmpty())
        return;
    const bool panelSelected = selected && m_rowPanel.getDrawMode() != DETAIL::PanelItem::eNone;
    // State 2 is the highlighted look, 1 the selected and 0 the plain one, so a selected drop
    // target takes the highlighted look.
    m_rowPanel.draw(picture, row, highlighted ? 2 : panelSelected ? 1 : 0, visible);
    constexpr int kBorder = 1;
    if (iconIndex != -1) {
        if (m_pIcons != nullptr)
            picture.putPicture(x + m_iconOffset.x, y + m_iconOffset.y, *m_pIcons, unsigned(iconIndex));
    } else if (m_pRowFont != nullptr) {
        const int width = sat(int64_t(row.right) - kBorder - (int64_t(x) + kBorder));
        if (width > 0 && m_iTextHeight - 2 * kBorder > 0)
            m_pRowFont->draw(picture, x + kBorder, y + kBorder, width, m_iTextHeight - 2 * kBorder, "+");
    }
    const int64_t tx = int64_t(x) + iconColumnWidth() + m_iIconGap;
    if (m_pRowFont != nullptr) {
        // Without a row panel, a selected row limits the text box to the text: tx 23 and text 40
        // wide give a right edge of 64 and a width of 40. Otherwise the box runs to the row's
        // inner edge.
        const int64_t right = (m_rowPanel.getDrawMode() == DETAIL::PanelItem::eNone && selected)
                                  ? tx + kBorder + textWidth(text)
                                  : int64_t(row.right) - kBorder;
        const int64_t width = right - (tx + kBorder);
        if (width > 0 && m_iTextHeight - 2 * kBorder > 0)
            m_pRowFont->draw(picture, sat(tx + kBorder), y + kBorder, sat(width), m_iTextHeight - 2 * kBorder, text);
    }
    const int vw = visible.right - visible.left, vh = visible.bottom - visible.top;
    // The fills come after icon and text and so lie over them, cut to the visible part. The
    // highlight goes last, over the selection.
    if (selected)
        picture.fillArea(visible.left, visible.top, vw, vh, m_iSelectionColour);
    if (highlighted)
        picture.fillArea(visible.left, visible.top, vw, vh, m_iHighlightColour);
}

// Walks the rows from top to bottom with y as the top of the next one. A miss inside the work area
// leaves y below the subtree's last visible row, so the caller can go on with the next sibling.
TreeControl::Node* TreeControl::findFromClickInt(const GP::Point& p, Node& node, int& y, bool& onIcon)
{
    const GP::Rect& w = getWorkArea();
    if (p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom)
        return nullptr;
    const int lineHeight = getLineHeight();
    // Only the row at the point's height is measured.
    if (lineHeight > 0 && p.y >= y && p.y < int64_t(y) + lineHeight) {
        const int64_t xs = int64_t(w.left) + getOrigin().x + int64_t(m_iIndent) * node.level;
        const int64_t left = m_bWholeRowHit ? w.left : xs;
        const int64_t right =
            m_bWholeRowHit ? w.right : xs + iconColumnWidth() + int64_t(m_iIconGap) + nodeTextWidth(node);
        if (left < right && p.x >= left && p.x < right) {
            // The hot zone is the icon column plus the gap, less the trim: with xs 8, a column of
            // 10, a gap of 3 and no trim, x from 8 to 20 is on the icon. In whole-row mode a point
            // left of xs hits the node but not its icon.
            const int64_t band = int64_t(iconColumnWidth()) + m_iIconGap - m_iHotZoneTrim;
            onIcon = band > 0 && p.x >= xs && p.x < xs + band;
            return &node;
        }
    }
    y = sat(int64_t(y) + lineHeight);
    if (node.expanded || m_bExpandAll)
        for (Node* child : node.children)
            if (Node* hit = findFromClickInt(p, *child, y, onIcon))
                return hit;
    return nullptr;
}

TreeControl::Node* TreeControl::findNode(const GP::Point& point, bool* onIcon)
{
    int y = getWorkArea().top + getOrigin().y;
    bool icon = false;
    Node* hit = nullptr;
    if (m_bShowRoot) {
        hit = findFromClickInt(point, m_root, y, icon);
    } else {
        for (Node* child : m_root.children)
            if ((hit = findFromClickInt(point, *child, y, icon)) != nullptr)
                break;
    }
    if (onIcon != nullptr)
        *onIcon = hit != nullptr && icon;
    return hit;
}

// The first argument says what happened in the tree, the second which input event caused it. The
// event data lives in this stack frame, so listeners must not keep the pointer. The result is the
// listeners' answer, which drag over takes as acceptance.
bool TreeControl::notify(uint32_t event, uint32_t id, UIA::EventData* data, GP::Point point, Node* node)
{
    TreeControlEventData e;
    e.event = id;
    e.data = data;
    e.point = point;
    e.node = node;
    return notifyListeners(event, &e, false);
}

// A node is reported while its flag is still set. Collapsed children are visited too, since a
// selection can be hidden. Null data clears without reports. The walk iterates the live child
// vectors, so a listener must not add or remove nodes meanwhile.
void TreeControl::deselectAllInt(Node& node, TreeControlEventData* data)
{
    if (node.selected && data != nullptr) {
        data->node = &node;
        notifyListeners(kTreeDeselected, data, false);
    }
    node.selected = false;
    for (Node* child : node.children)
        deselectAllInt(*child, data);
}

bool TreeControl::onLButtonDown(GP::Point point, bool shift, bool, uint32_t eventId, UIA::EventData* data)
{
    bool onIcon = false;
    Node* node = findNode(point, &onIcon);
    if (node == nullptr || !node->shown)
        return false;
    // A press on the icon toggles the expansion and returns, so it neither selects nor arms a
    // drag. The flag flips before the report, and listeners read the new state.
    if (onIcon) {
        node->expanded = !node->expanded;
        notify(node->expanded ? kTreeExpanded : kTreeCollapsed, eventId, data, point, node);
        invalidate(0);
        return true;
    }
    if (node == &m_root) {
        TreeControlEventData e;
        deselectAllInt(m_root, &e);
        m_pCurrentNode = nullptr;
    } else if (shift && m_bMultiSelection) {
        node->selected = !node->selected;
        m_pCurrentNode = node;
        notify(node->selected ? kTreeSelected : kTreeDeselected, eventId, data, point, node);
    } else if (node->selected) {
        // The other selected nodes stay selected, so pressing on one of several to drag them does
        // not break up the selection.
        m_pCurrentNode = node;
    } else {
        TreeControlEventData e;
        deselectAllInt(m_root, &e);
        node->selected = true;
        m_pCurrentNode = node;
        notify(kTreeSelected, eventId, data, point, node);
    }
    // This only arms the drag; onEvent starts it once the pointer has passed the thresholds.
    if (m_bDragEnabled) {
        m_bDragTracking = true;
        m_dragStart = point;
    }
    invalidate(0);
    return true;
}

bool TreeControl::onLButtonDblClick(GP::Point point, bool, bool, uint32_t eventId, UIA::EventData* data)
{
    bool onIcon = false;
    Node* node = findNode(point, &onIcon);
    if (node == nullptr || !node->shown || onIcon)
        return false;
    // Reported before the flip, so listeners still read the old expanded flag here, unlike after a
    // press on the icon.
    notify(node->expanded ? kTreeCollapsed : kTreeExpanded, eventId, data, point, node);
    node->expanded = !node->expanded;
    invalidate(0);
    return true;
}

void TreeControl::setDropNode(Node* node)
{
    // Drag over comes here repeatedly; the early return spares the full measure that invalidate
    // brings.
    if (node == m_pDropNode)
        return;
    m_pDropNode = node;
    invalidate(0);
}

bool TreeControl::onEvent(uint32_t id, UIA::EventData* data)
{
    // The pane first, then the control; timer ticks always reach the tree as well.
    if (ScrollablePaneControl::onEvent(id, data) && id != UIA::kEventTimer)
        return true;
    switch (id) {
    case UIA::kEventMouseButton: {
        if (data == nullptr)
            return false;
        auto* mouse = static_cast<UIA::MouseButtonEventData*>(data);
        const GP::Point p(mouse->point.x, mouse->point.y);
        // Listeners hear of a button event first, whichever button it is, before the left button
        // changes selection or expansion.
        notify(kTreeMouseButton, id, data, p, findNode(p));
        if (mouse->button != UIA::kMouseLeft)
            return false;
        const bool shift = (mouse->modifiers & UIA::kModShift) != 0;
        const bool command = (mouse->modifiers & UIA::kModCommand) != 0;
        if (mouse->state == UIA::kMouseDoubleClick)
            return onLButtonDblClick(p, shift, command, id, data);
        if (mouse->state == UIA::kMouseUp) {
            m_bDragTracking = false;
            return false;
        }
        return onLButtonDown(p, shift, command, id, data);
    }
    case UIA::kEventMouseMove: {
        if (!m_bDragTracking || data == nullptr)
            return false;
        const auto* mouse = static_cast<UIA::MouseMoveEventData*>(data);
        const int64_t x = mouse->point.x, y = mouse->point.y;
        // Movement up to the threshold is tolerated: from x 100 with a threshold of 4, 96 to 104
        // waits and 105 starts the drag. With both thresholds 0 the first move starts it.
        const bool outside = x < int64_t(m_dragStart.x) - m_iDragThresholdX ||
                             x > int64_t(m_dragStart.x) + m_iDragThresholdX ||
                             y < int64_t(m_dragStart.y) - m_iDragThresholdY ||
                             y > int64_t(m_dragStart.y) + m_iDragThresholdY;
        if ((m_iDragThresholdX == 0 && m_iDragThresholdY == 0) || outside) {
            // Cleared first, so one press gives at most one drag start. The event carries no node;
            // listeners can ask getCurrentNode.
            m_bDragTracking = false;
            notify(kTreeDragStart, id, data, GP::Point(0, 0), nullptr);
            return true;
        }
        return false;
    }
    case UIA::kEventMouseLeave:
        m_iDragScrollSpeed = 0;
        m_bDragTracking = false;
        setDropNode(nullptr);
        return false;
    case UIA::kEventDragOver: {
        if (data == nullptr || !m_bAcceptDrops)
            return true;
        auto* drag = static_cast<UIA::DragDropRequestEventData*>(data);
        const GP::Point p(drag->point.x, drag->point.y);
        Node* node = findNode(p);
        const bool accepted = notify(kTreeDragOver, id, data, p, node);
        // A refused node loses its marking. Listeners may also accept empty space, where no node
        // is marked but the drop effect below is still set.
        setDropNode(accepted ? node : nullptr);
        const GP::Rect& w = getWorkArea();
        m_iDragScrollSpeed = 0;
        if (p.x >= w.left && p.x < w.right && p.y >= w.top && p.y < w.bottom) {
            if (p.y > w.bottom - kScrollBand)
                m_iDragScrollSpeed = w.bottom - kScrollBase - p.y;
            else if (p.y < w.top + kScrollBand)
                m_iDragScrollSpeed = w.top + kScrollBase - p.y;
        }
        if (accepted)
            drag->setDropEffect(this, 1);
        if (m_iDragScrollSpeed != 0)
            drag->addObserver(this);
        return true;
    }
    case UIA::kEventDrop:
        // The target is the node marked by the last accepted drag over, or null when none is
        // marked.
        notify(kTreeDrop, id, data, GP::Point(0, 0), m_pDropNode);
        return true;
    case UIA::kEventDragLeave:
        setDropNode(nullptr);
        m_iDragScrollSpeed = 0;
        return true;
    case UIA::kEventTimer:
        if (m_iDragScrollSpeed != 0) {
            const GP::Point before = getOrigin();
            setOrigin(GP::Point(before.x, before.y + m_iDragScrollSpeed), false);
            // An origin that did not move means there is nothing further to scroll to, so later
            // ticks do nothing until a drag over sets a speed again.
            if (getOrigin() == before)
                m_iDragScrollSpeed = 0;
            invalidate(0);
        }
        return false;
    default:
        return false;
    }
}

}  // namespace ZT::TGK
