#include "DynamicsTestUtil.h"
#include "E_Dynamics_DSP.h"
#include "MirelDynamics_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;
using namespace dyntest;

namespace {

constexpr double kLn5 = 1.6094379124341003;
constexpr float kUnityOutput = 90.0f / 102.0f; // Output at 0 dB

// Settings the tests vary; everything else at the component's defaults, with the output at 0 dB,
// no dry path and the gate/expander range at 0.
struct Settings {
    float ratio = 0.774f, thresh = 1.0f / 3.0f, knee = 0, relMode = 0, atk = 0, rel = 0;
    float range = 0, threshGE = 0.75f, mode = 0, atkGE = 0, relGE = 0.5f;
    float link = 1, sc = 0, output = kUnityOutput, dry = 0, boost = 0;
};

std::unique_ptr<E_Dynamics> makeCore(const Settings& s, float rate = 44100.0f) {
    auto d = std::make_unique<E_Dynamics>();
    const float v[18] = {s.ratio, s.knee, s.thresh, s.relMode, s.atk, s.rel, s.range, s.threshGE, s.mode,
                         s.atkGE, s.relGE, s.link, s.sc, s.output, s.dry, 0, 0, s.boost};
    for (unsigned int i = 0; i < 18; ++i) d->setParameter(i, v[i]);
    d->onInit();
    d->onSetSampleRate(rate, 128);
    return d;
}

// Runs four input channels (missing ones silent) through the core; returns the two outputs.
std::vector<std::vector<float>> run(E_Dynamics& d, std::vector<std::vector<float>> in) {
    in.resize(4);
    const std::size_t n = in[0].size();
    for (auto& c : in) c.resize(n, 0.0f);
    return runBlocks(d, std::move(in), 2);
}

// The gain computer's over-threshold amount for a steady level (dB), knee half-width k.
double overThreshold(double level, double thr, double k) {
    double o = level - thr;
    if (k > std::fabs(o)) o = (o + k) * (o + k) / (4 * k);
    return std::max(0.0, o);
}

double makeupDb(double a, double b) {
    const double R = 10 * (1 - a), T = 10 * (1 - b);
    const double Q = 2.7 * R / (2.7 + R) + (10 - R);
    return ((10 - R) / Q) * ((10 - T) * Q / (T * (10 - T) + 10 * Q)) * 5.9 + 0.44;
}

class DynamicsCore : public AudioThreadTest {};

TEST_F(DynamicsCore, ComponentDefaultsGiveRatioFourThresholdMinus20AndMakeup1_80dB) {
    auto d = makeCore(Settings{});
    EXPECT_NEAR(d->getParameter(E_Dynamics::Ratio), 4.0, 0.005);
    EXPECT_NEAR(d->getState(0).m_fSlope, 1.0 / std::pow(6.0, 0.7739999890327454) - 1.0, 1e-12);
    EXPECT_NEAR(d->getState(0).m_fThreshold, -20.0, 1e-5);
    EXPECT_NEAR(d->calculateMakeup(), 1.80, 0.005);
    EXPECT_NEAR(d->getState(1).m_fGEThreshold, -21.5, 1e-9);
    EXPECT_DOUBLE_EQ(d->getState(0).m_fThreshComp, 8.5); // soft knee, exponential release
}

// Steady gain (dB) of channel 0 for a DC input at `level` dBFS after `seconds`.
double steadyGainDb(const Settings& s, double level, double seconds = 0.2, float rate = 44100.0f) {
    auto d = makeCore(s, rate);
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    const auto x = dc(fromDb(level), n);
    const auto out = run(*d, {x, x});
    return dB(out[0].back() / x.back());
}

TEST_F(DynamicsCore, StaticCurveHasSlopeOneOverRatioAboveTheKneeAndUnityBelow) {
    struct Case {
        float ratio, thresh, knee, relMode;
    };
    // ratio n -> 6^n; threshold n -> -10 - 30n dB; knee n > 0.5 hard (6 dB) else 17 dB; release
    // mode n > 0.5 adds 2 dB of threshold compensation, the soft knee 8.5 dB.
    const Case cases[] = {{0.774f, 1.0f / 3.0f, 0, 0}, {1.0f, 0.0f, 1, 0}, {0.387f, 0.5f, 1, 1}, {0.6f, 0.2f, 0, 1}};
    for (const Case& c : cases) {
        Settings s;
        s.ratio = c.ratio, s.thresh = c.thresh, s.knee = c.knee, s.relMode = c.relMode, s.atk = 1;
        const double ratio = std::pow(6.0, double(c.ratio));
        const double knee = c.knee > 0.5f ? 6.0 : 17.0;
        const double thr = (10.0 - 30.0 * double(c.thresh)) - 20.0 + (c.knee > 0.5f ? 0 : 8.5) + (c.relMode > 0.5f ? 2 : 0);
        const double mk = makeupDb(c.ratio, c.thresh);
        SCOPED_TRACE(testing::Message() << "ratio " << ratio << " threshold " << thr << " knee " << knee);
        double prevLevel = -1000, prevOut = 0;
        for (double level = -70; level <= -1; level += 2.5) {
            const double out = level + steadyGainDb(s, level);
            const double t = overThreshold(level, thr, knee);
            EXPECT_NEAR(out, level + mk + (1.0 / ratio - 1.0) * t, 2e-4) << "at " << level;
            if (level < thr - knee) {
                EXPECT_NEAR(out - level, mk, 2e-4) << "unity below the knee at " << level;
            }
            if (prevLevel > thr + knee) {
                EXPECT_NEAR((out - prevOut) / (level - prevLevel), 1.0 / ratio, 1e-3) << "slope at " << level;
            }
            prevLevel = level, prevOut = out;
        }
    }
}

TEST_F(DynamicsCore, SoftKneeEdgesGiveZeroAndFullOverThreshold) {
    Settings s; // soft knee 17 dB, threshold -40 + 8.5 compensation
    s.atk = 1;
    s.thresh = 1;
    const double thr = -31.5, slope = 1.0 / std::pow(6.0, 0.7739999890327454) - 1.0;
    const double mk = makeupDb(0.7739999890327454, 1.0);
    EXPECT_NEAR(steadyGainDb(s, thr - 17.0), mk, 1e-4);
    EXPECT_NEAR(steadyGainDb(s, thr + 17.0), mk + 17.0 * slope, 1e-4);
}

TEST_F(DynamicsCore, RatioZeroNeverCompressesAndGivesMakeup0_44dB) {
    Settings s;
    s.ratio = 0;
    s.thresh = 1;
    EXPECT_NEAR(steadyGainDb(s, -1.0), 0.44 + makeupDb(0, 1) - makeupDb(0, 1), 1e-4);
    EXPECT_NEAR(makeupDb(0, 0.3), 0.44, 1e-12);
}

// A one-pole coefficient that covers 80 % of a step in `seconds`.
double coeff80(double seconds, double rate) { return std::exp(-kLn5 / (seconds * rate)); }

constexpr double kDetectorSeconds = 8.25e-3;

TEST_F(DynamicsCore, DetectorMeanSquareCovers80PercentOfAStepIn8_25ms) {
    for (float rate : {8000.0f, 44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        auto d = makeCore(Settings{}, rate);
        EXPECT_NEAR(d->getState(0).m_fDetectorCoeff, coeff80(kDetectorSeconds, rate), 1e-12);
        // up from silence to 0.5, then back down to 0.05: the first frame at or past 80 % of each
        // step in the mean square comes 8.25 ms after the step
        const double n80 = kDetectorSeconds * rate;
        const std::size_t len = static_cast<std::size_t>(0.2 * rate);
        const auto up = dc(0.5, len), down = dc(0.05, len);
        std::vector<double> ms;
        const float* in[4];
        float o0, o1;
        float* out[2] = {&o0, &o1};
        for (const auto* x : {&up, &down}) {
            for (std::size_t i = 0; i < len; ++i) {
                in[0] = in[1] = in[2] = in[3] = &(*x)[i];
                d->processAudio(in, out, 1, nullptr, 0);
                ms.push_back(std::pow(10.0, d->getState(0).m_fLevel / 10.0));
            }
        }
        const std::vector<double> rise(ms.begin(), ms.begin() + len), fall(ms.begin() + len, ms.end());
        auto framesTo80 = [](const std::vector<double>& v, double from, double to) {
            for (std::size_t i = 0; i < v.size(); ++i)
                if (std::fabs(v[i] - from) >= 0.8 * std::fabs(to - from) * (1 - 1e-9)) return double(i + 1);
            return -1.0;
        };
        EXPECT_EQ(framesTo80(rise, 0.0, 0.25), std::ceil(n80));
        EXPECT_EQ(framesTo80(fall, 0.25, 0.0025), std::ceil(n80));
        EXPECT_NEAR(rise.back(), 0.25, 1e-9);
        EXPECT_NEAR(fall.back(), 0.0025, 1e-9);
    }
}

// A steady sine at `peakDb` dBFS and `freq` Hz through a core for 1.5 s; the last 0.5 s (whole
// periods of every test frequency) of channel 0, and of the input.
struct SineRun {
    std::vector<double> in, out;
};
SineRun runSine(const Settings& s, double peakDb, double freq, float rate) {
    auto d = makeCore(s, rate);
    const std::size_t n = static_cast<std::size_t>(1.5 * rate), from = n - static_cast<std::size_t>(0.5 * rate);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(fromDb(peakDb) * std::sin(2 * kPi * freq * double(i) / double(rate)));
    const auto y = run(*d, {x, x});
    return {std::vector<double>(x.begin() + from, x.end()), std::vector<double>(y[0].begin() + from, y[0].end())};
}

double rmsOf(const std::vector<double>& v) {
    double s = 0;
    for (double a : v) s += a * a;
    return std::sqrt(s / double(v.size()));
}

// Residual after removing the best-fitting sine at `freq` (the window holds whole periods), as a
// fraction of the signal's RMS.
double thdPlusN(const std::vector<double>& y, double freq, double rate) {
    double c = 0, sn = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double w = 2 * kPi * freq * double(i) / rate;
        c += y[i] * std::cos(w), sn += y[i] * std::sin(w);
    }
    c *= 2.0 / double(y.size()), sn *= 2.0 / double(y.size());
    double r = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double w = 2 * kPi * freq * double(i) / rate;
        const double e = y[i] - c * std::cos(w) - sn * std::sin(w);
        r += e * e;
    }
    return std::sqrt(r / double(y.size())) / rmsOf(y);
}

