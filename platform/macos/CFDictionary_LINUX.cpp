/*
 * Keeps entries in a vector searched from the front, holding one reference per value.
 */
#include "CFDictionary_LINUX.h"

#include <algorithm>

namespace ZT::MACOS {

CFDictionaryObject* CFDictionaryObject::create() { return new CFDictionaryObject(); }

CFDictionaryObject::~CFDictionaryObject() {
    for (auto& e : m_entries) e.second->release();
}

void CFDictionaryObject::setValue(const std::string& keyUtf8, CFTypeRef value) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == keyUtf8; });
    if (!value) {
        if (it != m_entries.end()) {
            // The entry leaves the vector before the release, which may destroy the value.
            CFTypeRef old = it->second;
            m_entries.erase(it);
            old->release();
        }
        return;
    }
    // Retaining comes before the release of the old value, so setting the value already held
    // cannot destroy it in between.
    value->retain();
    if (it == m_entries.end()) {
        m_entries.emplace_back(keyUtf8, value);
    } else {
        CFTypeRef old = it->second;
        it->second = value;
        old->release();
    }
}

CFTypeRef CFDictionaryObject::getValue(const std::string& keyUtf8) const {
    for (const auto& e : m_entries)
        if (e.first == keyUtf8) return e.second;
    return nullptr;
}

}  // namespace ZT::MACOS
