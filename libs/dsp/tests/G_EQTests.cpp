/*
 * Checks the equaliser core from outside, by turning knob positions into filter sections and
 * comparing those sections, or the audio they produce, with independently computed values. The
 * usual path is a Knobs set, then makeEq, which returns a ready G_EQ with smoothing off, then
 * either stage for the designed coefficients or run for audio processed in place. Expected
 * responses come from the voicing curves, evaluated at the same knob positions and fed into
 * textbook designs or a reference Biquad. The later tests cover state instead: bank switches,
 * cleared history, cloning, rejected input, stability and the smoothed ramp. Tests share no
 * objects, and the random generators have fixed seeds, so runs repeat.
 */
#include "DspTestUtil.h"
#include "G_EQ_DSP.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using ZT::DSP::CSL::Biquad;
using ZT::DSP::CSL::G_EQ;
using namespace dsptest;

namespace {

// The list includes 60000 and 120000, which are themselves switching points of the design
// families, and goes down to 8000, where the Nyquist frequency is only 4000 Hz and the frequency
// guards come into play.
constexpr double kRates[] = {8000,  11025,  16000,  22050,  32000,  44100,  48000,  60000,
                             64000, 88200,  96000,  120000, 144000, 176400, 192000, 384000};

// Knob positions as the framework sends them: every slot, gains flat, filters off.
struct Knobs {
    // The index is the parameter id passed to setParameter. The zeros at 2, 11, 14 and 15 are the
    // switches, so the default is both outer bands in shelf mode with the pass filters off. The
    // other entries sit at mid-travel.
    float v[16] = {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
    // Kept outside v because it is sent under its own id, EQ_Mode. Values up to and including 0.5
    // select bank G, larger ones bank E.
    float bank = 0.0f;
};

// Builds an instance that can process at once. The channel counts and the rate go in before the
// knobs, since the designs depend on the rate. With smoothing off a knob write redesigns
// immediately, so callers can read coefficients without running any audio first.
std::unique_ptr<G_EQ> makeEq(double fs, const Knobs& k = Knobs(), unsigned int channels = 2) {
    auto eq = std::make_unique<G_EQ>(false);
    eq->onInit();
    eq->setNumInputChannels(channels);
    eq->setNumOutputChannels(channels);
    eq->onSetSampleRate(static_cast<float>(fs), 128);
    // The bank is chosen before the sixteen slots, so the knob values are written while the wanted
    // bank is already active.
    eq->setParameter(G_EQ::EQ_Mode, k.bank);
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, k.v[s]);
    // 0.5 is exactly unity gain, so measured levels come from the filters alone.
    eq->setParameter(G_EQ::Output_Gain, 0.5f);
    eq->onReset();
    eq->onResume();
    return eq;
}

// Processes a slice of the buffers in place, because the same pointers serve as input and output.
// Callers must keep offset + frames within each vector and copy the input first if they need it
// afterwards. History carries over between calls, so consecutive slices act as one continuous
// signal.
void run(G_EQ& eq, std::vector<std::vector<float>>& ch, unsigned int offset, unsigned int frames) {
    std::vector<float*> p;
    for (auto& c : ch) p.push_back(c.data() + offset);
    eq.processAudio(p.data(), p.data(), frames, nullptr, 0);
}

// Gain in dB of the whole core for a steady sine at f (both channels).
double measuredGainDb(G_EQ& eq, double f, double fs) {
    const unsigned int n = static_cast<unsigned int>(fs); // 1 s
    std::vector<std::vector<float>> ch(2, std::vector<float>(n));
    for (unsigned int i = 0; i < n; ++i) ch[0][i] = ch[1][i] = static_cast<float>(0.25 * std::sin(2 * kPi * f * i / fs));
    // The last block is cut to what remains: at 44100 Hz, 344 full blocks cover 44032 frames and
    // the final one has 68.
    for (unsigned int pos = 0; pos < n; pos += 128) run(eq, ch, pos, std::min(128u, n - pos));
    double in = 0, out = 0;
    // Only the second half second is measured. By then the start-up transient has decayed, and so
    // has anything left from an earlier measurement on the same object, which is why a test may
    // call this twice without a reset.
    for (unsigned int i = n / 2; i < n; ++i) {
        // The reference sine is computed again because the buffer now holds the output. Summing
        // input and output power over the same window makes partial cycles largely cancel in the
        // ratio.
        const double x = 0.25 * std::sin(2 * kPi * f * i / fs);
        in += x * x;
        out += static_cast<double>(ch[0][i]) * ch[0][i];
    }
    // The sums are powers, hence the factor 10 rather than 20.
    return 10 * std::log10(out / in);
}

// Reads the first channel's copy of section s as it is designed now. It returns a value, so a
// later knob write does not alter a result already taken.
Coefs stage(const G_EQ& eq, int s) { return coefsOf(eq.getBiquad(s, 0)); }

// Design frequency after the Nyquist guard: shelves and peaks move only from the Nyquist frequency
// up, the pass filters from 0.45 of the rate up.
double safeF(double f, double fs) { return f < fs / 2 ? f : 0.45 * fs; }
// At 8000 Hz the limit is 3600. A 3700 Hz request becomes 3600 here, while safeF would leave it at
// 3700 and only move it from 4000 up.
double passF(double f, double fs) { return std::min(f, 0.45 * fs); }

// Compares magnitudes rather than coefficients, so a design that arrives at the same curve through
// different arithmetic still passes. Phase is not compared.
void expectSameResponse(const Coefs& got, const Coefs& ref, double fs, const char* what) {
    // The last point scales with the rate, from 3200 Hz at 8000 to 153600 Hz at 384000, so the
    // region near Nyquist is probed at high rates too.
    for (double f : {20.0, 60.0, 200.0, 700.0, 2000.0, 5000.0, 9000.0, 15000.0, 0.4 * fs}) {
        const double r = magDb(ref, f, fs);
        // The tolerance grows with the level: 1e-6 dB around 0 dB, but 1e-4 dB at -99 dB, where
        // rounding weighs more in the logarithm.
        EXPECT_NEAR(magDb(got, f, fs), r, 1e-6 * (1 + std::fabs(r))) << what << " fs " << fs << " at " << f;
    }
}

} // namespace

