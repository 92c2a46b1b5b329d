// The bus compressor's value texts. Each shows the setting the core applies: the threshold in
// dBFS as the core compares against it (with the ratio step's compensation), the makeup gain
// from its design curve, and for the stepped controls the table entry of the step the core
// uses, found with the same rounding as the parameter (step = nearest of 5 x value).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Component_EFK.h"
#include "IComponentAudio_EFK.h"
#include "MirelBusCompAU_MIRELBUSCOMP.h"
#include "MirelBusComp_DSP.h"
#include "ParameterTable_MIRELBUSCOMP.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

namespace {

using ZT::DSP::CSL::G_BusComp;

// The core of the component. Texts compute what the core applies for the value they are given
// (the host's value, which the core may receive only at the next block) from the core's fixed
// curves, never from its settings, which the audio thread writes.
const G_BusComp* coreOf(const ZT::EFK::COMP::Component* component) {
    if (!component || !component->getAudio()) return nullptr;
    const auto* dsp = static_cast<const ZT::MIRELBUSCOMP::DSP::MirelBusComp*>(component->getAudio()->getDSPCore());
    return dsp ? &dsp->getCore() : nullptr;
}

double naturalValue(const G_BusComp& core, unsigned int index, float value) {
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return core.getParam(index).actualValueAt(double(v));
}

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The ratio step the Ratio parameter holds (its value is atomic; the host thread sets it).
int ratioStepOf(ZT::EFK::COMP::Component* component) {
    auto* au = static_cast<MirelBusCompAU*>(component->getAudio());
    for (const ParamDef& d : kParams)
        if (d.kind == Kind::eStep && d.coreIndex == int(G_BusComp::Ratio))
            if (const auto* a = au->getStepAdaptor(d)) return a->getRealValue(nullptr);
    return 0;
}

int stepOf(float value) {
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return ZT::EFK::COMP::roundToNearestInt(v * float(kNumSteps - 1));
}

}  // namespace

// The level at which reduction starts: the threshold setting plus the compensation of the ratio
// step the Ratio parameter holds.
void getParamThresholdString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_BusComp* core = coreOf(c);
    if (!core) return;
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    out = format("%2.1f dB", core->thresholdDbAt(v, MirelBusCompAU::BusCompDSP::stepToValue(ratioStepOf(c))));
}

void getParamMakeupString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_BusComp* core = coreOf(c);
    if (!core) return;
    // The core's makeup gain is 10^(curve value / 20); its level in dB is the curve value.
    const double gain = std::pow(10.0, naturalValue(*core, G_BusComp::Makeup, value) / 20.0);
    double dB = 20.0 * std::log10(gain);
    if (dB > -0.1 && dB < 0.0) dB = 0.0;  // no "-0.0 dB" for a gain a hair under unity
    out = format("%2.1f dB", dB);
}

void getParamRatioString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = format("%g", G_BusComp::s_cfRatioTable[stepOf(value)]);
}

void getParamAttackString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = format("%g ms", G_BusComp::s_cfAttackTable[stepOf(value)]);
}

// A release is shown as 16 of its time constants, where it has settled to within 3 % (0.8^16).
// The core's table is in units of 62.5 ms, so 16 of them are its entry in seconds. The last step
// is the automatic release.
void getParamReleaseString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    const int step = stepOf(value);
    if (step == int(G_BusComp::kAutoReleaseStep)) out = "Auto";
    else out = format("%.1f s", G_BusComp::s_cfReleaseTable[step]);
}

void getParamSwitchString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "On" : "Off";
}

void getParamSidechainGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    MirelBusCompAU::Base::getParamSidechainInputGainString(value, out, c);
}

}  // namespace ZT::MIRELBUSCOMP::COMP
