// The sidechain audio component through the instrument: the sidechain gain and its ramp over
// control blocks, its snap on a rate change, bypass, and the meters read back as parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DynInstance.h"
#include "Parameter_EFK.h"

using namespace ZT::MIRELDYNAMICS::TEST;

namespace {

constexpr int kBlock = 128;
constexpr int kSCGain = 17;

struct Signals {
    explicit Signals(int n, float main = 0.0f, float sc = 0.1f)
        : inL(size_t(n), main), inR(size_t(n), main), scL(size_t(n), sc), scR(size_t(n), sc),
          outL(size_t(n)), outR(size_t(n)) {}
    std::vector<float> inL, inR, scL, scR, outL, outR;
};

void run(DynInstance& d, Signals& s, int blocks) {
    for (int b = 0; b < blocks; ++b)
        d.process(s.inL.data(), s.inR.data(), s.scL.data(), s.scR.data(), s.outL.data(), s.outR.data(), kBlock);
}

// +20 dB as the processor computes it: the exp table interpolated at 20 dB.
float plus20dB() { return std::pow(2.0f, (1200.0f + 20.0f * 9.965784f - 1200.0f) / 60.0f); }

}  // namespace

TEST(DynamicsSidechain, GainSettingsScaleTheSidechainPair) {
    struct Case {
        float n;
        double gain;
    };
    for (const Case c : {Case{0.0f, 0.1}, Case{0.5f, 1.0}, Case{1.0f, 10.0}, Case{0.65f, std::pow(10.0, 6.0 / 20)}}) {
        DynInstance d;
        d.start(44100.f, kBlock);
        d.setParameter(kSCGain, c.n);
        Signals s(kBlock);
        run(d, s, 12);  // well past the ramp
        const std::vector<float>& sc = d.au().m_sidechain;
        EXPECT_NEAR(sc.back(), 0.1 * c.gain, 0.1 * c.gain * 1e-3) << c.n;
    }
}

TEST(DynamicsSidechain, AfterInitialisationTheGainIsAlreadyUnity) {
    DynInstance d;
    d.start(44100.f, kBlock);
    Signals s(kBlock);
    run(d, s, 1);
    for (float v : d.au().m_sidechain) ASSERT_EQ(v, 0.1f);
}

// A change made while audio runs reaches the processor with the next block; the control tick
// after that block starts a ramp of seven blocks (20 ms at 44.1 kHz), linear per sample, that
// ends exactly on the target.
TEST(DynamicsSidechain, ChangeRampsOverSevenBlocksAt44k1) {
    DynInstance d;
    d.start(44100.f, kBlock);
    Signals s(kBlock);
    run(d, s, 2);
    d.setParameter(kSCGain, 1.0f);
    run(d, s, 1);  // the event applies here; the ramp is armed at this block's tick
    d.au().m_sidechain.clear();
    run(d, s, 10);
    const std::vector<float>& sc = d.au().m_sidechain;
    const double target = d.sidechain().getGain();
    EXPECT_NEAR(target, plus20dB(), 1e-3);
    const double step = (target - 1.0) / (7 * kBlock);
    // The processor adds the step in single precision, sample after sample.
    for (int i = 0; i < 7 * kBlock; ++i)
        ASSERT_NEAR(sc[size_t(i)], 0.1 * (1.0 + step * (i + 1)), 1e-4) << i;
    EXPECT_NEAR(sc[7 * kBlock - 1], 0.1 * target, 1e-4);
    for (size_t i = 7 * kBlock; i < sc.size(); ++i) ASSERT_EQ(sc[i], 0.1f * d.sidechain().getGain()) << i;
    EXPECT_EQ(d.sidechain().getCurrentGain(0), d.sidechain().getGain());
}

TEST(DynamicsSidechain, RampLengthFollowsTheRate) {
    DynInstance d;
    d.start(48000.f, kBlock);  // 0.02 * 48000 / 128 + 0.5 = 8.0: eight blocks
    Signals s(kBlock);
    run(d, s, 1);
    d.setParameter(kSCGain, 0.0f);
    run(d, s, 1);
    for (int b = 1; b < 8; ++b) {
        run(d, s, 1);
        ASSERT_NE(d.sidechain().getCurrentGain(0), d.sidechain().getGain()) << b;
    }
    run(d, s, 1);
    EXPECT_EQ(d.sidechain().getCurrentGain(0), d.sidechain().getGain());
}

