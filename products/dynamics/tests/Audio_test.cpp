// Sidechain ducking through the whole instrument path: a kick-like burst on the sidechain input
// pulls a steady tone on the main input down by the core's static reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "DynInstance.h"

using namespace ZT::MIRELDYNAMICS::TEST;

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.141592653589793;

double rms(const std::vector<float>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

}  // namespace

// Settings: sidechain detector, hard knee (6 dB, no threshold compensation), fast attack,
// exponential release at its shortest, threshold -20 dB, dry off. The kick is a 55 Hz square
// burst of amplitude a (the detector's level is then 20 log10(a) throughout) held for 150 ms,
// then 350 ms of silence. The tone's level during the kick against its level after the release
// is the compressor's static gain: (L - T) (1/r - 1) dB, above the knee.
TEST(DynamicsAudio, KickOnTheSidechainDucksTheToneByTheStaticCurve) {
    struct Case {
        float ratioN;
        float scGainN;    // SC Gain, normalised
        double kickAmp;
    };
    const Case cases[] = {
        {0.774f, 0.5f, 0.5},    // ratio 4, 0 dB sidechain gain: 14 dB over, -10.5 dB
        {1.0f, 0.5f, 0.5},      // ratio 6: -11.6 dB
        {0.774f, 0.65f, 0.5},   // +6 dB on the sidechain: 20 dB over, -15.0 dB
        {0.774f, 0.5f, 0.05},   // kick below threshold and knee: no ducking
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratioN << " sc " << c.scGainN << " kick " << c.kickAmp);
        DynInstance d;
        d.setParameter(16, 1.0f);            // SC Mode
        d.setParameter(0, 1.0f);             // Knee hard
        d.setParameter(3, 1.0f);             // fast attack
        d.setParameter(4, 0.0f);             // release 0.1 s curve point
        d.setParameter(5, 0.0f);             // exponential release
        d.setParameter(1, 1.0f / 3.0f);      // threshold -20 dB
        d.setParameter(2, c.ratioN);
        d.setParameter(7, 0.0f);             // Dry off
        d.setParameter(17, c.scGainN);
        d.start(float(kRate), 512);

        const size_t period = size_t(0.5 * kRate), kick = size_t(0.15 * kRate);
        const size_t n = 2 * period;
        std::vector<float> tone(n), sc(n), outL(n), outR(n);
        for (size_t i = 0; i < n; ++i) {
            tone[i] = float(0.25 * std::sin(2 * kPi * 1000.0 * double(i) / kRate));
            const size_t t = i % period;
            const bool high = std::fmod(55.0 * double(t) / kRate, 1.0) < 0.5;
            sc[i] = t < kick ? float(high ? c.kickAmp : -c.kickAmp) : 0.0f;
        }
        for (size_t pos = 0; pos < n; pos += 512) {
            const int len = int(std::min<size_t>(512, n - pos));
            d.process(tone.data() + pos, tone.data() + pos, sc.data() + pos, sc.data() + pos, outL.data() + pos,
                      outR.data() + pos, len);
        }
        // Second period: the kick's last 100 ms against the gap's last 100 ms.
        const size_t tenth = size_t(0.1 * kRate);
        const double ducked = rms(outL, period + kick - tenth, period + kick);
        const double open = rms(outL, 2 * period - tenth, 2 * period);

        const double scLevel = 20 * std::log10(c.kickAmp) + (40.0 * c.scGainN - 20.0);
        const double over = scLevel - (-20.0);
        const double ratio = std::pow(6.0, double(c.ratioN));
        double expected = 0;
        if (over >= 6.0) expected = over * (1.0 / ratio - 1.0);
        else if (over > -6.0) expected = (over + 6.0) * (over + 6.0) / 24.0 * (1.0 / ratio - 1.0);
        EXPECT_NEAR(20 * std::log10(ducked / open), expected, 0.1);
        EXPECT_NEAR(rms(outR, period, 2 * period), rms(outL, period, 2 * period), 1e-6);
        // Between kicks the tone comes out at the make-up and output gain alone.
        const double makeup = d.core().getState(0).m_fMakeup;
        const double wet = std::pow(10.0, (-90.0 + 102.0 * double(0.80442f)) / 20);
        EXPECT_NEAR(open, 0.25 / std::sqrt(2.0) * makeup * wet, 1e-3);
    }
}

