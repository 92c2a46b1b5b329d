// Mirel EQ's core automated as hosts and users do: a parameter moved before every call, knobs
// jumping now and then, everything at once; its output stays finite and within 6 dB of what the
// settings heard give held still. Hand-offs in a row once blew a near-critically damped shelf up.
#include "EqAutomationCore.h"
#include "ProgramMaterial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

using namespace ZT::TEST::AUTOMATION;
using ZT::DSP::CSL::G_EQ;

namespace {

// ZT_AUTOMATION_SCALE=N runs N times the seeds and lengths (a stress run; the test run uses 1).
std::size_t scale() {
    const char* s = std::getenv("ZT_AUTOMATION_SCALE");
    const long n = s ? std::atol(s) : 1;
    return n > 1 ? static_cast<std::size_t>(n) : 1;
}

// Filters off, gains at 0 dB, bells centred, bank G.
Setting defaults() {
    Setting s(EqCore::kValues, 0.5f);
    for (unsigned int k : {G_EQ::HF_Mode, G_EQ::LF_Mode, G_EQ::HPF_Freq, G_EQ::LPF_Freq, G_EQ::HPF_On, G_EQ::LPF_On})
        s[k] = 0.0f;
    s[EqCore::kBank] = 0.0f;
    return s;
}

std::vector<Setting> factoryPresets() {
    static const std::map<std::string, unsigned int> ids = {
        {"H14", G_EQ::HPF_Freq}, {"L15", G_EQ::LPF_Freq}, {"M1", EqCore::kBank},   {"L3", G_EQ::LF_Gain},
        {"L2", G_EQ::LF_Freq},   {"L4", G_EQ::LF_Mode},   {"L6", G_EQ::LMF_Gain},  {"L5", G_EQ::LMF_Freq},
        {"L7", G_EQ::LMF_Q},     {"H9", G_EQ::HMF_Gain},  {"H8", G_EQ::HMF_Freq},  {"H10", G_EQ::HMF_Q},
        {"H12", G_EQ::HF_Gain},  {"H11", G_EQ::HF_Freq},  {"H13", G_EQ::HF_Mode}};
    std::vector<Setting> out;
    for (const auto& p : program::readPresets(std::string(ZT_PRODUCTS_DIR) + "/eq/presets/FactoryPresets_MIRELEQ.txt")) {
        Setting s = defaults();
        for (const auto& [id, v] : p.values)
            if (ids.count(id)) s[ids.at(id)] = v;
        out.push_back(s);
    }
    return out;
}

// A value a host may send for parameter k: switches at either end, the rest anywhere.
float randomValue(std::mt19937& rng, unsigned int k) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    if (k == G_EQ::HF_Mode || k == G_EQ::LF_Mode || k == EqCore::kBank) return u(rng) < 0.5f ? 0.0f : 1.0f;
    if ((k == G_EQ::HPF_Freq || k == G_EQ::LPF_Freq) && u(rng) < 0.3f) return 0.0f;
    return u(rng);
}

constexpr unsigned int kAutomated[] = {G_EQ::HF_Gain,  G_EQ::HF_Freq,  G_EQ::HF_Mode,  G_EQ::HMF_Gain, G_EQ::HMF_Freq,
                                       G_EQ::HMF_Q,    G_EQ::LMF_Gain, G_EQ::LMF_Freq, G_EQ::LMF_Q,    G_EQ::LF_Gain,
                                       G_EQ::LF_Freq,  G_EQ::LF_Mode,  G_EQ::HPF_Freq, G_EQ::LPF_Freq, EqCore::kBank};

// Call lengths as hosts use them, 1 to 4096 frames, short ones most often.
std::size_t randomLength(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    return 1 + static_cast<std::size_t>(std::pow(u(rng), 3.0f) * 4095.0f);
}

void expectBounded(const Verdict& v, const std::vector<Call>& calls) {
    EXPECT_TRUE(v.finite) << "non-finite output in call " << v.worstCall << " at frame " << calls[v.worstCall].at;
    EXPECT_LE(v.worstRatio, kAllowed) << "call " << v.worstCall << " at frame " << calls[v.worstCall].at << " of "
                                      << calls[v.worstCall].frames;
}

