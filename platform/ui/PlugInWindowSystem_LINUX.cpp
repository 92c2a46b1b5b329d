/*
 * A function-local static builds the X11 backend on the first call; its destructor reinstalls the
 * previous one before ws is destroyed.
 */
#include "PlugInWindowSystem_LINUX.h"

#include "X11WindowSystem_LINUX.h"

namespace ZT::WINSYS {

namespace {

struct Installed {
    X11WindowSystem ws{nullptr, X11WindowSystem::eConnect::OnFirstWindow};
    IWindowSystem* previous = installWindowSystem(&ws);
    ~Installed() { installWindowSystem(previous); }
};

}  // namespace

IWindowSystem& installPlugInWindowSystem() {
    static Installed s_installed;
    return s_installed.ws;
}

}  // namespace ZT::WINSYS
