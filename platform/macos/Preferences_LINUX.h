#pragma once
// Stand-in for Core Foundation preferences. A preference domain is one property-list file:
//   user scope (current user, any host):    <Library/Preferences of the user>/<domain>.plist
//   system scope (any user, current host):  <Library/Preferences of the computer>/<domain>.plist
// with both folders taken from the standard-folder table (XDG_CONFIG_HOME and
// ZT_SYSTEM_CONFIG_DIR / XDG_CONFIG_DIRS). Values are cached per file; changes stay pending until
// synchronize, which merges them into the file as it is on disk and replaces the file
// atomically (temporary file, then rename). A file that is not a property list is reported on
// standard error, read as empty, and kept beside the new file as <domain>.plist.corrupt when a
// write replaces it. Values of kinds this layer does not model are kept in the file untouched.
// Thread-safe: one mutex guards the cache.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZT::MACOS {

struct PropertyValue {
    enum eType { eString, eInteger, eReal, eBoolean, eArray, eOther };

    eType type = eOther;
    std::string string;
    int64_t integer = 0;  // also the two's-complement form of unsigned 64-bit values
    double real = 0.0;
    bool boolean = false;
    std::vector<PropertyValue> array;

    static PropertyValue makeString(std::string s);
    static PropertyValue makeInteger(int64_t v);
    static PropertyValue makeReal(double v);
    static PropertyValue makeBoolean(bool v);
    static PropertyValue makeArray(std::vector<PropertyValue> items);

    bool operator==(const PropertyValue& other) const;
};

namespace Preferences {

enum eScope { eCurrentUserAnyHost = 0, eAnyUserCurrentHost = 1 };

// The domain's file; empty when the domain name could leave the folder (empty, ".", "..",
// a '/' or a NUL) or the folder is unknown.
std::string domainFilePath(const std::string& domain, eScope scope);
// The preferences folder of the scope; empty when unknown.
std::string preferencesFolder(eScope scope);
// Creates the preferences folder of the scope when missing; false when that fails.
bool ensurePreferencesFolder(eScope scope);

// The cached value (loaded from disk on first use), or nothing.
std::optional<PropertyValue> copyValue(const std::string& domain, const std::string& key, eScope scope);
// Sets (value given) or removes (null) a value in the cache; reaches the disk at synchronize.
// A value of type eOther cannot be set and is ignored.
void setValue(const std::string& domain, const std::string& key, const PropertyValue* value, eScope scope);
// The keys of the domain in file order; false when the domain holds none.
bool copyKeyList(const std::string& domain, eScope scope, std::vector<std::string>& keys);
// Merges pending changes into the file on disk and reloads the cache from it. True when the
// file was read (or is missing) and every pending change was written. On failure the pending
// changes stay in the cache and are retried by the next synchronize.
// With `waitForDisk` the new file's data and its rename are on the disk when this returns;
// without, the file is still replaced atomically, but nothing is waited for on the disk (for
// values that a lost write costs little and a slow disk must not hold up).
bool synchronize(const std::string& domain, eScope scope, bool waitForDisk = true);
// Deletes the domain's file and forgets its cache; true when the file is gone afterwards.
bool removeDomainFile(const std::string& domain, eScope scope);

}  // namespace Preferences

// Reads a property-list file holding a dictionary into key order and values. False (and
// nothing read) for a file that cannot be read or is not a dictionary property list; `exists`
// tells whether the file was there at all. Values of unmodelled kinds come back as eOther.
bool readPropertyListDictionary(const std::string& path, bool& exists,
                                std::vector<std::pair<std::string, PropertyValue>>& out);

}  // namespace ZT::MACOS