// Linear release: once the input steps down below the threshold, the gain reduction comes back
// along a straight line in dB. The release text names that line's slope (dB per second at the
// present ratio); the slope is measured on a rendered step, between 8 and 2 dB of reduction.
// Settings: hard knee, fast attack, threshold -20 dB, dry off; a 1 kHz tone at 0.9 (about 12 dB
// of reduction at ratio 6) after 0.3 s at 0.01, then back at 0.01, far under the knee.
TEST(DynamicsAudio, LinearReleaseTextIsTheRateTheGainReductionRecoversAt) {
    struct Case {
        float releaseN, ratioN;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.0f, 0.774f}, Case{0.5f, 1.0f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "release " << c.releaseN << " ratio " << c.ratioN);
        DynInstance d;
        d.setParameter(0, 1.0f);         // Knee hard
        d.setParameter(3, 1.0f);         // fast attack
        d.setParameter(5, 1.0f);         // linear release
        d.setParameter(1, 1.0f / 3.0f);  // threshold -20 dB
        d.setParameter(2, c.ratioN);
        d.setParameter(4, c.releaseN);
        d.setParameter(7, 0.0f);         // Dry off
        const std::string text = d.display(4);
        char unit[16] = {};
        double named = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf %15s", &named, unit), 2) << text;
        ASSERT_STREQ(unit, "dB/s");
        d.start(float(kRate), 512);

        // Long enough for the release to bring back 13 dB, and a little more.
        const size_t quiet = size_t(0.2 * kRate), loud = size_t(0.3 * kRate);
        const size_t n = quiet + loud + size_t((0.2 + 13.0 / named) * kRate);
        std::vector<float> in(n), zero(n, 0.f), outL(n), outR(n);
        for (size_t i = 0; i < n; ++i) {
            const double a = i >= quiet && i < quiet + loud ? 0.9 : 0.01;
            in[i] = float(a * std::sin(2 * kPi * 1000.0 * double(i) / kRate));
        }
        for (size_t pos = 0; pos < n; pos += 512) {
            const int len = int(std::min<size_t>(512, n - pos));
            d.process(in.data() + pos, in.data() + pos, zero.data() + pos, zero.data() + pos, outL.data() + pos,
                      outR.data() + pos, len);
        }
        // Reduction per 10 ms window (ten whole periods) against the open gain before the step.
        const size_t w = 441;
        const double open = rms(outL, quiet - 4 * w, quiet) / rms(in, quiet - 4 * w, quiet);
        std::vector<std::pair<double, double>> points;  // (seconds, dB of reduction)
        double deepest = 0;
        for (size_t k = quiet + loud; k + w <= n; k += w) {
            const double gr = -20 * std::log10(rms(outL, k, k + w) / rms(in, k, k + w) / open);
            deepest = std::max(deepest, gr);
            if (gr <= 8.0 && gr >= 2.0) points.push_back({(double(k) + 0.5 * double(w)) / kRate, gr});
        }
        ASSERT_GT(deepest, 9.0);
        ASSERT_GE(points.size(), 3u);
        // Least-squares slope of the reduction over time.
        double st = 0, sg = 0, stt = 0, stg = 0;
        for (const auto& [t, g] : points) st += t, sg += g, stt += t * t, stg += t * g;
        const double m = double(points.size());
        const double slope = (m * stg - st * sg) / (m * stt - st * st);
        EXPECT_NEAR(-slope, named, 0.02 * named + 0.05);
        // The line reaches no reduction: the tail is back at the open gain.
        EXPECT_NEAR(rms(outL, n - 4 * w, n) / rms(in, n - 4 * w, n), open, open * 1e-3);
    }
    // The exponential release keeps its time constant's text.
    DynInstance d;
    d.setParameter(4, 1.0f);
    EXPECT_EQ(d.display(4), "0.67 s");
}
