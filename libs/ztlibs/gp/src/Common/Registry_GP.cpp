#include "Registry_GP.h"

namespace ZT::GP {

namespace {
// The maker's reverse-domain prefix of every preference domain.
constexpr const char* kDomainPrefix = "com.velmoraaudioworks.";
}  // namespace

bool Registry::init(const std::string& raw, const std::string& name) {
    s_domain = name.empty() ? raw : kDomainPrefix + name;
    s_bBound = true;
    return true;
}

bool Registry::deInit() {
    if (!s_bBound) return true;
    s_bBound = false;
    s_domain.clear();
    return true;
}

}  // namespace ZT::GP
