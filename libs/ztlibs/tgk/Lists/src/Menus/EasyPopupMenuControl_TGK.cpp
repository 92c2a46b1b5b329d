/*
 * Builds a ready-made list popup on the base menu: callers add entries by text and value, and the
 * levels are standard list controls. The add methods make an entry, store its value and hand it to
 * append, which puts it under the given path and reports its index. A mouse press that the base
 * class does not take clears the selected entry and closes the menu.
 */
#include "EasyPopupMenuControl_TGK.h"

#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "StandardMenuControl_TGK.h"

namespace ZT::TGK {

// Anything but a mouse down on a menu that sits in a form goes straight to the base class, and so
// does an event without data.
bool EasyPopupMenuControl::onEvent(uint32_t id, UIA::EventData* data)
{
    const bool press = id == UIA::kEventMouseButton && data != nullptr &&
                       static_cast<const UIA::MouseButtonEventData*>(data)->state == UIA::kMouseDown;
    if (!press || getForm() == nullptr)
        return PopupMenuControl::onEvent(id, data);
    if (PopupMenuControl::onEvent(id, data))
        return true;
    // A press outside every level closes the menu and goes no further.
    m_pSelectedEntry = nullptr;
    close();
    return true;
}

void EasyPopupMenuControl::onInit(Form* form)
{
    PopupMenuControl::onInit(form);
    m_pSelectedEntry = nullptr;
    m_bInitialised = true;
}

void EasyPopupMenuControl::onDestroy()
{
    PopupMenuControl::onDestroy();
    m_bInitialised = false;
}

PopupMenuControlBase::Level* EasyPopupMenuControl::createMenuControl(const Path& path, int firstIndex)
{
    auto* level = new DETAIL::StandardMenuControl(*this, path, firstIndex);
    setupStandardMenuControl(level);
    level->m_bIncludeWorkAreaBordersInOptSize = true;
    return level;
}

// The new node is the last of its siblings, so its index is the child count minus one: the third
// entry gets 2.
int EasyPopupMenuControl::append(const Path& path, DETAIL::MenuEntry* entry)
{
    DETAIL::MenuDataTreeNode* node = appendEntry(path, entry);
    return node->getParent()->getNumChildren() - 1;
}

int EasyPopupMenuControl::addEntry(const Path& path, const std::string& text, const std::string&, void* value)
{
    auto* entry = new DETAIL::CommonMenuEntry(DETAIL::padMenuText(text));
    entry->setValue(value);
    return append(path, entry);
}

int EasyPopupMenuControl::addEntry(const Path& path, const std::string& text, const std::string&, int32_t value)
{
    auto* entry = new DETAIL::CommonMenuEntry(DETAIL::padMenuText(text));
    entry->setValue(value);
    return append(path, entry);
}

int EasyPopupMenuControl::addCheckboxEntry(const Path& path, const std::string& text, bool checked, int32_t value)
{
    auto* entry = new DETAIL::CheckboxMenuEntry(DETAIL::padMenuText(text));
    entry->m_bChecked = checked;
    entry->setValue(value);
    return append(path, entry);
}

PopupMenuControlBase::Path EasyPopupMenuControl::addSubMenu(const Path& path, const std::string& text, int32_t value)
{
    auto* entry = new DETAIL::SubMenuMenuEntry(DETAIL::padMenuText(text));
    entry->setValue(value);
    // The submenu's path is the parent path plus the entry's index: a third entry under {1} gives
    // {1, 2}, which later add calls take to fill the submenu.
    Path sub = path;
    sub.push_back(append(path, entry));
    return sub;
}

}  // namespace ZT::TGK