TEST(G_EQ, OutputGainLaw) {
    G_EQ eq(false);
    struct Case {
        float v;
        double gain;
    } cases[] = {{0.0f, 0.0}, {0.5f, 1.0}, {1.0f, std::pow(10.0, 12 / 20.0)}, {0.25f, 0.01}, {0.75f, std::pow(10.0, 6 / 20.0)}};
    // The law is silence at 0, -40 dB at 0.25, unity at 0.5, +6 dB at 0.75 and +12 dB at 1.
    // Because the tolerance is relative, the case at 0 demands an exact zero.
    for (const Case& c : cases) {
        eq.setParameter(G_EQ::Output_Gain, c.v);
        EXPECT_NEAR(eq.getOutputGain(), c.gain, 3e-5 * c.gain) << c.v;
    }
    eq.setParameter(G_EQ::Output_Gain, 0.5f);
    // Unity must be exact, not merely close, so that a centred gain knob does not alter the
    // samples.
    EXPECT_EQ(eq.getOutputGain(), 1.0f);
}

TEST(G_EQ, DisplayedValuesUseTheRanges) {
    auto eq = makeEq(44100);
    eq->setParameter(G_EQ::LPF_Freq, 0.0f);
    // This knob runs backwards: 0 shows the highest frequency and 1 the lowest. The tolerance of
    // 0.01 leaves room for float steps, which are about 0.004 near 50000.
    EXPECT_NEAR(eq->getParameter(G_EQ::LPF_Freq), 50000, 0.01);
    eq->setParameter(G_EQ::LPF_Freq, 1.0f);
    EXPECT_NEAR(eq->getParameter(G_EQ::LPF_Freq), 3000, 0.001);
    EXPECT_NEAR(eq->getParameter(G_EQ::HF_Freq), 5744.56, 0.01);
    // Ids outside the sixteen slots read as 0, including the largest unsigned value, which must
    // not wrap into a valid index.
    EXPECT_EQ(eq->getParameter(16), 0.0f);
    EXPECT_EQ(eq->getParameter(0xFFFFFFFFu), 0.0f);
}

TEST(G_EQ, HighShelfMatchesKnownCoefficientsInBothBanks) {
    Knobs k;
    k.v[G_EQ::HF_Gain] = 1.0f;
    k.v[G_EQ::HF_Mode] = 0.0f;
    auto g = makeEq(48000, k);
    const Biquad& s = g->getBiquad(1, 0);
    EXPECT_NEAR(s.b0, 6.198719, 1e-6);
    EXPECT_NEAR(s.b1, -9.252876, 1e-6);
    EXPECT_NEAR(s.b2, 3.397718, 1e-6);
    EXPECT_NEAR(s.a1, -0.770685, 1e-6);
    EXPECT_NEAR(s.a2, 0.114246, 1e-6);
    // Only the bank changes, so differing coefficients come from the voicing. The first instance
    // has to stay alive because s refers into it.
    k.bank = 1.0f;
    auto e = makeEq(48000, k);
    const Biquad& t = e->getBiquad(1, 0);
    EXPECT_NEAR(t.b0, 7.500919, 1e-6);
    EXPECT_NEAR(t.b1, -12.817839, 1e-6);
    EXPECT_NEAR(t.b2, 5.434878, 1e-6);
    EXPECT_NEAR(t.a1, -1.228703, 1e-6);
    EXPECT_NEAR(t.a2, 0.346661, 1e-6);
    // +10 dB at 3600 Hz, +20 dB towards Nyquist, 0 dB at DC
    EXPECT_NEAR(magDb(coefsOf(s), 3600, 48000), 10, 0.05);
    // At DC the gain is the coefficient sum b0 + b1 + b2 over 1 + a1 + a2. Both are 0.343561 here,
    // which gives 0 dB.
    EXPECT_NEAR(magDb(coefsOf(s), 0, 48000), 0, 1e-9);
    // At Nyquist the signs of b1 and a1 flip: 18.849313 over 1.884931 is 10, or 20 dB.
    EXPECT_NEAR(magDb(coefsOf(s), 24000, 48000), 20, 1e-6);
}

TEST(G_EQ, HighPassMatchesKnownCoefficientsAt74Hz) {
    Knobs k;
    k.v[G_EQ::HPF_On] = 1.0f;
    auto eq = makeEq(48000, k);
    const Biquad& a = eq->getBiquad(9, 0);
    EXPECT_NEAR(a.b0, 0.99473867, 1e-8);
    EXPECT_NEAR(a.b2, 0.99473867, 1e-8);
    // b1 is -2 * b0 and b2 equals b0, a double zero at DC, so a constant offset is removed
    // completely.
    EXPECT_NEAR(a.b1, -1.98947734, 1e-8);
    EXPECT_NEAR(a.a1, -1.98943067, 1e-8);
    EXPECT_NEAR(a.a2, 0.98952400, 1e-8);
    // The high-pass is a second-order section followed by this first-order one. Here b1 = -b0 and
    // a1 = 1 - 2 * b0, which gives zero gain at DC and unity at Nyquist.
    const Biquad& b = eq->getBiquad(10, 0);
    EXPECT_NEAR(b.b0, 0.99518002, 1e-8);
    EXPECT_NEAR(b.b1, -0.99518002, 1e-8);
    EXPECT_NEAR(b.a1, -0.99036004, 1e-8);
    // The half-power point of the first-order section alone. The complete filter is lower than
    // this at 74 Hz by whatever stage 9 contributes.
    EXPECT_NEAR(magDb(coefsOf(b), 74, 48000), -3.01, 0.01);
}

