#pragma once
// The common base of our Core Foundation stand-ins: a type id and an atomic reference count.
// Objects are made with a count of 1 and deleted at the last release. Tests read the count of
// one object and the number of objects alive in the module.
#include <atomic>
#include <cstdint>

namespace ZT::MACOS {

class CFTypeObject {
public:
    enum eTypeID : uint32_t { eString = 7, eData = 20, eNumber = 22, eArray = 19, eDictionary = 18 };

    eTypeID typeID() const { return m_eType; }
    void retain();
    void release();  // deletes at the last release
    long retainCount() const { return m_iRefCount.load(std::memory_order_relaxed); }

    // Objects alive in this module (any type).
    static long liveObjects();

protected:
    explicit CFTypeObject(eTypeID type);
    virtual ~CFTypeObject();
    CFTypeObject(const CFTypeObject&) = delete;
    CFTypeObject& operator=(const CFTypeObject&) = delete;

private:
    eTypeID m_eType;
    std::atomic<long> m_iRefCount{1};
};

using CFTypeRef = CFTypeObject*;
using CFPropertyListRef = CFTypeObject*;

// The object as the given type, or null when it is null or of another type.
template <class T>
T* cfCast(CFTypeRef object) {
    return object && object->typeID() == T::kTypeID ? static_cast<T*>(object) : nullptr;
}

// Null-tolerant retain and release.
inline CFTypeRef CFRetain(CFTypeRef object) {
    if (object) object->retain();
    return object;
}
inline void CFRelease(CFTypeRef object) {
    if (object) object->release();
}

}  // namespace ZT::MACOS
