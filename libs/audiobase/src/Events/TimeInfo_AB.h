#pragma once
// Transport state of one block, filled by the host adapter.
#include <cstdint>

#include "BeatTickTime_AB.h"

namespace ZT::AB {

struct TimeInfo {
    enum eFlags : uint32_t {
        ePlaying = 2,
        eCycleActive = 4,
        eBarStartValid = 0x800,
        eCycleValid = 0x1000,
        eTimeSigValid = 0x2000,
    };

    uint32_t m_iFlags = 0;
    BeatTickTime m_position;  // song position at the first frame of the block
    float m_fTempo = 120.f;   // BPM
    BeatTickTime m_barStart;
    BeatTickTime m_cycleStart;
    BeatTickTime m_cycleEnd;
    uint32_t m_iNumerator = 4;
    uint32_t m_iDenominator = 4;
    uint64_t m_iReserved1 = 0;
    uint32_t m_iReserved2 = 1;
};

}  // namespace ZT::AB