// Shelves and pass filters against the textbook designs, from knob positions through the curves.
TEST(G_EQ, ShelvesAndPassFiltersMatchTextbookDesignsAtEveryRate) {
    for (double fs : kRates) {
        for (int bank = 0; bank < 2; ++bank) {
            for (float x : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
                Knobs k;
                k.bank = static_cast<float>(bank);
                k.v[G_EQ::HF_Gain] = k.v[G_EQ::LF_Gain] = x;
                // Gain and frequency sweep in opposite directions, so x = 0.8 pairs a gain knob at
                // 0.8 with a frequency knob at 0.2. Swapping the two knobs by mistake would show
                // everywhere except at 0.5.
                k.v[G_EQ::HF_Freq] = k.v[G_EQ::LF_Freq] = 1.0f - x;
                // Both pass filters stay switched off here, yet stages 9 and 10 are checked below:
                // their coefficients must follow the knob even while the filter is bypassed.
                k.v[G_EQ::HPF_Freq] = k.v[G_EQ::LPF_Freq] = x;
                auto eq = makeEq(fs, k);
                const double gG = x, gF = 1.0 - x;
                const double* HF1 = bank ? G_EQ::HShelf1_Freq_Curve_E : G_EQ::HShelf1_Freq_Curve_G;
                const double* HFG = bank ? G_EQ::HShelf1_F_G_Curve_E : G_EQ::HShelf1_F_G_Curve_G;
                // The shelf frequency is a base value from the frequency knob times a factor from
                // the gain knob, so turning the gain also moves the corner. The banks differ in
                // these two curves and in q, but share the gain curve.
                const double fH = curve(HF1, gF) * curve(HFG, gG);
                expectSameResponse(stage(*eq, 1),
                                   rbjShelf(true, curve(G_EQ::HShelf1_Gain_Curve_G, gG), safeF(fH, fs), bank ? 0.49 : 0.55, fs),
                                   fs, "HF shelf");
                const double fL = curve(bank ? G_EQ::LShelf1_Freq_Curve_E : G_EQ::LShelf1_Freq_Curve_G, gF) *
                                  curve(bank ? G_EQ::LShelf1_F_G_Curve_E : G_EQ::LShelf1_F_G_Curve_G, gG);
                const double gL = curve(G_EQ::LShelf1_Gain_Curve_G, gG) *
                                  curve(bank ? G_EQ::LShelf1_G_F_Curve_E : G_EQ::LShelf1_G_F_Curve_G, gF);
                // The low shelf and the high-pass are compared at their raw frequencies, so a
                // guard that moved them would fail here even at 8000 Hz.
                expectSameResponse(stage(*eq, 6), rbjShelf(false, gL, fL, bank ? 0.49 : 0.5, fs), fs, "LF shelf");
                const double fHP = curve(G_EQ::HP_Freq_Curve, x);
                expectSameResponse(stage(*eq, 9), rbjPass(true, fHP, curve(G_EQ::HP_Q_Curve, x), fs), fs, "HPF 2");
                expectSameResponse(stage(*eq, 10), firstOrderHighPass(fHP, fs), fs, "HPF 1");
            }
        }
    }
}

// The cases sit on both sides of each limit and show that the lower bound belongs to the new
// family: 45999 still uses the 44 curves, while 46000 already uses the 48 ones.
TEST(G_EQ, LowPassFamilySwitchesAt46And60And120kHz) {
    struct Case {
        double fs;
        int family;
    } cases[] = {{44100, 44}, {45999, 44}, {46000, 48}, {48000, 48}, {59999, 48},
                 {60000, 96}, {96000, 96}, {119999, 96}, {120000, 192}, {192000, 192}};
    for (const Case& c : cases) {
        for (float x : {0.1f, 0.5f, 0.9f}) {
            Knobs k;
            k.v[G_EQ::LPF_Freq] = x;
            k.v[G_EQ::LPF_On] = 1.0f;
            auto eq = makeEq(c.fs, k);
            // g2 stays null for the 96 and 192 families, which have no second gain curve. The null
            // then selects which kind of reference is built for stage 12.
            const double *g1, *f1, *q1, *g2 = nullptr, *f2, *q2;
            switch (c.family) {
            case 44:
                g1 = G_EQ::LP1_Gain_Curve_44, f1 = G_EQ::LP1_Freq_Curve_44, q1 = G_EQ::LP1_Q_Curve_44;
                g2 = G_EQ::LP2_Gain_Curve_44, f2 = G_EQ::LP2_Freq_Curve_44, q2 = G_EQ::LP2_Q_Curve_44;
                break;
            case 48:
                g1 = G_EQ::LP1_Gain_Curve_48, f1 = G_EQ::LP1_Freq_Curve_48, q1 = G_EQ::LP1_Q_Curve_48;
                g2 = G_EQ::LP2_Gain_Curve_48, f2 = G_EQ::LP2_Freq_Curve_48, q2 = G_EQ::LP2_Q_Curve_48;
                break;
            case 96:
                g1 = G_EQ::LP1_Gain_Curve_96, f1 = G_EQ::LP1_Freq_Curve_96, q1 = G_EQ::LP1_Q_Curve_96;
                f2 = G_EQ::LP2_Freq_Curve_96, q2 = G_EQ::LP2_Q_Curve_96;
                break;
            default:
                g1 = G_EQ::LP1_Gain_Curve_192, f1 = G_EQ::LP1_Freq_Curve_192, q1 = G_EQ::LP1_Q_Curve_192;
                f2 = G_EQ::LP2_Freq_Curve_192, q2 = G_EQ::LP2_Q_Curve_192;
            }
            expectSameResponse(stage(*eq, 11),
                               rbjShelf(true, curve(g1, x), safeF(curve(f1, x), c.fs), curve(q1, x), c.fs), c.fs,
                               "LPF shelf");
            // Stage 11 is a high shelf in all families. Stage 12 is a peak in the two lower
            // families and a true low-pass in the two upper ones.
            if (g2) {
                Biquad ref;
                // The rate has to be set before setPEQ, which needs it to place the centre. As the
                // reference uses the same Biquad routine as the core, this checks the choice of
                // curves and not the peak formula itself.
                ref.sampleRate = c.fs;
                ref.setPEQ(curve(f2, x), curve(g2, x), curve(q2, x));
                expectSameResponse(stage(*eq, 12), coefsOf(ref), c.fs, "LPF peak");
            } else {
                expectSameResponse(stage(*eq, 12), rbjPass(false, passF(curve(f2, x), c.fs), curve(q2, x), c.fs), c.fs,
                                   "LPF low-pass");
            }
        }
    }
}

