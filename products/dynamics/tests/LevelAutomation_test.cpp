// Level automation through the whole instance, as a host sends it (normalised values between
// blocks): Output, Dry, and the automatic make-up that follows Ratio, move over a few
// milliseconds instead of within one sample, at 8 kHz and at 384 kHz, and once moved the output
// is bit for bit that of an instance that had the new setting all along.
//
// The probe is a steady quadrature sine (cosine left, sine right) at -40 dBFS, below the soft
// knee at the default threshold, so that sqrt(L^2 + R^2) / amplitude is the output stage's gain
// on every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LevelProbe.h"
#include "DynInstance.h"

using namespace ZT::MIRELDYNAMICS::TEST;
using namespace ZT::EFK::TEST::LEVELPROBE;

namespace {

constexpr int kThreshold = 1, kRatio = 2, kOutput = 6, kDry = 7, kBoost = 9;
constexpr float kDefaultLevel = 0.80442f;

double level(double n) { return std::pow(10.0, (-90.0 + 102.0 * double(float(n))) / 20.0); }
double makeup(double ratio, double thresh) {
    const double R = 10 * (1 - double(float(ratio))), T = 10 * (1 - double(float(thresh)));
    const double Q = 2.7 * R / (2.7 + R) + (10 - R);
    return std::pow(10.0, (((10 - R) / Q) * ((10 - T) * Q / (T * (10 - T) + 10 * Q)) * 5.9 + 0.44) / 20.0);
}

// Opens an instance at `rate`, sets `initial` before any audio, then plays `frames` of the probe
// (at `amp`) in host blocks of `block`, sending each of `automation` before the block at its frame.
Played play(double rate, int block, const std::vector<HostValue>& initial,
         const std::vector<std::pair<size_t, HostValue>>& automation, size_t frames, double amp = kAmp) {
    DynInstance d;
    EXPECT_TRUE(d.ok);
    d.start(float(rate), block);
    d.setParameter(kDry, 0.0f);
    for (const HostValue& v : initial) d.setParameter(v.index, v.value);
    return playProbe(d, rate, block, automation, frames, amp);
}

}  // namespace

// One host step each, landing at a block start: Output up to +12 dB and down by 31 dB, Dry from
// off to its default beside the compressed path, Ratio from 4 to 1 (the make-up from 1.8 to
// 0.44 dB) and Boost on (+10 dB). At most 3 dB between adjacent frames, the formula's gain 5 ms
// after the step, and from then on the output of an instance set that way from the start.
TEST(DynamicsLevelAutomation, HostStepsOfOutputDryRatioAndBoostMoveWithinFiveMillisecondsWithoutAJump) {
    const double m = makeup(0.774, 1.0 / 3.0);
    const struct {
        const char* name;
        HostValue to;
        double gain;
    } steps[] = {{"Output up", {kOutput, 1.0f}, level(1.0) * m},
                 {"Output down", {kOutput, 0.5f}, level(0.5) * m},
                 {"Dry", {kDry, kDefaultLevel}, level(kDefaultLevel) * (m + 1.0)},
                 {"Ratio", {kRatio, 0.0f}, level(kDefaultLevel) * makeup(0.0, 1.0 / 3.0)},
                 {"Boost", {kBoost, 1.0f}, 3.1622776601683795 * level(kDefaultLevel) * m}};
    for (double rate : {8000.0, 384000.0})
        for (const auto& st : steps) {
            SCOPED_TRACE(testing::Message() << st.name << " at " << rate << " Hz");
            const int block = 512;
            const size_t at = 4 * size_t(block), ramp = size_t(std::lround(rate * 0.005));
            const size_t frames = at + ramp + 2 * size_t(block);
            const Played a = play(rate, block, {{kThreshold, 1.0f / 3.0f}}, {{at, st.to}}, frames);
            const Played settled = play(rate, block, {{kThreshold, 1.0f / 3.0f}, st.to}, {}, frames);

            const double before = a.envelope(at - 1);
            EXPECT_NEAR(before, level(kDefaultLevel) * m, 1e-5);
            EXPECT_LE(largestStepDb(a, at - 1, at + ramp, std::max(before, st.gain)), 3.0);
            EXPECT_NEAR(a.envelope(at + ramp - 1), st.gain, 1e-5 * st.gain);
            for (size_t i = at + ramp; i < frames; ++i)
                ASSERT_TRUE(sameBits(a.l[i], settled.l[i]) && sameBits(a.r[i], settled.r[i])) << "frame " << i;
        }
}

// A host's 1 ms Output ramp over the whole range (-90 to +12 dB) in 16-frame blocks, one value
// per block: no jump of more than 3 dB on the way.
TEST(DynamicsLevelAutomation, AHostRampOfOutputComesOutSmooth) {
    const double m = makeup(0.774, 1.0 / 3.0);
    for (double rate : {8000.0, 384000.0}) {
        SCOPED_TRACE(rate);
        const int block = 16;
        const size_t at = 8 * size_t(block), span = size_t(rate * 0.001);
        std::vector<std::pair<size_t, HostValue>> automation;
        for (size_t pos = at; pos <= at + span; pos += size_t(block))
            automation.push_back({pos, {kOutput, float(std::min(1.0, double(pos - at + size_t(block)) / double(span)))}});
        const size_t frames = at + span + size_t(rate * 0.02);
        const Played a = play(rate, block, {{kOutput, 0.0f}}, automation, frames);
        EXPECT_LE(largestStepDb(a, at - 1, frames, level(1.0) * m), 3.0);
        EXPECT_NEAR(a.envelope(frames - 1), level(1.0) * m, 1e-5 * level(1.0) * m);
    }
}

// A ratio change while the compressor works (a -6 dBFS probe, the threshold at its lowest):
// the gain reduction follows the ratio's slope, and it moves with the make-up over the same few
// milliseconds, so 4:1 to 1:1 and back is no jump either; once moved, the output is bit for bit
// that of an instance that had the new ratio all along (the detector does not hear the ratio).
TEST(DynamicsLevelAutomation, RatioStepsWhileCompressingMoveWithoutAJump) {
    for (double rate : {8000.0, 384000.0})
        for (float to : {0.0f, 0.774f}) {
            const float from = to == 0.0f ? 0.774f : 0.0f;
            SCOPED_TRACE(testing::Message() << "ratio " << from << " to " << to << " at " << rate << " Hz");
            const int block = 512;
            // 100 ms first, for the gain reduction to build up.
            const size_t at = size_t(std::ceil(rate * 0.1 / block)) * size_t(block);
            const size_t ramp = size_t(std::lround(rate * 0.005));
            const size_t frames = at + ramp + 2 * size_t(block);
            const Played a = play(rate, block, {{kThreshold, 1.0f}, {kRatio, from}}, {{at, {kRatio, to}}}, frames, 0.5);
            const Played settled = play(rate, block, {{kThreshold, 1.0f}, {kRatio, to}}, {}, frames, 0.5);

            EXPECT_LE(largestStepDb(a, at - 1, at + ramp, 1.0), 3.0);
            for (size_t i = at + ramp; i < frames; ++i)
                ASSERT_TRUE(sameBits(a.l[i], settled.l[i]) && sameBits(a.r[i], settled.r[i])) << "frame " << i;
        }
}
