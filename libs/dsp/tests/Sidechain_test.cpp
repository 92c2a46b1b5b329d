/*
 * Checks a gain stage that works on channels 2 and 3 in place and passes channels 0 and 1 through.
 * Most tests feed it constant ones, so each output sample is the gain applied to that frame and a
 * ramp can be read straight from the buffer. A parameter change is set first, picked up by the
 * control step, then applied by the audio call. The last test instead hashes a generated signal at
 * three rates to pin the exact output.
 */
#include "DynamicsTestUtil.h"
#include "SidechainProcessor_DSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using ZT::EFK::COMP::SidechainProcessor;

namespace {

class SidechainGain : public dyntest::AudioThreadTest {
protected:
    std::unique_ptr<SidechainProcessor> ready(float rate = 44100.0f, int block = 128) {
        auto p = std::make_unique<SidechainProcessor>();
        EXPECT_TRUE(p->init());
        EXPECT_TRUE(p->setSampleRate(rate, block, 0));
        p->resume(false);
        return p;
    }

    // One control block of ones through channels 2 and 3; returns channel 2.
    std::vector<float> block(SidechainProcessor& p, int n = 128) {
        // The sevens in channels 0 and 1 would show a stray write or a gain applied to the wrong
        // pair.
        std::vector<float> c0(n, 7.0f), c1(n, 7.0f), c2(n, 1.0f), c3(n, 1.0f);
        float* out[4] = {c0.data(), c1.data(), c2.data(), c3.data()};
        // The control step comes first so that a value set before this call already ramps in this
        // block's first frame.
        p.onControlRate();
        p.processBuffer(out, out, n);
        EXPECT_EQ(c0, std::vector<float>(n, 7.0f)) << "the main pair is not touched";
        EXPECT_EQ(c2, c3);
        return c2;
    }
};

TEST_F(SidechainGain, MapsTheNormalisedValueFromMinus20ToPlus20dB) {
    SidechainProcessor p;
    const struct {
        float n;
        // Gain is 10^(2n - 1): n = 0.25 is -10 dB, or sqrt(0.1) = 0.316.
        double gain;
    } cases[] = {{0.0f, 0.1}, {0.25f, std::sqrt(0.1)}, {0.5f, 1.0}, {0.75f, std::sqrt(10.0)}, {1.0f, 10.0}};
    for (const auto& c : cases) {
        p.setParamGain(c.n);
        // The tolerance is relative, 0.2 % of each gain, so 0.1 is held as tightly as 10.
        EXPECT_NEAR(p.getGain(), c.gain, c.gain * 2e-3) << c.n;
    }
    p.setParamGain(0.5f);
    EXPECT_EQ(p.getGain(), 1.0f);
    // Far outside the range: the table's ends, never a read outside it.
    p.setParamGain(-100.0f);
    EXPECT_EQ(p.getGain(), 0.0f);
    p.setParamGain(100.0f);
    EXPECT_EQ(p.getGain(), 1048576.0f);
    p.setParamGain(NAN);
    EXPECT_EQ(p.getGain(), 0.0f);
}

TEST_F(SidechainGain, StartsAtUnityWithoutAFadeIn) {
    auto p = ready();
    EXPECT_EQ(block(*p), std::vector<float>(128, 1.0f));
}

TEST_F(SidechainGain, RampsAChangeLinearlyOverSevenBlocksAt44100) {
    auto p = ready(44100.0f, 128);
    p->setParamGain(1.0f); // +20 dB
    const float target = p->getGain();
    std::vector<float> all;
    for (int b = 0; b < 9; ++b) {
        const auto v = block(*p);
        all.insert(all.end(), v.begin(), v.end());
    }
    // 0.02 * 44100 / 128 + 0.5 = 7.39: 7 blocks, 896 frames of equal steps from 1 to the target
    const double step = (target - 1.0) / 896.0;
    // The first frame already carries one step, hence i + 1. Rounding may add up along the ramp,
    // but from frame 896 on the gain must equal the target exactly.
    for (int i = 0; i < 896; ++i) ASSERT_NEAR(all[i], 1.0 + step * (i + 1), 1e-3) << i;
    for (int i = 896; i < 9 * 128; ++i) ASSERT_EQ(all[i], target) << i;
    EXPECT_LT(all[895], target * 1.0001f);
}

TEST_F(SidechainGain, ANewValueDuringARampStartsFromTheGainReached) {
    auto p = ready();
    p->setParamGain(1.0f);
    block(*p);
    block(*p);
    // Three of seven blocks are done, so the gain is near 1 + 9 * 384 / 896 = 4.86. The new ramp
    // back to 1 then falls by about 0.0043 a frame, well inside the 0.05 allowed below.
    const float reached = block(*p).back();
    p->setParamGain(0.5f);
    const auto v = block(*p);
    EXPECT_LT(v.front(), reached);
    EXPECT_GT(v.front(), reached - 0.05f); // no jump
    for (int b = 0; b < 7; ++b) block(*p);
    EXPECT_EQ(block(*p).back(), 1.0f);
}

TEST_F(SidechainGain, TinyChangesAndChangesBeforeARateJumpAtOnce) {
    auto p = ready();
    // The gain moves by about 4.6e-6, which over 896 frames is 5e-9 a frame, so the first frame
    // must already hold the new value.
    p->setParamGain(0.5f + 1e-6f); // increment far below 3.2e-8 per frame
    const float g = p->getGain();
    EXPECT_EQ(block(*p).front(), g);

    SidechainProcessor q;
    q.init(); // no rate yet: ramp step 0
    q.setParamGain(0.0f);
    EXPECT_NEAR(block(q).front(), 0.1f, 2e-4);
}

TEST_F(SidechainGain, ResumeAndHardSuspendSettleARampButSoftSuspendLeavesIt) {
    auto p = ready();
    p->setParamGain(1.0f);
    const float target = p->getGain();
    block(*p);
    // With true the gain stays partway up its ramp, and the following resume puts it on the
    // target.
    p->suspend(true);
    EXPECT_LT(p->getCurrentGain(0), target);
    p->resume(true);
    EXPECT_EQ(p->getCurrentGain(0), target);

    p->setParamGain(0.5f);
    block(*p);
    p->suspend(false);
    EXPECT_EQ(p->getCurrentGain(1), 1.0f);
}

TEST_F(SidechainGain, KeepsCountingIdleBlocksWithoutDisturbingTheGain) {
    auto p = ready();
    for (int b = 0; b < 1000; ++b) block(*p, 16);
    EXPECT_EQ(block(*p).back(), 1.0f);
}

TEST_F(SidechainGain, GoldenOutputAtThreeRates) {
    // Regenerate on purpose: run with ZT_PRINT_GOLDEN=1 and copy the printed values here.
    const std::uint64_t expected[3] = {0x0e7a92e94d142375ull, 0xd994c13e9a5c9476ull, 0x1d7f2dbf3c5d01f6ull};
    const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
    for (int r = 0; r < 3; ++r) {
        auto p = ready(rates[r], 128);
        dyntest::GoldenSignal sig(rates[r], 0.5);
        const std::size_t n = sig.ch[0].size();
        std::uint64_t h = 14695981039346656037ull;
        for (std::size_t pos = 0, b = 0; pos + 128 <= n; pos += 128, ++b) {
            // New values come every 10 blocks: 0, 0.70, 0.40, 0.10 and so on. Ramps of 7 and 8
            // blocks finish in between at the two lower rates; at 96 kHz one takes 15 blocks, so
            // each change there interrupts a running ramp.
            if (b % 10 == 0) p->setParamGain(static_cast<float>((b * 37) % 100) / 100.0f);
            float* out[4] = {&sig.ch[0][pos], &sig.ch[1][pos], &sig.ch[2][pos], &sig.ch[3][pos]};
            p->onControlRate();
            p->processBuffer(out, out, 128);
        }
        h = dyntest::hashSamples(sig.ch[2], h);
        // Channel 3 continues from channel 2's hash, so one number covers both.
        h = dyntest::hashSamples(sig.ch[3], h);
        if (std::getenv("ZT_PRINT_GOLDEN")) std::printf("sidechain golden %g: 0x%016llxull\n", rates[r], (unsigned long long)h);
        EXPECT_EQ(h, expected[r]) << "rate " << rates[r];
    }
}

} // namespace
