#pragma once
// Stand-in for immutable Core Foundation arrays. An array of objects retains its values and
// releases them with itself; an array of plain pointers (no callbacks) only holds them.
#include <cstddef>
#include <vector>

#include "CFType_LINUX.h"

namespace ZT::MACOS {

class CFArrayObject : public CFTypeObject {
public:
    static constexpr eTypeID kTypeID = eArray;

    // New array (count 1) of the objects, each retained; null entries are refused (null result).
    static CFArrayObject* createWithObjects(const CFTypeRef* pValues, size_t n);
    // New array of plain pointers, neither retained nor released.
    static CFArrayObject* createWithPointers(const void* const* pValues, size_t n);

    size_t count() const { return m_values.size(); }
    bool holdsObjects() const { return m_bObjects; }
    // Not retained: valid while the array lives. Null past the end.
    const void* valueAt(size_t i) const { return i < m_values.size() ? m_values[i] : nullptr; }
    CFTypeRef objectAt(size_t i) const {
        return m_bObjects && i < m_values.size() ? static_cast<CFTypeRef>(const_cast<void*>(m_values[i])) : nullptr;
    }

private:
    CFArrayObject(std::vector<const void*> values, bool objects)
        : CFTypeObject(eArray), m_values(std::move(values)), m_bObjects(objects) {}
    ~CFArrayObject() override;

    std::vector<const void*> m_values;
    bool m_bObjects;
};

using CFArrayRef = CFArrayObject*;

}  // namespace ZT::MACOS