TEST(G_EQ, HighBandsSwitchDesignAt60kHz) {
    for (double fs : {44100.0, 48000.0, 59999.0, 60000.0, 88200.0, 96000.0}) {
        Knobs k;
        k.v[G_EQ::HMF_Gain] = 0.8f;
        k.v[G_EQ::HMF_Q] = 0.3f;
        k.v[G_EQ::HF_Gain] = 0.2f;
        k.v[G_EQ::HF_Freq] = 0.7f;
        k.v[G_EQ::HF_Mode] = 1.0f;
        auto eq = makeEq(fs, k);
        // Gain and q also bend a band's centre and height. The frequency takes a factor from the
        // gain knob, and the gain in dB takes one from the frequency knob and one from the q knob.
        const double f = curve(G_EQ::HMF_Freq_Curve_G, 0.5) * curve(G_EQ::HMF_F_G_Curve_G, 0.8f);
        const double g = curve(G_EQ::HMF_Gain_Curve_G, 0.8f) * curve(G_EQ::HMF_G_F_Curve_G, 0.5) *
                         curve(G_EQ::HMF_G_Q_Curve_G, 0.3f);
        Biquad ref;
        ref.sampleRate = fs;
        // Below 60 kHz the band uses both another design routine and another q curve, so the pair
        // must switch together. 59999 and 60000 bracket the change.
        if (fs < 60000)
            ref.setPEQ2(f, g, curve(G_EQ::HMF_Q_Curve_44_G, 0.3f) * curve(G_EQ::HMF_Q_G_Curve_G, 0.8f));
        else
            ref.setPEQ(f, g, curve(G_EQ::HMF_Q_Curve_G, 0.3f) * curve(G_EQ::HMF_Q_G_Curve_G, 0.8f));
        expectSameResponse(stage(*eq, 3), coefsOf(ref), fs, "HMF");
        // Both routines must give exactly the requested dB at the centre, so crossing 60 kHz may
        // change the width but not the height.
        EXPECT_NEAR(magDb(stage(*eq, 3), f, fs), g, 1e-6);

        // The HF peak keeps one design routine at all rates. Only its q curve changes at 60 kHz.
        const double qf = fs < 60000 ? curve(G_EQ::HF_Q_F_Curve_44_G, 0.7f) : curve(G_EQ::HF_Q_F_Curve_G, 0.7f);
        Biquad hf;
        hf.sampleRate = fs;
        hf.setPEQ(curve(G_EQ::HF_Freq_Curve_G, 0.7f) * curve(G_EQ::HF_F_G_Curve_G, 0.2f),
                  curve(G_EQ::HF_Gain_Curve_G, 0.2f) * curve(G_EQ::HF_G_F_Curve_G, 0.7f),
                  curve(G_EQ::HF_Q_G_Curve_G, 0.2f) * 1.2 * qf);
        expectSameResponse(stage(*eq, 0), coefsOf(hf), fs, "HF peak");
    }
}

