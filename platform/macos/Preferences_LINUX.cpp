/*
 * Keeps preference domains in memory as property-list dictionaries, one per file path, and merges
 * changes into the files on request. copyValue(), copyKeyList() and setValue() work on the copy
 * that domainFor() loads on first use, and setValue() also notes the change as pending.
 * synchronize() reads the file again, applies the pending changes to it, writes the result and
 * makes it the new copy, so keys changed by other processes survive. s_mutex is held during these
 * calls. readPropertyListDictionary() reads a file directly, without the cache or the mutex.
 */
#include "Preferences_LINUX.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "AtomicFile_LINUX.h"
#include "StandardFolders_LINUX.h"

namespace ZT::MACOS {

// The make functions set the type together with the field that belongs to it; operator== and
// toNode() look only at the field the type names.
PropertyValue PropertyValue::makeString(std::string s) {
    PropertyValue v;
    v.type = eString;
    v.string = std::move(s);
    return v;
}

PropertyValue PropertyValue::makeInteger(int64_t i) {
    PropertyValue v;
    v.type = eInteger;
    v.integer = i;
    return v;
}

PropertyValue PropertyValue::makeReal(double r) {
    PropertyValue v;
    v.type = eReal;
    v.real = r;
    return v;
}

PropertyValue PropertyValue::makeBoolean(bool b) {
    PropertyValue v;
    v.type = eBoolean;
    v.boolean = b;
    return v;
}

PropertyValue PropertyValue::makeArray(std::vector<PropertyValue> items) {
    PropertyValue v;
    v.type = eArray;
    v.array = std::move(items);
    return v;
}

bool PropertyValue::operator==(const PropertyValue& o) const {
    // No conversion between types: integer 1 and real 1.0 are different values.
    if (type != o.type) return false;
    switch (type) {
        case eString: return string == o.string;
        case eInteger: return integer == o.integer;
        case eReal: return real == o.real;
        case eBoolean: return boolean == o.boolean;
        // Compares element by element through this operator, so an array holding an eOther item is
        // unequal even to its own copy.
        case eArray: return array == o.array;
        case eOther: return false;  // unmodelled values are never known to be equal
    }
    return false;
}

namespace {

// Owns a plist node.
struct PlistHolder {
    // Null when nothing is held. Freeing a node frees its whole tree, so only a root may be held
    // here, never a node that belongs to a dictionary or array.
    plist_t node = nullptr;
    PlistHolder() = default;
    explicit PlistHolder(plist_t n) : node(n) {}
    PlistHolder(const PlistHolder&) = delete;
    PlistHolder& operator=(const PlistHolder&) = delete;
    PlistHolder(PlistHolder&& o) noexcept : node(o.node) { o.node = nullptr; }
    PlistHolder& operator=(PlistHolder&& o) noexcept {
        if (this != &o) {
            // The old tree is freed before the new one is taken over, and the source is emptied so
            // that the node is freed once.
            reset();
            node = o.node;
            o.node = nullptr;
        }
        return *this;
    }
    ~PlistHolder() { reset(); }
    void reset() {
        if (node) plist_free(node);
        node = nullptr;
    }
};

// Copies the node's content; the node stays with its owner.
PropertyValue fromNode(plist_t node) {
    PropertyValue v;
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            v = PropertyValue::makeString(s ? s : "");
            // libplist allocates the text for the caller.
            std::free(s);
            break;
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Undoes the cast in toNode(): -1 is stored as 18446744073709551615 and comes back as
            // -1.
            v = PropertyValue::makeInteger(static_cast<int64_t>(u));
            break;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            v = PropertyValue::makeReal(d);
            break;
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            v = PropertyValue::makeBoolean(b != 0);
            break;
        }
        case PLIST_ARRAY: {
            std::vector<PropertyValue> items;
            const uint32_t n = plist_array_get_size(node);
            // The items remain the array's property. One of an unmodelled type becomes an eOther
            // element, so the positions of the others are kept.
            for (uint32_t i = 0; i < n; ++i) items.push_back(fromNode(plist_array_get_item(node, i)));
            v = PropertyValue::makeArray(std::move(items));
            break;
        }
        default: break;  // eOther
    }
    return v;
}

// Null for eOther (and arrays holding one): such values cannot be written.
plist_t toNode(const PropertyValue& v) {
    // The caller owns the returned node.
    switch (v.type) {
        case PropertyValue::eString: return plist_new_string(v.string.c_str());
        case PropertyValue::eInteger: return plist_new_uint(static_cast<uint64_t>(v.integer));
        case PropertyValue::eReal: return plist_new_real(v.real);
        case PropertyValue::eBoolean: return plist_new_bool(v.boolean ? 1 : 0);
        case PropertyValue::eArray: {
            plist_t a = plist_new_array();
            for (const PropertyValue& item : v.array) {
                plist_t n = toNode(item);
                // One item that cannot be written gives up the whole array rather than shortening
                // it. Freeing the array also frees the items already appended, which it took over.
                if (!n) {
                    plist_free(a);
                    return nullptr;
                }
                plist_array_append_item(a, n);
            }
            return a;
        }
        case PropertyValue::eOther: break;
    }
    return nullptr;
}

