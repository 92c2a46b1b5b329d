// The equaliser's value texts against what the core designs: exact texts at 0, 0.5, 1 and the
// default in each bank, band mode and rate family, and every number a text shows measured back
// from the coefficients of the stages the core runs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DspTestUtil.h"
#include "EqInstance.h"
#include "G_EQ_DSP.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::DSP::CSL::G_EQ;

namespace {

// Host indices.
enum : int {
    kHPF = 0, kLFGain = 1, kLFFreq = 2, kLFMode = 3, kLMFGain = 4, kLMFFreq = 5, kLMFQ = 6, kEQMode = 7,
    kHMFGain = 8, kHMFFreq = 9, kHMFQ = 10, kDummy = 11, kHFGain = 12, kHFFreq = 13, kHFMode = 14, kLPF = 15,
};
const float kDefaults[16] = {0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0};
float position(int index, int k) { return k < 3 ? float(k) * 0.5f : kDefaults[index]; }

// An instance at a rate with some parameters moved away from their defaults.
struct Context {
    const char* name;
    float rate;
    std::vector<std::pair<int, float>> set;
};

void applyContext(EqInstance& eq, const Context& c) {
    eq.dispatch(effSetSampleRate, 0, 0, nullptr, c.rate);
    for (const auto& [index, value] : c.set) eq.setParameter(index, value);
}

}  // namespace