// The peaks that the shelving HF and LF bands add, and the LF band's own peak, from the knob
// positions through the curves, with the recipe's constants written out: the HF companion peak's
// q 0.7, the LF companions' q 0.5, and the LF peak's q factor 1.08 and its frequency shift
// f = F(freq) * (1 - 0.5 * (1 - F_G(gain)) * freq).
TEST(G_EQ, PeakRecipesOfTheHighAndLowBandsFollowTheirCurves) {
    auto peak = [](double fs, double f, double g, double q) {
        Biquad b;
        b.sampleRate = fs;
        b.setPEQ(f, g, q);
        return coefsOf(b);
    };
    for (double fs : {44100.0, 96000.0}) {
        for (int bank = 0; bank < 2; ++bank) {
            for (float gG : {0.0f, 0.2f, 0.8f, 1.0f}) {
                for (float gF : {0.1f, 0.5f, 0.9f}) {
                    SCOPED_TRACE(testing::Message() << "fs " << fs << " bank " << bank << " gain " << gG << " freq " << gF);
                    // The mode switches keep their default, so both outer bands are shelves and
                    // the companion stages 2, 7 and 8 belong to them.
                    Knobs shelves;
                    shelves.bank = float(bank);
                    shelves.v[G_EQ::HF_Gain] = shelves.v[G_EQ::LF_Gain] = gG;
                    shelves.v[G_EQ::HF_Freq] = shelves.v[G_EQ::LF_Freq] = gF;
                    auto eq = makeEq(fs, shelves);
                    // The companion peaks use the G curves whichever bank is active, so their
                    // expected values do not depend on the bank loop.
                    const double f2 = curve(G_EQ::HShelf2_Freq_Curve_G, gF), g2 = curve(G_EQ::HShelf2_Gain_Curve_G, gG);
                    expectSameResponse(stage(*eq, 2), peak(fs, f2, g2, 0.7), fs, "HF companion peak");
                    EXPECT_NEAR(magDb(stage(*eq, 2), f2, fs), g2, 1e-6);
                    expectSameResponse(stage(*eq, 7),
                                       peak(fs, curve(G_EQ::LShelf2_Freq_Curve_G, gF),
                                            curve(G_EQ::LShelf2_Gain_Curve_G, gG) * curve(G_EQ::LShelf2_G_F_Curve_G, gF), 0.5),
                                       fs, "LF companion peak 1");
                    expectSameResponse(stage(*eq, 8),
                                       peak(fs, curve(G_EQ::LShelf3_Freq_Curve_G, gF),
                                            curve(G_EQ::LShelf3_Gain_Curve_G, gG) * curve(G_EQ::LShelf3_G_F_Curve_G, gF), 0.5),
                                       fs, "LF companion peak 2");

                    // Same knobs with only the LF switch turned, so stage 5 is now the active LF
                    // section.
                    Knobs peaks = shelves;
                    peaks.v[G_EQ::LF_Mode] = 1.0f;
                    auto p = makeEq(fs, peaks);
                    const double* FG = bank ? G_EQ::LF_F_G_Curve_E : G_EQ::LF_F_G_Curve_G;
                    const double* GF = bank ? G_EQ::LF_G_F_Curve_E : G_EQ::LF_G_F_Curve_G;
                    const double* QG = bank ? G_EQ::LF_Q_G_Curve_E : G_EQ::LF_Q_G_Curve_G;
                    const double* F = bank ? G_EQ::LF_Freq_Curve_E : G_EQ::LF_Freq_Curve_G;
                    const double* G = bank ? G_EQ::LF_Gain_Curve_E : G_EQ::LF_Gain_Curve_G;
                    // If the gain curve gave 0.8 with the knob at 0.5, the factor would be 1 - 0.5
                    // * 0.2 * 0.5 = 0.95. The shift vanishes where the curve is 1 and grows with
                    // the frequency knob.
                    const double f = curve(F, gF) * (1.0 - 0.5 * (1.0 - curve(FG, gG)) * double(gF));
                    const double g = curve(G, gG) * curve(GF, gF);
                    expectSameResponse(stage(*p, 5), peak(fs, f, g, curve(QG, gG) * 1.08), fs, "LF peak");
                    EXPECT_NEAR(magDb(stage(*p, 5), f, fs), g, 1e-6) << "the peak sits on the shifted frequency";
                }
            }
        }
    }
}

TEST(G_EQ, PeakBandsBoostTheirCentreWhenAudioRuns) {
    // A sine at each peak's centre through the whole bank: the measured gain is the band's.
    for (double fs : {44100.0, 96000.0}) {
        Knobs k;
        k.v[G_EQ::HMF_Gain] = 1.0f;
        auto eq = makeEq(fs, k);
        const double f = curve(G_EQ::HMF_Freq_Curve_G, 0.5);
        // 20 is the band's full boost in dB at gain knob 1, scaled by the frequency and q factors.
        // On the cut side below, knob 0 gives -21.5.
        const double g = 20 * curve(G_EQ::HMF_G_F_Curve_G, 0.5) * curve(G_EQ::HMF_G_Q_Curve_G, 0.5);
        EXPECT_NEAR(measuredGainDb(*eq, f, fs), g, 0.05) << fs;
        // The whole chain is measured but compared with stage 3 alone, so the flat bands and the
        // switched-off filters must add less than 0.01 dB.
        EXPECT_NEAR(measuredGainDb(*eq, 40, fs), magDb(stage(*eq, 3), 40, fs), 0.01) << "far below the band";

        Knobs l;
        l.v[G_EQ::LMF_Gain] = 0.0f;
        l.v[G_EQ::LMF_Freq] = 0.3f;
        auto eq2 = makeEq(fs, l);
        const double f2 = curve(G_EQ::LMF_Freq_Curve_G, 0.3f) * curve(G_EQ::LMF_F_G_Curve_G, 0.0);
        const double g2 = -21.5 * curve(G_EQ::LMF_G_F_Curve_G, 0.3f) * curve(G_EQ::LMF_G_Q_Curve_G, 0.5);
        EXPECT_NEAR(measuredGainDb(*eq2, f2, fs), g2, 0.05) << fs;
        // Away from the centre the audio follows the designed section.
        EXPECT_NEAR(measuredGainDb(*eq2, 15000, fs), magDb(stage(*eq2, 4), 15000, fs), 0.02);
    }
}

TEST(G_EQ, FlatSettingsPassAudioUnchangedInEveryMode) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1, 1);
    for (double fs : {44100.0, 96000.0}) {
        // The bits of m cover the eight mode combinations: m = 5 means an HF peak, an LF shelf and
        // bank E.
        for (int m = 0; m < 8; ++m) {
            Knobs k;
            k.v[G_EQ::HF_Mode] = (m & 1) ? 1.0f : 0.0f;
            k.v[G_EQ::LF_Mode] = (m & 2) ? 1.0f : 0.0f;
            k.bank = (m & 4) ? 1.0f : 0.0f;
            // Three channels exercise both a channel pair and a single one left over.
            auto eq = makeEq(fs, k, 3);
            std::vector<std::vector<float>> ch(3, std::vector<float>(1000));
            for (auto& c : ch)
                for (float& s : c) s = d(rng);
            const auto in = ch;
            // The 1000 frames go in as one block, although the core was set up with 128, so a
            // longer call has to work as well.
            run(*eq, ch, 0, 1000);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 1000; ++i) ASSERT_NEAR(ch[c][i], in[c][i], 2e-6) << m << " ch " << c << " @" << i;
        }
    }
}