// synchronize() depends on the difference: a missing file may be created, an unreadable one is
// left alone, and a corrupt one, which was read but is too large or no dictionary, is moved aside
// before writing.
enum class eLoad { eLoaded, eMissing, eUnreadable, eCorrupt };

// Property lists larger than this are not preference files.
constexpr std::size_t kMaxFileSize = 64u << 20;

eLoad loadFile(const std::string& path, PlistHolder& out) {
    // Callers get a usable dictionary in every outcome; it stays empty unless a file with content
    // was loaded.
    out = PlistHolder(plist_new_dict());
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (!f) return errno == ENOENT || errno == ENOTDIR ? eLoad::eMissing : eLoad::eUnreadable;
    std::string data;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        data.append(buffer, n);
        // Checked after each block, so memory use ends at most one block beyond the limit,
        // whatever the file's size.
        if (data.size() > kMaxFileSize) {
            ok = false;
            break;
        }
        // A short read is either the end of the file or an error, and ferror() tells which.
        if (n < sizeof buffer) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) return data.size() > kMaxFileSize ? eLoad::eCorrupt : eLoad::eUnreadable;
    // An empty file is an empty domain (a key opened with "create" makes one).
    if (data.empty()) return eLoad::eLoaded;
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    // A well-formed property list can also have an array or a string at its root, which is of no
    // use as a domain.
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        if (root) plist_free(root);
        return eLoad::eCorrupt;
    }
    out = PlistHolder(root);
    return eLoad::eLoaded;
}

void reportCorrupt(const std::string& path) {
    std::fprintf(stderr, "Preferences: %s is not a property list; its values are ignored\n", path.c_str());
}

// Replaces the file with the dictionary; a write that waits for the disk waits for the rename
// too, so that the new file, not an empty one, is what a crash or a power cut leaves.
bool writeDictionary(const std::string& path, plist_t dict, bool waitForDisk) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    if (!xml) return false;
    // The view refers to libplist's buffer, so the file has to be written before the buffer is
    // freed.
    const bool ok = writeFileAtomically(path, std::string_view(xml, length), waitForDisk ? eDurable : eNoSync);
    plist_to_xml_free(xml);
    return ok;
}

// values already contains the pending changes, so readers see them at once; pending is kept
// separately so that they can be applied again to a newer state of the file.
struct Domain {
    PlistHolder values;  // a dictionary
    bool loaded = false;
    // Changes not yet on disk: key -> new value, or null node for a removal.
    std::map<std::string, PlistHolder> pending;
};

// Guards s_domains and what its entries hold. domainFor() does not lock and expects its caller to
// have done so.
std::recursive_mutex s_mutex;
// A std::map keeps its elements in place when others are added, so a pointer from domainFor()
// stays good until removeDomainFile() erases the entry.
std::map<std::string, Domain> s_domains;  // by file path

// The name becomes part of a file name: a slash could lead out of the preferences folder, and a
// NUL would cut the path short.
bool isSafeDomainName(const std::string& d) {
    return !d.empty() && d != "." && d != ".." && d.find('/') == std::string::npos &&
           d.find('\0') == std::string::npos;
}

// The cache entry of the file, loaded on first use; null when the domain has no file.
Domain* domainFor(const std::string& domain, Preferences::eScope scope) {
    const std::string path = Preferences::domainFilePath(domain, scope);
    if (path.empty()) return nullptr;
    // The path is the key, so one domain name in two scopes with different folders has two
    // separate entries.
    Domain& d = s_domains[path];
    if (!d.loaded) {
        if (loadFile(path, d.values) == eLoad::eCorrupt) reportCorrupt(path);
        // Set after a failed load too: the domain then counts as empty and the file is not tried
        // again until synchronize().
        d.loaded = true;
    }
    return &d;
}

void applyTo(plist_t dict, const std::string& key, plist_t value) {
    // The dictionary takes ownership of what it is given, so it gets a copy and the pending node
    // remains usable.
    if (value) plist_dict_set_item(dict, key.c_str(), plist_copy(value));
    else plist_dict_remove_item(dict, key.c_str());
}

}  // namespace

