#include "G_BusComp_DSP.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP::CSL {

namespace {
constexpr double kReleaseUnitMs = 62.5;
constexpr double kMinGainStart = 100.0;
} // namespace

const double G_BusComp::s_cfThreshCurve[11] = {-18.6, -14.88, -11.16, -7.44, -3.72, 0.0,
                                               3.72,  7.44,   11.16,  14.88, 18.6};
const double G_BusComp::s_cfMakeupCurve[11] = {-5.25, -2.625, 0.0,   2.625,  5.25, 7.875,
                                               10.5,  13.125, 15.75, 18.375, 21.0};
const double G_BusComp::s_cfAttackTable[kNumSteps] = {0.1, 0.3, 1.0, 3.0, 10.0, 30.0};
const double G_BusComp::s_cfReleaseTable[kNumSteps] = {0.2, 0.3, 0.4, 0.8, 1.6, 1.2};
const double G_BusComp::s_cfRatioTable[kNumSteps] = {1.5, 2.0, 3.0, 4.0, 5.0, 10.0};
const double G_BusComp::s_cfThreshCompensTable[kNumSteps] = {-12.0, -9.0, -5.0, -4.0, -3.3, -0.2};

G_BusComp::G_BusComp() {
    m_Params[Threshold].setRange(-20.0, 20.0, false);
    m_Params[Threshold].setCurve(s_cfThreshCurve);
    m_Params[Makeup].setRange(-5.0, 20.0, false);
    m_Params[Makeup].setCurve(s_cfMakeupCurve);
    for (unsigned int p : {Attack, Release, Ratio}) {
        m_Params[p].setRange(0.0, 5.0, false);
        m_Params[p].value = 2.0;
    }
    m_Params[Link].value = 0.0;
    m_Params[Sidechain].value = 0.0;
    m_Params[Mix].value = 1.0;
    m_Params[Output].value = 1.0;
    m_Params[DryLevel].value = 0.0;
    m_Params[VUMeter].value = 1.0;
    m_bSilent = 1;
    m_uNumInputChannels = 0;
    m_uNumOutputChannels = 0;
}

bool G_BusComp::onSetSampleRate(float rate, int /*blockSize*/) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
    for (unsigned int ch = 0; ch < kMaxChannels; ++ch) {
        m_States[ch].setSampleRate(rate);
        m_GRMeters[ch].setSampleRate(rate);
    }
    return true;
}

unsigned int G_BusComp::stepAt(unsigned int index, double value) const {
    const double s = std::floor(m_Params[index].actualValueAt(value) + 0.5);
    if (!(s > 0.0)) return 0; // also NaN
    return s >= kNumSteps - 1 ? kNumSteps - 1 : static_cast<unsigned int>(s);
}

double G_BusComp::thresholdDbAt(float threshold, float ratio) const {
    const unsigned int step = stepAt(Ratio, ratio);
    return G_BusComp_State::compensatedThresholdDb(thresholdSettingDbAt(threshold), s_cfThreshCompensTable[step],
                                                   1.0 / s_cfRatioTable[step]);
}

void G_BusComp::setParameter(unsigned int index, float value) {
    if (index >= kNumParameters || std::isnan(value)) return;
    m_Params[index].value = value;
    switch (index) {
    case Threshold: {
        const double thr = thresholdSettingDbAt(m_Params[Threshold].value);
        for (auto& s : m_States) {
            s.m_fThresholdDB = thr;
            s.refreshThreshold();
        }
        break;
    }
    case Makeup: {
        const double g = std::pow(10.0, m_Params[Makeup].getCurrentActualValue() / 20.0);
        for (auto& s : m_States) s.m_fMakeupGain = g;
        break;
    }
    case Attack: {
        const double a = s_cfAttackTable[stepOf(Attack)];
        for (auto& s : m_States) {
            s.m_fAttackMs = a;
            s.m_fAttackCoeff = s.coef(a);
            s.m_fAutoRiseCoeff = s.coef(s.m_fAutoRiseExtraMs + a);
        }
        break;
    }
    case Release: {
        const unsigned int step = stepOf(Release);
        const double r = s_cfReleaseTable[step] * kReleaseUnitMs;
        for (auto& s : m_States) {
            s.m_fReleaseMs = r;
            s.m_fReleaseCoeff = s.coef(r);
            s.m_bAutoRelease = step == kAutoReleaseStep;
        }
        break;
    }
    case Ratio: {
        const unsigned int step = stepOf(Ratio);
        const double comp = s_cfThreshCompensTable[step];
        const double inv = 1.0 / s_cfRatioTable[step];
        for (auto& s : m_States) {
            s.m_fThreshCompensDB = comp;
            s.m_fInvRatio = inv;
            s.m_fOneMinusRatio = 1.0 - 1.0 / inv;
            s.refreshThreshold();
        }
        break;
    }
    case Link:
        m_bLink = m_Params[Link].value > 0.5;
        break;
    case Sidechain:
        m_bSidechain = m_Params[Sidechain].value > 0.5;
        break;
    case Mix: {
        const double w = std::clamp(m_Params[Mix].getCurrentActualValue(), 0.0, 1.0);
        for (auto& s : m_States) {
            s.m_fWet = w;
            s.m_fDry = 1.0 - w;
        }
        break;
    }
    case Output: {
        const double w = std::clamp(m_Params[Output].getCurrentActualValue(), 0.0, 1.0);
        for (auto& s : m_States) s.m_fWet = w;
        break;
    }
    case DryLevel: {
        const double d = std::clamp(m_Params[DryLevel].getCurrentActualValue(), 0.0, 1.0);
        for (auto& s : m_States) s.m_fDry = d;
        break;
    }
    default: // meter: stored only
        break;
    }
}

