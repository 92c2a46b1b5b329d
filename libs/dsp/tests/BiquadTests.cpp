/*
 * Checks the peaking designs by their measured frequency response and the stereo runners by their
 * samples. A design test goes from peak() through coefsOf() to magDb() or stable(), so it judges
 * the curve that the coefficients give and rarely the coefficients themselves. The runner tests
 * filter seeded noise and compare exactly, with a tick() chain or with another split of the same
 * run. Exact comparison needs both sides to start from equal sections, so the sections are copied,
 * or built from one prototype, before anything runs.
 */
#include "Biquad_DSP.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using ZT::DSP::CSL::Biquad;
using namespace dsptest;

namespace {

// The sample rate goes in before the design call, which has no argument for it. Both variants take
// the same frequency, gain in dB and q, so a test can loop over v2.
Biquad peak(bool v2, double fs, double f, double g, double q) {
    Biquad b;
    b.sampleRate = fs;
    if (v2)
        b.setPEQ2(f, g, q);
    else
        b.setPEQ(f, g, q);
    return b;
}

// Frequencies where the response crosses half the boost in dB, by bisection either side of f0.
std::pair<double, double> halfGainEdges(const Coefs& c, double f0, double gainDb, double fs) {
    // Needs exactly one crossing between lo and hi. Comparing the ends first makes it work on
    // either flank and for cuts too: with -12 dB the target is -6 dB, and below the centre the
    // curve falls from about 0 to -12, so rising is false and lo moves up while the level is still
    // above -6. 200 halvings are more than a double can resolve, so no tolerance is needed.
    auto cross = [&](double lo, double hi) {
        const bool rising = magDb(c, lo, fs) < magDb(c, hi, fs);
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            if ((magDb(c, mid, fs) < gainDb / 2) == rising)
                lo = mid;
            else
                hi = mid;
        }
        return 0.5 * (lo + hi);
    };
    // The outer ends stay 1 mHz inside 0 Hz and Nyquist. The centre is the shared inner end, as
    // the response is at its extreme there.
    return {cross(1e-3, f0), cross(f0, fs / 2 - 1e-3)};
}

} // namespace

TEST(Biquad, PeakingDesignsMatchKnownCoefficientsAt44k) {
    EXPECT_NEAR(peak(false, 44100, 1000, 12, 1).b0, 1.106109, 5e-7);
    EXPECT_NEAR(peak(true, 44100, 1000, 12, 1).b0, 1.072305, 5e-7);
}

TEST(Biquad, PeakingHasExactGainAtCentreUnityAtDcAndPrototypeGainAtNyquist) {
    for (bool v2 : {false, true}) {
        for (double fs : {44100.0, 48000.0, 96000.0, 192000.0}) {
            for (double g : {-15.0, -3.0, 6.0, 12.0}) {
                for (double f : {100.0, 1000.0, 8000.0}) {
                    const Coefs c = coefsOf(peak(v2, fs, f, g, 1.0));
                    EXPECT_NEAR(magDb(c, f, fs), g, 1e-6) << v2 << " " << fs << " " << f;
                    EXPECT_NEAR(magDb(c, 0.0, fs), 0.0, 1e-9);
                    EXPECT_TRUE(stable(c));
                }
            }
        }
    }
    // A plain bilinear design is pinned to 0 dB at Nyquist, because it maps infinite frequency
    // there. The small remainder of 0.03 dB is what the analogue curve still has at 22.05 kHz, so
    // this tells the two kinds of design apart.
    EXPECT_NEAR(magDb(coefsOf(peak(false, 44100, 1000, 12, 1)), 22050, 44100), 0.03, 0.01);
}

TEST(Biquad, PeakingBandwidthFollowsQ) {
    // Half-gain band edges of the classic design: bandwidth in octaves from q, for a band well
    // below Nyquist where warping is small.
    for (double q : {0.5, 1.0, 2.0}) {
        const double fs = 192000, f0 = 1000, g = 12;
        const auto [lo, hi] = halfGainEdges(coefsOf(peak(false, fs, f0, g, q)), f0, g, fs);
        const double octaves = std::log2(hi / lo);
        // For q = 1, asinh(0.5) = 0.4812 gives 1.39 octaves; for q = 0.5 it is 2.54, which puts
        // the edges near 414 and 2414 Hz, far below the 96 kHz Nyquist frequency.
        const double expected = 2.0 / std::log(2.0) * std::asinh(1.0 / (2.0 * q));
        EXPECT_NEAR(octaves, expected, 0.02 * expected) << q;
        // On a logarithmic axis the band is symmetric, so the geometric mean of its edges is the
        // centre.
        EXPECT_NEAR(std::sqrt(lo * hi), f0, 0.01 * f0);
    }
    // The pre-warped variant is narrower at 44.1 kHz, 1 kHz, q 1.
    const auto e1 = halfGainEdges(coefsOf(peak(false, 44100, 1000, 12, 1)), 1000, 12, 44100);
    const auto e2 = halfGainEdges(coefsOf(peak(true, 44100, 1000, 12, 1)), 1000, 12, 44100);
    EXPECT_LT(e2.second - e2.first, e1.second - e1.first);
}

