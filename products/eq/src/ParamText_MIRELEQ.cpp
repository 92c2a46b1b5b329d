// The equaliser's value texts. The gain, frequency and Q texts show what the core designs from its
// present state (its bank, band modes and sample rate), not the knob's nominal range: gains and
// frequencies of the band's sections, and q as the plain peak design reads it. Called from the
// host's parameter display and the editor's labels, on any thread; they read the core without a
// lock, as a display may. Without a component the text is left unchanged.
#include <cmath>
#include <cstdio>

#include "BandDesign_MIRELEQ.h"
#include "Component_EFK.h"
#include "G_EQ_DSP.h"
#include "MirelEQDSP_MIRELEQ.h"
#include "ParameterTable_MIRELEQ.h"

namespace ZT::MIRELEQ::COMP {

namespace {

using ZT::DSP::CSL::G_EQ;
using ZT::MIRELEQ::DSP::BandDesign;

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

using Band = BandDesign (*)(const G_EQ&);

void gainText(Band band, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const G_EQ* core = coreOf(c)) out = format("%2.1f dB", float(band(*core).gainDb));
}

void freqText(Band band, const char* fmt, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const G_EQ* core = coreOf(c)) out = format(fmt, float(band(*core).freq));
}

void qText(Band band, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const G_EQ* core = coreOf(c)) out = format("%1.2f", float(band(*core).q));
}

}  // namespace

void getParamHFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::HF, out, c); }
void getParamHMFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::HMF, out, c); }
void getParamLMFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::LMF, out, c); }
void getParamLFGainString(float, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::LF, out, c); }
void getParamHMFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) { freqText(&BandDesign::HMF, "%4.0f Hz", out, c); }
void getParamLMFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) { freqText(&BandDesign::LMF, "%4.0f Hz", out, c); }
void getParamLFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) { freqText(&BandDesign::LF, "%3.0f Hz", out, c); }
void getParamHMFQString(float, std::string& out, ZT::EFK::COMP::Component* c) { qText(&BandDesign::HMF, out, c); }
void getParamLMFQString(float, std::string& out, ZT::EFK::COMP::Component* c) { qText(&BandDesign::LMF, out, c); }

// Shown to 10 Hz: 1500 Hz reads 1.5 kHz, 1550 Hz 1.6 kHz. Single precision throughout, as the
// text has always been computed.
void getParamHFFreqString(float, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    const float f = float(BandDesign::HF(*core).freq);
    const float tens = std::trunc((f * 0.01f + 0.49999f) * 100.0f);
    out = format("%2.1f kHz", tens * 0.001f);
}

void getParamHPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    out = value == 0.0f ? std::string("Off") : format("%3.0f Hz", float(BandDesign::HPFFreq(*core)));
}

void getParamLPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const G_EQ* core = coreOf(c);
    if (!core) return;
    out = value == 0.0f ? std::string("Off") : format("%2.1f kHz", float(BandDesign::LPFFreq(*core) * 0.001));
}

// The core switches bank and band modes above 0.5; the texts flip at the same value.
void getParamModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out.assign(1, value > 0.5f ? 'E' : 'G');
}

void getParamBandModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "On" : "Off";
}

}  // namespace ZT::MIRELEQ::COMP