// Settings for the sine tests: default attack (50 ms) and release (0.1 s on the curve).
struct SineCase {
    const char* what;
    float ratio, thresh, knee;
    double peakDb;
};
const SineCase kSineCases[] = {
    {"6:1, hard knee, -20 dB", 1.0f, 1.0f / 3.0f, 1.0f, -4.0},      // 10.8 dB on the static curve
    {"defaults, soft knee, -11.5 dB", 0.774f, 1.0f / 3.0f, 0.0f, -1.0}, // inside the 17 dB knee
    {"6:1, hard knee, -40 dB", 1.0f, 1.0f, 1.0f, -10.0},
};

TEST_F(DynamicsCore, SteadySineIsReducedByTheStaticCurveAtItsRmsLevel) {
    for (const SineCase& c : kSineCases) {
        Settings s;
        s.ratio = c.ratio, s.thresh = c.thresh, s.knee = c.knee;
        const double ratio = std::pow(6.0, double(c.ratio));
        const double knee = c.knee > 0.5f ? 6.0 : 17.0;
        const double thr = (10.0 - 30.0 * double(c.thresh)) - 20.0 + (c.knee > 0.5f ? 0 : 8.5);
        const double rmsDb = c.peakDb - 10 * std::log10(2.0);
        const double expected = (1 - 1 / ratio) * overThreshold(rmsDb, thr, knee);
        ASSERT_GT(expected, 3.0) << c.what;
        for (float rate : {44100.0f, 96000.0f}) {
            for (double freq : {50.0, 100.0, 1000.0}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << freq << " Hz at " << rate);
                const SineRun r = runSine(s, c.peakDb, freq, rate);
                const double reduction = makeupDb(c.ratio, c.thresh) - dB(rmsOf(r.out) / rmsOf(r.in));
                EXPECT_NEAR(reduction, expected, 0.5);
            }
        }
    }
}

