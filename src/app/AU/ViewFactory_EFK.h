#pragma once
// The view factory a host finds by the class name the unit gives (its view property): asked for
// a view of an instance, it makes the instance's editor in the host's view. The host reaches
// the class through the bundle's exported class lookup. Main thread only.
#include <cstdint>

#include "AUComponent_COREAUDIO.h"

namespace ZT::MACOS {
class CFStringObject;
}

namespace ZT::AU {

// The class as the host sees it: its operations.
struct CocoaViewFactoryClass {
    // 0.
    uint32_t (*interfaceVersion)();
    // "Mirel Dynamics View (Cocoa)".
    const char* (*description)();
    // The unit's editor in the host's view (its native id), at the editor's size: the view
    // made, or null when the unit is no live instance of this module or has no editor.
    void* (*uiViewForAudioUnit)(AudioComponentPlugInInterface* unit, uint64_t hostView);
    // The host lets the view go: the editor closes and leaves the instance's list.
    void (*releaseView)(void* view);
};

// A new string with the factory's class name; the caller releases it.
ZT::MACOS::CFStringObject* getCocoaViewFactoryName();
// The class of that name, or null.
const CocoaViewFactoryClass* lookupViewFactoryClass(const char* name);

}  // namespace ZT::AU