TEST(Biquad, CutIsTheInverseOfTheSameBoost) {
    const Coefs up = coefsOf(peak(false, 48000, 2500, 9, 0.7));
    const Coefs down = coefsOf(peak(false, 48000, 2500, -9, 0.7));
    for (double f : {20.0, 500.0, 2500.0, 9000.0, 20000.0})
        EXPECT_NEAR(magDb(up, f, 48000) + magDb(down, f, 48000), 0.0, 1e-9) << f;
}

TEST(Biquad, DegenerateArgumentsGiveTheIdentity) {
    struct Case {
        double f, g, q;
    } cases[] = {{1000, 0, 1}, {0, 12, 1}, {1000, 12, 0}, {1000, 12, -1}, {1000, 12, NAN}, {NAN, 12, 1}};
    for (const Case& c : cases) {
        for (bool v2 : {false, true}) {
            Biquad b;
            // Values that no identity has, so the test fails if a design returns early without
            // writing the coefficients.
            b.b0 = 7;
            b.a1 = 0.3;
            b.x1 = 0.25;
            if (v2)
                b.setPEQ2(c.f, c.g, c.q);
            else
                b.setPEQ(c.f, c.g, c.q);
            EXPECT_EQ(b.b0, 1.0);
            EXPECT_EQ(b.b1, 0.0);
            EXPECT_EQ(b.a1, 0.0);
            EXPECT_EQ(b.a2, 0.0);
            EXPECT_EQ(b.x1, 0.25) << "a design never touches the history";
        }
    }
}

// Designs made in vector lanes are the single designs bit for bit: design angles either side of
// the tangent's shortcut, every q and gain the equaliser reaches, a count that leaves a partial
// group, and lanes the vector path hands to the single design (identity, above the Nyquist
// frequency, q and gains outside its series' ranges, NaN).
TEST(Biquad, PeakDesignsInVectorLanesEqualTheSingleOnes) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> logF(std::log(20.0), std::log(40000.0)), gain(-24.0, 24.0),
        logQ(std::log(0.05), std::log(20.0));
    std::vector<std::array<double, 3>> cases;
    // First two whole groups in the mid band's ranges, where every lane of the bandwidth
    // iteration takes the short arc tangent and cotangent.
    std::uniform_real_distribution<double> midF(std::log(600.0), std::log(8000.0)), midQ(0.05, 0.5);
    // These must stay at the front and in multiples of 16: a case inserted before them would shift
    // the groups and mix other ranges into their lanes.
    for (int i = 0; i < 32; ++i) cases.push_back({std::exp(midF(rng)), gain(rng), midQ(rng)});
    // A whole group sharing one q (a companion peak's), whose asinh is taken once.
    for (int i = 0; i < 16; ++i) cases.push_back({std::exp(logF(rng)), gain(rng), 0.5});
    for (int i = 0; i < 397; ++i) cases.push_back({std::exp(logF(rng)), gain(rng), std::exp(logQ(rng))});
    const double edge[][3] = {{1000, 0, 1},      {0, 12, 1},    {1000, 12, -1}, {1000, 12, NAN}, {NAN, 3, 1},
                              {30000, 6, 0.7},   {1000, 6, 1e4}, {1000, 6, 1e-160}, {1000, 5000, 1}, {1000, 1e-17, 1},
                              {21000, -18, 0.3}, {5, 20, 40}};
    // Follows 445 ordinary cases, so the first three edge cases share a group of 16 with ordinary
    // lanes and the other nine form the partial group: 457 = 28 * 16 + 9.
    for (const auto& e : edge) cases.push_back({e[0], e[1], e[2]});
    const int n = static_cast<int>(cases.size());
    std::vector<double> f(n), g(n), q(n);
    for (int j = 0; j < n; ++j) f[j] = cases[j][0], g[j] = cases[j][1], q[j] = cases[j][2];
    for (double fs : {44100.0, 96000.0})
        for (bool second : {false, true}) {
            std::vector<Biquad::Coefficients> got(n);
            std::vector<Biquad::Coefficients*> out(n);
            // The batch takes one pointer per design, so results need not lie side by side.
            for (int j = 0; j < n; ++j) out[j] = &got[j];
            if (second)
                Biquad::setPEQ2Frames(fs, f.data(), g.data(), q.data(), out.data(), n);
            else
                Biquad::setPEQFrames(fs, f.data(), g.data(), q.data(), out.data(), n);
            for (int j = 0; j < n; ++j) {
                const Biquad r = peak(second, fs, f[j], g[j], q[j]);
                const Biquad::Coefficients& c = got[j];
                // A NaN coefficient on either side fails here, since NaN equals nothing; the NaN
                // arguments must therefore come out as the identity in both.
                EXPECT_TRUE(c.b0 == r.b0 && c.b1 == r.b1 && c.b2 == r.b2 && c.a1 == r.a1 && c.a2 == r.a2)
                    << fs << " Hz, design " << (second ? 2 : 1) << ": " << f[j] << " Hz " << g[j] << " dB q " << q[j]
                    << ": b0 " << c.b0 << " vs " << r.b0;
            }
        }
}

