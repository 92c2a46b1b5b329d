#pragma once
// The bus compressor core as it was before its audio loop was restructured for speed, kept
// verbatim (renamed into its own namespace) as the reference the new loop must reproduce.
// Header-only; functions are inline so every test may include it.
#include "FXParameter_DSP.h"
#include "GRMeter_DSP.h"
#include "IDSPCore4Haldren_DSP.h"

#include <algorithm>
#include <cmath>

namespace busref {

using ZT::DSP::CSL::FXParameter;
using ZT::DSP::CSL::GRMeter;

// Per-channel detector and gain state of the bus compressor. The detector reads the channel's
// own previous output (scaled by 2^-7), so the loop is a feedback compressor. Levels live in a
// scaled log2 domain: log2(amplitude) / 32, floor -0.75.
struct G_BusComp_State {
    static constexpr double kDetectorScale = 0.0078125;               // 2^-7
    static constexpr double kLog2LowerBound = 5.9604644775390625e-08; // 2^-24
    static constexpr double kLog2Floor = -0.75;                       // -24 / 32

    static double log2Limited(double x);

    G_BusComp_State();

    // Coefficient for T ms at the state's rate: covers one fifth of a step in T ms.
    double coef(double ms) const;
    void setSampleRate(double rate);
    // One detector step on f, the previous feedback sample.
    void updateRMS(double f);
    // Threshold from the dB setting plus the ratio step's compensation (left out at ratio 1).
    void refreshThreshold();

    double m_fEnvelope = 0.0; // reduction, 0..1: gain 2^(-32 * envelope)
    double m_fFeedback = 0.0;
    double m_fThresholdLin = 1.0;
    double m_fThresholdDB = 0.0;
    double m_fThreshCompensDB = 0.0;
    double m_fLog2Threshold = 0.0;
    double m_fAttackCoeff = 0.0;
    double m_fReleaseCoeff = 0.0;
    double m_fMakeupGain = 1.0;
    double m_fInvRatio = 0.0;
    double m_fOneMinusRatio = 0.0;
    bool m_bAutoRelease = false;
    double m_fAutoEnvelope = 0.0;
    double m_fAutoRiseCoeff = 0.0;
    double m_fAutoFallCoeff = 0.0;
    double m_fReleaseMs = 0.0;
    double m_fAutoFallMs = 150.0;
    double m_fAttackMs = 0.0;
    double m_fAutoRiseExtraMs = 90.0;
    double m_fWet = 1.0;
    double m_fDry = 0.0;
    double m_fSampleRate = 44100.0;
};

// The bus compressor's core: a feedback compressor with stepped attack, release and ratio, an
// automatic release, threshold compensation per ratio step, make-up, output and dry levels,
// channel link, an external sidechain (the last two inputs) and one 300 ms meter per channel.
// State for up to 16 channels; the product runs 4 inputs (main pair, sidechain pair), 2 outputs.
//
// Threads: processAudio on the audio thread; setParameter from the framework's parameter path,
// which applies host automation between sub-blocks. getParameter(10) is polled by the editor
// without synchronisation.
class G_BusComp : public ZT::FXPLUGIN::IDSPCore4Haldren {
public:
    enum eParameters : unsigned int {
        Threshold = 0,
        Makeup = 1,
        Attack = 2,
        Release = 3,
        Ratio = 4,
        Link = 5,
        Sidechain = 6,
        Mix = 7,
        Output = 8,
        DryLevel = 9,
        VUMeter = 10,
        kNumParameters = 11,
    };
    static constexpr unsigned int kNumSteps = 6;
    static constexpr unsigned int kAutoReleaseStep = 5;

    static const double s_cfThreshCurve[11];   // dB
    static const double s_cfMakeupCurve[11];   // dB
    static const double s_cfAttackTable[kNumSteps];       // ms
    static const double s_cfReleaseTable[kNumSteps];      // units of 62.5 ms; last = automatic
    static const double s_cfRatioTable[kNumSteps];
    static const double s_cfThreshCompensTable[kNumSteps]; // dB

    G_BusComp();

