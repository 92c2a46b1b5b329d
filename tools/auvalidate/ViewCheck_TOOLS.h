#pragma once
// The validation host's view checks: the view class the unit names, and (on request) the view
// opened in a top-level window of the host on $DISPLAY, read back from the X server and
// compared pixel for pixel with the view's own drawing without a window system.
#include "AUCocoaUIView_COREAUDIO.h"
#include "HostUnit_TOOLS.h"

namespace ZT::TOOLS {

// The class the unit's view property names, found through the bundle's class lookup: it
// answers its version and description and makes no view without a host view. Null when the
// bundle has no view of its own (no lookup) or a check failed.
const AUCocoaViewFactoryClass* checkViewClass(const Unit& unit, void* module);

// Opens the view in a window of this host on $DISPLAY, fitted to the view's size, lets the unit
// run its main-loop work through the host's calls for settleMs, reads the window back and
// compares it with the view's own drawing; then releases the view and checks that it left the
// window.
void checkViewOnX11(const Unit& unit, const AUCocoaViewFactoryClass& cls, int settleMs);

}  // namespace ZT::TOOLS
