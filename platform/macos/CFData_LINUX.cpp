/*
 * Copies the caller's bytes into the new object, so the source buffer may go afterwards.
 */
#include "CFData_LINUX.h"

namespace ZT::MACOS {

CFDataObject* CFDataObject::create(const void* pBytes, size_t nBytes) {
    const auto* p = static_cast<const uint8_t*>(pBytes);
    return new CFDataObject(p && nBytes ? std::vector<uint8_t>(p, p + nBytes) : std::vector<uint8_t>());
}

}  // namespace ZT::MACOS
