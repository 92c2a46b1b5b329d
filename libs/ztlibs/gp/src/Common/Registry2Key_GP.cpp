/*
 * Reads, writes and lists the values of one preference domain on top of the Preferences layer.
 * tKey is a shell that keeps a Registry2KeyCF inside its own bytes: createData must come first,
 * then open, and until then its operations return false. Reads look in the key's own file and
 * then, when open chose one, in the fallback file. Writes set the value, synchronize it to disk
 * and put the old value back when that fails. The lock is recursive because these operations call
 * one another while holding it.
 */
#include "Registry2Key_GP.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "Authentication_GP.h"
#include "Registry_GP.h"

namespace ZT::GP {

using MACOS::PropertyValue;
namespace Prefs = MACOS::Preferences;
using Key = Registry2::tKey;

// The limit must match the size of m_data in tKey; new members in Registry2KeyCF may require both
// to grow.
static_assert(sizeof(DETAIL::Registry2KeyCF) <= 256, "the key holds its implementation in place");

namespace {

// Opening the file tests the access this process really has. The type is checked on the open
// descriptor because a directory can also be opened read-only.
bool isReadableFile(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

// Without eUser the computer's file is chosen, even when eSystem is not set either.
Prefs::eScope scopeOfFlags(uint32_t flags) {
    return (flags & Key::eUser) ? Prefs::eCurrentUserAnyHost : Prefs::eAnyUserCurrentHost;
}

}  // namespace

// Passing the last result plus one as start finds the next match, for example the same name from
// the other file.
std::size_t Key::tValueInfoList::findValue(const std::string& name, std::size_t start, int32_t scope) const {
    for (std::size_t i = start; i < size(); ++i) {
        const tValueInfo& v = (*this)[i];
        if (v.name == name && (scope == 3 || v.scope == scope)) return i;
    }
    return npos;
}

// --- tKey ------------------------------------------------------------------------------------

Key::~tKey() {
    disposeData();
}

// The object was built in the byte array by placement new, so std::launder is needed to obtain a
// valid pointer to it. The result is null before createData and after disposeData, which the
// operations below turn into false.
DETAIL::Registry2KeyCF* Key::impl() const {
    return m_bCreated ? std::launder(reinterpret_cast<DETAIL::Registry2KeyCF*>(const_cast<unsigned char*>(m_data)))
                      : nullptr;
}

// Disposing first closes an earlier key before its bytes are used again.
void Key::createData() {
    disposeData();
    new (m_data) DETAIL::Registry2KeyCF();
    m_bCreated = true;
}

// The destructor closes the key, which can still write to disk, so it must run before the bytes
// are cleared.
void Key::disposeData() {
    if (!m_bCreated) return;
    impl()->~Registry2KeyCF();
    std::memset(m_data, 0, sizeof m_data);
    m_bCreated = false;
}

bool Key::open(const std::string& domain, uint32_t flags) {
    return impl() && impl()->open(domain, flags);
}

bool Key::valid() const {
    return impl() && impl()->valid();
}

bool Key::getValueString(const std::string& name, std::string& out) const {
    return impl() && impl()->getValue(name, out);
}

bool Key::getValueString(const char* name, std::string& out) const {
    return name && getValueString(std::string(name), out);
}

bool Key::getValueSint32(const char* name, int& out) const {
    return name && impl() && impl()->getValue(std::string(name), out);
}

// Reads through the integer path, so a stored boolean works as well as a number; a stored 2 gives
// true.
bool Key::getValueBool(const char* name, bool& out) const {
    int v = 0;
    if (!getValueSint32(name, v)) return false;
    out = v != 0;
    return true;
}

bool Key::setValueString(const char* name, const std::string& value) const {
    return name && impl() && impl()->setValue(std::string(name), value);
}

bool Key::setValueBool(const char* name, bool value) const {
    return name && impl() && impl()->setValue(std::string(name), value ? 1 : 0);
}

bool Key::removeValue(const char* name) const {
    return name && impl() && impl()->removeValue(std::string(name));
}

bool Key::collectValues(tValueInfoList& list) const {
    return impl() && impl()->collectValues(list);
}

namespace DETAIL {

// --- DEFAULTS --------------------------------------------------------------------------------

namespace DEFAULTS {

// The old value is copied before the change so that it can be put back. When the name had no
// value, the null pointer removes it again.
bool writeKeyValue(const std::string& domain, const std::string& name, const PropertyValue& value) {
    Autolock lock;
    const auto scope = Prefs::eAnyUserCurrentHost;
    const std::optional<PropertyValue> old = Prefs::copyValue(domain, name, scope);
    Prefs::setValue(domain, name, &value, scope);
    if (Prefs::synchronize(domain, scope)) return true;
    Prefs::setValue(domain, name, old ? &*old : nullptr, scope);
    return false;
}

bool deleteKeyValue(const std::string& domain, const std::string& name, eLevel level) {
    Autolock lock;
    if (level != eLevelUser && level != eLevelSystem && level != eLevelSystemAdmin) return false;
    // Levels 1 and 2 address the same file. They differ in the next check: for level 2 a file that
    // is missing or cannot be read counts as nothing to remove.
    const Prefs::eScope scope = level == eLevelUser ? Prefs::eCurrentUserAnyHost : Prefs::eAnyUserCurrentHost;
    const std::string path = Prefs::domainFilePath(domain, scope);
    if (path.empty()) return false;
    if (level == eLevelSystemAdmin && !isReadableFile(path)) return true;
    if (name.empty()) {
        struct stat st{};
        // lstat does not follow links, so a link whose target is gone still counts as present and
        // goes on to the removal.
        if (::lstat(path.c_str(), &st) != 0) return true;
        return Prefs::removeDomainFile(domain, scope);
    }
    const std::optional<PropertyValue> old = Prefs::copyValue(domain, name, scope);
    if (!old) return Prefs::synchronize(domain, scope);
    Prefs::setValue(domain, name, nullptr, scope);
    if (Prefs::synchronize(domain, scope)) return true;
    Prefs::setValue(domain, name, &*old, scope);
    return false;
}

}  // namespace DEFAULTS

// --- Registry2KeyCF --------------------------------------------------------------------------

Prefs::eScope Registry2KeyCF::scope() const {
    return scopeOfFlags(m_flags);
}

bool Registry2KeyCF::open(const std::string& domain, uint32_t flags) {
    close();
    Autolock lock;
    // An elevated process takes the ordinary path to the computer's file, so eAdmin is dropped.
    // The reduced flags are the ones stored, and later writes follow the same path.
    const uint32_t e = Authentication::s_bProcessElevated ? (flags & ~uint32_t(Key::eAdmin)) : flags;
    const bool fallback = (flags & Key::eRead) && (flags & Key::eFallback);
    const std::string userPath = Prefs::domainFilePath(domain, Prefs::eCurrentUserAnyHost);
    const std::string systemPath = Prefs::domainFilePath(domain, Prefs::eAnyUserCurrentHost);
    // A domain name that could leave the preferences folder is refused.
    if (userPath.empty() && systemPath.empty()) return false;

    bool userReadable = false;
    bool systemReadable = false;
    uint32_t fallbackScope = 0;
    // A file named by its own flag must be readable unless eCreate is set. A file probed just for
    // the fallback may be missing at this point.
    if ((fallback && !(flags & Key::eNoUserProbe)) || (e & Key::eUser)) {
        userReadable = isReadableFile(userPath);
        if ((e & Key::eUser) && !(e & Key::eCreate) && !userReadable) return false;
    }
    if ((e & Key::eSystem) || fallback) {
        systemReadable = isReadableFile(systemPath);
        if ((e & Key::eSystem) && !(e & Key::eCreate) && !systemReadable) return false;
    }
    // Flags 137 (eRead, eUser, eFallback) make the computer's file the second source, and 145
    // (eSystem in place of eUser) the user's file. Adding eNoUserProbe to 145 leaves no second
    // source.
    if (fallback) {
        if (!userReadable && !systemReadable) return false;
        // The other file of the key's own scope.
        if (e & Key::eUser) fallbackScope = Key::eSystem;
        else if (!(flags & Key::eNoUserProbe)) fallbackScope = Key::eUser;
    }

    // The key owns this string until close releases it; the value operations take a non-null
    // pointer as the sign that the key can be used.
    m_cfName = MACOS::CFStringObject::createWithBytes(domain.data(), domain.size(), MACOS::eCFEncodingUTF8);
    if (!m_cfName) return false;
    m_domain = domain;
    m_flags = e;
    m_fallbackScope = fallbackScope;
    m_bOpen = true;
    if (e & (Key::eRead | Key::eWrite)) {
        Prefs::synchronize(m_domain, scope());
        if (m_fallbackScope) Prefs::synchronize(m_domain, scopeOfFlags(m_fallbackScope));
    }

    if (e & Key::eAdmin) {
        // An administrator key that neither writes nor creates skips the write probe and needs
        // just a readable file.
        if (!(e & (Key::eWrite | Key::eCreate))) return isReadableFile(systemPath);
        // Proves that the computer's file can be written.
        if (!DEFAULTS::writeKeyValue(m_domain, DEFAULTS::g_uniqueString,
                                     PropertyValue::makeString(DEFAULTS::g_uniqueValue)))
            return false;
        DEFAULTS::deleteKeyValue(m_domain, DEFAULTS::g_uniqueString, DEFAULTS::eLevelSystemAdmin);
        return true;
    }
    // Returns before the creation step below, so with eFallback that step is not reached even when
    // eCreate is set.
    if (e & Key::eFallback) return isReadableFile(systemPath) || isReadableFile(userPath);
    const std::string& path = (e & Key::eUser) ? userPath : systemPath;
    if (!(e & Key::eCreate) && !isReadableFile(path)) return false;
    if (e & (Key::eWrite | Key::eCreate)) {
        if (path.empty() || !Prefs::ensurePreferencesFolder(scope())) return false;
        // Append mode creates a missing file, keeps the content of an existing one and proves that
        // it can be written. The "e" sets close-on-exec.
        std::FILE* f = std::fopen(path.c_str(), "abe");
        if (!f) return false;
        std::fclose(f);
    }
    return true;
}

void Registry2KeyCF::close() {
    Autolock lock;
    if (m_cfName) {
        // Must run before the fields below are cleared, because scope() is worked out from m_flags
        // and the domain names the file. Keys opened without write or create access skip it.
        if (m_bOpen && (m_flags & (Key::eWrite | Key::eCreate)))
            Prefs::synchronize(m_domain, scope(), !(m_flags & Key::eNoDiskWait));
        m_cfName->release();
        m_cfName = nullptr;
    }
    m_domain.clear();
    m_flags = 0;
    m_fallbackScope = 0;
    m_bOpen = false;
}

// Looks in the key's own file alone, which lets setValue use the result for its rollback.
std::optional<PropertyValue> Registry2KeyCF::lookup(const std::string& name) const {
    return Prefs::copyValue(m_domain, name, scope());
}

bool Registry2KeyCF::getS32ValueFromRef(int& out, const PropertyValue& value) {
    if (value.type == PropertyValue::eInteger) {
        // The unsigned step keeps the low 32 bits: 4294967297 gives 1, and 4294967295 gives -1.
        out = static_cast<int>(static_cast<uint32_t>(value.integer));
        return true;
    }
    if (value.type == PropertyValue::eBoolean) {
        out = value.boolean ? 1 : 0;
        return true;
    }
    return false;
}

bool Registry2KeyCF::getValue(const std::string& name, std::string& out) const {
    Autolock lock;
    if (!m_cfName) return false;
    auto v = lookup(name);
    // A value of another type counts as missing here, so a number in the own file does not hide a
    // string in the fallback file.
    if ((!v || v->type != PropertyValue::eString) && m_fallbackScope && (m_flags & Key::eRead) &&
        (m_flags & Key::eFallback))
        v = Prefs::copyValue(m_domain, name, scopeOfFlags(m_fallbackScope));
    if (!v || v->type != PropertyValue::eString) return false;
    out = v->string;
    return true;
}

bool Registry2KeyCF::getValue(const std::string& name, int& out) const {
    Autolock lock;
    if (!m_cfName) return false;
    if (const auto v = lookup(name); v && getS32ValueFromRef(out, *v)) return true;
    if (m_fallbackScope && (m_flags & Key::eRead) && (m_flags & Key::eFallback)) {
        const auto v = Prefs::copyValue(m_domain, name, scopeOfFlags(m_fallbackScope));
        return v && getS32ValueFromRef(out, *v);
    }
    return false;
}

bool Registry2KeyCF::setValue(const std::string& name, const std::string& value) const {
    Autolock lock;
    if (!m_cfName) return false;
    std::string current;
    // An unchanged value costs no disk write. getValue locks again, which the recursive mutex
    // allows.
    if (getValue(name, current) && current == value) return true;
    return setValue(name, PropertyValue::makeString(value));
}

bool Registry2KeyCF::setValue(const std::string& name, int value) const {
    Autolock lock;
    if (!m_cfName) return false;
    int current = 0;
    if (getValue(name, current) && current == value) return true;
    return setValue(name, PropertyValue::makeInteger(value));
}

// The two overloads above call this with the lock held and the key checked.
bool Registry2KeyCF::setValue(const std::string& name, const PropertyValue& value) const {
    if (m_flags & Key::eAdmin) {
        std::lock_guard<std::recursive_mutex> adminLock(DETAIL::s_mutex);
        const bool ok = DEFAULTS::writeKeyValue(m_domain, name, value);
        if (ok && (m_flags & (Key::eWrite | Key::eCreate))) Prefs::synchronize(m_domain, scope());
        return ok;
    }
    // The rollback restores the key's own file exactly as it was.
    const std::optional<PropertyValue> old = lookup(name);
    const bool waitForDisk = !(m_flags & Key::eNoDiskWait);
    Prefs::setValue(m_domain, name, &value, scope());
    if (Prefs::synchronize(m_domain, scope(), waitForDisk)) return true;
    // The restored value is synchronized too, so that the file follows it. That result is not
    // used, since the write has already failed.
    Prefs::setValue(m_domain, name, old ? &*old : nullptr, scope());
    Prefs::synchronize(m_domain, scope(), waitForDisk);
    return false;
}

bool Registry2KeyCF::removeValue(const std::string& name) const {
    Autolock lock;
    if (!m_cfName) return false;
    if (m_flags & Key::eAdmin) {
        std::lock_guard<std::recursive_mutex> adminLock(DETAIL::s_mutex);
        return DEFAULTS::deleteKeyValue(m_domain, name, DEFAULTS::eLevelSystemAdmin);
    }
    return DEFAULTS::deleteKeyValue(
        m_domain, name, scope() == Prefs::eCurrentUserAnyHost ? DEFAULTS::eLevelUser : DEFAULTS::eLevelSystem);
}

bool Registry2KeyCF::collectValues(Registry2::tKey::tValueInfoList& list) const {
    Autolock lock;
    if (!m_cfName) return false;
    auto collect = [&](Prefs::eScope s) {
        std::vector<std::string> keys;
        if (!Prefs::copyKeyList(m_domain, s, keys)) return;
        const int32_t label = s == Prefs::eCurrentUserAnyHost ? 0 : 1;
        for (const std::string& k : keys) {
            const auto v = Prefs::copyValue(m_domain, k, s);
            if (!v) continue;
            // Reals are listed as numbers although getS32ValueFromRef does not convert them;
            // booleans are not listed although it does.
            if (v->type == PropertyValue::eString) list.addValue({k, 2, label});
            else if (v->type == PropertyValue::eInteger || v->type == PropertyValue::eReal) list.addValue({k, 1, label});
        }
    };
    // The own file comes first, so a search from 0 with scope 3 meets its entry before the
    // fallback's. A name present in both files is listed twice.
    collect(scope());
    if (m_fallbackScope && (m_flags & Key::eRead) && (m_flags & Key::eFallback))
        collect(scopeOfFlags(m_fallbackScope));
    // Entries are appended, so those already in the list count towards the result.
    return !list.empty();
}

}  // namespace DETAIL

}  // namespace ZT::GP
