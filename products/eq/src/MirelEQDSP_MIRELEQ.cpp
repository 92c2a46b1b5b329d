#include "MirelEQDSP_MIRELEQ.h"

namespace ZT::MIRELEQ::DSP {

using ZT::DSP::CSL::G_EQ;

MirelEQ::MirelEQ() : IDSPCoreToEffectBaseAdapter<G_EQ>(true) {
    m_core.setParameterSmoothing(false);
    // Without smoothing every host change is a step of the coefficients; the fade keeps the
    // step's ringing from being heard.
    m_core.setChangeCrossfade(true);
    m_core.setNumInputChannels(2);
    m_core.setNumOutputChannels(2);
}

void MirelEQ::setParameter(unsigned int index, float value) {
    if (index == G_EQ::HPF_Freq || index == G_EQ::LPF_Freq) {
        const unsigned int onSlot = index == G_EQ::HPF_Freq ? G_EQ::HPF_On : G_EQ::LPF_On;
        const float on = m_core.getParameter(onSlot);
        if (value != 0.0f && on == 0.0f)
            m_core.setParameter(onSlot, 1.0f);
        else if (value == 0.0f && on != 0.0f)
            m_core.setParameter(onSlot, 0.0f);
    }
    m_core.setParameter(index, value);
}

}  // namespace ZT::MIRELEQ::DSP