// Each numeric text at 0, 0.5, 1 and its default, with the other parameters as the context
// leaves them. The expected numbers follow from the curve values at the knots 0, 0.5 and 1 and
// the band's correction factors at the other knobs' positions (0.5 unless the context moves them).
TEST(ValueTexts, ShowWhatTheCoreDesignsAtZeroHalfOneAndDefault) {
    struct Row {
        int context;
        int index;
        const char* texts[4];  // at 0, 0.5, 1 and the default
    };
    const Context contexts[] = {
        {"44.1 kHz, bank G, shelving HF and LF", 44100, {}},
        {"bank E", 44100, {{kEQMode, 1}}},
        {"peaking HF and LF", 44100, {{kHFMode, 1}, {kLFMode, 1}}},
        {"96 kHz", 96000, {}},
        {"band gains at +20 dB", 44100, {{kLFGain, 1}, {kLMFGain, 1}, {kHMFGain, 1}, {kHFGain, 1}}},
    };
    const Row rows[] = {
        // High-pass: both stages at the curve's 14.5 / 74 / 460 Hz; at 0 the filter is off.
        {0, kHPF, {"Off", " 74 Hz", "460 Hz", "Off"}},
        // LF shelf: gain ±20 (factor 1 at LF Freq 0.5); frequency 90 / 290 / 780 Hz × 1.2931.
        {0, kLFGain, {"-20.0 dB", "0.0 dB", "20.0 dB", "0.0 dB"}},
        {0, kLFFreq, {"116 Hz", "375 Hz", "1009 Hz", "375 Hz"}},
        // LMF: gain ±21.5 × 0.9464 × 0.9855; frequency 223 / 809 / 2200 Hz × 0.9275; q 0.65 / 0.4 / 0.2 × 0.5846.
        {0, kLMFGain, {"-20.1 dB", "0.0 dB", "20.1 dB", "0.0 dB"}},
        {0, kLMFFreq, {" 207 Hz", " 750 Hz", "2040 Hz", " 750 Hz"}},
        {0, kLMFQ, {"0.38", "0.23", "0.12", "0.23"}},
        // HMF: gain ±20 × 1.0165 × 0.9945; frequency 692.48 / 2619.29 / 6892.65 Hz × 0.9477; below
        // 60 kHz the pre-warped peak with q 0.42 / 0.24 / 0.1 × 0.5846, shown as the plain peak's q.
        {0, kHMFGain, {"-20.2 dB", "0.0 dB", "20.2 dB", "0.0 dB"}},
        {0, kHMFFreq, {" 656 Hz", "2482 Hz", "6532 Hz", "2482 Hz"}},
        {0, kHMFQ, {"0.42", "0.28", "0.17", "0.28"}},
        // HF shelf: gain ±20; frequency 950 / 3600 / 8800 Hz × 0.5833.
        {0, kHFGain, {"-20.0 dB", "0.0 dB", "20.0 dB", "0.0 dB"}},
        {0, kHFFreq, {"0.6 kHz", "2.1 kHz", "5.2 kHz", "2.1 kHz"}},
        // Low-pass corner: 12300 / 3300 Hz.
        {0, kLPF, {"Off", "12.3 kHz", "3.3 kHz", "Off"}},

        // Bank E: its own shelf and frequency factors, q factors and shelf frequencies.
        {1, kLFFreq, {"116 Hz", "370 Hz", "1304 Hz", "370 Hz"}},     // 98 / 312 / 1100 Hz × 1.1859
        {1, kLMFFreq, {" 216 Hz", " 783 Hz", "2130 Hz", " 783 Hz"}},  // × 0.9683
        {1, kLMFQ, {"0.70", "0.43", "0.22", "0.43"}},                  // × 1.0769
        {1, kHMFFreq, {" 685 Hz", "2593 Hz", "6822 Hz", "2593 Hz"}},  // × 0.9898
        {1, kHMFQ, {"0.74", "0.46", "0.25", "0.46"}},                  // × 1.1538
        {1, kHFFreq, {"0.4 kHz", "1.2 kHz", "2.9 kHz", "1.2 kHz"}},   // 490 / 1830 / 4500 Hz × 0.6284

        // Peaking modes: HF gain ±20.5 × 1.15 at 1539 / 6820 / 21800 Hz × 0.9791; LF gain ±19.5 ×
        // 0.9565 at 40.43 / 183.73 × 0.9239 / 697.34 × 0.8478 Hz.
        {2, kHFGain, {"-23.6 dB", "0.0 dB", "23.6 dB", "0.0 dB"}},
        {2, kHFFreq, {"1.6 kHz", "6.7 kHz", "21.4 kHz", "6.7 kHz"}},
        {2, kLFGain, {"-18.7 dB", "0.0 dB", "18.7 dB", "0.0 dB"}},
        {2, kLFFreq, {" 40 Hz", "170 Hz", "591 Hz", "170 Hz"}},

        // From 60 kHz the HMF peak takes the slot's own q curve: 0.65 / 0.4 / 0.22 × 0.5846.
        {3, kHMFQ, {"0.38", "0.23", "0.13", "0.23"}},
        {3, kLPF, {"Off", "12.3 kHz", "3.3 kHz", "Off"}},

        // At full boost every correction factor indexed by a gain is 1: the curves themselves.
        {4, kLFFreq, {" 90 Hz", "290 Hz", "780 Hz", "290 Hz"}},
        {4, kLMFFreq, {" 223 Hz", " 809 Hz", "2200 Hz", " 809 Hz"}},
        {4, kLMFQ, {"0.65", "0.40", "0.20", "0.40"}},
        {4, kHMFFreq, {" 692 Hz", "2619 Hz", "6893 Hz", "2619 Hz"}},
        {4, kHFFreq, {"1.0 kHz", "3.6 kHz", "8.8 kHz", "3.6 kHz"}},
    };
    for (const Row& r : rows) {
        const Context& c = contexts[r.context];
        EqInstance eq;
        ASSERT_TRUE(eq.ok);
        applyContext(eq, c);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << ": parameter " << r.index << " at " << position(r.index, k)
                                            << (k < 3 ? "" : " (default)"));
            eq.setParameter(r.index, position(r.index, k));
            EXPECT_EQ(eq.display(r.index), r.texts[k]);
        }
    }
}