// A rate change suspends and resumes the processor hard: the gain sits on its target at once
// and the next block is scaled by it throughout.
TEST(DynamicsSidechain, RateChangeSnapsARunningRampToItsTarget) {
    DynInstance d;
    d.start(44100.f, kBlock);
    Signals s(kBlock);
    run(d, s, 1);
    d.setParameter(kSCGain, 1.0f);
    run(d, s, 4);  // mid-ramp
    ASSERT_LT(d.sidechain().getCurrentGain(0), d.sidechain().getGain());
    d.dispatch(effMainsChanged, 0, 0);
    d.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    d.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(d.sidechain().getCurrentGain(0), d.sidechain().getGain());
    d.au().m_sidechain.clear();
    run(d, s, 2);
    for (float v : d.au().m_sidechain) ASSERT_EQ(v, 0.1f * d.sidechain().getGain());
}

TEST(DynamicsSidechain, BypassLeavesEveryChannelUntouched) {
    DynInstance d;
    d.start(44100.f, kBlock);
    d.setParameter(kSCGain, 1.0f);
    Signals s(kBlock, 0.5f, 0.1f);
    run(d, s, 2);
    d.au().getBypassAdaptor().onValueChanged(nullptr, true, true);
    d.au().m_sidechain.clear();
    run(d, s, 10);
    for (float v : s.outL) ASSERT_EQ(v, 0.5f);
    for (float v : s.outR) ASSERT_EQ(v, 0.5f);
    for (float v : d.au().m_sidechain) ASSERT_EQ(v, 0.1f);
    d.au().getBypassAdaptor().onValueChanged(nullptr, false, true);
    d.au().m_sidechain.clear();
    run(d, s, 1);
    EXPECT_NE(s.outL.back(), 0.5f);
    EXPECT_EQ(d.au().m_sidechain.back(), 0.1f * d.sidechain().getGain());
}

TEST(DynamicsSidechain, SilentSidechainLeavesTheMainPairUncompressed) {
    DynInstance d;
    d.start(44100.f, kBlock);
    d.setParameter(16, 1.0f);  // SC Mode
    d.setParameter(7, 0.0f);   // Dry off
    d.setParameter(6, 90.0f / 102.0f);  // Output about 0 dB
    Signals s(kBlock, 0.9f, 0.0f);
    std::vector<float> none(kBlock, 0.0f);
    for (int b = 0; b < 20; ++b)
        d.process(s.inL.data(), s.inR.data(), none.data(), none.data(), s.outL.data(), s.outR.data(), kBlock);
    EXPECT_EQ(d.core().getState(0).m_fCompGain, 1.0);
    const double makeup = d.core().getState(0).m_fMakeup;
    const double wet = std::pow(10.0, (-90.0 + 102.0 * double(90.0f / 102.0f)) / 20);
    EXPECT_NEAR(s.outL.back(), 0.9 * makeup * wet, 1e-5);
}

// A 0 dBFS square wave on the main input (detector level 0 dB) against the default settings:
// threshold -20 dB, soft knee 17 dB with 8.5 dB compensation, ratio 6^0.774. The compressor
// meter's LED step and its read-only parameter follow the core's static reduction.
TEST(DynamicsSidechain, MetersReachTheReadOnlyParameters) {
    DynInstance d;
    d.start(44100.f, kBlock);
    ZT::EFK::COMP::ParameterBase& comp = d.param("C17");
    ZT::EFK::COMP::ParameterBase& gate = d.param("G18");
    EXPECT_EQ(comp.getNormedValue(), 0.0f);
    Signals s(kBlock, 1.0f, 0.0f);
    for (size_t i = 0; i < s.inL.size(); i += 2) s.inL[i] = s.inR[i] = -1.0f;
    run(d, s, 200);
    const double o = 0.0 - (-20.0) - 8.5;  // over the compensated threshold, inside the knee
    const double knee = (o + 17.0) * (o + 17.0) / (4 * 17.0);
    const double reduction = knee * (1.0 - 1.0 / std::pow(6.0, double(0.774f)));  // 9.0 dB
    ASSERT_GT(reduction, 6.0);
    ASSERT_LT(reduction, 10.0);
    EXPECT_EQ(comp.getNormedValue(), 0.4f);  // 6 .. 10 dB
    EXPECT_EQ(comp.getNormedValue(), d.au().getDSP()->getCompMeter());
    comp.updateParameterValue();
    float v = 0;
    comp.getValue(v);
    EXPECT_EQ(v, 0.4f);
    EXPECT_EQ(gate.getNormedValue(), 0.0f);  // Range 0: no gate reduction

    // A deep gate: Range 1 closes it on silence.
    d.setParameter(13, 1.0f);
    Signals quiet(kBlock, 0.0f, 0.0f);
    run(d, quiet, 200);
    EXPECT_EQ(gate.getNormedValue(), 1.0f);
    EXPECT_EQ(gate.getNormedValue(), d.au().getDSP()->getGateMeter());

    // Suspended, the meters read 0.
    d.au().suspend(false);
    EXPECT_EQ(gate.getNormedValue(), 0.0f);
}
