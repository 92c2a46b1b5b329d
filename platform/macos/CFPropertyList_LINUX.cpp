/*
 * Converts between the object types and libplist's node trees, and between those trees and
 * property list bytes. Writing goes from object to nodes to XML; reading goes from bytes to nodes
 * to objects. Both directions recurse through arrays and dictionaries, and one value that cannot
 * be converted makes the whole result null, never a partial one. The node tree is only a step on
 * the way and is freed before either outer function returns.
 */
#include "CFPropertyList_LINUX.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "CFArray_LINUX.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "CFString_LINUX.h"

namespace ZT::MACOS {

namespace {

// Releases an object at the end of a scope.
struct Owned {
    CFTypeRef p = nullptr;
    explicit Owned(CFTypeRef o) : p(o) {}
    ~Owned() { CFRelease(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // Hands the reference to the caller; clearing p keeps the destructor from releasing it as
    // well.
    CFTypeRef take() {
        CFTypeRef r = p;
        p = nullptr;
        return r;
    }
};

}  // namespace

// The caller owns the returned tree and must free it with plist_free, unless it is put into
// another node.
plist_t copyToPlist(CFTypeRef object) {
    if (!object) return nullptr;
    switch (object->typeID()) {
        case CFTypeObject::eString: {
            std::string utf8;
            static_cast<CFStringObject*>(object)->getBytes(eCFEncodingUTF8, 0, utf8);
            return plist_new_string(utf8.c_str());
        }
        case CFTypeObject::eData: {
            auto* d = static_cast<CFDataObject*>(object);
            return plist_new_data(reinterpret_cast<const char*>(d->bytes()), d->length());
        }
        case CFTypeObject::eNumber: {
            auto* n = static_cast<CFNumberObject*>(object);
            int64_t i = 0;
            // For an integer getInteger always succeeds; it is called here to fill i.
            if (n->isFloat() || !n->getInteger(i)) return plist_new_real(n->getFloat());
            // -1 goes in as 0xFFFFFFFFFFFFFFFF, and the cast in createFromPlist turns that back
            // into -1.
            return plist_new_uint(uint64_t(i));  // libplist keeps signed values in two's complement
        }
        case CFTypeObject::eArray: {
            auto* a = static_cast<CFArrayObject*>(object);
            // Plain pointers carry no type to convert by.
            if (!a->holdsObjects()) return nullptr;
            plist_t node = plist_new_array();
            for (size_t i = 0; i < a->count(); ++i) {
                plist_t item = copyToPlist(a->objectAt(i));
                if (!item) {
                    // Frees the items already appended too, since the array node owns them.
                    plist_free(node);
                    return nullptr;
                }
                // The node takes over the item, so it must not be freed separately.
                plist_array_append_item(node, item);
            }
            return node;
        }
        case CFTypeObject::eDictionary: {
            auto* d = static_cast<CFDictionaryObject*>(object);
            plist_t node = plist_new_dict();
            for (size_t i = 0; i < d->count(); ++i) {
                plist_t item = copyToPlist(d->valueAt(i));
                if (!item) {
                    plist_free(node);
                    return nullptr;
                }
                plist_dict_set_item(node, d->keyAt(i).c_str(), item);
            }
            return node;
        }
    }
    return nullptr;
}

// Returns a new reference that the caller must release; the node stays the caller's.
CFTypeRef createFromPlist(plist_t node) {
    if (!node) return nullptr;
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            const std::string text = s ? s : "";
            std::free(s);
            return CFStringObject::createWithBytes(text.data(), text.size(), eCFEncodingUTF8);
        }
        case PLIST_DATA: {
            char* p = nullptr;
            uint64_t n = 0;
            plist_get_data_val(node, &p, &n);
            CFTypeRef d = CFDataObject::create(p, size_t(n));
            // The data object has its own copy, so libplist's buffer can go.
            std::free(p);
            return d;
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return CFNumberObject::createInteger(int64_t(u));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return CFNumberObject::createFloat(v);
        }
        case PLIST_ARRAY: {
            const uint32_t n = plist_array_get_size(node);
            std::vector<CFTypeRef> items;
            bool ok = true;
            for (uint32_t i = 0; i < n && ok; ++i) {
                // The item node still belongs to the array node and is not freed here.
                CFTypeRef item = createFromPlist(plist_array_get_item(node, i));
                ok = item != nullptr;
                if (item) items.push_back(item);
            }
            CFTypeRef a = ok ? CFArrayObject::createWithObjects(items.data(), items.size()) : nullptr;
            // The array has retained each item for itself, so the references from createFromPlist
            // are dropped here. On failure this destroys the items made so far.
            for (CFTypeRef item : items) item->release();
            return a;
        }
        case PLIST_DICT: {
            Owned dict(CFDictionaryObject::create());
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool ok = true;
            while (ok) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // A null value marks the end of the dictionary, and ok is still true then.
                if (!value) {
                    std::free(key);
                    break;
                }
                // setValue retains the value, so this reference can end with each turn of the
                // loop.
                Owned item(createFromPlist(value));
                ok = item.p != nullptr && key != nullptr;
                if (ok) static_cast<CFDictionaryObject*>(dict.p)->setValue(key, item.p);
                std::free(key);
            }
            std::free(it);
            // On failure the dictionary stays in its Owned and is released with the values set so
            // far.
            return ok ? dict.take() : nullptr;
        }
        // Other node types, such as booleans and dates, have no object here, so a list containing
        // one is refused as a whole.
        default: return nullptr;
    }
}

bool writeXmlPropertyList(CFTypeRef object, std::string& xml) {
    plist_t node = copyToPlist(object);
    if (!node) return false;
    char* text = nullptr;
    uint32_t n = 0;
    plist_to_xml(node, &text, &n);
    plist_free(node);
    if (!text) return false;
    xml.assign(text, n);
    plist_to_xml_free(text);
    return true;
}

CFTypeRef createFromPropertyListBytes(const std::string& bytes) {
    // libplist takes a 32-bit length; a larger size would be cut by the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    plist_t node = nullptr;
    // Recognises XML and binary lists by itself; node stays null when the bytes cannot be parsed.
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &node);
    if (!node) return nullptr;
    CFTypeRef object = createFromPlist(node);
    plist_free(node);
    return object;
}

}  // namespace ZT::MACOS
