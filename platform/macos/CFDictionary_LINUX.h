#pragma once
// Stand-in for mutable Core Foundation dictionaries with string keys: values are objects,
// retained while they are held. Keys keep the order in which they were first set.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "CFType_LINUX.h"

namespace ZT::MACOS {

class CFDictionaryObject : public CFTypeObject {
public:
    static constexpr eTypeID kTypeID = eDictionary;

    static CFDictionaryObject* create();

    // Retains the value and releases one it replaces; a null value removes the key.
    void setValue(const std::string& keyUtf8, CFTypeRef value);
    // Not retained: valid while the dictionary holds it. Null when the key is absent.
    CFTypeRef getValue(const std::string& keyUtf8) const;
    size_t count() const { return m_entries.size(); }
    const std::string& keyAt(size_t i) const { return m_entries[i].first; }
    CFTypeRef valueAt(size_t i) const { return m_entries[i].second; }

private:
    CFDictionaryObject() : CFTypeObject(eDictionary) {}
    ~CFDictionaryObject() override;

    std::vector<std::pair<std::string, CFTypeRef>> m_entries;
};

using CFDictionaryRef = CFDictionaryObject*;
using CFMutableDictionaryRef = CFDictionaryObject*;

}  // namespace ZT::MACOS
