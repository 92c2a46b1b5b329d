#pragma once
#include <cstdint>

#include "AEffect_VST2.h"

namespace ZT::AB {

// Construction record of a VST 2 instance.
struct ConfigVST2 {
    audioMasterCallback m_hostCallback = nullptr;
    uint32_t m_iUniqueId = 0;
    uint32_t m_iNumPrograms = 0;
    uint32_t m_iNumParameters = 0;
    uint32_t m_iNumInputs = 0;
    uint32_t m_iNumOutputs = 0;
};

}  // namespace ZT::AB

namespace ZT::VST2 {
// The product name the adapter reports; each bundle sets it at load ("Mirel EQ").
extern const char* s_pProductName;
}  // namespace ZT::VST2
