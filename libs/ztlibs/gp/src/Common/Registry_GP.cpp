/*
 * Owns the one registry backend and passes reads on to it under the shared lock. Start-up builds a
 * backend bound to a system and a user domain, and shut-down flushes and destroys it. Outside that
 * span reads still work, giving the caller's default or an empty list.
 */
#include "Registry_GP.h"

#include "CFRegistryImpl_GP.h"

namespace ZT::GP {

namespace {
// The maker's reverse-domain prefix of every preference domain.
constexpr const char* kDomainPrefix = "com.velmoraaudioworks.";
}  // namespace

std::string makePreferenceDomainName(const std::string& name) {
    return kDomainPrefix + name;
}

namespace DETAIL {
// Recursive, so an operation that holds it can call another one on the same thread.
std::recursive_mutex Autolock::s_mutex;
}

bool Registry::init(const std::string& raw, const std::string& name) {
    return initSystemAndUser(raw, raw, name, name);
}

bool Registry::initSystemAndUser(const std::string& systemRaw, const std::string& userRaw,
                                 const std::string& systemName, const std::string& userName) {
    DETAIL::Autolock lock;
    // Each domain is worked out on its own, so one can come from a name while the other is raw
    // text.
    const std::string systemDomain = systemName.empty() ? systemRaw : makePreferenceDomainName(systemName);
    const std::string userDomain = userName.empty() ? userRaw : makePreferenceDomainName(userName);
    // A second start-up without a shut-down: the earlier backend is flushed and replaced.
    delete s_pImpl;
    auto* impl = new DETAIL::CFRegistryImpl();
    s_pImpl = impl;
    impl->initSystemAndUser(systemDomain, userDomain);
    return true;
}

bool Registry::deInit() {
    DETAIL::Autolock lock;
    if (s_pImpl) {
        s_pImpl->flush();
        delete s_pImpl;
        // Clearing the pointer makes a second shut-down do nothing and sends later reads to their
        // defaults.
        s_pImpl = nullptr;
    }
    return true;
}

bool Registry::get(const char* key, const char* defaultValue, std::string& out, eGetMode mode) {
    DETAIL::Autolock lock;
    // The backend's text read takes no default, unlike the integer read below, so it is applied
    // here; a null default becomes empty text.
    if (s_pImpl && s_pImpl->get(key, out, mode)) return true;
    out = defaultValue ? defaultValue : "";
    return false;
}

bool Registry::get(const char* key, int defaultValue, int& out, eGetMode mode) {
    DETAIL::Autolock lock;
    if (s_pImpl) return s_pImpl->get(key, defaultValue, out, mode);
    out = defaultValue;
    return false;
}

bool Registry::get(const char* key, std::vector<std::string>& out, eGetMode mode) {
    DETAIL::Autolock lock;
    if (s_pImpl) return s_pImpl->get(key, out, mode);
    out.clear();
    return false;
}

}  // namespace ZT::GP
