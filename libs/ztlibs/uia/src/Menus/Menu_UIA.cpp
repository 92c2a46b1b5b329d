#include "Menu_UIA.h"

#include "EventData_UIA.h"
#include "PlatformMenu_LINUX.h"

namespace ZT::UIA {

using WINSYS::PlatformMenu;
using WINSYS::PlatformMenuItem;

bool HMenu::getItemEnabledId(int32_t command) const {
    if (!m_pMenu) return false;
    const PlatformMenuItem* item = m_pMenu->itemWithTag(command);
    return item && item->enabled;
}

void HMenu::setItemEnabledId(int32_t command, bool enabled) {
    if (!m_pMenu) return;
    if (PlatformMenuItem* item = m_pMenu->itemWithTag(command)) item->enabled = enabled;
}

namespace MenuBridge {

void setEventTarget(PlatformMenu* menu, EventTarget* target) {
    if (menu) menu->target = target;
}

EventTarget* getEventTarget(const PlatformMenu* menu) {
    return menu ? static_cast<EventTarget*>(menu->target) : nullptr;
}

bool processUIAEvent(PlatformMenu* menu, uint32_t id, EventData* data) {
    for (PlatformMenu* m = menu; m; m = m->supermenu) {
        if (EventTarget* target = getEventTarget(m)) return target->sendEvent(id, data);
    }
    return false;
}

void onItemClicked(PlatformMenuItem* item) {
    if (!item || item->tag == 0) return;
    CommandEventData data;
    data.command = item->tag;
    processUIAEvent(item->menu, kEventCommand, &data);
}

bool validateMenuItem(PlatformMenuItem* item) {
    if (!item) return false;
    if (item->tag == 0) return true;
    HMenu menu(item->menu);
    CommandEventData data;
    data.command = item->tag;
    data.menu = &menu;
    const bool enabled = processUIAEvent(item->menu, kEventCommandEnable, &data)
                             ? menu.getItemEnabledId(item->tag)
                             : true;
    item->enabled = enabled;
    return enabled;
}

void menuWillOpen(PlatformMenu* menu) {
    if (!menu) return;
    HMenu handle(menu);
    CommandEventData data;
    data.command = -1;
    data.menu = &handle;
    processUIAEvent(menu, kEventMenuOpen, &data);
}

}  // namespace MenuBridge
}  // namespace ZT::UIA
