// The dynamics core automated as hosts do it: a setting before every call, calls of any length,
// every control moving (switches, gate and expander modes, the sidechain included). Every output
// sample must be finite and no call louder than kAllowed over the settled peaks of the settings
// heard then.
#include "DynamicsAutomationCore.h"
#include "DynamicsTestUtil.h"
#include "E_Dynamics_DSP.h"
#include "ProgramMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;
namespace A = ZT::TEST::AUTOMATION;

namespace {

using namespace ZT::TEST::AUTOMATION::DYNAMICS;

std::vector<std::pair<std::string, A::Setting>> factoryPresets() {
    std::vector<std::pair<std::string, A::Setting>> out;
    for (const auto& p : program::readPresets(std::string(ZT_PRODUCTS_DIR) + "/dynamics/presets/FactoryPresets_MIRELDYNAMICS.txt")) {
        A::Setting s = defaults();
        for (const auto& [id, v] : p.values)
            if (const unsigned int c = controlOf(id); c < kCount) s[c] = hostValue(c, v);
        out.emplace_back(p.name, s);
    }
    return out;
}


// A setting stays heard for 50 ms, over the compressor's slow attack (80 % in 50 ms). A triangle on
// one control, or a preset with one control jumped, is bounded by settled references: each runs
// 0.1 s before its peaks. Several controls jumping at once to a lower threshold, a higher ratio
// and the boost are heard through the attack's overshoot (3 times the settled peak), so those
// references start fresh at their peaks, with no reduction and the gate open: they bound the
// level, not the attack.
A::Options settled(std::size_t stride = 1, std::size_t maxSettings = 0) {
    A::Options o;
    o.heardSeconds = 0.05;
    o.leadSeconds = 0.1;
    o.stride = stride;
    o.maxSettings = maxSettings;
    return o;
}
A::Options fresh(std::size_t stride) {
    A::Options o = settled(stride);
    o.leadSeconds = 0.0;
    return o;
}

struct Case {
    std::string name;
    double rate;
    std::vector<A::Call> calls;
    bool kick;
    unsigned int seed;
    A::Options options = settled();
};

void expectBounded(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::size_t frames = c.calls.back().at + c.calls.back().frames;
    const A::Verdict v = A::run(maker(c.rate), A::withSidechain(frames, c.rate, c.seed, c.kick), c.calls, c.rate, c.options);
    if (std::getenv("ZT_PRINT_RATIO")) std::printf("%-48s worst %.3f at call %zu\n", c.name.c_str(), v.worstRatio, v.worstCall);
    EXPECT_TRUE(v.finite) << "call " << v.worstCall;
    EXPECT_LE(v.worstRatio, A::kAllowed) << "call " << v.worstCall << " at frame " << c.calls[v.worstCall].at;
}

class DynamicsAutomation : public dyntest::AudioThreadTest {};

TEST_F(DynamicsAutomation, TriangleOnEachControlAtEveryCallLengthStaysBounded) {
    // A new value before every call. The triangle turns at frames 5000 and 10000, outside the
    // heard windows of the calls bounded (those at 4096 and 8192), so that the settings at the
    // ends of a window, which a bound of two settings takes, bound those between.
    constexpr double kRate = 44100.0;
    constexpr std::size_t kFrames = 12288, kPeriod = 10000;
    // The defaults with the gate at half range and its threshold just under the noise.
    A::Setting base = defaults();
    base[controlOf("G8")] = 0.5f;
    base[controlOf("G9")] = 0.8f;
    for (unsigned int c = 0; c < kCount; ++c)
        for (std::size_t len : {32, 64, 128, 256, 512}) {
            const auto calls = A::plan(
                kFrames, [len] { return len; },
                [&, c](std::size_t at, std::size_t) {
                    A::Setting s = base;
                    s[c] = hostValue(c, A::triangle(at, kRate, kRate / kPeriod, 0.0f, 1.0f));
                    return s;
                });
            expectBounded({std::string("triangle ") + kControls[c].id + " " + std::to_string(len), kRate, calls, true, 1,
                           settled(4096 / len, 2)});
        }
}

TEST_F(DynamicsAutomation, RandomJumpsFromEveryFactoryPresetStayBounded) {
    const auto presets = factoryPresets();
    ASSERT_GE(presets.size(), 11u) << "the factory presets were not found";
    constexpr double kRate = 48000.0;
    unsigned int seed = 0;
    for (const auto& [name, setting] : presets) {
        ++seed;
        const auto calls = A::randomJumps(setting, static_cast<std::size_t>(kRate * 0.2), 2048, hostValue, seed);
        expectBounded({"preset " + name, kRate, calls, seed % 2 == 0, seed});
    }
}

TEST_F(DynamicsAutomation, EveryControlRandomEveryCallStaysBounded) {
    for (unsigned int seed = 1; seed <= 3; ++seed) {
        const double rate = seed % 3 == 0 ? 96000.0 : 44100.0;
        const auto calls = A::everyControlRandom(kCount, static_cast<std::size_t>(rate * 0.3), hostValue, seed * 7919u);
        expectBounded({"random every call, seed " + std::to_string(seed), rate, calls, seed % 2 == 1, seed, fresh(2)});
    }
}

} // namespace
