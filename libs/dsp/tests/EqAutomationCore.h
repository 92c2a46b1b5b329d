#pragma once
// The equaliser core as Mirel EQ drives it, for automation checks: smoothing off, the change
// fade on while live, and each pass filter switched on with a frequency above 0 and off at 0.
// A setting holds the sixteen slots (the two switches' places ignored) and the bank last.
#include "AutomationBound.h"
#include "G_EQ_DSP.h"

#include <memory>

namespace ZT::TEST::AUTOMATION {

class EqCore : public Core {
public:
    static constexpr std::size_t kValues = 17;
    static constexpr std::size_t kBank = 16;

    EqCore(double rate, const Setting& s, bool live) {
        using ZT::DSP::CSL::G_EQ;
        m_eq.onInit();
        m_eq.setNumInputChannels(2);
        m_eq.setNumOutputChannels(2);
        m_eq.onSetSampleRate(static_cast<float>(rate), 4096);
        m_eq.setParameterSmoothing(false);
        m_eq.setChangeCrossfade(live);
        set(s);
        m_eq.onReset();
        m_eq.onResume();
    }

    void set(const Setting& s) override {
        using ZT::DSP::CSL::G_EQ;
        if (s.size() < kValues) return;
        if (s[kBank] != m_last[kBank]) m_eq.setParameter(G_EQ::EQ_Mode, s[kBank]);
        for (unsigned int k = 0; k < G_EQ::kNumSlots; ++k) {
            if (k == G_EQ::HPF_On || k == G_EQ::LPF_On || s[k] == m_last[k]) continue;
            if (k == G_EQ::HPF_Freq || k == G_EQ::LPF_Freq) {
                const unsigned int on = k == G_EQ::HPF_Freq ? G_EQ::HPF_On : G_EQ::LPF_On;
                const float want = s[k] != 0.0f ? 1.0f : 0.0f;
                if (m_eq.getParameter(on) != want) m_eq.setParameter(on, want);
            }
            m_eq.setParameter(k, s[k]);
        }
        m_last = s;
    }

    void process(float* const* io, unsigned int frames) override { m_eq.processAudio(io, io, frames, nullptr, 0); }

    static CoreMaker maker(double rate) {
        return [rate](const Setting& s, bool live) { return std::make_unique<EqCore>(rate, s, live); };
    }

private:
    ZT::DSP::CSL::G_EQ m_eq{false};
    Setting m_last = Setting(kValues, -1.0f);
};

}  // namespace ZT::TEST::AUTOMATION
