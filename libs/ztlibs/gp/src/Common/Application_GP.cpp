/*
 * Keeps the application name in one fixed buffer; a null name leaves it unchanged.
 */
#include "Application_GP.h"

#include <cstring>

namespace ZT::GP {

char Application::s_pAppName[256] = "Velmora Audioworks";

void Application::setName(const char* name) {
    if (!name) return;
    std::strncpy(s_pAppName, name, sizeof s_pAppName);
    s_pAppName[sizeof s_pAppName - 1] = 0;
}

}  // namespace ZT::GP
