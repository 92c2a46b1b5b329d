// Level automation through the whole instance, as a host sends it (normalised values on the
// effect record between blocks): Makeup, Output and Dry move over a few milliseconds instead of
// within one sample, at 8 kHz and at 384 kHz, and once moved the output is bit for bit that of an
// instance that had the new setting all along.
//
// The probe is a steady quadrature sine (cosine left, sine right) at -40 dBFS, far below the
// threshold, so that sqrt(L^2 + R^2) / amplitude is the output stage's gain on every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LevelProbe.h"
#include "BusInstance.h"
#include "G_BusComp_DSP.h"

using namespace ZT::MIRELBUSCOMP::TEST;
using ZT::DSP::CSL::G_BusComp;
using namespace ZT::EFK::TEST::LEVELPROBE;

namespace {

constexpr int kMakeup = 1, kOutput = 6, kDry = 7, kThreshold = 0;

// Opens an instance at `rate`, sets `initial` before any audio, then plays `frames` of the probe
// in host blocks of `block`, sending each of `automation` (host index, value) before the block
// that starts at its frame.
Played play(double rate, int block, const std::vector<HostValue>& initial,
         const std::vector<std::pair<size_t, HostValue>>& automation, size_t frames) {
    BusInstance b;
    EXPECT_TRUE(b.ok);
    b.start(float(rate), block);
    // Threshold at its top (-1.4 dBFS), no dry path, make-up 0 dB, output 1.
    for (const HostValue& v : {HostValue{kThreshold, 1.0f}, HostValue{kDry, 0.0f}, HostValue{kMakeup, 0.2f}, HostValue{kOutput, 1.0f}})
        b.setParameter(v.index, v.value);
    for (const HostValue& v : initial) b.setParameter(v.index, v.value);
    return playProbe(b, rate, block, automation, frames);
}

}  // namespace

// One host step each, landing at a block start: Makeup 0 to 1 (+26 dB), Output 1 to 0.3
// (-10.5 dB) and Dry 0 to 1 beside the compressed path (+6 dB). At most 3 dB between adjacent
// frames, the formula's gain 5 ms after the step, and from then on the output of an instance
// set that way from the start.
TEST(BusCompLevelAutomation, HostStepsOfMakeupOutputAndDryMoveWithinFiveMillisecondsWithoutAJump) {
    const double makeup21 = std::pow(10.0, G_BusComp::s_cfMakeupCurve[10] / 20.0);
    const struct {
        const char* name;
        std::vector<HostValue> from;
        HostValue to;
        double gain;
    } steps[] = {{"Makeup", {{kMakeup, 0.0f}}, {kMakeup, 1.0f}, makeup21},
                 {"Output", {}, {kOutput, 0.3f}, 0.3},
                 {"Dry", {}, {kDry, 1.0f}, 2.0}};
    for (double rate : {8000.0, 384000.0})
        for (const auto& st : steps) {
            SCOPED_TRACE(testing::Message() << st.name << " at " << rate << " Hz");
            const int block = 512;
            const size_t at = 4 * size_t(block), ramp = size_t(std::lround(rate * 0.005));
            const size_t frames = at + ramp + 2 * size_t(block);
            const Played a = play(rate, block, st.from, {{at, st.to}}, frames);
            std::vector<HostValue> all = st.from;
            all.push_back(st.to);
            const Played settled = play(rate, block, all, {}, frames);

            const double before = a.envelope(at - 1);
            EXPECT_LE(largestStepDb(a, at - 1, at + ramp, std::max(before, st.gain)), 3.0);
            EXPECT_NEAR(a.envelope(at + ramp - 1), st.gain, 1e-5 * st.gain);
            for (size_t i = at + ramp; i < frames; ++i)
                ASSERT_TRUE(sameBits(a.l[i], settled.l[i]) && sameBits(a.r[i], settled.r[i])) << "frame " << i;
        }
}

// A host's automation as it arrives: a 1 ms Makeup ramp from 0 to 1 in 16-frame blocks (one
// value per block), and a 3 s ramp over the same span in 512-frame blocks, which a level taken
// per block would turn into steps once per block.
TEST(BusCompLevelAutomation, HostRampsOfMakeupComeOutSmooth) {
    const double makeup21 = std::pow(10.0, G_BusComp::s_cfMakeupCurve[10] / 20.0);
    const struct {
        double rate;
        int block;
        double seconds;
        double limitDb;
    } ramps[] = {{8000.0, 16, 0.001, 3.0}, {384000.0, 16, 0.001, 3.0}, {44100.0, 512, 3.0, 0.01}};
    for (const auto& rp : ramps) {
        SCOPED_TRACE(testing::Message() << rp.seconds << " s ramp at " << rp.rate << " Hz in blocks of " << rp.block);
        const size_t at = 8 * size_t(rp.block);
        const size_t span = std::max<size_t>(1, size_t(rp.rate * rp.seconds));
        std::vector<std::pair<size_t, HostValue>> automation;
        for (size_t pos = at; pos <= at + span; pos += size_t(rp.block))
            automation.push_back({pos, {kMakeup, float(std::min(1.0, double(pos - at + size_t(rp.block)) / double(span)))}});
        const size_t frames = at + span + size_t(rp.rate * 0.02) + size_t(rp.block);
        const Played a = play(rp.rate, rp.block, {{kMakeup, 0.0f}}, automation, frames);
        EXPECT_LE(largestStepDb(a, at - 1, frames, makeup21), rp.limitDb);
        EXPECT_NEAR(a.envelope(frames - 1), makeup21, 1e-5 * makeup21);
    }
}
