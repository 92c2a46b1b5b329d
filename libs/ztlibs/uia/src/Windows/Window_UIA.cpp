/*
 * Reports the visible area of the first display the window system lists, or a default rectangle
 * when it lists none.
 */
#include "Window_UIA.h"

#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

void Window::getDesktopWorkspaceRect(GP::Rect& rect) {
    const auto displays = WINSYS::windowSystem().displays();
    if (displays.empty()) {
        rect = GP::Rect();
        return;
    }
    const WINSYS::SurfaceRect& v = displays.front().visible;
    rect = GP::Rect(v.left, v.top, v.right, v.bottom);
}

}  // namespace ZT::UIA
