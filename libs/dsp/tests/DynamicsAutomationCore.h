#pragma once
// Mirel Dynamics' core as the product drives it, for automation checks: main pair and sidechain
// pair in, two outputs, meter link on; switches arrive as 0 or 1.
#include "AutomationBound.h"
#include "E_Dynamics_DSP.h"

#include <algorithm>
#include <memory>
#include <string>

namespace ZT::TEST::AUTOMATION::DYNAMICS {

using ZT::DSP::CSL::E_Dynamics;
namespace A = ZT::TEST::AUTOMATION;

// The product's controls in its registration order, each as the host sends it (0..1).
struct Control {
    const char* id;
    unsigned int core;
    bool isSwitch;
    float init;  // the product's default
};
inline const Control kControls[] = {
    {"C1", E_Dynamics::KneeType, true, 0.0f},         {"C3", E_Dynamics::ThresholdComp, false, 0.33333334f},
    {"C2", E_Dynamics::Ratio, false, 0.774f},         {"C4", E_Dynamics::AtkModeComp, true, 0.0f},
    {"C6", E_Dynamics::ReleaseComp, false, 0.0f},     {"C5", E_Dynamics::RelMode, true, 0.0f},
    {"W16", E_Dynamics::Output, false, 0.80442f},     {"D15", E_Dynamics::Dry, false, 0.80442f},
    {"L14", E_Dynamics::Link, true, 1.0f},            {"I12", E_Dynamics::Boost, true, 0.0f},
    {"G7", E_Dynamics::Mode, true, 0.0f},             {"G9", E_Dynamics::ThresholdGE, false, 0.75f},
    {"G8", E_Dynamics::Range, false, 0.0f},           {"G10", E_Dynamics::AtkModeGE, true, 0.0f},
    {"G11", E_Dynamics::ReleaseGE, false, 0.5f},      {"S13", E_Dynamics::SCMode, true, 0.0f},
};
inline constexpr unsigned int kCount = sizeof(kControls) / sizeof(kControls[0]);

inline unsigned int controlOf(const std::string& id) {
    for (unsigned int c = 0; c < kCount; ++c)
        if (id == kControls[c].id) return c;
    return kCount;
}

// What a host hands over for x in 0..1: a switch 0 or 1, anything else as it is.
inline float hostValue(unsigned int c, float x) { return kControls[c].isSwitch ? (x > 0.5f ? 1.0f : 0.0f) : x; }

inline A::Setting defaults() {
    A::Setting s(kCount);
    for (unsigned int c = 0; c < kCount; ++c) s[c] = kControls[c].init;
    return s;
}

// The core as Mirel Dynamics drives it: main pair and sidechain pair in, 2 out, meter link on.
class DynamicsCore : public A::Core {
public:
    DynamicsCore(const A::Setting& s, double rate) {
        m_core.setMeterLink(true);
        apply(s, true);
        m_core.onInit();
        m_core.onSetSampleRate(static_cast<float>(rate), 128);
    }
    void set(const A::Setting& s) override { apply(s, false); }
    void process(float* const* io, unsigned int frames) override {
        m_core.processAudio(io, io, frames, nullptr, 0);
        // The sidechain pair is input only: cleared, it adds nothing to the peaks compared.
        for (unsigned int ch = 2; ch < 4; ++ch) std::fill(io[ch], io[ch] + frames, 0.0f);
    }

private:
    void apply(const A::Setting& s, bool all) {
        for (unsigned int c = 0; c < kCount; ++c)
            if (all || s[c] != m_last[c]) m_core.setParameter(kControls[c].core, s[c]);
        m_last = s;
    }
    E_Dynamics m_core;
    A::Setting m_last;
};

inline A::CoreMaker maker(double rate) {
    return [rate](const A::Setting& s, bool) { return std::make_unique<DynamicsCore>(s, rate); };
}

}  // namespace ZT::TEST::AUTOMATION::DYNAMICS
