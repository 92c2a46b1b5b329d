/*
 * Answers the popup's questions about its entries from the tree whose root is the menu itself: a
 * path is walked down to a node, which gives the child count, the entry or its type. Additions
 * walk the same way, and the destructor takes the menu off the overlay while that tree still
 * exists.
 */
#include "PopupMenuControl_TGK.h"

#include <memory>
#include <stdexcept>

#include "StandardMenuControl_TGK.h"

namespace ZT::TGK {

PopupMenuControl::~PopupMenuControl()
{
    // The levels read the tree while they go: off the overlay before the entries die.
    if (getFormManager() != nullptr && getForm() == &getFormManager()->getOverlayForm())
        getFormManager()->hideOverlayControl();
}

int PopupMenuControl::getNumEntries(const Path& path) const
{
    return walk(path).getNumChildren();
}

int32_t PopupMenuControl::getMenuEntryType(const Path& path) const
{
    const DETAIL::MenuEntry* entry = walk(path).getEntry();
    if (entry == nullptr)
        throw std::out_of_range("menu path names no entry");
    return entry->getMenuEntryType();
}

DETAIL::MenuEntry* PopupMenuControl::getMenuEntry(const Path& path) const
{
    return walk(path).getEntry();
}

DETAIL::MenuDataTreeNode* PopupMenuControl::appendEntry(const Path& path, DETAIL::MenuEntry* entry)
{
    // Owns the entry until the new child takes it, so a path that makes walk throw frees the entry
    // instead of leaking it.
    std::unique_ptr<DETAIL::MenuEntry> owned(entry);
    DETAIL::MenuDataTreeNode& node = walk(path);
    DETAIL::MenuDataTreeNode* child = node.addChild();
    child->setEntry(owned.release());
    return child;
}

DETAIL::MenuDataTreeNode* PopupMenuControl::addEntry(const Path& path, int index, DETAIL::MenuEntry* entry)
{
    std::unique_ptr<DETAIL::MenuEntry> owned(entry);
    DETAIL::MenuDataTreeNode& node = walk(path);
    DETAIL::MenuDataTreeNode* child = node.insertChild(index);
    child->setEntry(owned.release());
    return child;
}

void PopupMenuControl::clear()
{
    // Raises the content generation before the nodes go, so that a choice in flight drops their
    // entries.
    contentChanged();
    clearChildren();
}

void PopupMenuControl::setupStandardMenuControl(DETAIL::StandardMenuControl* level) const
{
    if (level == nullptr)
        return;
    // With both ids unset this stays 0xFFFFFFFF, which setMenuFonts turns into 0.
    const unsigned int disabled = m_iDisabledFontID == 0xFFFFFFFF ? m_iStandardFontID : m_iDisabledFontID;
    level->setMenuFonts(m_iStandardFontID, disabled);
}

}  // namespace ZT::TGK