TEST(G_EQ, OddChannelMatchesThePair) {
    Knobs k;
    k.v[G_EQ::HF_Gain] = 0.9f;
    k.v[G_EQ::LMF_Gain] = 0.2f;
    k.v[G_EQ::HPF_On] = 1.0f;
    k.v[G_EQ::LPF_On] = 1.0f;
    k.v[G_EQ::LPF_Freq] = 0.4f;
    auto eq = makeEq(48000, k, 3);
    std::vector<std::vector<float>> ch(3, std::vector<float>(4096));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    for (int i = 0; i < 4096; ++i) ch[0][i] = ch[1][i] = ch[2][i] = d(rng);
    for (unsigned int pos = 0; pos < 4096; pos += 128) run(*eq, ch, pos, 128);
    for (int i = 0; i < 4096; ++i) {
        // The third channel may differ by rounding, while the two of the pair must agree bit for
        // bit.
        ASSERT_NEAR(ch[2][i], ch[0][i], 1e-5) << i;
        ASSERT_EQ(ch[0][i], ch[1][i]);
    }
}

TEST(G_EQ, ZeroFramesAndEventsChangeNothing) {
    Knobs k;
    k.v[G_EQ::HMF_Gain] = 1.0f;
    auto a = makeEq(44100, k), b = makeEq(44100, k);
    std::vector<std::vector<float>> x(2, std::vector<float>(256, 0.5f)), y = x;
    // Only a gets this empty call. The later comparison with b therefore also proves that it left
    // no trace in the history.
    run(*a, x, 0, 0);
    EXPECT_EQ(x, y);
    ZT::FXPLUGIN::IDSPCore::MidiEvent ev[2] = {{3, 0x90, 60, 100}, {9, 0xB0, 7, 0}};
    std::vector<float*> px = {x[0].data(), x[1].data()}, py = {y[0].data(), y[1].data()};
    a->processAudio(px.data(), px.data(), 256, ev, 2);
    b->processAudio(py.data(), py.data(), 256, nullptr, 0);
    EXPECT_EQ(x, y);
}

TEST(G_EQ, BankSwitchCarriesKnobsOverAndBackLosslessly) {
    Knobs k;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(0, 1);
    // Slots 2, 11, 14 and 15 are left out because they are switches. The rest get random
    // positions, so a value lost or swapped on the way is unlikely to go unnoticed.
    for (int s : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13}) k.v[s] = d(rng);
    k.v[G_EQ::HPF_On] = 1.0f;
    auto eq = makeEq(48000, k);
    std::vector<Biquad> before;
    // These are copies, since getBiquad refers to live sections that the bank switch redesigns.
    for (int s = 0; s < G_EQ::kNumStages; ++s) before.push_back(eq->getBiquad(s, 0));

    eq->setParameter(G_EQ::EQ_Mode, 0.5f);
    EXPECT_FALSE(eq->isBankE()) << "0.5 is bank G";
    eq->setParameter(G_EQ::EQ_Mode, 0.9f);
    EXPECT_TRUE(eq->isBankE());
    for (int s = 0; s < 16; ++s) EXPECT_EQ(eq->getParam(1, s).value, eq->getParam(0, s).value) << s;
    EXPECT_NE(eq->getBiquad(1, 0).b0, before[1].b0) << "bank E voices the shelf differently";
    eq->setParameter(G_EQ::EQ_Mode, 0.1f);
    for (int s = 0; s < G_EQ::kNumStages; ++s) {
        // Exact equality shows that the round trip returns the very same knob values, not values
        // converted there and back.
        EXPECT_EQ(eq->getBiquad(s, 0).b0, before[s].b0) << s;
        EXPECT_EQ(eq->getBiquad(s, 0).a2, before[s].a2) << s;
    }
    EXPECT_TRUE(eq->isHPFOn());
}

TEST(G_EQ, BankEChainLeavesBankGStagesUntouched) {
    auto eq = makeEq(44100);
    eq->setParameter(G_EQ::HF_Gain, 0.8f);
    eq->setParameter(G_EQ::LF_Gain, 0.8f);
    std::vector<std::vector<float>> ch(2, std::vector<float>(512, 0.3f));
    run(*eq, ch, 0, 512); // bank G: stages 2, 7, 8 get history
    // Snapshots of the history after the bank G pass, taken by value so that later processing
    // cannot change them.
    const Biquad s2 = eq->getBiquad(2, 0), s7 = eq->getBiquad(7, 0);
    eq->setParameter(G_EQ::EQ_Mode, 1.0f);
    // Read after the switch, since changing banks may redesign. The last check then shows only
    // that processing leaves the coefficient alone.
    const double b2 = eq->getBiquad(2, 0).b0;
    run(*eq, ch, 0, 512);
    EXPECT_EQ(eq->getBiquad(2, 0).x1, s2.x1);
    EXPECT_EQ(eq->getBiquad(7, 0).y1, s7.y1);
    EXPECT_EQ(eq->getBiquad(2, 0).b0, b2);
}

TEST(G_EQ, ModeAndFilterSwitchesClearOnlyTheirStagesHistory) {
    Knobs k;
    k.v[G_EQ::HPF_On] = 1.0f;
    auto eq = makeEq(44100, k);
    std::vector<std::vector<float>> ch(2, std::vector<float>(256, 0.5f));
    run(*eq, ch, 0, 256);
    // A precondition: without history in stage 9, the check for a cleared value would pass for no
    // reason.
    ASSERT_NE(eq->getBiquad(9, 0).x1, 0.0);
    eq->setParameter(G_EQ::HPF_On, 1.0f); // every write clears
    EXPECT_EQ(eq->getBiquad(9, 0).x1, 0.0);
    EXPECT_NE(eq->getBiquad(3, 0).x1, 0.0);
    // Band modes react only to a change, unlike the filter switches, which clear on a repeated
    // write too.
    eq->setParameter(G_EQ::HF_Mode, 0.5f); // 0.5 is off: already off, nothing cleared
    EXPECT_NE(eq->getBiquad(1, 0).x1, 0.0);
    eq->setParameter(G_EQ::HF_Mode, 1.0f);
    EXPECT_EQ(eq->getBiquad(1, 0).x1, 0.0);
    EXPECT_TRUE(eq->isHFPeak());
}

