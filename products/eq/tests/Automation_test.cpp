// Mirel EQ through its effect record under a host's automation lane: LF Gain set once before
// every call, as a triangle, at the buffer sizes live sessions use. The output stays finite and
// within 6 dB of the largest peak the lane's settings give held still (its ends and 0 dB).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "EqInstance.h"

using namespace ZT::MIRELEQ::TEST;

namespace {

constexpr int kLfGain = 1;  // host index
constexpr double kRate = 44100.0;

std::vector<float> noise(size_t n, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) x = u(rng);
    return v;
}

// Peak of the output over `in` (both channels the same) with LF Gain at `value` or moving.
double peakOf(std::vector<float> in, int block, float lo, float hi, bool moving, bool& finite) {
    EqInstance eq;
    if (!eq.ok) return NAN;
    eq.start(float(kRate), block);
    eq.setParameter(kLfGain, lo);
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    double peak = 0;
    finite = true;
    for (size_t at = 0; at + size_t(block) <= in.size(); at += size_t(block)) {
        if (moving) {
            const double ph = std::fmod(double(at) / kRate * 5.0, 1.0);
            eq.setParameter(kLfGain, lo + (hi - lo) * float(ph < 0.5 ? 2 * ph : 2 - 2 * ph));
        }
        eq.process(in.data() + at, in.data() + at, outL.data(), outR.data(), block);
        for (int i = 0; i < block; ++i) {
            const float y = std::max(std::fabs(outL[size_t(i)]), std::fabs(outR[size_t(i)]));
            if (!std::isfinite(y)) finite = false;
            peak = std::max(peak, double(y));
        }
        if (!finite) break;
    }
    return peak;
}

}  // namespace

TEST(EqAutomation, ALfGainLaneStaysFiniteAndBoundedAtLiveBufferSizes) {
    const auto in = noise(size_t(kRate * 1.2), 3);
    for (const auto& [lo, hi] : {std::pair{0.4f, 0.6f}, std::pair{0.0f, 1.0f}})
        for (int block : {32, 64, 128, 256}) {
            SCOPED_TRACE(testing::Message() << lo << "-" << hi << " at " << block << " frames");
            bool finite = true;
            double settled = 0;
            for (float v : {lo, 0.5f, hi}) settled = std::max(settled, peakOf(in, block, v, v, false, finite));
            const double moving = peakOf(in, block, lo, hi, true, finite);
            EXPECT_TRUE(finite);
            EXPECT_LE(moving, 2.0 * settled);
        }
}
