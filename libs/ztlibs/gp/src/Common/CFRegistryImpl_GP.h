#pragma once
// The registry's backend over the platform's preference domains.
#include <string>

#include "CFString_LINUX.h"
#include "Preferences_LINUX.h"
#include "Registry_GP.h"

namespace ZT::GP::DETAIL {

class CFRegistryImpl : public IRegistryImpl {
public:
    CFRegistryImpl() = default;
    ~CFRegistryImpl() override;
    CFRegistryImpl(const CFRegistryImpl&) = delete;
    CFRegistryImpl& operator=(const CFRegistryImpl&) = delete;

    // Binds the backend to the two domains (full domain names), unbinding first.
    void initSystemAndUser(const std::string& systemDomain, const std::string& userDomain);
    // Flushes when bound and forgets the domains.
    void deInit();

    bool get(const char* key, std::string& out, Registry::eGetMode mode) override;
    bool get(const char* key, int defaultValue, int& out, Registry::eGetMode mode) override;
    bool get(const char* key, unsigned defaultValue, unsigned& out, Registry::eGetMode mode) override;
    bool get(const char* key, float defaultValue, float& out, Registry::eGetMode mode) override;
    bool set(const char* key, const std::string& value, Registry::eSetMode mode) override;
    bool set(const char* key, int value, Registry::eSetMode mode) override;
    bool set(const char* key, unsigned value, Registry::eSetMode mode) override;
    bool set(const char* key, float value, Registry::eSetMode mode) override;
    bool get(const char* key, std::vector<std::string>& out, Registry::eGetMode mode) override;
    bool set(const char* key, const std::vector<std::string>& value, Registry::eSetMode mode) override;
    bool remove(const char* key, Registry::eSetMode mode) override;
    bool removeSubKey(const char* key, Registry::eSetMode mode) override;
    // Removes every key of the domain in the scope it was listed from.
    bool removeAll(Registry::eSetMode mode) override;
    bool flush() override;
    bool needElevation() const override;
    void setForceElevation() override {}

    // The value of the key: user scope (modes 0, 2), then system scope (modes 1, 2).
    std::optional<MACOS::PropertyValue> getCFProperty(const char* key, Registry::eGetMode mode) const;

private:
    bool setValue(const char* key, const MACOS::PropertyValue* value, Registry::eSetMode mode);

    bool m_bInitialized = false;
    MACOS::CFStringRef m_systemDomain = nullptr;
    MACOS::CFStringRef m_userDomain = nullptr;
};

namespace ADMIN_RIGHTS {
// The system domain of privileged writes; empty while no backend is bound.
extern std::string g_strFileName;
// Writes the value straight into the computer-wide file of g_strFileName. No administrator
// helper is run: the write succeeds only where the process may write that file; on failure
// nothing stays changed.
bool executeAsAdmin(const char* key, const MACOS::PropertyValue& value);
}  // namespace ADMIN_RIGHTS

}  // namespace ZT::GP::DETAIL
