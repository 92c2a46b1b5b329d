#pragma once
// The window system's menu objects (the headless backend keeps them as plain data). A menu owns
// its items; an item owns its submenu. `target` is the UI layer's event-target slot of a menu
// (not owned, null when the menu has none).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZT::WINSYS {

struct PlatformMenu;

struct PlatformMenuItem {
    std::string title;
    int32_t tag = 0;  // 0: the item has no command
    bool enabled = true;
    PlatformMenu* menu = nullptr;  // the menu holding this item
    std::unique_ptr<PlatformMenu> submenu;

    // Attaches a submenu to this item and returns it.
    PlatformMenu* setSubmenu(std::unique_ptr<PlatformMenu> sub);
};

struct PlatformMenu {
    std::string title;
    std::vector<std::unique_ptr<PlatformMenuItem>> items;
    PlatformMenu* supermenu = nullptr;
    void* target = nullptr;

    PlatformMenuItem* addItem(const std::string& title, int32_t tag);
    // First item with that tag, or null.
    PlatformMenuItem* itemWithTag(int32_t tag) const;
};

}  // namespace ZT::WINSYS