float G_BusComp::getParameter(unsigned int index) const {
    if (index >= kNumParameters) return 0.0f;
    if (index == VUMeter) return static_cast<float>(m_GRMeters[0].read());
    return static_cast<float>(m_Params[index].rangeValue(m_Params[index].value));
}

void G_BusComp::clone(const IDSPCore4Haldren* other) {
    const auto* o = dynamic_cast<const G_BusComp*>(other);
    if (!o || o == this) return;
    m_bLink = o->m_bLink;
    m_bSidechain = o->m_bSidechain;
    for (unsigned int ch = 0; ch < kMaxChannels; ++ch) {
        G_BusComp_State& d = m_States[ch];
        const G_BusComp_State& s = o->m_States[ch];
        d.m_fThresholdLin = s.m_fThresholdLin;
        d.m_fThresholdDB = s.m_fThresholdDB;
        d.m_fThreshCompensDB = s.m_fThreshCompensDB;
        d.m_fLog2Threshold = s.m_fLog2Threshold;
        d.m_fAttackCoeff = s.m_fAttackCoeff;
        d.m_fReleaseCoeff = s.m_fReleaseCoeff;
        d.m_fMakeupGain = s.m_fMakeupGain;
        d.m_fInvRatio = s.m_fInvRatio;
        d.m_fOneMinusRatio = s.m_fOneMinusRatio;
        d.m_bAutoRelease = s.m_bAutoRelease;
        d.m_fAutoRiseCoeff = s.m_fAutoRiseCoeff;
        d.m_fAutoFallCoeff = s.m_fAutoFallCoeff;
        d.m_fReleaseMs = s.m_fReleaseMs;
        d.m_fAutoFallMs = s.m_fAutoFallMs;
        d.m_fAttackMs = s.m_fAttackMs;
        d.m_fAutoRiseExtraMs = s.m_fAutoRiseExtraMs;
        d.m_fWet = s.m_fWet;
        d.m_fDry = s.m_fDry;
    }
}

void G_BusComp::evaluate(double* values, unsigned int count) {
    count = std::min(count, kMaxChannels);
    m_fMinGain = kMinGainStart;
    for (unsigned int ch = 0; ch < count; ++ch) {
        G_BusComp_State& s = m_States[ch];
        const double xs = values[ch] * G_BusComp_State::kDetectorScale;
        s.updateRMS(s.m_fFeedback);
        const double g = std::exp2(std::clamp(-32.0 * s.m_fEnvelope, -32.0, 0.0));
        s.m_fFeedback = xs * g;
        m_afGain[ch] = g;
        if (g < m_fMinGain) m_fMinGain = g;
    }
}

void G_BusComp::apply(double* values, unsigned int count) {
    count = std::min(count, kMaxChannels);
    for (unsigned int ch = 0; ch < count; ++ch) {
        const G_BusComp_State& s = m_States[ch];
        const double x = values[ch];
        double y = x * (m_bLink ? m_fMinGain : m_afGain[ch]);
        m_GRMeters[ch].track(m_bLink || m_bMeterLink ? m_fMinGain : m_afGain[ch]);
        y *= s.m_fMakeupGain;
        values[ch] = y * s.m_fWet + x * s.m_fDry;
    }
}

void G_BusComp::processAudio(const float* const* in, float* const* out, unsigned int frames,
                             const MidiEvent* /*events*/, unsigned int /*numEvents*/) {
    const unsigned int inputs = std::min(m_uNumInputChannels, kMaxChannels);
    const unsigned int channels = std::min(inputs, std::min(m_uNumOutputChannels, kMaxChannels));
    if (channels == 0) {
        if (frames > 0) m_fMinGain = kMinGainStart;
        return;
    }
    // The sidechain is the last two inputs; with fewer than two there is none and the detector
    // listens to the main inputs.
    const bool sidechain = m_bSidechain && inputs >= 2;
    const float* sc0 = sidechain ? in[inputs - 2] : nullptr;
    const float* sc1 = sidechain ? in[inputs - 1] : nullptr;
    double values[kMaxChannels];
    for (unsigned int i = 0; i < frames; ++i) {
        if (sidechain) {
            const float s = (sc0[i] + sc1[i]) * 0.5f; // single precision, then widened
            for (unsigned int ch = 0; ch < channels; ++ch) values[ch] = s;
        } else {
            for (unsigned int ch = 0; ch < channels; ++ch) values[ch] = in[ch][i];
        }
        evaluate(values, channels);
        if (sidechain)
            for (unsigned int ch = 0; ch < channels; ++ch) values[ch] = in[ch][i];
        apply(values, channels);
        for (unsigned int ch = 0; ch < channels; ++ch) out[ch][i] = static_cast<float>(values[ch]);
    }
}

} // namespace ZT::DSP::CSL