TEST_F(DynamicsCore, SteadySineAt100HzKeepsDistortionBelow0_2PercentAtDefaultTimes) {
    for (const SineCase& c : kSineCases) {
        Settings s;
        s.ratio = c.ratio, s.thresh = c.thresh, s.knee = c.knee;
        for (float rate : {44100.0f, 96000.0f}) {
            const SineRun r = runSine(s, c.peakDb, 100.0, rate);
            EXPECT_LT(thdPlusN(r.out, 100.0, rate), 0.002) << c.what << " at " << rate;
            EXPECT_LT(thdPlusN(r.in, 100.0, rate), 1e-5) << "the measurement itself";
        }
    }
}

// Gain reduction (dB, negative) that the detector and envelope ballistics give for an input x at
// each frame: the mean square smoothed over 8.25 ms, the over-threshold amount of its level
// through a hard 6 dB knee, then the envelope's attack and its exponential or linear release.
std::vector<double> referenceReduction(const std::vector<float>& x, double rate, double atkSec, double relSec,
                                       bool linear, double thr, double slope) {
    const double dc = coeff80(kDetectorSeconds, rate), ac = coeff80(atkSec, rate), rc = coeff80(relSec, rate);
    const double step = 3600.0 / (relSec * 1000.0 * rate); // dB per frame
    double ms = 0, env = 0;
    std::vector<double> gr;
    for (float v : x) {
        ms = ms * dc + (1 - dc) * double(v) * v;
        const double t = overThreshold(std::max(-72.0, 10 * std::log10(ms)), thr, 6.0);
        if (t > env) env = env * ac + t * (1 - ac);
        else if (linear) env -= std::min(step, env - t);
        else env = env * rc + t * (1 - rc);
        gr.push_back(env * slope);
    }
    return gr;
}

