#pragma once
// A top-level window, or the editor's view inside a host's window.
#include "WindowBase_UIA.h"

namespace ZT::UIA {

class Window : public WindowBase {
public:
    // The usable area of the primary display (without panels and docks), top-left origin;
    // all zero without a display.
    static void getDesktopWorkspaceRect(GP::Rect& rect);
};

}  // namespace ZT::UIA