TEST(Biquad, FrequencyAtOrAboveNyquistIsDesignedStableBelowIt) {
    for (double f : {22050.0, 30000.0, 1e6}) {
        const Biquad b = peak(false, 44100, f, 12, 1);
        EXPECT_TRUE(stable(coefsOf(b))) << f;
        // The centre moves to 0.45 of the sample rate, here 19845 Hz, and the full gain is found
        // there.
        EXPECT_NEAR(magDb(coefsOf(b), 0.45 * 44100, 44100), 12, 1e-6);
    }
    // Below Nyquist the design is untouched.
    const Biquad a = peak(false, 44100, 21800, 6, 0.5);
    EXPECT_NEAR(magDb(coefsOf(a), 21800, 44100), 6, 1e-6);
}

namespace {

std::vector<float> noise(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> v(n);
    for (float& s : v) s = d(rng);
    return v;
}

} // namespace

TEST(Biquad, StereoRunnersMatchTheDifferenceEquationInDouble) {
    // Four unlike sections, so swapped channels or a swapped order of sections would change the
    // output.
    Biquad l1 = peak(false, 48000, 300, 6, 0.7), r1 = peak(false, 48000, 900, -4, 2);
    Biquad l2 = peak(false, 48000, 5000, 3, 1), r2 = peak(false, 48000, 12000, 9, 0.5);
    const auto inL = noise(257, 1), inR = noise(257, 2);
    std::vector<float> outL(257), outR(257);
    // The runner works on the copies; the originals keep their starting history for the tick()
    // chain below.
    Biquad L1 = l1, R1 = r1, L2 = l2, R2 = r2;
    Biquad::applyBiquads(inL.data(), inR.data(), outL.data(), outR.data(), L1, R1, L2, R2, 257);
    for (int i = 0; i < 257; ++i) {
        // The value stays double between the two sections and is rounded to float once, after the
        // second. Rounding in between would break the exact match.
        EXPECT_EQ(outL[i], static_cast<float>(l2.tick(l1.tick(inL[i]))));
        EXPECT_EQ(outR[i], static_cast<float>(r2.tick(r1.tick(inR[i]))));
    }
    // Matching histories mean that a following block would carry on correctly; one field from each
    // stage and channel is sampled.
    EXPECT_EQ(L2.y1, l2.y1);
    EXPECT_EQ(R1.x2, r1.x2);
}

TEST(Biquad, RunnersGiveTheSameResultInAnySplitAndInPlace) {
    const auto inL = noise(64, 3), inR = noise(64, 4);
    const Biquad proto = peak(false, 44100, 2000, 10, 1.5);
    for (int twoSections : {0, 1}) {
        Biquad a[4] = {proto, proto, proto, proto};
        std::vector<float> whole[2] = {std::vector<float>(64), std::vector<float>(64)};
        if (twoSections)
            Biquad::applyBiquads(inL.data(), inR.data(), whole[0].data(), whole[1].data(), a[0], a[1], a[2], a[3], 64);
        else
            Biquad::applyBiquads(inL.data(), inR.data(), whole[0].data(), whole[1].data(), a[0], a[1], 64);

        Biquad b[4] = {proto, proto, proto, proto};
        std::vector<float> L = inL, R = inR; // in place, in chunks of 0, 1, 2 and 3 frames
        int pos = 0, step = 0;
        while (pos < 64) {
            // The sizes run 0, 1, 2, 3 and repeat, six frames a round; after 60 frames come 0, 1,
            // 2 and a last 1 cut to fit. The step advances on empty calls too, or the loop would
            // never end.
            const int n = std::min(64 - pos, step++ % 4);
            if (twoSections)
                Biquad::applyBiquads(L.data() + pos, R.data() + pos, L.data() + pos, R.data() + pos, b[0], b[1], b[2],
                                     b[3], n);
            else
                Biquad::applyBiquads(L.data() + pos, R.data() + pos, L.data() + pos, R.data() + pos, b[0], b[1], n);
            pos += n;
        }
        EXPECT_EQ(L, whole[0]);
        EXPECT_EQ(R, whole[1]);
    }
}

TEST(Biquad, ZeroFramesTouchNothing) {
    Biquad l = peak(false, 44100, 1000, 6, 1), r = l;
    l.x1 = 0.5;
    float buf[2] = {0.25f, -0.25f};
    // Both channels are one float long and in place, so processing even one frame would overwrite
    // the input.
    Biquad::applyBiquads(buf, buf + 1, buf, buf + 1, l, r, 0);
    Biquad::applyBiquads(buf, buf + 1, buf, buf + 1, l, r, l, r, 0);
    EXPECT_EQ(buf[0], 0.25f);
    EXPECT_EQ(l.x1, 0.5);
}