TEST(G_EQ, ResetClearsHistoryAndKeepsCoefficients) {
    Knobs k;
    k.v[G_EQ::HMF_Gain] = 1.0f;
    auto eq = makeEq(44100, k);
    std::vector<std::vector<float>> ch(2, std::vector<float>(512, 0.7f));
    run(*eq, ch, 0, 512);
    const double b0 = eq->getBiquad(3, 0).b0;
    eq->onReset();
    EXPECT_EQ(eq->getBiquad(3, 0).b0, b0);
    std::vector<std::vector<float>> silence(2, std::vector<float>(512, 0.0f));
    run(*eq, silence, 0, 512);
    // Zeros in must give exact zeros out. Leftover history from the loud pass would ring on,
    // particularly through the fully boosted band.
    for (float s : silence[0]) ASSERT_EQ(s, 0.0f);
}

TEST(G_EQ, CloneCopiesVoicingButNotFilterSwitches) {
    Knobs k;
    k.v[G_EQ::HPF_On] = 1.0f;
    k.v[G_EQ::HMF_Gain] = 0.9f;
    k.v[G_EQ::LF_Mode] = 1.0f;
    k.bank = 1.0f;
    auto src = makeEq(44100, k);
    auto dst = makeEq(44100);
    dst->clone(src.get());
    // The source has its high-pass on, but the switch keeps the destination's own setting, while
    // bank, band mode and coefficients follow the source.
    EXPECT_FALSE(dst->isHPFOn());
    EXPECT_TRUE(dst->isBankE());
    EXPECT_TRUE(dst->isLFPeak());
    EXPECT_EQ(dst->getBiquad(3, 1).b0, src->getBiquad(3, 1).b0);
    dst->clone(nullptr); // ignored
}

TEST(G_EQ, BadParameterInputIsClampedOrIgnored) {
    auto eq = makeEq(44100);
    eq->setParameter(G_EQ::HMF_Gain, 0.8f);
    const double b0 = eq->getBiquad(3, 0).b0;
    eq->setParameter(G_EQ::HMF_Gain, NAN);
    EXPECT_EQ(eq->getBiquad(3, 0).b0, b0);
    // The expected value is the float widened to double. The literal 0.8 would fail, because 0.8f
    // is about 0.800000012.
    EXPECT_EQ(eq->getParam(0, G_EQ::HMF_Gain).value, static_cast<double>(0.8f));
    eq->setParameter(G_EQ::HMF_Gain, 7.0f);
    EXPECT_EQ(eq->getParam(0, G_EQ::HMF_Gain).value, 1.0);
    eq->setParameter(G_EQ::HMF_Gain, -3.0f);
    EXPECT_EQ(eq->getParam(0, G_EQ::HMF_Gain).value, 0.0);
    // Unknown ids must be dropped without touching anything, which the unity gain checked below
    // also confirms for the output level.
    for (unsigned int i : {16u, 31u, 34u, 1000u, 0xFFFFFFFFu}) eq->setParameter(i, 0.7f);
    eq->setParameter(G_EQ::Output_Gain, NAN);
    EXPECT_EQ(eq->getOutputGain(), 1.0f);
    eq->setParameter(G_EQ::Output_Gain, 5.0f);
    // 5 is clamped to 1, which is +12 dB: 10 to the power 0.6 is 3.98107.
    EXPECT_NEAR(eq->getOutputGain(), 3.98107f, 1e-4);
    EXPECT_FALSE(eq->onSetSampleRate(NAN, 128));
    // One bad argument rejects the whole call: 48000 is a valid rate but must not be taken over,
    // as the stored rate below shows.
    EXPECT_FALSE(eq->onSetSampleRate(48000, 0));
    EXPECT_EQ(eq->getBiquad(0, 0).sampleRate, 44100.0);
}

TEST(G_EQ, ChannelCountsAboveSixteenAreClamped) {
    auto eq = makeEq(44100, Knobs(), 40);
    std::vector<std::vector<float>> ch(40, std::vector<float>(64, 0.25f));
    run(*eq, ch, 0, 64);
    EXPECT_NEAR(ch[15][63], 0.25f, 1e-6);
    // Index 15 is the last channel processed and may carry rounding. Index 16 lies beyond the
    // limit, so it has to be bit-identical to its input.
    EXPECT_EQ(ch[16][63], 0.25f); // untouched
}

TEST(G_EQ, ControlRateDoesNothingWithSmoothingOff) {
    auto eq = makeEq(44100);
    eq->setParameter(G_EQ::HF_Gain, 0.9f);
    eq->processControlRate();
    EXPECT_FALSE(eq->isSmoothingPassDue());
    EXPECT_EQ(eq->currentMode() & G_EQ::eModeSmoothing, 0u);
    EXPECT_EQ(eq->getSmoother().m_iState, 0);
}

