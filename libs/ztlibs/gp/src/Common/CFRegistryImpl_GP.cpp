/*
 * Keeps settings as typed property values in two preference domains, one for the user and one
 * system-wide. Getters go through getCFProperty and setters through setValue; both convert the key
 * name and choose domain and scope from the mode. Neither takes a lock, so the calling overloads
 * hold the Autolock around them. Unsigned and float values travel through the int overloads as bit
 * patterns. initSystemAndUser must come first, since until then both domain names are empty.
 */
#include "CFRegistryImpl_GP.h"

#include <cstring>

#include "Authentication_GP.h"
#include "Registry2Key_GP.h"

namespace ZT::GP::DETAIL {

using MACOS::PropertyValue;
namespace Prefs = MACOS::Preferences;

namespace ADMIN_RIGHTS {
// One value for the whole process, not one per backend: the latest initSystemAndUser sets it and
// every deInit empties it.
std::string g_strFileName;

bool executeAsAdmin(const char* key, const PropertyValue& value) {
    // The mutex is recursive, so a thread that already holds it, as callers of obtainAdminRights
    // do, can write without blocking itself.
    std::lock_guard<std::recursive_mutex> adminLock(DETAIL::s_mutex);
    return DEFAULTS::writeKeyValue(g_strFileName, key, value);
}
}  // namespace ADMIN_RIGHTS

namespace {

std::string utf8Of(MACOS::CFStringRef s) {
    std::string out;
    if (s) s->getBytes(MACOS::eCFEncodingUTF8, 0, out);
    return out;
}

// Key names are taken as Mac Roman text; false for a null key.
bool keyName(const char* key, std::string& out) {
    if (!key) return false;
    // ASCII keys pass through unchanged, but a byte above 0x7F grows: 0x8E, an e with acute accent
    // in Mac Roman, becomes the two UTF-8 bytes C3 A9.
    MACOS::CFStringRef s = MACOS::CFStringObject::createWithBytes(key, std::strlen(key), MACOS::eCFEncodingMacRoman);
    if (!s) return false;
    out = utf8Of(s);
    s->release();
    return true;
}

// Takes over the caller's reference to value and releases the one held before. Never pass the
// slot's own reference, which would be released first and then kept.
void replace(MACOS::CFStringRef& slot, MACOS::CFStringRef value) {
    if (slot) slot->release();
    slot = value;
}

}  // namespace

CFRegistryImpl::~CFRegistryImpl() {
    deInit();
}

void CFRegistryImpl::initSystemAndUser(const std::string& systemDomain, const std::string& userDomain) {
    deInit();
    replace(m_systemDomain,
            MACOS::CFStringObject::createWithBytes(systemDomain.data(), systemDomain.size(), MACOS::eCFEncodingUTF8));
    replace(m_userDomain,
            MACOS::CFStringObject::createWithBytes(userDomain.data(), userDomain.size(), MACOS::eCFEncodingUTF8));
    // Has to follow deInit, which clears this name.
    ADMIN_RIGHTS::g_strFileName = systemDomain;
    m_bInitialized = true;
}

// Can be called repeatedly: the flag stops a second flush, and replace skips slots that are
// already null.
void CFRegistryImpl::deInit() {
    ADMIN_RIGHTS::g_strFileName.clear();
    if (m_bInitialized) {
        // Must run before the domains are dropped, because flush reads their names.
        flush();
        m_bInitialized = false;
    }
    replace(m_systemDomain, nullptr);
    replace(m_userDomain, nullptr);
}

std::optional<PropertyValue> CFRegistryImpl::getCFProperty(const char* key, Registry::eGetMode mode) const {
    std::string name;
    if (!keyName(key, name)) return std::nullopt;
    std::optional<PropertyValue> v;
    if (mode == Registry::eUser || mode == Registry::eUserThenSystem)
        v = Prefs::copyValue(utf8Of(m_userDomain), name, Prefs::eCurrentUserAnyHost);
    // The system scope is asked only when the user scope has no value at all. A user value of the
    // wrong type therefore still hides the system one, and the typed getter reports a miss.
    if (!v && (mode == Registry::eSystem || mode == Registry::eUserThenSystem))
        v = Prefs::copyValue(utf8Of(m_systemDomain), name, Prefs::eAnyUserCurrentHost);
    return v;
}

// On a miss out keeps its old content, unlike the numeric overloads, which store the default.
bool CFRegistryImpl::get(const char* key, std::string& out, Registry::eGetMode mode) {
    Autolock lock;
    const auto v = getCFProperty(key, mode);
    if (!v || v->type != PropertyValue::eString) return false;
    out = v->string;
    return true;
}

bool CFRegistryImpl::get(const char* key, int defaultValue, int& out, Registry::eGetMode mode) {
    Autolock lock;
    // Only integers count; a 64-bit value keeps its low 32 bits.
    const auto v = getCFProperty(key, mode);
    if (v && v->type == PropertyValue::eInteger) {
        // A stored 4294967301 (2^32 + 5) is returned as 5, and 4294967295 as -1.
        out = static_cast<int>(static_cast<uint32_t>(v->integer));
        return true;
    }
    out = defaultValue;
    return false;
}

// The default makes a round trip through int without loss: 4294967295 goes in as -1 and comes back
// as 4294967295.
bool CFRegistryImpl::get(const char* key, unsigned defaultValue, unsigned& out, Registry::eGetMode mode) {
    int bits = 0;
    const bool found = get(key, static_cast<int>(defaultValue), bits, mode);
    out = static_cast<unsigned>(bits);
    return found;
}

// A float is stored as the integer with the same bits, so 1.0f is kept as 1065353216 (0x3F800000).
// Nothing marks it as a float: reading a value that was written as the int 1 gives a tiny
// fraction, not 1.0.
bool CFRegistryImpl::get(const char* key, float defaultValue, float& out, Registry::eGetMode mode) {
    int defaultBits = 0;
    std::memcpy(&defaultBits, &defaultValue, sizeof defaultBits);
    int bits = 0;
    const bool found = get(key, defaultBits, bits, mode);
    std::memcpy(&out, &bits, sizeof out);
    return found;
}

// A null value removes the key. Only the privileged path returns the outcome of the write; on the
// other paths true means no more than that the key name could be converted.
bool CFRegistryImpl::setValue(const char* key, const PropertyValue* value, Registry::eSetMode mode) {
    std::string name;
    if (!keyName(key, name)) return false;
    if (mode == Registry::eSetSystemPrivileged && value) return ADMIN_RIGHTS::executeAsAdmin(key, *value);
    if (mode == Registry::eSetUser) Prefs::setValue(utf8Of(m_userDomain), name, value, Prefs::eCurrentUserAnyHost);
    else Prefs::setValue(utf8Of(m_systemDomain), name, value, Prefs::eAnyUserCurrentHost);
    return true;
}

bool CFRegistryImpl::set(const char* key, const std::string& value, Registry::eSetMode mode) {
    Autolock lock;
    const PropertyValue v = PropertyValue::makeString(value);
    return setValue(key, &v, mode);
}

bool CFRegistryImpl::set(const char* key, int value, Registry::eSetMode mode) {
    Autolock lock;
    const PropertyValue v = PropertyValue::makeInteger(value);
    return setValue(key, &v, mode);
}

bool CFRegistryImpl::set(const char* key, unsigned value, Registry::eSetMode mode) {
    return set(key, static_cast<int>(value), mode);
}

bool CFRegistryImpl::set(const char* key, float value, Registry::eSetMode mode) {
    int bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return set(key, bits, mode);
}

// A miss leaves out empty. Elements that are not strings are skipped without failing the call, so
// a stored list of "a", 3, "b" gives "a", "b" and true.
bool CFRegistryImpl::get(const char* key, std::vector<std::string>& out, Registry::eGetMode mode) {
    Autolock lock;
    out.clear();
    const auto v = getCFProperty(key, mode);
    if (!v || v->type != PropertyValue::eArray) return false;
    for (const PropertyValue& item : v->array)
        if (item.type == PropertyValue::eString) out.push_back(item.string);
    return true;
}

bool CFRegistryImpl::set(const char* key, const std::vector<std::string>& value, Registry::eSetMode mode) {
    Autolock lock;
    // No privileged form: every non-zero mode writes the system scope. An empty list removes.
    const Registry::eSetMode scope = mode == Registry::eSetUser ? Registry::eSetUser : Registry::eSetSystem;
    if (value.empty()) return setValue(key, nullptr, scope);
    std::vector<PropertyValue> items;
    items.reserve(value.size());
    for (const std::string& s : value) items.push_back(PropertyValue::makeString(s));
    const PropertyValue v = PropertyValue::makeArray(std::move(items));
    return setValue(key, &v, scope);
}

bool CFRegistryImpl::remove(const char* key, Registry::eSetMode mode) {
    Autolock lock;
    // Removal has no privileged form either, so the privileged mode becomes the plain system
    // scope.
    return setValue(key, nullptr, mode == Registry::eSetUser ? Registry::eSetUser : Registry::eSetSystem);
}

bool CFRegistryImpl::removeSubKey(const char* key, Registry::eSetMode mode) {
    return remove(key, mode);
}

bool CFRegistryImpl::removeAll(Registry::eSetMode mode) {
    Autolock lock;
    const bool user = mode == Registry::eSetUser;
    const std::string domain = utf8Of(user ? m_userDomain : m_systemDomain);
    const Prefs::eScope scope = user ? Prefs::eCurrentUserAnyHost : Prefs::eAnyUserCurrentHost;
    std::vector<std::string> keys;
    if (!Prefs::copyKeyList(domain, scope, keys)) return false;
    // The names were copied beforehand, so removing entries cannot disturb the listing. They come
    // from the store itself and must skip the Mac Roman conversion that setValue applies to caller
    // keys.
    for (const std::string& k : keys) Prefs::setValue(domain, k, nullptr, scope);
    return true;
}

bool CFRegistryImpl::flush() {
    Autolock lock;
    Prefs::synchronize(utf8Of(m_userDomain), Prefs::eCurrentUserAnyHost);
    // The result is that of the system domain alone.
    return Prefs::synchronize(utf8Of(m_systemDomain), Prefs::eAnyUserCurrentHost);
}

bool CFRegistryImpl::needElevation() const {
    // The flag is taken in Authentication::init; before that call even a root process is told it
    // needs elevation.
    return !Authentication::s_bProcessElevated;
}

}  // namespace ZT::GP::DETAIL
