#pragma once
// The 16-byte identity of a container item, stored as u32, u16, u16 and eight bytes.
#include <cstdint>
#include <string>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class ItemUuid {
public:
    // A fresh random identity from a fast generator kept per thread.
    ItemUuid();
    // The value as first word, every other byte 0.
    explicit ItemUuid(uint32_t value) noexcept : m_uData1(value) {}

    void write(ZT::GP::Stream& stream) const;
    void read(ZT::GP::Stream& stream);

    // "d1 d2 d3 t0 t1 ... t7" in unsigned decimal.
    void exportString(std::string& out) const;

    bool operator==(const ItemUuid& other) const noexcept;

    uint32_t m_uData1 = 0;
    uint16_t m_uData2 = 0;
    uint16_t m_uData3 = 0;
    uint8_t m_aData4[8] = {};
};

}  // namespace ZT::SOUND
