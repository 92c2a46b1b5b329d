#include "BandDesign_MIRELEQ.h"

#include <cmath>
#include <complex>

#include "Constants_DSP.h"
#include "G_EQShelfPass_DSP.h"

namespace ZT::MIRELEQ::DSP {

namespace {

using ZT::DSP::CSL::G_EQ;

// The design's view of its inputs: values of the given bank, curve splines by bank.
struct View {
    const G_EQ& core;
    const BandInputs& in;
    int bank() const { return in.bankE ? 1 : 0; }
    double u(unsigned int slot) const { return in.u[slot]; }
    double N(unsigned int slot) const { return core.getParam(bank(), int(slot)).actualValueAt(in.u[slot]); }
    static double T(G_EQ::eCurve c, double t) { return G_EQ::curveAt(c, t); }
    // The _G table in bank G, its _E twin (the next curve) in bank E.
    double Tb(G_EQ::eCurve g, double t) const { return T(static_cast<G_EQ::eCurve>(g + bank()), t); }
    double fs() const { return in.sampleRate; }
    // Peaks and shelves at or above the Nyquist frequency are designed just below it.
    double safe(double f) const { return ZT::DSP::CSL::Biquad::nyquistSafe(f, fs()); }
};

// The pre-warped peak below 60 kHz reads its q on another scale: the same number gives a
// narrower band than the plain peak design. Its bandwidth, expressed as the plain design's q,
// so that a Q text means the same band at every rate.
double plainQOfPrewarped(double freq, double q, double fs) {
    const double w0 = freq / fs * 2.0 * ZT::DSP::CSL::CSL_PI;
    const double alpha = std::asinh(1.0 / (2.0 * q));
    const double E = std::pow(2.0, 2.0 * alpha);
    const double P = 2.0 * alpha * w0 / std::sin(w0);
    const double T = std::tan(w0 / 2.0);
    double A = std::pow(2.0, P / 2.0);
    for (int k = 0; k < 6; ++k) A = T / std::tan(std::atan(A * T) / E);
    const double dw = 2.0 * std::atan(std::sinh(std::log(A)) * std::sin(w0));
    // The plain design's bandwidth is 2·w0·sinh(asinh(1/2q)·sin w0 / w0); solved for q.
    const double plainAlpha = std::asinh(dw / (2.0 * w0)) * w0 / std::sin(w0);
    return 1.0 / (2.0 * std::sinh(plainAlpha));
}

// The low-pass voicing below 60 kHz (a lowering high shelf and a peak) is tuned at 44.1 kHz to
// turn at its slot's natural value. At lower rates its sections are warped, or held below the
// Nyquist frequency, and turn elsewhere: the first frequency where the two are 3 dB down, as the
// core designs them at the rate (0 when they stay above that up to the Nyquist frequency).
double voicedLowPassCorner(double x, double fs) {
    using ZT::DSP::CSL::Biquad;
    const auto T = [x](G_EQ::eCurve c) { return G_EQ::curveAt(c, x); };
    Biquad shelf, peak;
    shelf.sampleRate = peak.sampleRate = fs;
    ZT::DSP::CSL::ShelfPass::highShelf(shelf, ZT::DSP::CSL::ShelfPass::shelfA(T(G_EQ::cLP1_Gain_Curve_44)),
                                       T(G_EQ::cLP1_Freq_Curve_44), T(G_EQ::cLP1_Q_Curve_44));
    peak.setPEQ(T(G_EQ::cLP2_Freq_Curve_44), T(G_EQ::cLP2_Gain_Curve_44), T(G_EQ::cLP2_Q_Curve_44));
    const auto dB = [&](double f) {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * ZT::DSP::CSL::CSL_PI * f / fs), z2 = z1 * z1;
        double m = 0.0;
        for (const Biquad* b : {&shelf, &peak})
            m += 20.0 * std::log10(std::abs((b->b0 + b->b1 * z1 + b->b2 * z2) / (1.0 + b->a1 * z1 + b->a2 * z2)));
        return m;
    };
    // Upwards in steps of 5 % to the first point below -3 dB, then halving the step.
    for (double f = 20.0; f < 0.5 * fs; f *= 1.05) {
        if (dB(f) >= -3.0) continue;
        double lo = f / 1.05, hi = f;
        for (int k = 0; k < 40; ++k) {
            const double mid = 0.5 * (lo + hi);
            (dB(mid) < -3.0 ? hi : lo) = mid;
        }
        return 0.5 * (lo + hi);
    }
    return 0.0;
}

}  // namespace

