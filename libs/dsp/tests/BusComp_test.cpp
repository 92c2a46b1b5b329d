/*
 * Feeds the bus compressor core constant levels and short test signals, then checks gain, timing,
 * meters and state. makeCore turns a Settings into a running core, run passes whole buffers
 * through it, and steadyGainDb reads the settled gain at one level on a core of its own. Ratios,
 * threshold offsets and times are written out here, so a changed constant in the core shows as a
 * mismatch. Envelopes persist between calls, so a core gets a second signal only where
 * carried-over state is the subject.
 */
#include "DynamicsTestUtil.h"
#include "G_BusComp_DSP.h"
#include "MirelBusComp_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using ZT::DSP::CSL::G_BusComp;
using ZT::MIRELBUSCOMP::DSP::MirelBusComp;
using namespace dyntest;

namespace {

// ln(0.8): a time in this file is the span after which 80 % of a distance is still left, so the 63
// % point comes 1 / 0.2231 = 4.48 times later.
constexpr double kLn08 = -0.2231435513142097;

// Attack, release and ratio are step numbers 0 to 5 that makeCore converts; the floats are passed
// on as they are. The defaults give a 1 ms attack and ratio 4, with an effective threshold of -20
// - 4 = -24 dBFS. Keep the field order, since the sidechain test fills the struct by position.
struct Settings {
    float thresh = 0.5f;  // curve knot 5: 0 dB -> threshold -20 dBFS
    float makeup = 0.2f;  // curve knot 2: 0 dB
    int attack = 2, release = 2, ratio = 3;
    float link = 1, sc = 0, output = 1, dry = 0;
};

// Channel counts and parameters go in before onInit, the sample rate and onResume, so the first
// processed frame already has the wanted settings. Inputs 2 and 3 are the key pair. Meter link is
// on, so the meters cannot tell apart the reductions of two channels.
std::unique_ptr<G_BusComp> makeCore(const Settings& s, float rate = 44100.0f, unsigned int ins = 4, unsigned int outs = 2) {
    auto c = std::make_unique<G_BusComp>();
    c->setNumInputChannels(ins);
    c->setNumOutputChannels(outs);
    c->setMeterLink(true);
    c->setParameter(G_BusComp::Threshold, s.thresh);
    c->setParameter(G_BusComp::Makeup, s.makeup);
    c->setParameter(G_BusComp::Attack, MirelBusComp::stepToValue(s.attack));
    c->setParameter(G_BusComp::Release, MirelBusComp::stepToValue(s.release));
    c->setParameter(G_BusComp::Ratio, MirelBusComp::stepToValue(s.ratio));
    c->setParameter(G_BusComp::Link, s.link);
    c->setParameter(G_BusComp::Sidechain, s.sc);
    c->setParameter(G_BusComp::Output, s.output);
    c->setParameter(G_BusComp::DryLevel, s.dry);
    c->onInit();
    c->onSetSampleRate(rate, 128);
    c->onResume();
    return c;
}

// The core keeps its envelopes between calls: a second run continues where the first ended.
std::vector<std::vector<float>> run(G_BusComp& c, std::vector<std::vector<float>> in, unsigned int outs = 2) {
    return runBlocks(c, std::move(in), outs);
}

double steadyGainDb(const Settings& s, double levelDb, std::size_t n = 3000) {
    auto c = makeCore(s);
    const auto x = dc(fromDb(levelDb), n), z = dc(0, n);
    const auto y = run(*c, {x, x, z, z});
    return dB(y[0].back() / x.back());
}

double coef(double ms, double rate) { return std::exp(kLn08 / (ms / 1000.0 * rate)); }

// The ratio of each step and the threshold compensation (dB) the core adds at it, written out
// here rather than read from the core.
constexpr double kRatio[6] = {1.5, 2.0, 3.0, 4.0, 5.0, 10.0};
constexpr double kThreshComp[6] = {-12.0, -9.0, -5.0, -4.0, -3.3, -0.2};

class BusCompressor : public AudioThreadTest {};

TEST_F(BusCompressor, StaticCurveHasSlopeOneOverRatioAboveTheCompensatedThreshold) {
    // The last field is a step index into kRatio and kThreshComp, not a ratio: 3 means 4:1 with -4
    // dB.
    const struct {
        float thresh;
        double thrDb;
        int ratio;
    } cases[] = {{0.5f, -20.0, 3}, {0.5f, -20.0, 0}, {0.3f, -27.44, 5}, {1.0f, -1.4, 1}, {0.0f, -38.6, 4}};
    for (const auto& c : cases) {
        Settings s;
        s.thresh = c.thresh, s.ratio = c.ratio, s.attack = 0;
        const double r = kRatio[c.ratio];
        const double te = c.thrDb + kThreshComp[c.ratio];
        SCOPED_TRACE(testing::Message() << "ratio " << r << " effective threshold " << te);
        for (double level = -60; level <= 6; level += 3) {
            const double out = level + steadyGainDb(s, level);
            if (level <= te) {
                EXPECT_NEAR(out - level, 0.0, 1e-5) << "unity below at " << level;
            } else {
                EXPECT_NEAR(out, te + (level - te) / r, 2e-3) << level;
            }
        }
    }
}

// Probes just below, just above and 6 dB above the threshold at every ratio step, which pins the
// compensation more tightly than the 3 dB grid of the static curve.
TEST_F(BusCompressor, ThresholdCompensationLowersTheThresholdPerRatioStep) {
    for (int step = 0; step < 6; ++step) {
        Settings s;
        s.ratio = step, s.attack = 0;
        const double te = -20.0 + kThreshComp[step], slope = 1.0 / kRatio[step] - 1.0;
        SCOPED_TRACE(testing::Message() << "step " << step << " effective threshold " << te);
        // reduction starts within 0.05 dB of the compensated threshold ...
        EXPECT_EQ(steadyGainDb(s, te - 0.05), 0.0);
        // slope is negative, so less than means more reduction. At ratio 4 the curve gives 0.05 *
        // -0.75 = -0.0375 dB, and at least half of that is required.
        EXPECT_LT(steadyGainDb(s, te + 0.05), 0.5 * 0.05 * slope);
        // ... and 6 dB above it the reduction is 6 dB times (1 - 1/ratio)
        EXPECT_NEAR(steadyGainDb(s, te + 6.0), 6.0 * slope, 5e-3);
        // The stored linear threshold already includes the compensation, not just the threshold
        // control's value.
        const auto c = makeCore(s);
        EXPECT_NEAR(20.0 * std::log10(c->getState(0).m_fThresholdLin), te, 1e-9);
    }
}

// Steps from a quiet level to a loud one and measures how long the gain takes to cover 63 % of its
// change. The 64 quiet frames stay below the threshold, so the envelope starts from rest.
TEST_F(BusCompressor, AttackStepsReach63PercentAtTheirCoefficientsTime) {
    const double attackMs[6] = {0.1, 0.3, 1.0, 3.0, 10.0, 30.0};
    for (float rate : {8000.0f, 44100.0f, 96000.0f, 384000.0f}) {
        for (int step = 0; step < 6; ++step) {
            Settings s;
            s.attack = step, s.ratio = 3;
            auto c = makeCore(s, rate);
            // 0.4 s lets the slowest step settle, as gr.back() serves as the final value: 30 ms
            // gives 134 ms in the open loop, about 34 ms at ratio 4.
            const std::size_t n = static_cast<std::size_t>(rate * 0.4);
            auto x = dc(fromDb(-60), 64);
            const auto h = dc(fromDb(-2), n);
            x.insert(x.end(), h.begin(), h.end());
            const auto y = run(*c, {x, x});
            std::vector<double> gr;
            for (std::size_t i = 64; i < x.size(); ++i) gr.push_back(dB(y[0][i] / x[i]));
            // The detector hears its own output one frame late, so the envelope moves with the
            // loop's pole 1 - ratio * (1 - coefficient).
            const double r = 4.0, a = coef(attackMs[step], rate);
            // The pole must stay above zero for the logarithm below. The tightest case, 0.1 ms at
            // 8 kHz, has a = 0.757 and leaves 0.026 at ratio 4; ratio 10 would make it negative.
            const double pole = 1.0 - r * (1.0 - a);
            EXPECT_NEAR(framesTo63(gr, 0.0, gr.back()), 1.0 / -std::log(pole) + 1.0, 1.5)
                << "rate " << rate << " step " << step;
        }
    }
}

// Covers steps 0 to 4 only, because step 5 is the automatic release and has no single time
// constant.
TEST_F(BusCompressor, ReleaseStepsReach63PercentAtTheirCoefficientsTime) {
    const double releaseMs[5] = {12.5, 18.75, 25.0, 50.0, 100.0};
    for (float rate : {8000.0f, 44100.0f, 48000.0f, 384000.0f}) {
        for (int step = 0; step < 5; ++step) {
            Settings s;
            s.release = step, s.attack = 0;
            auto c = makeCore(s, rate);
            auto x = dc(fromDb(-2), 4000);
            // Long enough to pass the 63 % point but not to settle: 100 ms means a time constant
            // of 448 ms, so 0.5 s covers about 67 %. That is why the end value below is given as
            // 0.0 and not taken from gr.back().
            const auto l = dc(fromDb(-60), static_cast<std::size_t>(rate * 0.5));
            x.insert(x.end(), l.begin(), l.end());
            const auto y = run(*c, {x, x});
            std::vector<double> gr;
            for (std::size_t i = 4000; i < x.size(); ++i) gr.push_back(dB(y[0][i] / x[i]));
            const double from = dB(y[0][3999] / x[3999]);
            // below the threshold the target is 0, so the envelope decays with the plain coefficient
            EXPECT_NEAR(framesTo63(gr, from, 0.0), 1.0 / -std::log(coef(releaseMs[step], rate)), 1.5)
                << "rate " << rate << " step " << step;
        }
    }
}

// Compares recovery times in frames after loud passages of 10 ms and 1 s. The short one may not
// recover faster than the plain 75 ms coefficient, and the long one must take over twice as long.
TEST_F(BusCompressor, AutomaticReleaseHoldsLongerAfterALongLoudPassage) {
    auto recovery = [](int release, double loudSeconds) {
        Settings s;
        s.release = release, s.attack = 0;
        auto c = makeCore(s);
        auto x = dc(fromDb(-2), static_cast<std::size_t>(44100 * loudSeconds));
        const std::size_t down = x.size();
        const auto l = dc(fromDb(-60), 44100 * 3);
        x.insert(x.end(), l.begin(), l.end());
        const auto y = run(*c, {x, x});
        std::vector<double> gr;
        for (std::size_t i = down; i < x.size(); ++i) gr.push_back(dB(y[0][i] / x[i]));
        return framesTo63(gr, dB(y[0][down - 1] / x[down - 1]), 0.0);
    };
    // 3307.5 frames / 0.2231 gives 14822 frames to the 63 % point.
    const long plain = static_cast<long>(1.0 / -std::log(coef(75.0, 44100.0))); // 1.2 * 62.5 ms
    const long shortBurst = recovery(5, 0.01), longPassage = recovery(5, 1.0);
    EXPECT_GE(shortBurst, plain - 2);
    EXPECT_GT(longPassage, 2 * shortBurst);
    EXPECT_GT(longPassage, 2 * recovery(4, 1.0)); // slower than the 100 ms step
}

// A reset after a loud passage (a host's transport restarted) starts the detectors, the gains
// and the meters at rest: a step to a known level is then reduced with the attack from no
// reduction (63 % of its reduction at the loop's pole, as on a fresh core), and the output is a
// fresh core's bit for bit, where without the reset the passage before would still duck it. The
// stereo loop, its automatic release (whose second envelope holds longest), the sidechain, and
// the general channel path.
TEST_F(BusCompressor, AResetStartsTheDetectorsGainsAndMetersAsAFreshCoreHasThem) {
    struct Case {
        const char* what;
        int release;
        float sc;
        unsigned int outs;
    };
    const Case cases[] = {{"stereo", 4, 0, 2}, {"automatic release", 5, 0, 2}, {"sidechain", 5, 1, 2}, {"three channels", 5, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.attack = 2, s.release = c.release, s.ratio = 3, s.sc = c.sc;
        // used is reset after the loud passage, fresh never hears it, and kept hears it without a
        // reset, which shows that the passage would otherwise matter.
        auto used = makeCore(s, 44100.0f, 4, c.outs), fresh = makeCore(s, 44100.0f, 4, c.outs),
             kept = makeCore(s, 44100.0f, 4, c.outs);
        const auto loud = dc(fromDb(-2), 88200);
        run(*used, {loud, loud, loud, loud}, c.outs);
        run(*kept, {loud, loud, loud, loud}, c.outs);
        // Without a built-up envelope and meter the checks after the reset would pass on a core
        // that does nothing in onReset.
        ASSERT_GT(used->getState(0).m_fEnvelope, 0.05);
        ASSERT_GT(used->getMeter(0).read(), 0.3);
        used->onReset();
        EXPECT_EQ(used->getState(0).m_fEnvelope, 0.0);
        EXPECT_EQ(used->getState(0).m_fAutoEnvelope, 0.0);
        EXPECT_EQ(used->getMeter(0).read(), 0.0);
        EXPECT_EQ(used->getParameter(G_BusComp::VUMeter), 0.0f);

        auto x = dc(fromDb(-60), 64);
        const auto h = dc(fromDb(-2), 8820);
        x.insert(x.end(), h.begin(), h.end());
        const auto y = run(*used, {x, x, x, x}, c.outs), want = run(*fresh, {x, x, x, x}, c.outs),
                   late = run(*kept, {x, x, x, x}, c.outs);
        for (unsigned int ch = 0; ch < c.outs; ++ch)
            for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[ch][i], want[ch][i]) << "channel " << ch << " frame " << i;
        EXPECT_EQ(used->getMeter(0).read(), fresh->getMeter(0).read());
        // Frame 40 lies in the quiet lead-in, where a rested core has unity gain, so the quotient
        // is the reduction left over from the loud passage.
        EXPECT_LT(late[0][40] / y[0][40], fromDb(-3)) << "without the reset the loud passage still ducks";
        std::vector<double> gr;
        for (std::size_t i = 64; i < x.size(); ++i) gr.push_back(dB(y[0][i] / x[i]));
        // The first loud frame passes at unity, since the reduction follows one frame later; the +
        // 1.0 below accounts for it.
        EXPECT_EQ(gr.front(), 0.0);
        const double pole = 1.0 - 4.0 * (1.0 - coef(1.0, 44100.0)); // ratio 4, attack 1 ms
        EXPECT_NEAR(framesTo63(gr, 0.0, gr.back()), 1.0 / -std::log(pole) + 1.0, 1.5);
    }
}

// The soft channel at -40 dBFS is below the -24 dBFS threshold, so it keeps gain 1 exactly when
// unlinked and takes the loud channel's gain when linked.
TEST_F(BusCompressor, LinkGivesBothChannelsTheSmallerGainAndMeterLinkShowsIt) {
    for (float link : {0.0f, 1.0f}) {
        Settings s;
        s.link = link, s.attack = 0;
        auto c = makeCore(s);
        const auto loud = dc(fromDb(-2), 30000), soft = dc(fromDb(-40), 30000);
        const auto y = run(*c, {loud, soft});
        const double g0 = y[0].back() / loud.back(), g1 = y[1].back() / soft.back();
        if (link > 0.5f)
            EXPECT_NEAR(g1, g0, 1e-6);
        else
            EXPECT_EQ(g1, 1.0);
        EXPECT_LT(g0, 0.5);
        // meter link (on in the product) shows the smaller gain on every channel
        EXPECT_EQ(c->getMeter(1).read(), c->getMeter(0).read());
        // The VU parameter is the reduction in dB divided by 20. At -2 dBFS the reduction is 22 *
        // 0.75 = 16.5 dB, which reads about 0.825.
        EXPECT_NEAR(c->getParameter(G_BusComp::VUMeter), -std::log10(g0), 0.02);
    }
}

// Processes in place with the key pair in the same buffer set, so it also shows that the key
// channels come back unchanged.
TEST_F(BusCompressor, SidechainKeyDrivesReductionWhileTheMainPairPasses) {
    Settings s;
    s.sc = 1, s.attack = 0;
    const std::size_t n = 8000;
    auto c = makeCore(s);
    // key (0.9 + 0.1) / 2 = 0.5, main far below the threshold
    std::vector<std::vector<float>> buf = {dc(0.001, n), dc(-0.002, n), dc(0.9, n), dc(0.1, n)};
    const auto sc2 = buf[2], sc3 = buf[3];
    for (std::size_t pos = 0; pos < n; pos += 128) {
        float* p[4] = {&buf[0][pos], &buf[1][pos], &buf[2][pos], &buf[3][pos]};
        c->processAudio(p, p, static_cast<unsigned int>(std::min<std::size_t>(128, n - pos)), nullptr, 0);
    }
    const double g = buf[0].back() / 0.001;
    // A main pair at 0.5 with the sidechain off must give the same gain as the key average of 0.5:
    // 17.98 dB above the threshold, 13.5 dB of reduction.
    EXPECT_NEAR(dB(g), steadyGainDb(Settings{s.thresh, s.makeup, 0, 2, 3, 1, 0, 1, 0}, dB(0.5)), 1e-3);
    EXPECT_LT(dB(g), -5.0);
    EXPECT_NEAR(buf[1].back() / -0.002, g, 1e-6);
    EXPECT_EQ(buf[2], sc2);
    EXPECT_EQ(buf[3], sc3);

    // a silent key never compresses a loud main signal
    auto q = makeCore(s);
    const auto loud = dc(0.9, 4000), z = dc(0, 4000);
    const auto y = run(*q, {loud, loud, z, z});
    EXPECT_EQ(y[0].back(), 0.9f);
}

// The output must equal input * (g * wet + dry). At -3 dBFS g is about 0.163, so output 0.5 with
// dry 0.25 gives a factor of 0.332.
TEST_F(BusCompressor, OutputDryAndMixLevels) {
    const struct {
        float output, dry, mix;
        bool useMix;
    } cases[] = {{0, 1, 0, false}, {1, 0, 0, false}, {0.5f, 0.25f, 0, false}, {0, 0, 0.25f, true}, {0, 0, -3.0f, true}};
    for (const auto& k : cases) {
        Settings s;
        s.output = k.output, s.dry = k.dry, s.attack = 0;
        auto c = makeCore(s);
        if (k.useMix) c->setParameter(G_BusComp::Mix, k.mix);
        // Mix sets both levels, wet = mix and dry = 1 - mix, after clamping: -3 becomes fully dry.
        const double wet = k.useMix ? std::clamp(double(k.mix), 0.0, 1.0) : k.output;
        const double dry = k.useMix ? 1.0 - wet : k.dry;
        const auto x = dc(fromDb(-3), 6000);
        const auto y = run(*c, {x, x});
        Settings full;
        full.attack = 0;
        // Uses the same 6000 frames as the run above, so both gains are read at the same moment.
        const double g = fromDb(steadyGainDb(full, -3.0, 6000));
        EXPECT_NEAR(y[0].back(), x.back() * (g * wet + dry), 1e-5) << k.output << " " << k.dry << " " << k.mix;
    }
    // output 0, dry 1: the input exactly
    Settings s;
    // Compared bit for bit, so the wet path may not add even a rounding error here.
    s.output = 0, s.dry = 1;
    auto c = makeCore(s);
    dyntest::GoldenSignal sig(44100.0, 0.05);
    EXPECT_EQ(run(*c, {sig.ch[0], sig.ch[1]})[0], sig.ch[0]);
}

// Sets both controls to each tenth, where the curves must return their table values. The threshold
// is offset by -20 dB, so a table value of 0 means -20 dBFS.
TEST_F(BusCompressor, MakeupAndThresholdFollowTheirCurves) {
    for (int k = 0; k <= 10; ++k) {
        Settings s;
        s.makeup = static_cast<float>(k) / 10.0f;
        s.thresh = static_cast<float>(k) / 10.0f;
        auto c = makeCore(s);
        EXPECT_NEAR(dB(c->getState(0).m_fMakeupGain), G_BusComp::s_cfMakeupCurve[k], 1e-9) << k;
        // State 15 lies beyond the core's four inputs: settings must reach the states of unused
        // channels too.
        EXPECT_NEAR(c->getState(15).m_fThresholdDB, G_BusComp::s_cfThreshCurve[k] - 20.0, 1e-9) << k;
    }
}

TEST_F(BusCompressor, StepsOutsideTheTablesAreClampedAndOthersIgnored) {
    MirelBusComp fx;
    auto& core = fx.getCore();
    fx.setAttack(4);
    fx.setRelease(5);
    fx.setRatio(5);
    EXPECT_EQ(core.getState(3).m_fAttackMs, 10.0);
    EXPECT_TRUE(core.getState(3).m_bAutoRelease);
    EXPECT_EQ(core.getState(3).m_fReleaseMs, 75.0);
    EXPECT_EQ(core.getState(3).m_fInvRatio, 0.1);
    // The setters send any step outside 0 to 5 to step 0, too high ones included, so ratio 1000
    // ends at 1.5:1 and not at 10:1.
    fx.setAttack(6);   // -> -1.0 -> step 0
    fx.setRelease(-1);
    fx.setRatio(1000);
    EXPECT_EQ(core.getState(3).m_fAttackMs, 0.1);
    EXPECT_FALSE(core.getState(3).m_bAutoRelease);
    EXPECT_EQ(core.getState(3).m_fReleaseMs, 12.5);
    EXPECT_EQ(core.getState(3).m_fThreshCompensDB, -12.0);
    // A raw parameter value bypasses that rule and is clamped to the nearest end of the table.
    fx.setParameter(G_BusComp::Ratio, 7.0f); // far above: the last step
    EXPECT_EQ(core.getState(0).m_fInvRatio, 0.1);
    // NaN must not turn into a table index; the inverse ratio still reads the 0.1 left by the call
    // before.
    fx.setParameter(G_BusComp::Ratio, NAN);
    EXPECT_EQ(core.getState(0).m_fInvRatio, 0.1);
    fx.setParameter(11, 1.0f);
    EXPECT_EQ(core.getParameter(11), 0.0f);
    EXPECT_EQ(core.getParameter(G_BusComp::Threshold), 0.0f); // the line -20..20, not the curve
}

// Each block builds a core with an unusual channel layout: more than 16, a single one, and no
// input at all.
TEST_F(BusCompressor, ChannelCountsAreCappedAndASidechainNeedsTwoInputs) {
    Settings s;
    s.sc = 1;
    {
        auto c = makeCore(s, 44100.0f, 20, 20); // 16 processed
        std::vector<std::vector<float>> in(20, dc(0.5, 256));
        auto y = run(*c, in, 20);
        EXPECT_NE(y[15][255], 0.0f);
        EXPECT_EQ(y[16][255], 0.0f) << "channels beyond 16 are not written";
    }
    {
        // 0.9 is about 23 dB above the threshold, so a working detector brings it to about 0.12; a
        // detector waiting for a missing key would leave 0.9.
        auto c = makeCore(s, 44100.0f, 1, 1); // no sidechain pair: the detector hears the input
        auto y = run(*c, {dc(0.9, 4000)}, 1);
        EXPECT_LT(y[0].back(), 0.5f);
    }
    {
        // There is nothing to assert: with no inputs the call has to return without going through
        // the null pointers.
        auto c = makeCore(s, 44100.0f, 0, 2);
        const float* in[1] = {nullptr};
        float* out[1] = {nullptr};
        c->processAudio(in, out, 64, nullptr, 0);
    }
}

// With shared buffers each input frame must be read before its output overwrites it. Unlinked
// channels and the automatic release make a disturbed detector show in either channel.
TEST_F(BusCompressor, InPlaceProcessingEqualsSeparateBuffers) {
    for (float sc : {0.0f, 1.0f}) {
        Settings s;
        s.sc = sc, s.link = 0, s.release = 5;
        auto a = makeCore(s), b = makeCore(s);
        dyntest::GoldenSignal sig(44100.0, 0.3);
        const auto ref = run(*a, {sig.ch[0], sig.ch[1], sig.ch[2], sig.ch[3]});
        auto buf = sig.ch;
        const std::size_t n = buf[0].size();
        for (std::size_t pos = 0; pos < n; pos += 100) {
            float* p[4] = {&buf[0][pos], &buf[1][pos], &buf[2][pos], &buf[3][pos]};
            b->processAudio(p, p, static_cast<unsigned int>(std::min<std::size_t>(100, n - pos)), nullptr, 0);
        }
        EXPECT_EQ(buf[0], ref[0]) << sc;
        EXPECT_EQ(buf[1], ref[1]) << sc;
        EXPECT_EQ(buf[2], sig.ch[2]);
    }
}

// The envelopes of a running source must not reach the copy, or it would start out already
// reducing.
TEST_F(BusCompressor, CloneCopiesSettingsButNotSignalState) {
    Settings s;
    s.thresh = 0.1f, s.ratio = 5, s.release = 5, s.link = 0, s.sc = 1, s.output = 0.5f;
    auto src = makeCore(s);
    const auto x = dc(0.9, 2000);
    run(*src, {x, x, x, x});
    auto dst = makeCore(Settings{});
    dst->clone(src.get());
    // A null source must leave the settings just copied in place.
    dst->clone(nullptr);
    const auto& d = dst->getState(7);
    const auto& o = src->getState(7);
    EXPECT_EQ(d.m_fThresholdLin, o.m_fThresholdLin);
    EXPECT_EQ(d.m_fInvRatio, 0.1);
    EXPECT_TRUE(d.m_bAutoRelease);
    EXPECT_EQ(d.m_fWet, 0.5);
    EXPECT_EQ(dst->getState(0).m_fEnvelope, 0.0);
    EXPECT_NE(src->getState(0).m_fEnvelope, 0.0);
    // The copy was built with 0.5, which reads as 0 on the line -20..20; the source's 0.1 would
    // read -16.
    EXPECT_EQ(dst->getParameter(G_BusComp::Threshold), 0.0f) << "stored values stay";
}

// Follows the effect's own sequence of init, setSampleRate and resume; after suspend the reading
// must drop to exactly 0, whatever reduction was last shown.
TEST_F(BusCompressor, VUMeterReadsOnlyWhileTheEffectRuns) {
    MirelBusComp fx;
    auto& core = fx.getCore();
    core.setNumInputChannels(4);
    core.setNumOutputChannels(2);
    Settings s;
    core.setParameter(G_BusComp::Threshold, s.thresh);
    fx.setAttack(0), fx.setRelease(2), fx.setRatio(3);
    ASSERT_TRUE(fx.init());
    ASSERT_TRUE(fx.setSampleRate(44100.0f, 128, 0));
    fx.resume(false);
    const auto x = dc(0.9, 44100), z = dc(0, 44100);
    run(core, {x, x, z, z});
    EXPECT_GT(fx.getVUMeter(), 0.3f);
    fx.suspend(false);
    EXPECT_EQ(fx.getVUMeter(), 0.0f);
}

TEST_F(BusCompressor, GoldenOutputAtThreeRates) {
    // Guards the sound against unintended change. Regenerate on purpose only: run with
    // ZT_PRINT_GOLDEN=1 and copy the printed values here.
    const std::uint64_t expected[3] = {0x3631c6f3c8745109ull, 0xbc5b54585bf9c5c0ull, 0xe01894cad522a4cbull};
    const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
    for (int r = 0; r < 3; ++r) {
        // One hash runs through all variants and both channels, so their order is part of the
        // expected value and a mismatch names the rate but not the variant.
        std::uint64_t h = 14695981039346656037ull;
        dyntest::GoldenSignal sig(rates[r], 0.5);
        // The first variant keeps the defaults, the second is unlinked with automatic release, and
        // the third uses the key pair with dry signal and make-up.
        Settings variants[3];
        variants[1].attack = 0, variants[1].release = 5, variants[1].ratio = 5, variants[1].link = 0, variants[1].thresh = 0.3f;
        variants[2].sc = 1, variants[2].attack = 4, variants[2].release = 1, variants[2].ratio = 0, variants[2].dry = 0.3f,
        variants[2].makeup = 0.6f;
        for (const Settings& v : variants) {
            auto c = makeCore(v, rates[r]);
            const auto y = run(*c, {sig.ch[0], sig.ch[1], sig.ch[2], sig.ch[3]});
            h = hashSamples(y[0], h);
            h = hashSamples(y[1], h);
        }
        if (std::getenv("ZT_PRINT_GOLDEN")) std::printf("bus comp golden %g: 0x%016llxull\n", rates[r], (unsigned long long)h);
        EXPECT_EQ(h, expected[r]) << "rate " << rates[r];
    }
}

} // namespace