TEST_F(DynamicsCore, AttackAndReleaseFollowTheDetectorAndEnvelopeBallistics) {
    struct Case {
        float rate, atk, rel, relMode;
    };
    const Case cases[] = {{44100, 0, 0, 0},    {44100, 1, 0.5f, 0}, {48000, 0, 1, 0},    {96000, 1, 0.2f, 0},
                          {44100, 0, 0.5f, 1}, {8000, 1, 0.5f, 0},  {8000, 0, 0.5f, 1},  {384000, 0, 1, 0}};
    for (const Case& c : cases) {
        Settings s;
        s.ratio = 1, s.thresh = 0, s.knee = 1, s.atk = c.atk, s.rel = c.rel, s.relMode = c.relMode;
        auto d = makeCore(s, c.rate);
        const double thr = -10.0 + (c.relMode > 0.5f ? 2.0 : 0.0);
        const double hi = -1.0, over = hi - thr; // above the 6 dB knee
        // low (no reduction), then a step up for 0.6 s, then back down for 1 s
        auto x = dc(fromDb(-40), 256);
        const auto h = dc(fromDb(hi), static_cast<std::size_t>(c.rate * 0.6));
        const auto l = dc(fromDb(-40), static_cast<std::size_t>(c.rate * 1.0));
        x.insert(x.end(), h.begin(), h.end());
        const std::size_t up = 256, down = x.size();
        x.insert(x.end(), l.begin(), l.end());
        const auto y = run(*d, {x, x});
        const double mk = makeupDb(1, 0), slope = 1.0 / 6.0 - 1.0;

        const double atkSec = c.atk > 0.5f ? 0.0015 : 0.05;
        // the release knob sits on a knot of the release curve; the time is a third of it
        const double relSec = E_Dynamics::mRelease_Curve[std::lround(c.rel * 10)] / 3.0;
        const auto ref = referenceReduction(x, c.rate, atkSec, relSec, c.relMode > 0.5f, thr, slope);
        std::vector<double> grUp, grDown, refUp(ref.begin() + up, ref.begin() + down), refDown(ref.begin() + down, ref.end());
        for (std::size_t i = up; i < down; ++i) grUp.push_back(dB(y[0][i] / x[i]) - mk);
        for (std::size_t i = down; i < x.size(); ++i) grDown.push_back(dB(y[0][i] / x[i]) - mk);
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " attack " << atkSec << " s release " << relSec << " s");
        double worst = 0;
        for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(dB(y[0][i] / x[i]) - mk - ref[i]));
        EXPECT_LT(worst, 1e-3);
        EXPECT_NEAR(grUp.back(), slope * over, 1e-4);
        const long upRef = framesTo63(refUp, 0.0, slope * over), downRef = framesTo63(refDown, slope * over, 0.0);
        EXPECT_NEAR(framesTo63(grUp, 0.0, slope * over), upRef, 1.0);
        EXPECT_NEAR(framesTo63(grDown, slope * over, 0.0), downRef, 1.0);
        // The envelope's own time shows through the detector's 8.25 ms: a one-pole with
        // coefficient exp(-ln 5 / N) reaches 63 % after N / ln 5 frames, and the detector adds
        // at most its own 63 % time.
        const double detFrames = kDetectorSeconds * c.rate / kLn5;
        const double atkFrames = atkSec * c.rate / kLn5;
        EXPECT_GE(upRef, atkFrames - 1);
        EXPECT_LE(upRef, atkFrames + detFrames + 1);
        if (c.relMode < 0.5f) {
            const double relFrames = relSec * c.rate / kLn5;
            EXPECT_GE(downRef, relFrames - 1);
            EXPECT_LE(downRef, relFrames + 4 * detFrames);
        }
    }
}

TEST_F(DynamicsCore, ReleaseTimeFollowsTheReleaseCurveInThirds) {
    Settings s;
    for (int k = 0; k <= 10; ++k) {
        s.rel = static_cast<float>(k) / 10.0f;
        auto d = makeCore(s);
        EXPECT_NEAR(d->getState(1).m_fReleaseTime, E_Dynamics::mRelease_Curve[k] * 1000.0 / 3.0, 1e-6) << k;
    }
}

// Gate and expander gain of channel 0 after `seconds` of each DC level in turn.
std::vector<double> geGains(E_Dynamics& d, const std::vector<double>& levels, double seconds = 0.8) {
    std::vector<double> g;
    for (double level : levels) {
        const auto x = dc(fromDb(level), static_cast<std::size_t>(44100 * seconds));
        run(d, {x, x});
        g.push_back(d.getState(0).m_fGEGain);
    }
    return g;
}

