/*
 * Builds arrays that either own references to their values or merely hold pointers; m_bObjects,
 * fixed at creation, decides whether the destructor releases.
 */
#include "CFArray_LINUX.h"

namespace ZT::MACOS {

CFArrayObject* CFArrayObject::createWithObjects(const CFTypeRef* pValues, size_t n) {
    std::vector<const void*> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (!pValues || !pValues[i]) return nullptr;
        values.push_back(pValues[i]);
    }
    // Retaining starts only after every entry has passed the null check, so a refused array leaves
    // no count to undo.
    for (const void* v : values) static_cast<CFTypeRef>(const_cast<void*>(v))->retain();
    return new CFArrayObject(std::move(values), true);
}

CFArrayObject* CFArrayObject::createWithPointers(const void* const* pValues, size_t n) {
    return new CFArrayObject(pValues && n ? std::vector<const void*>(pValues, pValues + n) : std::vector<const void*>(), false);
}

CFArrayObject::~CFArrayObject() {
    if (m_bObjects)
        for (const void* v : m_values) static_cast<CFTypeRef>(const_cast<void*>(v))->release();
}

}  // namespace ZT::MACOS
