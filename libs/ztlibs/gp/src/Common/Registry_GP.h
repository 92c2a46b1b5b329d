#pragma once
// The product's preference registry over a user and a system domain.
#include <string>

namespace ZT::GP {

class Registry {
public:
    // Main thread, module start-up. Binds the registry to the domains of `name` (the raw text
    // itself when the name is empty). Always true.
    static bool init(const std::string& raw, const std::string& name);
    // Main thread. Unbinds; nothing happens when no registry is bound. Always true.
    static bool deInit();
    static bool isInitialized() { return s_bBound; }
    static const std::string& getDomainName() { return s_domain; }

private:
    static inline bool s_bBound = false;
    static inline std::string s_domain;
};

}  // namespace ZT::GP
