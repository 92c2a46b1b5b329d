/*
 * Keeps one process-wide list of container paths, which registerContainer resolves through the
 * module's bundle and registeredPaths hands out as a copy.
 */
#include "ResourceMap_UIA.h"

#include "GPServices_UIA.h"

#include <mutex>

namespace ZT::UIA::DETAIL {

namespace {
std::vector<std::string>& paths() {
    static std::vector<std::string> s_paths;
    return s_paths;
}
}  // namespace

bool ResourceMap::registerContainer(const char* name) {
    if (!name || !*name) return false;
    MACOS::Bundle* bundle = currentBundle();
    if (!bundle) return false;
    const std::string path = bundle->findResource(name, "zrc");
    if (path.empty()) return false;
    // Registering the same container again succeeds but leaves a single entry.
    for (const auto& p : paths())
        if (p == path) return true;
    paths().push_back(path);
    return true;
}

void ResourceMap::clear() { paths().clear(); }

std::vector<std::string> ResourceMap::registeredPaths() { return paths(); }

}  // namespace ZT::UIA::DETAIL