namespace Preferences {

std::string preferencesFolder(eScope scope) {
    const auto folders = searchPathForDirectoriesInDomains(
        eLibraryPreferencesDirectory, scope == eCurrentUserAnyHost ? eNSUserDomainMask : eNSLocalDomainMask);
    return folders.empty() ? std::string() : folders.front();
}

std::string domainFilePath(const std::string& domain, eScope scope) {
    // An empty path is the sign for "no file" that domainFor() and removeDomainFile() test for.
    if (!isSafeDomainName(domain)) return std::string();
    const std::string folder = preferencesFolder(scope);
    return folder.empty() ? std::string() : folder + "/" + domain + ".plist";
}

bool ensurePreferencesFolder(eScope scope) {
    const std::string folder = preferencesFolder(scope);
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The outcome is judged by what exists now, so a folder that was already there counts as
    // success.
    return std::filesystem::is_directory(folder, ec);
}

std::optional<PropertyValue> copyValue(const std::string& domain, const std::string& key, eScope scope) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    Domain* d = domainFor(domain, scope);
    if (!d) return std::nullopt;
    // The node still belongs to the cached dictionary; the caller receives a copy that later
    // changes do not touch.
    plist_t node = plist_dict_get_item(d->values.node, key.c_str());
    if (!node) return std::nullopt;
    return fromNode(node);
}

void setValue(const std::string& domain, const std::string& key, const PropertyValue* value, eScope scope) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    Domain* d = domainFor(domain, scope);
    if (!d) return;
    PlistHolder node;
    if (value) {
        node = PlistHolder(toNode(*value));
        // A value that cannot be written is ignored, and the key keeps its present value. A null
        // pointer skips this and leaves a null node, which means removal.
        if (!node.node) return;
    }
    // Must come before the next line, which moves the node away. A later change to the same key
    // replaces the pending one.
    applyTo(d->values.node, key, node.node);
    d->pending[key] = std::move(node);
}

bool copyKeyList(const std::string& domain, eScope scope, std::vector<std::string>& keys) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    keys.clear();
    Domain* d = domainFor(domain, scope);
    if (!d) return false;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(d->values.node, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(d->values.node, it, &key, &value);
        // A null key marks the end. Keys are allocated for the caller, while the values belong to
        // the dictionary.
        if (!key) break;
        keys.emplace_back(key);
        std::free(key);
    }
    std::free(it);
    // A domain without keys is answered like one that does not exist.
    return !keys.empty();
}

bool synchronize(const std::string& domain, eScope scope, bool waitForDisk) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    const std::string path = domainFilePath(domain, scope);
    Domain* d = domainFor(domain, scope);
    if (!d) return false;
    PlistHolder fresh;
    const eLoad state = loadFile(path, fresh);
    // A file that exists but cannot be read is neither overwritten nor forgotten.
    if (state == eLoad::eUnreadable) return false;
    if (state == eLoad::eCorrupt) reportCorrupt(path);
    // If the file held a=1 and b=2, another process has since stored b=3, and a=5 is pending here,
    // the result is a=5 and b=3.
    for (const auto& [key, value] : d->pending) applyTo(fresh.node, key, value.node);
    bool ok = true;
    // With nothing pending the file is not written, and the call only refreshes the cached values.
    if (!d->pending.empty()) {
        if (state == eLoad::eMissing) ok = ensurePreferencesFolder(scope);
        // The unreadable original is kept for whoever wants to look at it.
        if (ok && state == eLoad::eCorrupt) std::rename(path.c_str(), (path + ".corrupt").c_str());
        ok = ok && writeDictionary(path, fresh.node, waitForDisk);
        // After a failed write the changes stay pending, and the next call tries them again.
        if (ok) d->pending.clear();
    }
    // Taken over after a failed write as well, so readers go on seeing the changes made here.
    d->values = std::move(fresh);
    return ok;
}

bool removeDomainFile(const std::string& domain, eScope scope) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    const std::string path = domainFilePath(domain, scope);
    if (path.empty()) return false;
    // Drops the pending changes with the entry; otherwise a later synchronize() would create the
    // file again from them.
    s_domains.erase(path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // Looks at the link itself, so a dangling symbolic link counts as still there. A file that
    // never existed counts as removed.
    return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace Preferences

bool readPropertyListDictionary(const std::string& path, bool& exists,
                                std::vector<std::pair<std::string, PropertyValue>>& out) {
    out.clear();
    PlistHolder dict;
    const eLoad state = loadFile(path, dict);
    // True together with a false result means that a file is there but could not be read or is not
    // a dictionary.
    exists = state != eLoad::eMissing;
    if (state != eLoad::eLoaded) return false;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict.node, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict.node, it, &key, &value);
        if (!key) break;
        out.emplace_back(key, fromNode(value));
        std::free(key);
    }
    std::free(it);
    return true;
}

}  // namespace ZT::MACOS
