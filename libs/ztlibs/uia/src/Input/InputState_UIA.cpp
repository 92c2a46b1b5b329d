/*
 * Reads the keys and buttons held at the moment of the call from the window system, not from
 * queued events.
 */
#include "InputState_UIA.h"

#include "EventIds_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

// Tested flag by flag because the two layouts are independent; platform flags outside these five
// are dropped.
uint32_t InputState::convertModifiers(uint32_t f) {
    uint32_t m = 0;
    if (f & WINSYS::kPlatformCapsLock) m |= kModCapsLock;
    if (f & WINSYS::kPlatformShift) m |= kModShift;
    if (f & WINSYS::kPlatformControl) m |= kModControl;
    if (f & WINSYS::kPlatformOption) m |= kModOption;
    if (f & WINSYS::kPlatformCommand) m |= kModCommand;
    return m;
}

uint32_t InputState::getSyncModifierKeys() { return convertModifiers(WINSYS::windowSystem().currentModifierFlags()); }

uint32_t InputState::getSyncMouseButtons() { return WINSYS::windowSystem().currentMouseButtons() & 7; }

}  // namespace ZT::UIA
