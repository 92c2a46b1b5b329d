#pragma once
// Description of one parameter as the instrument gives it to the host adapters.
#include <cstdint>
#include <string>

namespace ZT::AB {

struct ParameterInfo {
    enum eKind : uint32_t { eContinuous = 0, eSwitch = 2 };

    int32_t m_iNameLengthHint = 0;  // set by the caller; the name is cut to this many characters
    std::string m_sName;
    std::string m_sUnitLabel;
    uint32_t m_iKind = eContinuous;
    bool m_bAutomatable = false;
    bool m_bFlag1 = false;
    bool m_bFlag2 = false;
    bool m_bFlag3 = false;
    uint32_t m_iComponentWord = 0;
    float m_fMin = 0.f;
    float m_fMax = 1.f;
    float m_fDefault = 0.5f;
    uint32_t m_iStepCount = 0;  // 0 continuous, 2 switch, 3+ stepped
    uint32_t m_iDisplayFlags = 0;
    uint32_t m_iComponentWord2 = 0;
    uint32_t m_iSwitchMarker = 0;
    int32_t m_iGroup = -1;
};

}  // namespace ZT::AB