// Hosts read texts back right after writing, while audio runs and before the next block hands
// the changes to the core: each text already shows the design for the parameters as set (a bank
// switch, both band modes and a few knobs, which move every band's numbers), as an instance
// that has run a block with them shows it.
TEST(ValueTexts, FollowTheParametersBeforeTheNextBlock) {
    const std::pair<int, float> moves[] = {{kEQMode, 1}, {kHFMode, 1}, {kLFMode, 1}, {kHFGain, 0.9f},
                                           {kLMFGain, 0.1f}, {kHMFQ, 0.8f}, {kHPF, 0.3f}, {kLPF, 0.6f}};
    std::vector<float> in(256, 0.f), outL(256), outR(256);
    auto texts = [](EqInstance& eq) {
        std::vector<std::string> t;
        for (int i = 0; i < 16; ++i) t.push_back(eq.display(i));
        return t;
    };
    EqInstance settled;
    ASSERT_TRUE(settled.ok);
    settled.start(96000.f);
    for (const auto& [index, value] : moves) settled.setParameter(index, value);
    settled.process(in.data(), in.data(), outL.data(), outR.data(), 256);
    const auto want = texts(settled);

    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start(96000.f);
    eq.process(in.data(), in.data(), outL.data(), outR.data(), 256);
    const auto before = texts(eq);
    for (const auto& [index, value] : moves) eq.setParameter(index, value);
    const auto now = texts(eq);
    EXPECT_NE(now, before);
    EXPECT_EQ(now, want);
}

// The switches and the placeholder at 0, 0.5, 1 and the default: the text and the core's state.
TEST(ValueTexts, SwitchTextsAgreeWithTheCoreAtZeroHalfOneAndDefault) {
    using State = bool (G_EQ::*)() const;
    const struct {
        int index;
        State state;
        const char* texts[4];
    } cases[] = {
        {kLFMode, &G_EQ::isLFPeak, {"Off", "Off", "On", "Off"}},
        {kEQMode, &G_EQ::isBankE, {"G", "G", "E", "G"}},
        {kHFMode, &G_EQ::isHFPeak, {"Off", "Off", "On", "Off"}},
        {kHPF, &G_EQ::isHPFOn, {"Off", " 74 Hz", "460 Hz", "Off"}},
        {kLPF, &G_EQ::isLPFOn, {"Off", "12.3 kHz", "3.3 kHz", "Off"}},
        {kDummy, nullptr, {"-", "-", "-", "-"}},
    };
    for (const auto& c : cases)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "parameter " << c.index << " at " << position(c.index, k));
            EqInstance eq;
            ASSERT_TRUE(eq.ok);
            eq.setParameter(c.index, position(c.index, k));
            const std::string text = eq.display(c.index);
            EXPECT_EQ(text, c.texts[k]);
            if (c.state) {
                EXPECT_EQ((eq.core().*c.state)(), text != "Off" && text != "G");
            }
        }
}

namespace {

using dsptest::Coefs;
using dsptest::coefsOf;
using dsptest::magDb;

std::complex<double> response(const Coefs& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * dsptest::kPi * f / fs);
    return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
}

// The frequency in [lo, hi] where a monotonic g crosses target (bisection on a log scale).
template <class G>
std::optional<double> crossing(G g, double lo, double hi, double target) {
    const bool rising = g(hi) > g(lo);
    if ((g(lo) - target) * (g(hi) - target) > 0) return std::nullopt;
    for (int i = 0; i < 200; ++i) {
        const double m = std::sqrt(lo * hi);
        ((g(m) < target) == rising ? lo : hi) = m;
    }
    return std::sqrt(lo * hi);
}

// A peak's extremum: the frequency where |H| in dB is largest (boost) or smallest (cut).
double extremum(const Coefs& c, double fs, bool boost) {
    double lo = 1.0, hi = 0.5 * fs;
    const auto v = [&](double f) { return boost ? magDb(c, f, fs) : -magDb(c, f, fs); };
    for (int i = 0; i < 300; ++i) {
        const double a = lo * std::pow(hi / lo, 1.0 / 3.0), b = lo * std::pow(hi / lo, 2.0 / 3.0);
        if (v(a) < v(b))
            lo = a;
        else
            hi = b;
    }
    return std::sqrt(lo * hi);
}

// What the stages a band runs realise, measured from their coefficients; nullopt where the
// response does not show it (a flat band has no frequency, a band wider than the spectrum no q).
struct Measured {
    std::optional<double> gainDb, freq, q;
};

