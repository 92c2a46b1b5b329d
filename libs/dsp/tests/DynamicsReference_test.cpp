// The dynamics core and the sidechain gain processor against the implementations their loops
// replaced (kept verbatim in reference/dyn): on program material, through every setting that
// changes the detector, the gain computers, the gate, the link and the mix, the outputs agree
// on every sample and the meters' LED steps at every block end.
#include "DynamicsTestUtil.h"
#include "E_Dynamics_DSP.h"
#include "ProgramMaterial.h"
#include "SidechainProcessor_DSP.h"
#include "reference/dyn/E_Dynamics_REF.h"
#include "reference/dyn/SidechainProcessor_REF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;

namespace {

// The new loop takes its logarithms and powers of ten from its own base-2 series instead of the
// C library, so a sample may round to the neighbouring float; -120 dBFS is far below audibility.
constexpr double kTolerance = 1e-6;

using Overrides = std::vector<std::pair<unsigned int, float>>;

// The benchmark's and the product's middle settings; each case changes a few of them.
constexpr float kBase[18] = {0.774f, 0, 1.0f / 3.0f, 0, 0, 0, 0.5f, 0.75f, 0, 0, 0.5f, 1, 0, 0.80442f, 0.80442f, 0, 0, 0};

const std::vector<std::pair<std::string, Overrides>> kCases = {
    {"middle settings", {}},
    {"hard knee, linear release, fast attack", {{E_Dynamics::KneeType, 1}, {E_Dynamics::RelMode, 1}, {E_Dynamics::AtkModeComp, 1}}},
    {"steep ratio, low threshold, short release", {{E_Dynamics::Ratio, 1}, {E_Dynamics::ThresholdComp, 1}, {E_Dynamics::ReleaseComp, 0}}},
    {"gentle ratio, high threshold, long release", {{E_Dynamics::Ratio, 0.1f}, {E_Dynamics::ThresholdComp, 0}, {E_Dynamics::ReleaseComp, 1}}},
    {"gate, high threshold, fast", {{E_Dynamics::ThresholdGE, 0.9f}, {E_Dynamics::AtkModeGE, 1}, {E_Dynamics::ReleaseGE, 0}, {E_Dynamics::Range, 1}}},
    {"expander", {{E_Dynamics::Mode, 1}, {E_Dynamics::ThresholdGE, 0.8f}, {E_Dynamics::Range, 0.7f}}},
    {"gate off (no range)", {{E_Dynamics::Range, 0}, {E_Dynamics::ThresholdGE, 1}}},
    {"unlinked", {{E_Dynamics::Link, 0}, {E_Dynamics::ThresholdGE, 0.85f}}},
    {"sidechain", {{E_Dynamics::SCMode, 1}, {E_Dynamics::ThresholdGE, 0.8f}}},
    {"unlinked sidechain, boost", {{E_Dynamics::SCMode, 1}, {E_Dynamics::Link, 0}, {E_Dynamics::Boost, 1}}},
    {"dry blend, output muted", {{E_Dynamics::Dry, 0.9f}, {E_Dynamics::Output, 0}}},
    {"boost, full output", {{E_Dynamics::Boost, 1}, {E_Dynamics::Output, 1}, {E_Dynamics::Dry, 0}}},
};

double largestDifference(const Overrides& o, const program::Material& m, float rate, bool meterLink) {
    E_Dynamics core;
    dynref::E_Dynamics ref;
    float v[18];
    std::copy(kBase, kBase + 18, v);
    for (const auto& [i, x] : o) v[i] = x;
    core.setMeterLink(meterLink), ref.setMeterLink(meterLink);
    for (unsigned int i = 0; i < 18; ++i) core.setParameter(i, v[i]), ref.setParameter(i, v[i]);
    core.onInit(), ref.onInit();
    core.onSetSampleRate(rate, 128), ref.onSetSampleRate(rate, 128);

    const std::size_t n = m.ch[0].size();
    std::vector<float> a0(n), a1(n), b0(n), b1(n);
    static constexpr unsigned int kBlocks[] = {128, 1, 37, 512, 3, 200};
    double worst = 0.0;
    std::size_t pos = 0;
    for (int k = 0; pos < n; ++k) {
        const unsigned int len = static_cast<unsigned int>(std::min<std::size_t>(kBlocks[k % 6], n - pos));
        const float* in[4] = {&m.ch[0][pos], &m.ch[1][pos], &m.ch[2][pos], &m.ch[3][pos]};
        float* oa[2] = {&a0[pos], &a1[pos]};
        float* ob[2] = {&b0[pos], &b1[pos]};
        core.processAudio(in, oa, len, nullptr, 0);
        ref.processAudio(in, ob, len, nullptr, 0);
        for (unsigned int meter : {E_Dynamics::CompMeter, E_Dynamics::GateMeter})
            worst = std::max(worst, static_cast<double>(std::fabs(core.getParameter(meter) - ref.getParameter(meter))));
        pos += len;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (double d : {static_cast<double>(a0[i]) - b0[i], static_cast<double>(a1[i]) - b1[i]})
            worst = std::max(worst, std::isnan(d) ? INFINITY : std::fabs(d));
    return worst;
}

class DynamicsReference : public dyntest::AudioThreadTest {};

TEST_F(DynamicsReference, EverySettingMatchesTheReferenceOnProgramMaterial) {
    for (float rate : {44100.0f, 96000.0f}) {
        const auto material = program::all(rate, 0.3);
        for (const auto& [name, o] : kCases)
            for (const auto& m : material)
                for (bool meterLink : {true, false}) {
                    // The meter link only matters where the channels' gains differ.
                    if (!meterLink && name.rfind("unlinked", 0) != 0) continue;
                    SCOPED_TRACE(testing::Message() << name << ", " << m.name << ", " << rate << " Hz, meter link " << meterLink);
                    const double d = largestDifference(o, m, rate, meterLink);
                    if (std::getenv("ZT_PRINT_DIFF")) std::printf("%s / %s: %g\n", name.c_str(), m.name.c_str(), d);
                    EXPECT_LE(d, kTolerance);
                }
    }
}

TEST_F(DynamicsReference, SidechainGainMatchesTheReferenceThroughRampsAndJumps) {
    for (float rate : {44100.0f, 96000.0f}) {
        const auto material = program::all(rate, 0.3);
        for (const auto& m : material) {
            SCOPED_TRACE(testing::Message() << m.name << ", " << rate << " Hz");
            ZT::EFK::COMP::SidechainProcessor p;
            dynref::SidechainProcessor r;
            ASSERT_TRUE(p.init() && r.init());
            ASSERT_TRUE(p.setSampleRate(rate, 128, 0) && r.setSampleRate(rate, 128, 0));
            p.resume(false), r.resume(false);
            auto a = m.ch, b = m.ch;
            const std::size_t n = a[0].size();
            int k = 0;
            for (std::size_t pos = 0; pos < n; pos += 128, ++k) {
                // Settled at unity, ramps up and down (also restarted mid-ramp), a jump by reset.
                static constexpr float kGains[] = {0.5f, 0.5f, 0.8f, 0.8f, 0.8f, 0.2f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f};
                if (k % 15 == 0 || kGains[k % 15] != kGains[(k + 14) % 15]) p.setParamGain(kGains[k % 15]), r.setParamGain(kGains[k % 15]);
                if (k % 40 == 39) p.reset(), r.reset();
                p.onControlRate(), r.onControlRate();
                const int len = static_cast<int>(std::min<std::size_t>(128, n - pos));
                float* pa[4] = {&a[0][pos], &a[1][pos], &a[2][pos], &a[3][pos]};
                float* pb[4] = {&b[0][pos], &b[1][pos], &b[2][pos], &b[3][pos]};
                p.processBuffer(pa, pa, len);
                r.processBuffer(pb, pb, len);
            }
            for (int c = 2; c < 4; ++c)
                for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(a[c][i], b[c][i]) << "channel " << c << " frame " << i;
        }
    }
}

} // namespace
