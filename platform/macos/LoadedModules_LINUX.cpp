/*
 * Takes a sorted snapshot of module names at construction and later pins each loaded module whose
 * name is not in it.
 */
#include "LoadedModules_LINUX.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

namespace ZT::MACOS {

// Sorted because keepNewOnesLoaded searches it by bisection.
LoadedModules::LoadedModules() : m_before(names()) { std::sort(m_before.begin(), m_before.end()); }

std::vector<std::string> LoadedModules::names() {
    std::vector<std::string> out;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            // Zero continues the iteration; any other value would end it at this module.
            return 0;
        },
        &out);
    return out;
}

void LoadedModules::keepNewOnesLoaded() const {
    for (const std::string& name : names()) {
        if (std::binary_search(m_before.begin(), m_before.end(), name)) continue;
        // Only one that is loaded already: marked never to be unloaded, then our reference goes.
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
    }
}

}  // namespace ZT::MACOS
