/*
 * Checks the gain-reduction meter's scale and its timing by feeding linear gains one sample at a
 * time and reading the result. The instant variant shows the bare gain-to-reading mapping, while
 * the smoothed one needs a sample rate first, then rises exponentially and falls in a straight
 * line. Time is measured by counting track calls, one per sample.
 */
#include "DynamicsTestUtil.h"
#include "GRMeter_DSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using ZT::DSP::CSL::GRMeter;
using ZT::DSP::CSL::GRMeter_instant;

namespace {

class GainReductionMeter : public dyntest::AudioThreadTest {};

TEST_F(GainReductionMeter, ReadsAttenuationInUnitsOf20dBFlooredAtFullScale) {
    // The reading is -log10(gain) held to 0..1, so 0.5 gives 0.301 and 0.01, whose raw value is 2,
    // gives 1. Zero, negative and NaN gains have no finite logarithm and must read full scale.
    const struct {
        double gain, reading;
    } cases[] = {{1.0, 0.0}, {0.5, 0.30102999566398120}, {0.1, 1.0}, {0.01, 1.0}, {0.0, 1.0}, {-1.0, 1.0}, {NAN, 1.0}};
    for (const auto& c : cases) {
        GRMeter_instant m;
        // Leaves a reading of about 0.52, so the 0 expected at unity gain must come from the
        // second call.
        m.track(0.3);
        m.track(c.gain);
        EXPECT_NEAR(m.read(), c.reading, 1e-15) << c.gain;
    }
}

TEST_F(GainReductionMeter, RisesTo99PercentIn300ms) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        GRMeter m;
        m.setSampleRate(rate);
        const long n = std::lround(0.3 * rate);
        for (long i = 0; i < n - 1; ++i) m.track(0.1);
        EXPECT_LT(m.read(), 0.99) << rate;
        m.track(0.1);
        EXPECT_NEAR(m.read(), 0.99, 1e-9) << rate;
    }
}

TEST_F(GainReductionMeter, FallsTwentyDecibelsPer300msAndStopsAtTheTarget) {
    GRMeter m;
    m.setSampleRate(48000.0);
    for (int i = 0; i < 200000; ++i) m.track(0.05); // settle at full scale
    ASSERT_NEAR(m.read(), 1.0, 1e-12);
    int calls = 0;
    // The call limit ends the loop if the meter never reaches zero.
    while (m.read() > 0.0 && calls < 100000) {
        m.track(1.0);
        ++calls;
    }
    EXPECT_EQ(calls, 14400); // 300 ms at 48 kHz
    EXPECT_EQ(m.read(), 0.0);

    // A fall towards a partial reduction stops exactly on it: 10 dB in 150 ms.
    for (int i = 0; i < 200000; ++i) m.track(0.1);
    calls = 0;
    // The square root of 0.1 is -10 dB, a reading of 0.5, hence half of the 14400 calls.
    const double target = -std::log10(std::sqrt(0.1));
    while (m.read() > target && calls < 100000) {
        m.track(std::sqrt(0.1));
        ++calls;
    }
    EXPECT_NEAR(calls, 7200, 1);
    EXPECT_DOUBLE_EQ(m.read(), target);
}

TEST_F(GainReductionMeter, BeforeARateARiseHoldsAndAFallDropsAtOnce) {
    GRMeter m;
    m.track(0.1);
    EXPECT_EQ(m.read(), 0.0);
    GRMeter_instant up;
    up.track(0.1);
    EXPECT_EQ(up.read(), 1.0);
    // A rate change keeps the reading.
    up.setSampleRate(44100.0);
    EXPECT_EQ(up.read(), 1.0);
}

TEST_F(GainReductionMeter, IgnoresARateThatIsNotPositive) {
    GRMeter m;
    m.setSampleRate(0.0);
    m.setSampleRate(-44100.0);
    // NaN fails every ordered comparison, so a plain "rate <= 0" test would let it through.
    m.setSampleRate(NAN);
    m.track(1.0);
    testing::internal::CaptureStdout();
    m.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "m_fCurrentValue = 0\nm_fGRMeterAlpha = 1\nm_fGRMeterDelta = 1\n");
}

} // namespace