// Parameter k of `from` as a triangle between lo and hi at `hz`, set before every call of `block`
// frames; a triangle moves little within what is heard at once, so its ends and middle bound it.
void expectTriangleBounded(double rate, const std::vector<std::vector<float>>& input, const Setting& from, unsigned int k,
                           std::size_t block, double hz, float lo, float hi) {
    const bool isSwitch = k == G_EQ::HF_Mode || k == G_EQ::LF_Mode || k == EqCore::kBank;
    const auto calls = plan(input[0].size(), [block] { return block; }, [&](std::size_t at, std::size_t) {
        Setting s = from;
        s[k] = triangle(at, rate, hz, lo, hi);
        if (isSwitch) s[k] = s[k] > 0.5f ? 1.0f : 0.0f;
        return s;
    });
    Options o;
    o.stride = std::max<std::size_t>(1, 2048 / block);
    o.maxSettings = 3;
    o.leadSeconds = 0.05;
    expectBounded(run(EqCore::maker(rate), input, calls, rate, o), calls);
}

}  // namespace

// LF Gain as a host's automation lane moves it, set once before each call: near 0 dB, where the
// shelf's pole pair nearly coincides, and over its whole range.
TEST(G_EQAutomation, ATriangleOnLfGainStaysBoundedAtEveryHostBufferSize) {
    const double rate = 44100.0;
    const auto input = noise(2, static_cast<std::size_t>(rate * 0.8) * scale(), 0.5f, 11);
    for (const auto& [lo, hi] : {std::pair{0.4f, 0.6f}, std::pair{0.0f, 1.0f}})
        for (std::size_t block : {32u, 64u, 128u, 256u, 512u}) {
            SCOPED_TRACE(testing::Message() << lo << "-" << hi << " at " << block << " frames");
            expectTriangleBounded(rate, input, defaults(), G_EQ::LF_Gain, block, 5.0, lo, hi);
        }
}

// Every parameter as a triangle in turn, from a factory preset, at a short and a long buffer.
TEST(G_EQAutomation, ATriangleOnEachParameterStaysBounded) {
    const double rate = 48000.0;
    const auto presets = factoryPresets();
    ASSERT_GE(presets.size(), 10u) << "the factory presets were not found";
    const auto input = noise(2, static_cast<std::size_t>(rate * 0.25), 0.5f, 12);
    for (std::size_t i = 0; i < std::size(kAutomated); ++i) {
        const unsigned int k = kAutomated[i];
        const std::size_t block = i % 2 ? 32 : 256;
        SCOPED_TRACE(testing::Message() << "parameter " << k << " at " << block << " frames");
        expectTriangleBounded(rate, input, presets[i % presets.size()], k, block, 8.0, 0.0f, 1.0f);
    }
}

// From every factory preset: every parameter at random before every call; a knob jumping now and
// then; LF Freq ramping; call lengths 1 to 4096, at the rates the designs differ by.
TEST(G_EQAutomation, RandomAutomationFromEveryFactoryPresetStaysBounded) {
    const auto presets = factoryPresets();
    ASSERT_GE(presets.size(), 10u) << "the factory presets were not found";
    static constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    for (std::size_t seed = 0; seed < scale(); ++seed)
    for (std::size_t p = 0; p < presets.size(); ++p)
        for (int shape = 0; shape < 3; ++shape) {
            const double rate = kRates[(p + static_cast<std::size_t>(shape) + seed) % 4];
            SCOPED_TRACE(testing::Message() << "preset " << p << ", shape " << shape << ", " << rate << " Hz, seed " << seed);
            std::mt19937 rng(static_cast<unsigned int>(100 * p + static_cast<std::size_t>(shape) + 7919 * seed));
            const auto input = noise(2, static_cast<std::size_t>(rate * (shape == 0 ? 0.15 : 0.3)), 0.5f,
                                     static_cast<unsigned int>(p));
            Setting cur = presets[p];
            std::uniform_real_distribution<float> u(0.0f, 1.0f);
            const auto calls = plan(input[0].size(), [&] { return randomLength(rng); }, [&](std::size_t at, std::size_t) {
                if (shape == 0) {
                    for (unsigned int k : kAutomated) cur[k] = randomValue(rng, k);
                } else if (shape == 1) {
                    if (u(rng) < 0.2f) {
                        const unsigned int k = kAutomated[static_cast<std::size_t>(u(rng) * std::size(kAutomated)) % std::size(kAutomated)];
                        cur[k] = randomValue(rng, k);
                    }
                } else {
                    cur[G_EQ::LF_Freq] = triangle(at, rate, 3.0, 0.0f, 1.0f);
                }
                return cur;
            });
            Options o;
            o.maxSettings = 0;
            o.leadSeconds = 0.05;
            expectBounded(run(EqCore::maker(rate), input, calls, rate, o), calls);
        }
}