TEST_F(DynamicsCore, GateOpensAboveThresholdMinus3AndClosesBelowThresholdMinus7_8) {
    Settings s;
    s.ratio = 0, s.range = 1, s.relGE = 0, s.threshGE = 0.75f; // range 47.5 dB, threshold -21.5 dB
    auto d = makeCore(s);
    const double thr = -21.5, closed = fromDb(-47.5);
    const auto g = geGains(*d, {thr + 5, thr - 5, thr - 9, thr - 5, thr - 3.5, thr - 2, thr - 7});
    const double expect[] = {1, 1, closed, closed, closed, 1, 1};
    for (std::size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(g[k], expect[k], 1e-6) << "step " << k;
}

TEST_F(DynamicsCore, ExpanderAttenuatesByTheDistanceBelowThresholdUpToTheRange) {
    Settings s;
    s.ratio = 0, s.range = 0.5f, s.relGE = 0, s.mode = 1; // range 23.75 dB
    auto d = makeCore(s);
    const double thr = -21.5;
    const auto g = geGains(*d, {thr + 3, thr - 5, thr - 12, thr - 40});
    const double atten[] = {0, 5, 12, 23.75};
    for (std::size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(dB(g[k]), -atten[k], 1e-4) << "step " << k;
}

TEST_F(DynamicsCore, RangeZeroKeepsGateAndExpanderGainAtOne) {
    for (float mode : {0.0f, 1.0f}) {
        Settings s;
        s.ratio = 0, s.mode = mode;
        auto d = makeCore(s);
        for (double g : geGains(*d, {-10, -60, -90}, 0.2)) EXPECT_EQ(g, 1.0) << mode;
    }
}

TEST_F(DynamicsCore, LinkGivesBothChannelsTheSmallerGain) {
    for (float link : {0.0f, 1.0f}) {
        Settings s;
        s.link = link, s.atk = 1, s.range = 1, s.relGE = 0;
        auto d = makeCore(s);
        const auto loud = dc(fromDb(-3), 4410), soft = dc(fromDb(-33), 4410);
        const auto y = run(*d, {loud, soft});
        const double g0 = y[0].back() / loud.back(), g1 = y[1].back() / soft.back();
        const double mk = fromDb(makeupDb(0.7739999890327454, 1.0 / 3.0));
        if (link > 0.5f) {
            EXPECT_NEAR(g1, g0, 1e-6);
            EXPECT_LT(g0, 0.5 * mk);
        } else {
            EXPECT_LT(g0, 0.5 * mk);
            EXPECT_NEAR(g1, mk, 1e-5); // -33 dBFS: below the knee and above the gate
        }
    }
}

TEST_F(DynamicsCore, SidechainKeyDrivesReductionWhileTheMainSignalPasses) {
    Settings s;
    s.sc = 1, s.atk = 1, s.link = 0;
    const double mk = makeupDb(0.7739999890327454, 1.0 / 3.0);
    const std::size_t n = 4410;
    std::vector<float> main0(n), main1(n);
    for (std::size_t i = 0; i < n; ++i) {
        main0[i] = static_cast<float>(0.01 * std::sin(2 * kPi * 440.0 * double(i) / 44100.0));
        main1[i] = -main0[i];
    }
    {
        // key (0.9 + 0.1) / 2 = 0.5 on both channels: the same reduction as a steady 0.5
        auto d = makeCore(s);
        const auto y = run(*d, {main0, main1, dc(0.9, n), dc(0.1, n)});
        Settings plain = s;
        plain.sc = 0;
        const double expected = steadyGainDb(plain, dB(0.5));
        EXPECT_LT(expected, mk - 3.0);
        for (std::size_t i = n - 100; i < n; ++i) {
            if (std::fabs(main0[i]) < 1e-3) continue;
            EXPECT_NEAR(dB(y[0][i] / main0[i]), expected, 1e-3);
            EXPECT_NEAR(dB(y[1][i] / main1[i]), expected, 1e-3);
        }
    }
    {
        // a silent key leaves a loud main signal untouched but for the make-up
        auto d = makeCore(s);
        const auto loud = dc(0.9, n);
        const auto y = run(*d, {loud, loud, dc(0, n), dc(0, n)});
        EXPECT_NEAR(dB(y[0].back() / loud.back()), mk, 1e-4);
    }
    {
        // a host without sidechain buffers: the key is silence, not a crash
        auto d = makeCore(s);
        float a[4] = {0.9f, 0.9f, 0.9f, 0.9f}, o0[4], o1[4];
        const float* in[4] = {a, a, nullptr, nullptr};
        float* out[2] = {o0, o1};
        d->processAudio(in, out, 4, nullptr, 0);
        EXPECT_NEAR(dB(o0[3] / 0.9), mk, 1e-4);
    }
}

TEST_F(DynamicsCore, AutomaticMakeupFollowsRatioAndThreshold) {
    const struct {
        float ratio, thresh;
        double dB;
    } cases[] = {{0.0f, 0.0f, 0.44}, {0.0f, 1.0f, 0.44}, {0.774f, 1.0f / 3.0f, 1.80}, {1.0f, 1.0f, 6.34},
                 {1.0f, 0.0f, 0.44}, {0.5f, 0.5f, makeupDb(0.5, 0.5)}};
    for (const auto& c : cases) {
        Settings s;
        s.ratio = c.ratio, s.thresh = c.thresh;
        // a level far below any threshold: the output gain is the make-up alone
        EXPECT_NEAR(steadyGainDb(s, -60.0), c.dB, 0.005) << c.ratio << " " << c.thresh;
    }
}

TEST_F(DynamicsCore, WetAndDryMixTheCompressedAndTheUnboostedInput) {
    const double mk = fromDb(makeupDb(0.7739999890327454, 1.0 / 3.0));
    const struct {
        float output, dry, boost;
        double gain;
    } cases[] = {
        {kUnityOutput, 0, 0, mk},
        {0, 0, 0, 0},                                    // exactly 0 mutes
        {0, kUnityOutput, 0, 1},                         // dry alone
        {0.80442f, 0.80442f, 0, (mk + 1) * fromDb(-90 + 102 * 0.804419994354248)},
        {kUnityOutput, kUnityOutput, 1, mk * std::sqrt(10.0) + 1}, // boost on the wet path only
    };
    for (const auto& c : cases) {
        Settings s;
        s.output = c.output, s.dry = c.dry, s.boost = c.boost;
        auto d = makeCore(s);
        const auto x = dc(fromDb(-70), 256);
        const auto y = run(*d, {x, x});
        EXPECT_NEAR(y[1].back() / x.back(), c.gain, 1e-5) << c.output << " " << c.dry << " " << c.boost;
    }
}

TEST_F(DynamicsCore, MetersReadAsSixLedSteps) {
    // Ratio 6, hard knee, threshold -40 dB: above the knee a steady level L gives (L + 40) * 5/6 dB
    // of reduction.
    Settings s;
    s.ratio = 1, s.thresh = 1, s.knee = 1, s.atk = 1;
    const struct {
        double reductionDb;
        float led;
    } cases[] = {{0, 0}, {2.9, 0}, {3.1, 0.2f}, {5.9, 0.2f}, {6.1, 0.4f}, {9.9, 0.4f}, {10.1, 0.6f}, {13.9, 0.6f}, {14.1, 0.8f}, {19.9, 0.8f}};
    for (const auto& c : cases) {
        auto d = makeCore(s);
        // the level whose steady reduction, knee included, is c.reductionDb
        double lo = -70, hi = 0;
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi);
            (5.0 / 6.0 * overThreshold(mid, -40.0, 6.0) < c.reductionDb ? lo : hi) = mid;
        }
        const double level = lo;
        const auto x = dc(fromDb(level), 2000);
        run(*d, {x, x});
        EXPECT_EQ(d->getParameter(E_Dynamics::CompMeter), c.led) << c.reductionDb;
        EXPECT_EQ(d->getParameter(E_Dynamics::GateMeter), 0.0f);
    }
    // A closed gate (range 47.5 dB) lights every gate LED.
    s.range = 1, s.relGE = 0, s.threshGE = 1;
    auto d = makeCore(s);
    const auto x = dc(fromDb(-40), 44100);
    run(*d, {x, x});
    EXPECT_EQ(d->getParameter(E_Dynamics::GateMeter), 1.0f);
}

