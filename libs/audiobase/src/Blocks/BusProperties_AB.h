#pragma once
// Description of one bus, and the bus type <-> channel count tables every conversion uses.
#include <cstdint>
#include <string>

namespace ZT::AB {

struct BusProperties {
    // 0 no name; 1 the number only; 2, 3, 4+ the short, medium and long prefix.
    int32_t m_iNameLengthHint = 0;
    std::string m_sName;
    uint32_t m_iBusType = 0;
};

// 0..9 -> 0,1,2,3,3,4,5,6,7,8; anything else 8.
uint32_t channelsOfBusType(uint32_t busType);
// 0..8 -> 0,1,2,3,5,6,7,8,9; more than 8 -> 255.
uint32_t busTypeOfChannels(uint32_t channels);

}  // namespace ZT::AB
