// The equaliser's value texts. Gain and frequency texts read the core's current value of their
// slot (the active bank's range, not the design curve); Q and mode texts use the value passed in.
// Called from the host's parameter display and the editor's labels, on any thread; they read
// the core without a lock, as a display may.
#include <cmath>
#include <cstdio>

#include "Component_EFK.h"
#include "G_EQ_DSP.h"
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

void slotText(unsigned int slot, const char* fmt, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const G_EQ* core = coreOf(c)) out = format(fmt, core->getParameter(slot));
}

}  // namespace

void getParamHFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::HF_Gain, "%2.1f dB", out, c); }
void getParamHMFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::HMF_Gain, "%2.1f dB", out, c); }
void getParamLMFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LMF_Gain, "%2.1f dB", out, c); }
void getParamLFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LF_Gain, "%2.1f dB", out, c); }
void getParamHMFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::HMF_Freq, "%4.0f Hz", out, c); }
void getParamLMFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LMF_Freq, "%4.0f Hz", out, c); }
void getParamLFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) { slotText(G_EQ::LF_Freq, "%3.0f Hz", out, c); }

// Shown to 10 Hz: 1500 Hz reads 1.5 kHz, 1550 Hz 1.6 kHz. Single precision throughout, as the
// text has always been computed.
void getParamHFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    const float f = core->getParameter(G_EQ::HF_Freq);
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
    out = value == 0.0f ? std::string("Off") : format("%3.0f Hz", core->getParameter(G_EQ::HPF_Freq));
}

void getParamLPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    out = value == 0.0f ? std::string("Off") : format("%2.1f kHz", core->getParameter(G_EQ::LPF_Freq) * 0.001f);
}

// The core switches bank and band modes above 0.5; the texts flip at the same value.
void getParamModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out.assign(1, value > 0.5f ? 'E' : 'G');
}

void getParamBandModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "On" : "Off";
}

}  // namespace ZT::MIRELEQ::COMP
