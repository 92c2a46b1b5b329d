#pragma once
// The product's typed preference store over a user and a system preference domain.
#include <mutex>
#include <string>
#include <vector>

namespace ZT::GP {

// The preference domain of a name: the maker's reverse-domain prefix followed by the name.
std::string makePreferenceDomainName(const std::string& name);

namespace DETAIL {

// Holds the one recursive mutex of every registry and preference-key operation.
class Autolock {
public:
    Autolock() { s_mutex.lock(); }
    ~Autolock() { s_mutex.unlock(); }
    Autolock(const Autolock&) = delete;
    Autolock& operator=(const Autolock&) = delete;

    static std::recursive_mutex s_mutex;
};

class IRegistryImpl;

}  // namespace DETAIL

class Registry {
public:
    // Where a read looks. Any other value finds nothing.
    enum eGetMode { eUser = 0, eSystem = 1, eUserThenSystem = 2 };
    // Where a write goes. eSystemPrivileged writes the computer-wide file at once; operations
    // without a privileged form treat every non-zero mode as eSystem.
    enum eSetMode { eSetUser = 0, eSetSystem = 1, eSetSystemPrivileged = 2 };

    // Main thread, module start-up: binds both domains to `name` (the raw text itself when the
    // name is empty). A second init replaces the first backend. Always true.
    static bool init(const std::string& raw, const std::string& name);
    static bool initSystemAndUser(const std::string& systemRaw, const std::string& userRaw,
                                  const std::string& systemName, const std::string& userName);
    // Main thread. Flushes and destroys the backend; nothing happens without one. Always true.
    static bool deInit();
    static bool isInitialized() { return s_pImpl != nullptr; }

    // Main thread. Without a value (or without a bound registry) `out` becomes the default and
    // the result is false.
    static bool get(const char* key, const char* defaultValue, std::string& out, eGetMode mode);
    static bool get(const char* key, int defaultValue, int& out, eGetMode mode);
    // `out` is cleared first; true for any array value, also an empty one.
    static bool get(const char* key, std::vector<std::string>& out, eGetMode mode);

    // The one backend, owned by the registry; null outside init .. deInit.
    static inline DETAIL::IRegistryImpl* s_pImpl = nullptr;
};

namespace DETAIL {

// Keys are NUL-terminated text. Writes reach the disk at the next flush, except privileged ones.
class IRegistryImpl {
public:
    virtual ~IRegistryImpl() = default;
    virtual bool get(const char* key, std::string& out, Registry::eGetMode mode) = 0;
    virtual bool get(const char* key, int defaultValue, int& out, Registry::eGetMode mode) = 0;
    virtual bool get(const char* key, unsigned defaultValue, unsigned& out, Registry::eGetMode mode) = 0;
    virtual bool get(const char* key, float defaultValue, float& out, Registry::eGetMode mode) = 0;
    virtual bool set(const char* key, const std::string& value, Registry::eSetMode mode) = 0;
    virtual bool set(const char* key, int value, Registry::eSetMode mode) = 0;
    virtual bool set(const char* key, unsigned value, Registry::eSetMode mode) = 0;
    virtual bool set(const char* key, float value, Registry::eSetMode mode) = 0;
    virtual bool get(const char* key, std::vector<std::string>& out, Registry::eGetMode mode) = 0;
    virtual bool set(const char* key, const std::vector<std::string>& value, Registry::eSetMode mode) = 0;
    virtual bool remove(const char* key, Registry::eSetMode mode) = 0;
    virtual bool removeSubKey(const char* key, Registry::eSetMode mode) = 0;
    virtual bool removeAll(Registry::eSetMode mode) = 0;
    virtual bool flush() = 0;
    virtual bool needElevation() const = 0;
    virtual void setForceElevation() = 0;
};

}  // namespace DETAIL

}  // namespace ZT::GP