    bool onInit() override { return true; }
    void onDeInit() override {}
    // The block size is not used. Refuses a rate that is not finite and positive.
    bool onSetSampleRate(float rate, int blockSize) override;
    void onReset() override {}
    // Channels = min(inputs, outputs), at most 16. In and out may be the same arrays: each frame
    // reads all its inputs before writing.
    void processAudio(const float* const* in, float* const* out, unsigned int frames,
                      const MidiEvent* events, unsigned int numEvents) override;
    void processControlRate() override {}
    bool wantsMIDI() const override { return false; }
    // Indices above 10 are ignored. A step parameter outside 0..5 (the component sends -1.0 for
    // an invalid step) is clamped into the tables.
    void setParameter(unsigned int index, float value) override;
    // 10: channel 0's meter reading; others: the stored value over min..max without the curve;
    // 0 above 10.
    float getParameter(unsigned int index) const override;
    bool wantsBPMChangeNotification() const override { return false; }
    void onBPMChanged(double) override {}
    bool wantsPositionChangeNotification() const override { return false; }
    void onPositionChanged(double, bool) override {}
    // Copies the settings (not the signal state, rate, stored values or meters) of another
    // G_BusComp; anything else is ignored.
    void clone(const IDSPCore4Haldren* other) override;

    // Detector step of one frame over the first count channels (count at most 16).
    virtual void evaluate(double* values, unsigned int count);
    // Gain step of one frame, in place.
    virtual void apply(double* values, unsigned int count);
    virtual void setMeterLink(bool on) { m_bMeterLink = on; }

    const G_BusComp_State& getState(unsigned int channel) const { return m_States[channel % kMaxChannels]; }
    const GRMeter& getMeter(unsigned int channel) const { return m_GRMeters[channel % kMaxChannels]; }

private:
    // Table index of a stepped parameter: round(natural), clamped to 0..5.
    unsigned int stepOf(unsigned int index) const;