Measured measurePeak(const Coefs& c, double fs) {
    Measured m;
    const double atDc = magDb(c, 1e-3, fs);
    const double fPeak = extremum(c, fs, magDb(c, 1000.0, fs) >= atDc);
    const double g = magDb(c, fPeak, fs);
    m.gainDb = g;
    if (std::fabs(g) < 1e-9) return m;
    m.freq = fPeak;
    // Bandwidth between the points at half the peak's dB gain, as the plain peak design's q.
    const auto db = [&](double f) { return magDb(c, f, fs); };
    const auto f1 = crossing(db, 1e-3, fPeak, g / 2), f2 = crossing(db, fPeak, 0.5 * fs, g / 2);
    if (f1 && f2) {
        const double w0 = 2 * dsptest::kPi * fPeak / fs, dw = 2 * dsptest::kPi * (*f2 - *f1) / fs;
        m.q = 1.0 / (2.0 * std::sinh(std::asinh(dw / (2 * w0)) * w0 / std::sin(w0)));
    }
    return m;
}

// A shelf: its gain at the end it moves (DC or the Nyquist frequency), its frequency where it
// has moved half of that in dB.
Measured measureShelf(const Coefs& c, double fs, bool high) {
    Measured m;
    const double g = magDb(c, high ? 0.5 * fs : 1e-3, fs);
    m.gainDb = g;
    if (std::fabs(g) < 1e-9) return m;
    m.freq = crossing([&](double f) { return magDb(c, f, fs); }, 1e-3, 0.5 * fs, g / 2);
    return m;
}

Measured measureBand(const G_EQ& core, int index) {
    const double fs = core.getBiquad(0, 0).sampleRate;
    const auto stage = [&](int s) { return coefsOf(core.getBiquad(s, 0)); };
    switch (index) {
        case kHFGain: case kHFFreq:
            return core.isHFPeak() ? measurePeak(stage(0), fs) : measureShelf(stage(1), fs, true);
        case kHMFGain: case kHMFFreq: case kHMFQ: return measurePeak(stage(3), fs);
        case kLMFGain: case kLMFFreq: case kLMFQ: return measurePeak(stage(4), fs);
        case kLFGain: case kLFFreq:
            return core.isLFPeak() ? measurePeak(stage(5), fs) : measureShelf(stage(6), fs, false);
        case kHPF: {
            // The first-order stage is 3.01 dB down at the corner.
            Measured m;
            m.freq = crossing([&](double f) { return magDb(stage(10), f, fs); }, 1e-3, 0.5 * fs, -10 * std::log10(2.0));
            return m;
        }
        case kLPF: {
            Measured m;
            if (fs >= 60000) {
                // The second-order low-pass turns its phase by 90 degrees at its frequency.
                m.freq = crossing([&](double f) { return std::arg(response(stage(12), f, fs)); }, 1.0, 0.45 * fs,
                                  -dsptest::kPi / 2);
            } else {
                // Below 60 kHz a cutting shelf and a peak make the corner: the first point 3 dB down.
                const auto db = [&](double f) { return magDb(stage(11), f, fs) + magDb(stage(12), f, fs); };
                for (double f = 20.0; f < 0.5 * fs; f *= 1.05)
                    if (db(f) < -3.0) {
                        m.freq = crossing(db, f / 1.05, f, -3.0);
                        break;
                    }
            }
            return m;
        }
        default: return {};
    }
}

// The numeric texts of the band a parameter belongs to.
std::vector<int> bandOf(int index) {
    switch (index) {
        case kLFGain: case kLFFreq: return {kLFGain, kLFFreq};
        case kLMFGain: case kLMFFreq: case kLMFQ: return {kLMFGain, kLMFFreq, kLMFQ};
        case kHMFGain: case kHMFFreq: case kHMFQ: return {kHMFGain, kHMFFreq, kHMFQ};
        case kHFGain: case kHFFreq: return {kHFGain, kHFFreq};
        default: return {index};
    }
}

enum Quantity { kGain, kFreq, kQ };

Quantity quantityOf(int index) {
    switch (index) {
        case kLMFQ: case kHMFQ: return kQ;
        case kLFGain: case kLMFGain: case kHMFGain: case kHFGain: return kGain;
        default: return kFreq;
    }
}