TEST_F(DynamicsCore, MeterLinkShowsTheChannelsCombinedReduction) {
    ZT::MIRELDYNAMICS::DSP::MirelDynamics fx; // meter link on
    Settings s;
    s.link = 0, s.ratio = 1, s.thresh = 0, s.knee = 1, s.atk = 1;
    auto& core = fx.getDynamics();
    const float v[18] = {s.ratio, s.knee, s.thresh, s.relMode, s.atk, s.rel, s.range, s.threshGE, s.mode,
                         s.atkGE, s.relGE, s.link, s.sc, s.output, s.dry, 0, 0, s.boost};
    for (unsigned int i = 0; i < 18; ++i) fx.setParameter(i, v[i]);
    ASSERT_TRUE(fx.init());
    ASSERT_TRUE(fx.setSampleRate(44100.0f, 128, 0));
    fx.resume(false);
    const auto quiet = dc(fromDb(-40), 2000), loud = dc(fromDb(-1), 2000);
    const auto y = run(core, {quiet, loud});
    EXPECT_NEAR(y[0].back() / quiet.back(), fromDb(makeupDb(1, 0)), 1e-5) << "link off: channel 0 not reduced";
    EXPECT_EQ(fx.getCompMeter(), 0.4f) << "but its meter shows channel 1's 7.5 dB";
    EXPECT_EQ(fx.getGateMeter(), 0.0f);
}

