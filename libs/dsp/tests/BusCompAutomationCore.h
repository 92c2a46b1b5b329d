#pragma once
// Mirel Bus Comp's core as the product drives it, for automation checks: main pair and sidechain
// pair in, two outputs, meter link on; stepped controls and switches arrive as a host sends them.
#include "AutomationBound.h"
#include "G_BusComp_DSP.h"
#include "MirelBusComp_DSP.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ZT::TEST::AUTOMATION::BUSCOMP {

using ZT::DSP::CSL::G_BusComp;
using ZT::MIRELBUSCOMP::DSP::MirelBusComp;
namespace A = ZT::TEST::AUTOMATION;

// The product's controls in the order a Setting holds them, each as the host sends it (0..1).
enum Control : unsigned int { Threshold, Makeup, Attack, Release, Ratio, Link, Sidechain, Output, Dry, kControls };
constexpr unsigned int kCoreIndex[kControls] = {G_BusComp::Threshold, G_BusComp::Makeup,    G_BusComp::Attack,
                                                G_BusComp::Release,   G_BusComp::Ratio,     G_BusComp::Link,
                                                G_BusComp::Sidechain, G_BusComp::Output,    G_BusComp::DryLevel};
inline const char* const kNames[kControls] = {"threshold", "makeup", "attack", "release", "ratio", "link", "sidechain", "output", "dry"};
inline bool isStep(unsigned int c) { return c == Attack || c == Release || c == Ratio; }
inline bool isSwitch(unsigned int c) { return c == Link || c == Sidechain; }

// What a host hands over for x in 0..1: a stepped control the nearest step / 5, a switch 0 or 1.
inline float hostValue(unsigned int c, float x) {
    if (isStep(c)) return std::round(x * 5.0f) / 5.0f;
    if (isSwitch(c)) return x > 0.5f ? 1.0f : 0.0f;
    return x;
}

// The core as the product drives it: 4 inputs (main pair, sidechain pair), 2 outputs, meter link
// on; a stepped control reaches it as MirelBusComp's setters send it.
class BusCompCore : public A::Core {
public:
    BusCompCore(const A::Setting& s, double rate) {
        m_core.setNumInputChannels(4);
        m_core.setNumOutputChannels(2);
        m_core.setMeterLink(true);
        apply(s, true);
        m_core.onInit();
        m_core.onSetSampleRate(static_cast<float>(rate), 128);
        m_core.onResume();
    }
    void set(const A::Setting& s) override { apply(s, false); }
    void process(float* const* io, unsigned int frames) override {
        m_core.processAudio(io, io, frames, nullptr, 0);
        // The sidechain pair is input only: cleared, it adds nothing to the peaks compared.
        for (unsigned int ch = 2; ch < 4; ++ch) std::fill(io[ch], io[ch] + frames, 0.0f);
    }

private:
    void apply(const A::Setting& s, bool all) {
        for (unsigned int c = 0; c < kControls; ++c) {
            if (!all && s[c] == m_last[c]) continue;
            const float v = isStep(c) ? MirelBusComp::stepToValue(static_cast<int>(std::lround(s[c] * 5.0f))) : s[c];
            m_core.setParameter(kCoreIndex[c], v);
        }
        m_last = s;
    }
    G_BusComp m_core;
    A::Setting m_last;
};

inline A::CoreMaker maker(double rate) {
    return [rate](const A::Setting& s, bool) { return std::make_unique<BusCompCore>(s, rate); };
}

}  // namespace ZT::TEST::AUTOMATION::BUSCOMP
