// The equaliser's value texts. The gain, frequency and Q texts show what the core designs for the
// value passed in (the host's value, which the core may take only at the next block) together
// with the other parameters' present values, the bank and the sample rate: gains and frequencies
// of the band's sections, and q as the plain peak design reads it. Called from the host's
// parameter display and the editor's labels, on any thread: they read the parameters' values
// and the core's fixed ranges and curves, never the core's settings, which the audio thread
// writes. Without a component the text is left unchanged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "BandDesign_MIRELEQ.h"
#include "Component_EFK.h"
#include "G_EQ_DSP.h"
#include "MirelEQAU_MIRELEQ.h"
#include "MirelEQDSP_MIRELEQ.h"
#include "ParameterTable_MIRELEQ.h"

namespace ZT::MIRELEQ::COMP {

namespace {

using ZT::DSP::CSL::G_EQ;
using ZT::MIRELEQ::DSP::BandDesign;
using ZT::MIRELEQ::DSP::BandInputs;

std::string format(const char* fmt, float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, double(v));
    return buf;
}

// The core (for its ranges and curves) and the inputs of its design once it holds the
// parameters' present values with value in place of the shown slot's.
struct Design {
    const G_EQ& core;
    BandInputs in;
};

std::optional<Design> designOf(const ZT::EFK::COMP::Component* component, unsigned int shown, float value) {
    if (!component || !component->getAudio()) return std::nullopt;
    const auto* au = static_cast<const MirelEQAU*>(component->getAudio());
    const auto* dsp = static_cast<const ZT::MIRELEQ::DSP::MirelEQ*>(component->getAudio()->getDSPCore());
    if (!dsp) return std::nullopt;
    Design d{dsp->getCore(), {}};
    for (unsigned int s = 0; s < G_EQ::kNumSlots; ++s)
        if (const auto* a = au->getAdaptorForSlot(int(s))) d.in.u[s] = std::clamp(double(a->getRealValue(nullptr)), 0.0, 1.0);
    // The core ignores a NaN: the slot keeps the parameter's value.
    if (shown < G_EQ::kNumSlots && !std::isnan(value)) d.in.u[shown] = double(std::clamp(value, 0.0f, 1.0f));
    const auto* mode = au->getAdaptorForSlot(G_EQ::EQ_Mode);
    d.in.bankE = mode && mode->getRealValue(nullptr) > 0.5f;
    // The rate the core runs at: the one it accepted last (the main thread sets it), or its
    // sections' initial rate before any.
    if (dsp->getInitState() == ZT::DSP::EffectBase::eSampleRateSet) d.in.sampleRate = double(dsp->getSampleRate());
    return d;
}

using Band = BandDesign (*)(const G_EQ&, const BandInputs&);

void gainText(Band band, unsigned int slot, float value, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const auto d = designOf(c, slot, value)) out = format("%2.1f dB", float(band(d->core, d->in).gainDb));
}

void freqText(Band band, unsigned int slot, float value, const char* fmt, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const auto d = designOf(c, slot, value)) out = format(fmt, float(band(d->core, d->in).freq));
}

void qText(Band band, unsigned int slot, float value, std::string& out, ZT::EFK::COMP::Component* c) {
    if (const auto d = designOf(c, slot, value)) out = format("%1.2f", float(band(d->core, d->in).q));
}

}  // namespace

void getParamHFGainString(float v, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::HF, G_EQ::HF_Gain, v, out, c); }
void getParamHMFGainString(float v, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::HMF, G_EQ::HMF_Gain, v, out, c); }
void getParamLMFGainString(float v, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::LMF, G_EQ::LMF_Gain, v, out, c); }
void getParamLFGainString(float v, std::string& out, ZT::EFK::COMP::Component* c) { gainText(&BandDesign::LF, G_EQ::LF_Gain, v, out, c); }
void getParamHMFFreqString(float v, std::string& out, ZT::EFK::COMP::Component* c) { freqText(&BandDesign::HMF, G_EQ::HMF_Freq, v, "%4.0f Hz", out, c); }
void getParamLMFFreqString(float v, std::string& out, ZT::EFK::COMP::Component* c) { freqText(&BandDesign::LMF, G_EQ::LMF_Freq, v, "%4.0f Hz", out, c); }
void getParamLFFreqString(float v, std::string& out, ZT::EFK::COMP::Component* c) { freqText(&BandDesign::LF, G_EQ::LF_Freq, v, "%3.0f Hz", out, c); }
void getParamHMFQString(float v, std::string& out, ZT::EFK::COMP::Component* c) { qText(&BandDesign::HMF, G_EQ::HMF_Q, v, out, c); }
void getParamLMFQString(float v, std::string& out, ZT::EFK::COMP::Component* c) { qText(&BandDesign::LMF, G_EQ::LMF_Q, v, out, c); }

// Shown to 10 Hz: 1500 Hz reads 1.5 kHz, 1550 Hz 1.6 kHz. Single precision throughout, as the
// text has always been computed.
void getParamHFFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const auto d = designOf(c, G_EQ::HF_Freq, value);
    if (!d) return;
    const float f = float(BandDesign::HF(d->core, d->in).freq);
    const float tens = std::trunc((f * 0.01f + 0.49999f) * 100.0f);
    out = format("%2.1f kHz", tens * 0.001f);
}

void getParamHPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const auto d = designOf(c, G_EQ::HPF_Freq, value);
    if (!d) return;
    out = value == 0.0f ? std::string("Off") : format("%3.0f Hz", float(BandDesign::HPFFreq(d->core, d->in)));
}

void getParamLPFreqString(float value, std::string& out, ZT::EFK::COMP::Component* c) {
    const auto d = designOf(c, G_EQ::LPF_Freq, value);
    if (!d) return;
    out = value == 0.0f ? std::string("Off") : format("%2.1f kHz", float(BandDesign::LPFFreq(d->core, d->in) * 0.001));
}

// The core switches bank and band modes above 0.5; the texts flip at the same value.
void getParamModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out.assign(1, value > 0.5f ? 'E' : 'G');
}

void getParamBandModeString(float value, std::string& out, ZT::EFK::COMP::Component*) {
    out = value > 0.5f ? "On" : "Off";
}

}  // namespace ZT::MIRELEQ::COMP
