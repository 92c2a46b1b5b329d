#include "CFType_LINUX.h"

namespace ZT::MACOS {

namespace {
std::atomic<long> s_iLive{0};
}

CFTypeObject::CFTypeObject(eTypeID type) : m_eType(type) { s_iLive.fetch_add(1, std::memory_order_relaxed); }

// The count changes in the destructor, which runs in the module that made the object.
CFTypeObject::~CFTypeObject() { s_iLive.fetch_sub(1, std::memory_order_relaxed); }

void CFTypeObject::retain() { m_iRefCount.fetch_add(1, std::memory_order_relaxed); }

void CFTypeObject::release() {
    if (m_iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

long CFTypeObject::liveObjects() { return s_iLive.load(std::memory_order_relaxed); }

}  // namespace ZT::MACOS
