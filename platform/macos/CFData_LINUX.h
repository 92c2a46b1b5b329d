#pragma once
// Stand-in for immutable Core Foundation data: a reference-counted copy of bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CFType_LINUX.h"

namespace ZT::MACOS {

class CFDataObject : public CFTypeObject {
public:
    static constexpr eTypeID kTypeID = eData;

    // New data (count 1) holding a copy of the bytes; null bytes make empty data.
    static CFDataObject* create(const void* pBytes, size_t nBytes);

    const uint8_t* bytes() const { return m_bytes.data(); }
    size_t length() const { return m_bytes.size(); }

private:
    explicit CFDataObject(std::vector<uint8_t> bytes) : CFTypeObject(eData), m_bytes(std::move(bytes)) {}
    ~CFDataObject() override = default;

    std::vector<uint8_t> m_bytes;
};

using CFDataRef = CFDataObject*;

}  // namespace ZT::MACOS