// Every band at every knob position, at every rate in both banks: all poles inside the unit circle.
TEST(G_EQ, EveryDesignIsStableAtEveryRate) {
    constexpr int kSteps = 20;
    for (double fs : kRates) {
        for (int bank = 0; bank < 2; ++bank) {
            Knobs k0;
            k0.bank = static_cast<float>(bank);
            auto eq = makeEq(fs, k0);
            auto check = [&](const char* what, float a, float b, float c) {
                // An assertion that fails in this lambda leaves only the lambda, so the sweep goes
                // on and reports further bad positions. b0 is tested separately because an
                // infinite numerator would not show in the poles.
                for (int s = 0; s < G_EQ::kNumStages; ++s)
                    ASSERT_TRUE(stable(stage(*eq, s)) && std::isfinite(eq->getBiquad(s, 0).b0))
                        << what << " stage " << s << " fs " << fs << " bank " << bank << " " << a << " " << b << " " << c;
            };
            for (float mode : {0.0f, 1.0f}) {
                eq->setParameter(G_EQ::HF_Mode, mode);
                eq->setParameter(G_EQ::LF_Mode, mode);
                for (int i = 0; i <= kSteps; ++i)
                    for (int j = 0; j <= kSteps; ++j) {
                        // 21 positions per knob in steps of 0.05. HF and LF share the sweep
                        // because they drive different stages, which halves the work.
                        const float a = float(i) / kSteps, b = float(j) / kSteps;
                        eq->setParameter(G_EQ::HF_Gain, a);
                        eq->setParameter(G_EQ::HF_Freq, b);
                        eq->setParameter(G_EQ::LF_Gain, a);
                        eq->setParameter(G_EQ::LF_Freq, b);
                        check("HF/LF", a, b, mode);
                    }
            }
            for (int i = 0; i <= kSteps; ++i)
                for (int j = 0; j <= kSteps; ++j)
                    for (int q = 0; q <= 10; ++q) {
                        const float a = float(i) / kSteps, b = float(j) / kSteps, c = float(q) / 10;
                        for (unsigned int base : {3u, 6u}) {
                            eq->setParameter(base, a);
                            eq->setParameter(base + 1, b);
                            eq->setParameter(base + 2, c);
                        }
                        check("HMF/LMF", a, b, c);
                    }
            // With a single knob per filter, a finer step of 0.005 is affordable.
            for (int i = 0; i <= 200; ++i) {
                eq->setParameter(G_EQ::HPF_Freq, i / 200.0f);
                eq->setParameter(G_EQ::LPF_Freq, i / 200.0f);
                check("HPF/LPF", i / 200.0f, 0, 0);
            }
        }
    }
}

// Ten seconds of white noise through the whole chain at its most extreme settings stays bounded.
TEST(G_EQ, WhiteNoiseStaysBoundedAtEveryRate) {
    for (double fs : kRates) {
        for (float x : {0.0f, 1.0f}) {
            Knobs k;
            for (unsigned int s : {0u, 3u, 6u, 9u}) k.v[s] = 1.0f;
            // The four gains are at full boost while the remaining band knobs go to one end. The
            // pass filters below take the opposite end, and the bank follows x.
            for (unsigned int s : {1u, 4u, 7u, 10u, 5u, 8u}) k.v[s] = x;
            k.v[G_EQ::HPF_On] = k.v[G_EQ::LPF_On] = 1.0f;
            k.v[G_EQ::HPF_Freq] = k.v[G_EQ::LPF_Freq] = 1.0f - x;
            k.bank = x;
            auto eq = makeEq(fs, k);
            std::mt19937 rng(5);
            std::uniform_real_distribution<float> d(-1, 1);
            std::vector<std::vector<float>> ch(2, std::vector<float>(512));
            // The x = 1 setting runs for ten seconds and x = 0 for one. The loop below works in
            // whole blocks, so it may go slightly past the total: 80000 samples take 157 blocks of
            // 512.
            const long total = static_cast<long>(fs) * (x == 1.0f ? 10 : 1);
            float peak = 0;
            for (long done = 0; done < total; done += 512) {
                for (auto& c : ch)
                    for (float& s : c) s = d(rng);
                run(*eq, ch, 0, 512);
                for (auto& c : ch)
                    for (float s : c) {
                        // Needed beside the peak check, because std::max keeps the old peak when
                        // compared with a NaN and would hide it.
                        ASSERT_TRUE(std::isfinite(s)) << fs;
                        peak = std::max(peak, std::fabs(s));
                    }
            }
            EXPECT_LT(peak, 1000.0f) << fs << " " << x;
        }
    }
}

// With smoothing on, a knob jump ramps over the 20 ms of control blocks and then lands on the
// same design as without smoothing: the end of the ramp redesigns from the exact targets.
TEST(G_EQ, SmoothedChangeSettlesOnTheUnsmoothedDesign) {
    auto plain = makeEq(44100);
    auto smooth = std::make_unique<G_EQ>(true);
    smooth->onInit();
    smooth->setNumInputChannels(2);
    smooth->setNumOutputChannels(2);
    smooth->onSetSampleRate(44100, 128);
    for (unsigned int s = 0; s < 16; ++s) smooth->setParameter(s, Knobs().v[s]);
    smooth->setParameter(G_EQ::Output_Gain, 0.5f);
    smooth->onReset();
    std::vector<std::vector<float>> ch(2, std::vector<float>(128, 0.1f));
    // A few quiet blocks before the jump, so the ramp starts from a core that is already running.
    for (int b = 0; b < 3; ++b) {
        smooth->processControlRate();
        run(*smooth, ch, 0, 128);
    }
    plain->setParameter(G_EQ::HMF_Gain, 1.0f);
    smooth->setParameter(G_EQ::HMF_Gain, 1.0f);
    int blocks = 0;
    do {
        // The control step comes before the audio of its block, so that block is processed with
        // the newly smoothed values.
        smooth->processControlRate();
        run(*smooth, ch, 0, 128);
        for (float s : ch[0]) ASSERT_TRUE(std::isfinite(s));
    } while ((smooth->currentMode() & G_EQ::eModeSmoothing) && ++blocks < 100);
    // 20 ms at 44100 Hz is 882 samples, or 6.9 blocks of 128, which rounds up to 7. The count
    // covers blocks that ended with smoothing still active, so the flag clears on the eighth pass.
    // The limit of 100 only stops an endless ramp.
    EXPECT_EQ(blocks, 7);
    // Exact equality is possible only because the final design uses the target itself. A value
    // accumulated from ramp steps could be off in its last bits.
    EXPECT_EQ(smooth->getBiquad(3, 1).b0, plain->getBiquad(3, 1).b0);
    EXPECT_EQ(smooth->getBiquad(3, 1).a1, plain->getBiquad(3, 1).a1);
    EXPECT_EQ(smooth->getSmoother().m_fCurrent[2], 1.0f);
}
