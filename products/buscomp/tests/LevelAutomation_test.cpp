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
#include <cstring>
#include <vector>

#include "BusInstance.h"
#include "G_BusComp_DSP.h"

using namespace ZT::MIRELBUSCOMP::TEST;
using ZT::DSP::CSL::G_BusComp;

namespace {

constexpr double kAmp = 0.01;
constexpr double kPi = 3.141592653589793;
constexpr int kMakeup = 1, kOutput = 6, kDry = 7, kThreshold = 0;

struct HostValue {
    int index;
    float value;
};

struct Played {
    std::vector<float> l, r;
    double envelope(size_t i) const { return std::hypot(double(l[i]), double(r[i])) / kAmp; }
};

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
    Played run{std::vector<float>(frames), std::vector<float>(frames)};
    const size_t len = size_t(block);
    std::vector<float> inL(len), inR(len), sc(len, 0.0f);
    size_t next = 0;
    for (size_t pos = 0; pos < frames; pos += size_t(block)) {
        for (; next < automation.size() && automation[next].first <= pos; ++next)
            b.setParameter(automation[next].second.index, automation[next].second.value);
        const size_t n = std::min(size_t(block), frames - pos);
        for (size_t i = 0; i < n; ++i) {
            const double ph = 2 * kPi * 1000.0 * double(pos + i) / rate;
            inL[i] = float(kAmp * std::cos(ph));
            inR[i] = float(kAmp * std::sin(ph));
        }
        b.process(inL.data(), inR.data(), sc.data(), sc.data(), &run.l[pos], &run.r[pos], int(n));
    }
    return run;
}

// The largest change of the envelope between adjacent frames in [from, to), in dB; envelopes
// 80 dB below `loud` are not judged.
double largestStepDb(const Played& r, size_t from, size_t to, double loud) {
    double worst = 0.0;
    for (size_t i = from; i + 1 < to; ++i) {
        const double e0 = r.envelope(i), e1 = r.envelope(i + 1);
        if (std::max(e0, e1) < loud * 1e-4) continue;
        if (std::min(e0, e1) <= 0.0) return INFINITY;
        worst = std::max(worst, std::fabs(20.0 * std::log10(e1 / e0)));
    }
    return worst;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
