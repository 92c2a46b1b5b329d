#pragma once
// The window system of a plug-in module: the X11 backend, connected to $DISPLAY while the
// module has windows (its editors inside the host's windows) and running posts and timers
// from the host's calls in between. Installed once, on the thread that loads the module, and
// removed when the module is unloaded.
#include "WindowSystem_LINUX.h"

namespace ZT::WINSYS {

IWindowSystem& installPlugInWindowSystem();

}  // namespace ZT::WINSYS
