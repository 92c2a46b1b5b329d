#pragma once
// What an Audio Unit instance is made with.
#include <cstdint>

#include "AUComponent_COREAUDIO.h"

namespace ZT::AB {

struct ConfigAU {
    AudioComponentInstance m_componentInstance = nullptr;  // the host's handle, opaque
    uint32_t m_iType = 0;
    uint32_t m_iSubtype = 0;
    uint32_t m_iNumInputs = 0;
    uint32_t m_iNumOutputs = 0;
    uint32_t m_iNumPrograms = 0;
};

}  // namespace ZT::AB
