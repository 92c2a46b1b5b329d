/*
 * Links menus and items into a tree, with owning pointers downwards and plain back pointers
 * upwards.
 */
#include "PlatformMenu_LINUX.h"

namespace ZT::WINSYS {

PlatformMenu* PlatformMenuItem::setSubmenu(std::unique_ptr<PlatformMenu> sub) {
    // Destroys an earlier submenu; null just detaches it.
    submenu = std::move(sub);
    if (submenu) submenu->supermenu = menu;
    return submenu.get();
}

PlatformMenuItem* PlatformMenu::addItem(const std::string& itemTitle, int32_t tag) {
    auto item = std::make_unique<PlatformMenuItem>();
    item->title = itemTitle;
    item->tag = tag;
    item->menu = this;
    items.push_back(std::move(item));
    // Stays valid as items grows, because each item is allocated separately.
    return items.back().get();
}

PlatformMenuItem* PlatformMenu::itemWithTag(int32_t tag) const {
    // Submenus are not searched.
    for (const auto& item : items)
        if (item->tag == tag) return item.get();
    return nullptr;
}

}  // namespace ZT::WINSYS
