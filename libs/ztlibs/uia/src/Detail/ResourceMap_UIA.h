#pragma once
// The module's registered resource containers, by name. Minimal until the resource-container
// lookup exists: it records the container files found in the bundle's resources.
#include <string>
#include <vector>

namespace ZT::UIA::DETAIL {

class ResourceMap {
public:
    // Main thread. True when "<name>.zrc" exists in the resources of the module's bundle.
    static bool registerContainer(const char* name);
    static void clear();
    static std::vector<std::string> registeredPaths();
};

}  // namespace ZT::UIA::DETAIL