TEST_F(DynamicsCore, GateMeterShowsItsChannelOrTheMostOrLeastOpenGateWithMeterLink) {
    // One channel far below the gate threshold (closed: 47.5 dB, every LED), the other above it.
    // Without meter link channel 0's meter shows its own gate; with meter link it shows the more
    // open gate of the two while unlinked, and the more closed one while linked.
    const struct {
        bool meterLink;
        float link;
        int quiet;
        float led;
    } cases[] = {{false, 0, 0, 1.0f}, {false, 0, 1, 0.0f}, {false, 1, 1, 0.0f}, {true, 0, 0, 0.0f},
                 {true, 0, 1, 0.0f},  {true, 1, 0, 1.0f},  {true, 1, 1, 1.0f}};
    for (const auto& c : cases) {
        Settings s;
        s.ratio = 0, s.range = 1, s.relGE = 0, s.link = c.link; // gate threshold -21.5 dB
        auto d = makeCore(s);
        d->setMeterLink(c.meterLink);
        const auto quiet = dc(fromDb(-50), 44100), loud = dc(fromDb(-10), 44100);
        const auto y = c.quiet == 0 ? run(*d, {quiet, loud}) : run(*d, {loud, quiet});
        EXPECT_NEAR(d->getState(c.quiet).m_fGEGain, fromDb(-47.5), 1e-9);
        EXPECT_EQ(d->getState(1 - c.quiet).m_fGEGain, 1.0);
        EXPECT_EQ(d->getParameter(E_Dynamics::GateMeter), c.led)
            << "meter link " << c.meterLink << " link " << c.link << " quiet channel " << c.quiet;
        EXPECT_EQ(d->getParameter(E_Dynamics::CompMeter), 0.0f) << "ratio 1 never compresses";
    }
}

TEST_F(DynamicsCore, InPlaceProcessingEqualsSeparateBuffers) {
    for (float sc : {0.0f, 1.0f}) {
        Settings s;
        s.sc = sc, s.range = 0.7f, s.link = 0;
        auto a = makeCore(s), b = makeCore(s);
        dyntest::GoldenSignal sig(44100.0, 0.3);
        const auto ref = run(*a, {sig.ch[0], sig.ch[1], sig.ch[2], sig.ch[3]});
        auto buf = sig.ch;
        const std::size_t n = buf[0].size();
        for (std::size_t pos = 0; pos < n; pos += 100) {
            const unsigned int len = static_cast<unsigned int>(std::min<std::size_t>(100, n - pos));
            float* p[4] = {&buf[0][pos], &buf[1][pos], &buf[2][pos], &buf[3][pos]};
            b->processAudio(p, p, len, nullptr, 0);
        }
        EXPECT_EQ(buf[0], ref[0]) << sc;
        EXPECT_EQ(buf[1], ref[1]) << sc;
        EXPECT_EQ(buf[2], sig.ch[2]) << "the sidechain pair is left alone";
    }
}

TEST_F(DynamicsCore, IgnoresUnknownIndicesAndNaNAndClampsValues) {
    auto d = makeCore(Settings{});
    d->setParameter(18, 1.0f);
    d->setParameter(1000, 1.0f);
    EXPECT_EQ(d->getParameter(18), 0.0f);
    d->setParameter(E_Dynamics::Ratio, NAN);
    EXPECT_NEAR(d->getParameter(E_Dynamics::Ratio), 4.0, 0.005);
    d->setParameter(E_Dynamics::Ratio, 1.5f); // would give a finite make-up only inside 0..1
    EXPECT_NEAR(d->getParameter(E_Dynamics::Ratio), 6.0, 1e-5);
    EXPECT_TRUE(std::isfinite(d->calculateMakeup()));
    EXPECT_FALSE(d->onSetSampleRate(0.0f, 128));
    EXPECT_NEAR(d->getParameter(E_Dynamics::ReleaseComp), 0.1, 1e-6) << "logarithmic, without the curve";
    d->setParameter(E_Dynamics::ReleaseComp, 1.0f);
    EXPECT_NEAR(d->getParameter(E_Dynamics::ReleaseComp), 4.0, 1e-5);
}

TEST_F(DynamicsCore, SignalStateSurvivesSuspendAndResumeAndGainReturnsToUnityInSilence) {
    Settings s;
    s.atk = 1;
    auto d = makeCore(s);
    const auto x = dc(0.9, 4410);
    run(*d, {x, x});
    const double env = d->getState(0).m_fEnvelope;
    d->onSuspend();
    d->onResume();
    EXPECT_EQ(d->getState(0).m_fEnvelope, env);
    // after a second of silence the gain is back at exactly 1
    const auto z = dc(0, 44100);
    run(*d, {z, z});
    EXPECT_LT(d->getState(0).m_fEnvelope, 1e-15);
    EXPECT_EQ(d->getState(0).m_fCompGain, 1.0);
}

