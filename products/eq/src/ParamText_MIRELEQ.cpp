// The equaliser's value texts. Gain and frequency texts show the natural value of the value passed
// in (the host's value) in the range of the bank the "EQ Mode" value selects (the bank's range,
// not the design curve); Q and mode texts use the value passed in. Called from the host's
// parameter display and the editor's labels, on any thread: they read the core's fixed ranges and
// the parameters' values, never the core's settings, which the audio thread writes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Component_EFK.h"
#include "G_EQ_DSP.h"
#include "MirelEQAU_MIRELEQ.h"
#include "MirelEQDSP_MIRELEQ.h"
#include "ParameterTable_MIRELEQ.h"

namespace ZT::MIRELEQ::COMP {

namespace {

using ZT::DSP::CSL::G_EQ;

const G_EQ* coreOf(const ZT::EFK::COMP::Component* component) {
    if (!component || !component->getAudio()) return nullptr;
    const auto* dsp = static_cast<const ZT::MIRELEQ::DSP::MirelEQ*>(component->getAudio()->getDSPCore());
    return dsp ? &dsp->getCore() : nullptr;
}

std::string format(const char* fmt, float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, double(v));
    return buf;
}

// The bank the core uses for the "EQ Mode" value the parameter holds (above 0.5: bank E).
int bankOf(const ZT::EFK::COMP::Component* component) {
    const auto* au = static_cast<const MirelEQAU*>(component->getAudio());
    const ZT::EFK::COMP::ValueAdaptor<float>* mode = au ? au->getAdaptorForSlot(G_EQ::EQ_Mode) : nullptr;
    return mode && mode->getRealValue(nullptr) > 0.5f ? 1 : 0;
}

// What the core's getParameter gives for the slot once it holds value.
float naturalValue(const G_EQ& core, const ZT::EFK::COMP::Component* component, unsigned int slot, float value) {
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return static_cast<float>(core.getParam(bankOf(component), int(slot)).rangeValue(static_cast<double>(v)));
}

void slotText(unsigned int slot, float value, const char* fmt, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const G_EQ* core = coreOf(c)) out = format(fmt, naturalValue(*core, c, slot, value));
}

}  // namespace

void getParamHFGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::HF_Gain, value, "%2.1f dB", out, c); }
void getParamHMFGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::HMF_Gain, value, "%2.1f dB", out, c); }
void getParamLMFGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LMF_Gain, value, "%2.1f dB", out, c); }
void getParamLFGainString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LF_Gain, value, "%2.1f dB", out, c); }
void getParamHMFFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::HMF_Freq, value, "%4.0f Hz", out, c); }
void getParamLMFFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LMF_Freq, value, "%4.0f Hz", out, c); }
void getParamLFFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LF_Freq, value, "%3.0f Hz", out, c); }

// Shown to 10 Hz: 1500 Hz reads 1.5 kHz, 1550 Hz 1.6 kHz. Single precision throughout, as the
// text has always been computed.
void getParamHFFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    const float f = naturalValue(*core, c, G_EQ::HF_Freq, value);
    const float tens = std::trunc((f * 0.01f + 0.49999f) * 100.0f);
    out = format("%2.1f kHz", tens * 0.001f);
}

void getParamHMFQString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = format("%1.2f", G_EQ::UnityToNat(G_EQ::HMF_Q, 1.0f - value));
}

void getParamLMFQString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = format("%1.2f", G_EQ::UnityToNat(G_EQ::LMF_Q, 1.0f - value));
}

void getParamHPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    out = value == 0.0f ? std::string("Off") : format("%3.0f Hz", naturalValue(*core, c, G_EQ::HPF_Freq, value));
}

void getParamLPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    out = value == 0.0f ? std::string("Off") : format("%2.1f kHz", naturalValue(*core, c, G_EQ::LPF_Freq, value) * 0.001f);
}

void getParamModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out.assign(1, value < 0.5f ? 'G' : 'E');
}

}  // namespace ZT::MIRELEQ::COMP
