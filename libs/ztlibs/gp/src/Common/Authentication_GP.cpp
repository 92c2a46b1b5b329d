#include "Authentication_GP.h"

#include <unistd.h>

namespace ZT::GP {

namespace DETAIL {
std::recursive_mutex s_mutex;
}

namespace {
// Stands for the authorisation object: the rights of a root process need no object.
char s_rootRights;
}  // namespace

bool Authentication::init() {
    s_bProcessElevated = geteuid() == 0 && getuid() == 0;
    if (s_bInited) return false;
    s_bInited = true;
    return true;
}

void Authentication::deInit() {
    if (!s_bInited) return;
    s_pInterface = nullptr;
    s_bInited = false;
}

bool Authentication::obtainAdminRights() {
    std::lock_guard<std::recursive_mutex> lock(DETAIL::s_mutex);
    if (s_pInterface) return true;
    if (geteuid() != 0) return false;
    s_pInterface = &s_rootRights;
    return true;
}

}  // namespace ZT::GP