// A reset after a loud passage (a host's transport restarted) starts the detector, the envelope,
// the gate and the meters at rest: a step to a known level is then reduced as the ballistics
// from no reduction give it, and the output is a fresh core's bit for bit, where without the
// reset the passage before would still duck it.
TEST_F(DynamicsCore, AResetStartsTheDetectorEnvelopeGateAndMetersAsAFreshCoreHasThem) {
    struct Case {
        const char* what;
        float relMode, range, mode, sc;
    };
    const Case cases[] = {{"exponential release", 0, 0, 0, 0},
                          {"linear release", 1, 0, 0, 0},
                          {"gate", 0, 1, 0, 0},
                          {"expander on the sidechain", 1, 0.5f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.ratio = 1, s.thresh = 0, s.knee = 1, s.atk = 0, s.rel = 1, s.relMode = c.relMode;
        s.range = c.range, s.mode = c.mode, s.relGE = 1, s.threshGE = 0.6f, s.sc = c.sc;
        auto used = makeCore(s), fresh = makeCore(s), kept = makeCore(s);
        const auto loud = dc(fromDb(-1), 88200), silent = dc(0, 88200);
        run(*used, {loud, loud, loud, loud});
        run(*kept, {loud, loud, loud, loud});
        ASSERT_GT(used->getState(0).m_fEnvelope, 5.0);
        used->onReset();
        EXPECT_EQ(used->getParameter(E_Dynamics::CompMeter), 0.0f);
        EXPECT_EQ(used->getParameter(E_Dynamics::GateMeter), 0.0f);

        // A quiet lead-in (below the compressor, above the gate), then a step 9 dB over the
        // threshold of -10 dB (the hard knee is 6 dB wide).
        const double thr = -10.0 + (c.relMode > 0.5f ? 2.0 : 0.0), hi = -1.0;
        auto x = dc(fromDb(-25), 2205);
        const std::size_t up = x.size();
        const auto h = dc(fromDb(hi), 13230);
        x.insert(x.end(), h.begin(), h.end());
        const auto y = run(*used, {x, x, x, x}), want = run(*fresh, {x, x, x, x}), late = run(*kept, {x, x, x, x});
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(y[0][i], want[0][i]) << "frame " << i;
            ASSERT_EQ(y[1][i], want[1][i]) << "frame " << i;
        }
        EXPECT_LT(late[0][100] / y[0][100], fromDb(-3)) << "without the reset the loud passage still ducks";
        if (c.range > 0) continue; // the gate's own ballistics are tested above
        const double mk = makeupDb(1, 0), slope = 1.0 / 6.0 - 1.0;
        const auto ref = referenceReduction(x, 44100.0, 0.05, E_Dynamics::mRelease_Curve[10] / 3.0, c.relMode > 0.5f,
                                            thr, slope);
        double worst = 0;
        for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(dB(y[0][i] / x[i]) - mk - ref[i]));
        EXPECT_LT(worst, 1e-3);
        EXPECT_NEAR(dB(y[0].back() / x.back()) - mk, slope * (hi - thr), 1e-2);
        EXPECT_NEAR(dB(y[0][up - 1] / x[up - 1]) - mk, 0.0, 1e-5) << "the lead-in is not reduced";
    }
}

TEST_F(DynamicsCore, GoldenOutputAtThreeRates) {
    // Guards the sound against unintended change. Regenerate on purpose only: run with
    // ZT_PRINT_GOLDEN=1 and copy the printed values here.
    const std::uint64_t expected[3] = {0x04f7ae944631e3c2ull, 0x68b34c60d63ca7fdull, 0x9459c0a03deda3d9ull};
    const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
    for (int r = 0; r < 3; ++r) {
        std::uint64_t h = 14695981039346656037ull;
        dyntest::GoldenSignal sig(rates[r], 0.4);
        // defaults; then gate, fast attack, linear release, unlinked, sidechain, boost and expander
        Settings variants[4];
        variants[1].range = 0.6f, variants[1].atk = 1, variants[1].relMode = 1, variants[1].link = 0;
        variants[2].sc = 1, variants[2].knee = 1, variants[2].rel = 0.7f, variants[2].dry = 0.6f;
        variants[3].mode = 1, variants[3].range = 1, variants[3].boost = 1, variants[3].atkGE = 1, variants[3].ratio = 1;
        for (const Settings& v : variants) {
            auto d = makeCore(v, rates[r]);
            const auto y = run(*d, {sig.ch[0], sig.ch[1], sig.ch[2], sig.ch[3]});
            h = hashSamples(y[0], h);
            h = hashSamples(y[1], h);
        }
        if (std::getenv("ZT_PRINT_GOLDEN")) std::printf("dynamics golden %g: 0x%016llxull\n", rates[r], (unsigned long long)h);
        EXPECT_EQ(h, expected[r]) << "rate " << rates[r];
    }
}

} // namespace
