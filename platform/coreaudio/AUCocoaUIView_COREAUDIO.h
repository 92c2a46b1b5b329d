#pragma once
// The view-factory class a host loads from a unit's bundle by the name the unit's view property
// gives, as a table of operations: the factory protocol (version, description, a view for a
// unit), and what a host does with a view it got (its size, a drawing of it into the host's
// bitmap, letting it go). A host finds the table through the bundle's exported class lookup.
// Main thread only.
#include <cstdint>

#include "AUComponent_COREAUDIO.h"

struct AUCocoaViewFactoryClass {
    // 0.
    uint32_t (*interfaceVersion)();
    // The view's description for the host's menus.
    const char* (*description)();
    // A new view of the unit inside the host's view (its native id: an X11 window), or null.
    void* (*uiViewForAudioUnit)(AudioComponentPlugInInterface* unit, uint64_t hostView);
    // The host lets the view go; the pointer is invalid afterwards.
    void (*releaseView)(void* view);
    // The view's size in pixels.
    bool (*viewSize)(void* view, int32_t* width, int32_t* height);
    // Draws the view as it is now into the host's bitmap, without the window system: width x
    // height words 0xAARRGGBB, rows of width words, top row first. False when the size is not
    // the view's.
    bool (*cacheDisplay)(void* view, uint32_t* pixels, int32_t width, int32_t height);
};

// The exported lookup: the class of that name, or null.
using AUCocoaViewFactoryLookup = const AUCocoaViewFactoryClass* (*)(const char* className);
inline constexpr const char* kAUCocoaViewFactoryLookupSymbol = "ZTAudioUnitViewFactoryClass";
