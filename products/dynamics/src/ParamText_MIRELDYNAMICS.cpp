// The dynamics plug-in's value texts. The numeric texts show the setting the core applies now,
// in the unit it applies it: the compressor threshold with its offset and compensation, the gate
// threshold on its own scale, the release times the core runs its envelopes with and the gate
// range as limited by the gate release. Read without a lock, as a display may.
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
using ZT::DSP::CSL::E_Dyn_State;

const E_Dynamics* coreOf(const ZT::EFK::COMP::Component* component) {
    if (!component || !component->getAudio()) return nullptr;
    const auto* dsp = static_cast<const ZT::MIRELDYNAMICS::DSP::MirelDynamics*>(component->getAudio()->getDSPCore());
    return dsp ? &dsp->getDynamics() : nullptr;
}

// Both channels always hold the same settings.
const E_Dyn_State* settingsOf(const ZT::EFK::COMP::Component* component) {
    const E_Dynamics* core = coreOf(component);
    return core ? &core->getState(0) : nullptr;
}

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Levels are shown cut toward zero to a tenth of a dB.
void levelText(unsigned int index, float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const E_Dynamics* core = coreOf(c);
    if (!core) return;
    if (value == 0.0f) {
        out = "-Inf dB";
        return;
    }
    const float dB = core->getParameter(index);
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
void getParamCompThresholdString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dyn_State* s = settingsOf(c)) out = format("%2.1f dB", s->m_fThreshold + s->m_fThreshComp);
}

// 1.0 .. 6.0: the core's ratio, also at the top of the range.
void getParamRatioString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dynamics* core = coreOf(c)) out = format("%2.1f", double(core->getParameter(E_Dynamics::Ratio)));
}

// The compressor's release time in seconds as the core runs it (its spline setting / 3).
void getParamCompReleaseString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dyn_State* s = settingsOf(c)) out = format("%1.2f s", s->m_fReleaseTime / 1000.0);
}

void getParamWetString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    levelText(E_Dynamics::Output, value, out, c);
}

void getParamDryString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    levelText(E_Dynamics::Dry, value, out, c);
}

// -72.5 .. -4.5 dB: the core's gate/expander threshold.
void getParamGateThresholdString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dyn_State* s = settingsOf(c)) out = format("%2.1f dB", s->m_fGEThreshold);
}

// The largest gate/expander attenuation in dB, 0 .. 47.5 (less with longer gate release).
void getParamRangeString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dyn_State* s = settingsOf(c)) out = format("%2.1f", s->m_fGERange);
}

// The gate/expander release time in seconds as the core runs it (spline and range together).
void getParamGateReleaseString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const E_Dyn_State* s = settingsOf(c)) out = format("%1.2f s", s->m_fGEReleaseTime / 1000.0);
}

void getParamSidechainGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    MirelDynamicsAU::Base::getParamSidechainInputGainString(value, out, c);
}

}  // namespace ZT::MIRELDYNAMICS::COMP
