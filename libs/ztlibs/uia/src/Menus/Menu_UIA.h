#pragma once
// Platform menus reach the event protocol through their event target: a click on a tagged item
// sends command 1200, validation before showing sends enable query 1201, opening sends 1202.
// Events climb from a submenu to its supermenus until a menu with a target is found.
#include "EventTarget_UIA.h"

#include <cstdint>

namespace ZT::WINSYS {
struct PlatformMenu;
struct PlatformMenuItem;
}  // namespace ZT::WINSYS

namespace ZT::UIA {

// Handle of a platform menu (not owned).
class HMenu {
public:
    HMenu() = default;
    explicit HMenu(WINSYS::PlatformMenu* menu) : m_pMenu(menu) {}
    virtual ~HMenu() = default;

    WINSYS::PlatformMenu* get() const { return m_pMenu; }
    // Enabled state of the item with that tag; false when there is none.
    bool getItemEnabledId(int32_t command) const;
    void setItemEnabledId(int32_t command, bool enabled);

protected:
    WINSYS::PlatformMenu* m_pMenu = nullptr;
    int32_t m_iReserved = 0;
};

class HMenuBar : public HMenu {};

// The run-time behaviour of the platform menu and menu-item classes.
namespace MenuBridge {
void setEventTarget(WINSYS::PlatformMenu* menu, EventTarget* target);
EventTarget* getEventTarget(const WINSYS::PlatformMenu* menu);
// Target's sendEvent, or the supermenu's; false when no menu of the chain has a target.
bool processUIAEvent(WINSYS::PlatformMenu* menu, uint32_t id, EventData* data);
// The item's action: command 1200 with its tag; nothing for tag 0.
void onItemClicked(WINSYS::PlatformMenuItem* item);
// Before showing: tag 0 and unhandled queries give true, else the state the handler left.
bool validateMenuItem(WINSYS::PlatformMenuItem* item);
// Event 1202 with command -1.
void menuWillOpen(WINSYS::PlatformMenu* menu);
}  // namespace MenuBridge

}  // namespace ZT::UIA