// The number a text shows, in Hz for frequencies.
double numberOf(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    return text.find("kHz") != std::string::npos ? v * 1000.0 : v;
}

// How far a text's number may be from the measured value: its rounding, and for the low-pass
// below 60 kHz how close the voicing comes to its corner.
double allowance(int index, Quantity q, double measured, double fs) {
    if (q == kGain) return 0.05 + 1e-6;
    if (q == kQ) return 0.005 + 1e-6;
    if (index == kHFFreq) return 100.0;  // to 10 Hz, then to one decimal of a kHz
    if (index == kLPF) return fs < 60000 ? 0.03 * measured : 50.0;
    return 0.5 + 1e-6 * measured;
}

}  // namespace

// Every number a text shows against the stages the core runs, measured from their coefficients:
// a peak's extremum and its gain there, its bandwidth at half that gain as q; a shelf's gain at
// the end it moves and its half-gain point; the high-pass's 3 dB point; the low-pass's 90-degree
// point from 60 kHz and its 3 dB corner below. In both banks, both band modes, each rate family
// and rates below 44.1 kHz (where the low-pass voicing once showed a corner it did not realise,
// up to above the Nyquist frequency), and with the bands flat, boosted and cut (a flat band shows
// no frequency or q to measure).
TEST(ValueTexts, NumbersAreWhatTheDesignedSectionsRealise) {
    std::vector<Context> contexts;
    for (float rate : {8000.f, 22050.f, 32000.f, 44100.f, 48000.f, 96000.f, 192000.f})
        for (float bank : {0.f, 1.f})
            for (float mode : {0.f, 1.f})
                for (float gain : {0.5f, 1.f, 0.2f}) {
                    Context c{"", rate, {{kEQMode, bank}, {kHFMode, mode}, {kLFMode, mode}}};
                    for (int g : {kLFGain, kLMFGain, kHMFGain, kHFGain}) c.set.push_back({g, gain});
                    contexts.push_back(c);
                }
    const int numeric[] = {kHPF, kLFGain, kLFFreq, kLMFGain, kLMFFreq, kLMFQ, kHMFGain, kHMFFreq, kHMFQ,
                           kHFGain, kHFFreq, kLPF};
    int checked[3] = {0, 0, 0};
    for (const Context& c : contexts) {
        EqInstance eq;
        ASSERT_TRUE(eq.ok);
        applyContext(eq, c);
        for (int index : numeric) {
            float contextValue = kDefaults[index];
            for (const auto& [i, v] : c.set)
                if (i == index) contextValue = v;
            for (int k = 0; k < 4; ++k) {
                const float value = position(index, k);
                SCOPED_TRACE(testing::Message() << c.rate << " Hz, bank " << (eq.core().isBankE() ? 'E' : 'G')
                                                << (eq.core().isHFPeak() ? ", peaks" : ", shelves") << ", parameter "
                                                << index << " at " << value);
                eq.setParameter(index, value);
                // The knob moves every number its band shows.
                for (int shown : bandOf(index)) {
                    SCOPED_TRACE(testing::Message() << "text of parameter " << shown);
                    const std::string text = eq.display(shown);
                    if (text == "Off") {
                        EXPECT_TRUE(shown == kHPF ? !eq.core().isHPFOn() : shown == kLPF && !eq.core().isLPFOn());
                        continue;
                    }
                    const Quantity q = quantityOf(shown);
                    const Measured m = measureBand(eq.core(), shown);
                    const std::optional<double> measured = q == kGain ? m.gainDb : q == kFreq ? m.freq : m.q;
                    if (!measured) continue;
                    ++checked[q];
                    EXPECT_NEAR(numberOf(text), *measured, allowance(shown, q, *measured, c.rate)) << text;
                }
            }
            eq.setParameter(index, contextValue);
        }
    }
    // Every kind of number was measured many times over.
    EXPECT_GT(checked[kGain], 300);
    EXPECT_GT(checked[kFreq], 400);
    EXPECT_GT(checked[kQ], 100);
}
