#pragma once
// The bytes of one TrueType font file ("TTFd" resource), shared by every size opened from it.
#include <cstdint>
#include <memory>

namespace ZT::TGK::DETAIL {

class FontData {
public:
    int32_t getByteCount() const { return m_iByteCount; }
    const uint8_t* getBytes() const { return m_pBytes.get(); }
    void setBytes(std::unique_ptr<uint8_t[]> bytes, int32_t count)
    {
        m_pBytes = std::move(bytes);
        m_iByteCount = count;
    }

private:
    int32_t m_iByteCount = 0;
    std::unique_ptr<uint8_t[]> m_pBytes;
};

}  // namespace ZT::TGK::DETAIL