    FXParameter<11> m_Params[kNumParameters];
    double m_fMinGain = 1.0;
    double m_afGain[kMaxChannels] = {};
    bool m_bSidechain = false;
    bool m_bLink = true;
    bool m_bMeterLink = true;
    G_BusComp_State m_States[kMaxChannels];
    GRMeter m_GRMeters[kMaxChannels];
};

namespace state_detail {
constexpr double kLn08 = -0.2231435513142097; // ln 0.8
}

inline double G_BusComp_State::log2Limited(double x) {
    if (x < kLog2LowerBound) return kLog2Floor;
    return std::log2(x) * 0.03125;
}

inline G_BusComp_State::G_BusComp_State() {
    m_fLog2Threshold = log2Limited(m_fThresholdLin * kDetectorScale);
    m_fAutoRiseCoeff = coef(m_fAutoRiseExtraMs);
    m_fAutoFallCoeff = coef(m_fAutoFallMs);
}

inline double G_BusComp_State::coef(double ms) const {
    if (ms == 0.0) return 0.0;
    return std::min(1.0, std::exp(state_detail::kLn08 / (ms / 1000.0 * m_fSampleRate)));
}

inline void G_BusComp_State::setSampleRate(double rate) {
    m_fSampleRate = rate;
    m_fAttackCoeff = coef(m_fAttackMs);
    m_fAutoRiseCoeff = coef(m_fAttackMs + m_fAutoRiseExtraMs);
    m_fReleaseCoeff = coef(m_fReleaseMs);
    m_fAutoFallCoeff = coef(m_fAutoFallMs);
}

inline void G_BusComp_State::refreshThreshold() {
    double x = m_fThresholdDB;
    if (m_fInvRatio != 1.0) x += m_fThreshCompensDB;
    m_fThresholdLin = std::pow(10.0, x / 20.0);
    m_fLog2Threshold = log2Limited(m_fThresholdLin * kDetectorScale);
}

inline void G_BusComp_State::updateRMS(double f) {
    // A NaN sample reads as full scale, so one bad input cannot poison the envelope.
    const double a = std::fabs(f) < 1.0 ? std::fabs(f) : 1.0;
    const double level = log2Limited(a);
    const double target = std::clamp(-m_fOneMinusRatio * (level - m_fLog2Threshold), 0.0, 1.0);
    if (m_bAutoRelease) {
        const double k = target > m_fAutoEnvelope ? m_fAutoRiseCoeff : m_fAutoFallCoeff;
        m_fAutoEnvelope = k * m_fAutoEnvelope + (1.0 - k) * target;
        if (target > m_fEnvelope)
            m_fEnvelope = m_fAttackCoeff * m_fEnvelope + (1.0 - m_fAttackCoeff) * target;
        else
            m_fEnvelope = m_fReleaseCoeff * m_fEnvelope + (1.0 - m_fReleaseCoeff) * std::max(target, m_fAutoEnvelope);
    } else {
        const double k = target > m_fEnvelope ? m_fAttackCoeff : m_fReleaseCoeff;
        m_fEnvelope = k * m_fEnvelope + (1.0 - k) * target;
    }
}

namespace core_detail {
constexpr double kReleaseUnitMs = 62.5;
constexpr double kMinGainStart = 100.0;
} // namespace

inline const double G_BusComp::s_cfThreshCurve[11] = {-18.6, -14.88, -11.16, -7.44, -3.72, 0.0,
                                               3.72,  7.44,   11.16,  14.88, 18.6};
inline const double G_BusComp::s_cfMakeupCurve[11] = {-5.25, -2.625, 0.0,   2.625,  5.25, 7.875,
                                               10.5,  13.125, 15.75, 18.375, 21.0};
inline const double G_BusComp::s_cfAttackTable[kNumSteps] = {0.1, 0.3, 1.0, 3.0, 10.0, 30.0};
inline const double G_BusComp::s_cfReleaseTable[kNumSteps] = {0.2, 0.3, 0.4, 0.8, 1.6, 1.2};
inline const double G_BusComp::s_cfRatioTable[kNumSteps] = {1.5, 2.0, 3.0, 4.0, 5.0, 10.0};
inline const double G_BusComp::s_cfThreshCompensTable[kNumSteps] = {-12.0, -9.0, -5.0, -4.0, -3.3, -0.2};

inline G_BusComp::G_BusComp() {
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

inline bool G_BusComp::onSetSampleRate(float rate, int /*blockSize*/) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
    for (unsigned int ch = 0; ch < kMaxChannels; ++ch) {
        m_States[ch].setSampleRate(rate);
        m_GRMeters[ch].setSampleRate(rate);
    }
    return true;
}

inline unsigned int G_BusComp::stepOf(unsigned int index) const {
    const double s = std::floor(m_Params[index].getCurrentActualValue() + 0.5);
    if (!(s > 0.0)) return 0; // also NaN
    return s >= kNumSteps - 1 ? kNumSteps - 1 : static_cast<unsigned int>(s);
}

inline void G_BusComp::setParameter(unsigned int index, float value) {
    if (index >= kNumParameters || std::isnan(value)) return;
    m_Params[index].value = value;
    switch (index) {
    case Threshold: {
        const double thr = m_Params[Threshold].getCurrentActualValue() - 20.0;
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
        const double r = s_cfReleaseTable[step] * core_detail::kReleaseUnitMs;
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

inline float G_BusComp::getParameter(unsigned int index) const {
    if (index >= kNumParameters) return 0.0f;
    if (index == VUMeter) return static_cast<float>(m_GRMeters[0].read());
    return static_cast<float>(m_Params[index].rangeValue(m_Params[index].value));
}

inline void G_BusComp::clone(const IDSPCore4Haldren* other) {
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

inline void G_BusComp::evaluate(double* values, unsigned int count) {
    count = std::min(count, kMaxChannels);
    m_fMinGain = core_detail::kMinGainStart;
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

inline void G_BusComp::apply(double* values, unsigned int count) {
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

inline void G_BusComp::processAudio(const float* const* in, float* const* out, unsigned int frames,
                             const MidiEvent* /*events*/, unsigned int /*numEvents*/) {
    const unsigned int inputs = std::min(m_uNumInputChannels, kMaxChannels);
    const unsigned int channels = std::min(inputs, std::min(m_uNumOutputChannels, kMaxChannels));
    if (channels == 0) {
        if (frames > 0) m_fMinGain = core_detail::kMinGainStart;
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

} // namespace busref
