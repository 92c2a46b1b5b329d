// The dynamics plug-in's value texts. The numeric texts show the setting the core applies once it
// holds the value passed in (the host's value) and the other parameters' present values, in the
// unit it applies it: the compressor threshold with its offset and compensation, the gate
// threshold on its own scale, the release times the core runs its envelopes with and the gate
// range as limited by the gate release. They read the parameters' values and the core's fixed
// ranges and curves, never the core's settings, which the audio thread writes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Component_EFK.h"
#include "IComponentAudio_EFK.h"
#include "MirelDynamicsAU_MIRELDYNAMICS.h"
#include "MirelDynamics_DSP.h"
#include "ParameterTable_MIRELDYNAMICS.h"

namespace ZT::MIRELDYNAMICS::COMP {

namespace {

using ZT::DSP::CSL::E_Dynamics;

const E_Dynamics* coreOf(const ZT::EFK::COMP::Component* component) {
    if (!component || !component->getAudio()) return nullptr;
    const auto* dsp = static_cast<const ZT::MIRELDYNAMICS::DSP::MirelDynamics*>(component->getAudio()->getDSPCore());
    return dsp ? &dsp->getDynamics() : nullptr;
}

// The normalised value the core takes for value: clamped; a NaN leaves the core as it is, so it
// reads as the parameter's present value.
double normalised(float value, double present) {
    return std::isnan(value) ? present : double(std::clamp(value, 0.0f, 1.0f));
}

// The present value of the parameter that drives a core index (its value is atomic; the host
// thread sets it).
double valueOf(ZT::EFK::COMP::Component* component, unsigned int coreIndex) {
    auto* au = static_cast<MirelDynamicsAU*>(component->getAudio());
    for (const ParamDef& d : kParams)
        if (d.kind == Kind::eCore && d.coreIndex == int(coreIndex))
            if (const auto* a = au->getFloatAdaptor(d)) return std::clamp(double(a->getRealValue(nullptr)), 0.0, 1.0);
    return 0.0;
}

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Levels are shown cut toward zero to a tenth of a dB; 0, and a value below it that the
// parameter takes to 0, is silence.
void levelText(unsigned int index, float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const E_Dynamics* core = coreOf(c);
    if (!core) return;
    if (value <= 0.0f) {
        out = "-Inf dB";
        return;
    }
    const float dB = static_cast<float>(core->naturalValueAt(index, normalised(value, valueOf(c, index))));
    out = format("%2.1f dB", double(float(int(dB * 10.0f)) / 10.0f));
}

}  // namespace

void getParamKneeModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "Hard" : "Soft";
}

void getParamGateModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "Expand" : "Gate";
}

void getParamSwitchString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "On" : "Off";
}

// The level at the centre of the knee, where the core compares: the setting minus 20 dB plus the
// compensation the soft knee (8.5 dB) and the linear release (2 dB) add.
void getParamCompThresholdString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const E_Dynamics* core = coreOf(c);
    if (!core) return;
    const double v = normalised(value, valueOf(c, E_Dynamics::ThresholdComp));
    out = format("%2.1f dB", core->compThresholdDbAt(v, valueOf(c, E_Dynamics::KneeType), valueOf(c, E_Dynamics::RelMode)));
}

// 1.0 .. 6.0: the core's ratio, also at the top of the range.
void getParamRatioString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dynamics* core = coreOf(c))
        out = format("%2.1f", double(float(core->naturalValueAt(E_Dynamics::Ratio, normalised(value, valueOf(c, E_Dynamics::Ratio))))));
}

// Exponential release: the time constant in seconds the core runs its envelope with (its spline
// setting / 3). Linear release: the gain reduction comes back at a fixed rate whatever its depth,
// so the text is that rate in dB per second at the present ratio.
void getParamCompReleaseString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const E_Dynamics* core = coreOf(c);
    if (!core) return;
    const double release = normalised(value, valueOf(c, E_Dynamics::ReleaseComp));
    if (valueOf(c, E_Dynamics::RelMode) <= 0.5) {
        out = format("%1.2f s", core->compReleaseMsAt(release) / 1000.0);
        return;
    }
    const double ratio = core->naturalValueAt(E_Dynamics::Ratio, valueOf(c, E_Dynamics::Ratio));
    const double rate = core->compLinearReleaseDbPerSecondAt(release, ratio);
    out = format(rate < 9.95 ? "%.1f dB/s" : "%.0f dB/s", rate);
}

void getParamWetString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    levelText(E_Dynamics::Output, value, out, c);
}

void getParamDryString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    levelText(E_Dynamics::Dry, value, out, c);
}

// -72.5 .. -4.5 dB: the core's gate/expander threshold.
void getParamGateThresholdString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    if (coreOf(c)) out = format("%2.1f dB", E_Dynamics::gateThresholdDbAt(normalised(value, valueOf(c, E_Dynamics::ThresholdGE))));
}

// The largest gate/expander attenuation in dB, 0 .. 47.5 (less with longer gate release).
void getParamRangeString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    if (coreOf(c))
        out = format("%2.1f", E_Dynamics::gateRangeDbAt(normalised(value, valueOf(c, E_Dynamics::Range)), valueOf(c, E_Dynamics::ReleaseGE)));
}

// The gate/expander release time in seconds as the core runs it (spline and range together).
void getParamGateReleaseString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dynamics* core = coreOf(c))
        out = format("%1.2f s", core->gateReleaseMsAt(valueOf(c, E_Dynamics::Range), normalised(value, valueOf(c, E_Dynamics::ReleaseGE))) / 1000.0);
}

void getParamSidechainGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    MirelDynamicsAU::Base::getParamSidechainInputGainString(value, out, c);
}

}  // namespace ZT::MIRELDYNAMICS::COMP