BandDesign BandDesign::HF(const G_EQ& core, const BandInputs& in) {
    const View v{core, in};
    const double gG = v.u(G_EQ::HF_Gain);
    const double gF = v.u(G_EQ::HF_Freq);
    BandDesign d;
    if (v.u(G_EQ::HF_Mode) > 0.5) {
        d.freq = v.safe(v.N(G_EQ::HF_Freq) * v.Tb(G_EQ::cHF_F_G_Curve_G, gG));
        d.gainDb = v.N(G_EQ::HF_Gain) * v.Tb(G_EQ::cHF_G_F_Curve_G, gF);
    } else {
        d.freq = v.safe(v.Tb(G_EQ::cHShelf1_Freq_Curve_G, gF) * v.Tb(G_EQ::cHShelf1_F_G_Curve_G, gG));
        d.gainDb = v.Tb(G_EQ::cHShelf1_Gain_Curve_G, gG);
    }
    return d;
}

BandDesign BandDesign::HMF(const G_EQ& core, const BandInputs& in) {
    const View v{core, in};
    const double gG = v.u(G_EQ::HMF_Gain);
    const double gF = v.u(G_EQ::HMF_Freq);
    const double gQ = v.u(G_EQ::HMF_Q);
    BandDesign d;
    d.freq = v.safe(v.N(G_EQ::HMF_Freq) * v.Tb(G_EQ::cHMF_F_G_Curve_G, gG));
    d.gainDb = v.N(G_EQ::HMF_Gain) * v.Tb(G_EQ::cHMF_G_F_Curve_G, gF) * v.Tb(G_EQ::cHMF_G_Q_Curve_G, gQ);
    if (v.fs() < 60000.0)
        d.q = plainQOfPrewarped(d.freq, v.Tb(G_EQ::cHMF_Q_Curve_44_G, gQ) * v.Tb(G_EQ::cHMF_Q_G_Curve_G, gG), v.fs());
    else
        d.q = v.N(G_EQ::HMF_Q) * v.Tb(G_EQ::cHMF_Q_G_Curve_G, gG);
    return d;
}

BandDesign BandDesign::LMF(const G_EQ& core, const BandInputs& in) {
    const View v{core, in};
    const double gG = v.u(G_EQ::LMF_Gain);
    const double gF = v.u(G_EQ::LMF_Freq);
    const double gQ = v.u(G_EQ::LMF_Q);
    BandDesign d;
    d.freq = v.safe(v.N(G_EQ::LMF_Freq) * v.Tb(G_EQ::cLMF_F_G_Curve_G, gG));
    d.gainDb = v.N(G_EQ::LMF_Gain) * v.Tb(G_EQ::cLMF_G_F_Curve_G, gF) * v.Tb(G_EQ::cLMF_G_Q_Curve_G, gQ);
    d.q = v.N(G_EQ::LMF_Q) * v.Tb(G_EQ::cLMF_Q_G_Curve_G, gG);
    return d;
}

BandDesign BandDesign::LF(const G_EQ& core, const BandInputs& in) {
    const View v{core, in};
    const double gG = v.u(G_EQ::LF_Gain);
    const double gF = v.u(G_EQ::LF_Freq);
    BandDesign d;
    // The design picks the topology by the mode slot's value, as here.
    if (v.u(G_EQ::LF_Mode) > 0.5) {
        d.freq = v.safe(v.N(G_EQ::LF_Freq) * (1.0 + (1.0 - v.Tb(G_EQ::cLF_F_G_Curve_G, gG)) * (-0.5) * gF));
        d.gainDb = v.N(G_EQ::LF_Gain) * v.Tb(G_EQ::cLF_G_F_Curve_G, gF);
    } else {
        d.freq = v.safe(v.Tb(G_EQ::cLShelf1_Freq_Curve_G, gF) * v.Tb(G_EQ::cLShelf1_F_G_Curve_G, gG));
        d.gainDb = v.Tb(G_EQ::cLShelf1_Gain_Curve_G, gG) * v.Tb(G_EQ::cLShelf1_G_F_Curve_G, gF);
    }
    return d;
}

double BandDesign::HPFFreq(const G_EQ& core, const BandInputs& in) { return View{core, in}.N(G_EQ::HPF_Freq); }

double BandDesign::LPFFreq(const G_EQ& core, const BandInputs& in) {
    const View v{core, in};
    const double rate = v.fs();
    if (rate < 44100.0) {
        const double corner = voicedLowPassCorner(v.u(G_EQ::LPF_Freq), rate);
        if (corner > 0.0) return corner;
    }
    if (rate < 60000.0) return v.N(G_EQ::LPF_Freq);
    const double f = v.T(rate < 120000.0 ? G_EQ::cLP2_Freq_Curve_96 : G_EQ::cLP2_Freq_Curve_192, v.u(G_EQ::LPF_Freq));
    // The low-pass section is held at or below 0.45 of the rate.
    return std::fmin(f, ZT::DSP::CSL::Biquad::kNyquistMargin * rate);
}

}  // namespace ZT::MIRELEQ::DSP
