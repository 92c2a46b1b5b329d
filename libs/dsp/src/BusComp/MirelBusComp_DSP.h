#pragma once

#include "G_BusComp_DSP.h"
#include "IDSPCoreToEffectBaseAdapter_DSP.h"

namespace ZT::MIRELBUSCOMP::DSP {

// The bus-compressor plug-in's DSP object (64-byte aligned through EffectBase). The stepped
// controls arrive as integer steps 0..5 and reach the core as step / 5.
class MirelBusComp : public ZT::DSP::IDSPCoreToEffectBaseAdapter<ZT::DSP::CSL::G_BusComp> {
public:
    using Core = ZT::DSP::CSL::G_BusComp;

    void setParameter(unsigned int index, float value) { m_core.setParameter(index, value); }
    void setAttack(int step) { m_core.setParameter(Core::Attack, stepToValue(step)); }
    void setRelease(int step) { m_core.setParameter(Core::Release, stepToValue(step)); }
    void setRatio(int step) { m_core.setParameter(Core::Ratio, stepToValue(step)); }
    // Placeholder parameter: changes nothing.
    void setDummy(bool) {}
    // Channel 0's meter while the effect runs or fades out, else 0. Polled by the editor.
    float getVUMeter() const {
        const int state = getRunState();
        if (state == eSuspending || state == eRunning) return m_core.getParameter(Core::VUMeter);
        return 0.0f;
    }

    // 0..5 -> 0.0, 0.2 .. 1.0; any other step -> -1.0, which the core clamps to step 0.
    static float stepToValue(int step) {
        static constexpr float kValues[6] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
        return step >= 0 && step <= 5 ? kValues[step] : -1.0f;
    }
};

} // namespace ZT::MIRELBUSCOMP::DSP
