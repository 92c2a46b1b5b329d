// The equaliser against the implementation its smoothing pass replaced (kept verbatim in
// reference/eq): every factory preset on program material, with lanes ramping one at a time and
// all together, bank and mode switches inside ramps, smoothing switched off and on, in irregular
// blocks on the control grid, at the rates where the designs differ. Outputs and every channel's
// coefficients agree.
#include "G_EQ_DSP.h"
#include "ProgramMaterial.h"
#include "reference/eq/G_EQ_REF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using ZT::DSP::CSL::G_EQ;

namespace {

// The designs take their powers of ten and two from the pair exponential instead of the C
// library, so coefficients differ by a few units in the last place and a sample may round to
// the neighbouring float; -120 dBFS is far below audibility.
constexpr double kTolerance = 1e-6;
constexpr unsigned int kControl = 128;

using Setting = std::vector<std::pair<unsigned int, float>>;

// The product's defaults (pass filters off, gains 0 dB, bands centred, shelves, bank G).
const Setting kDefaults = {{G_EQ::HPF_On, 0.0f},   {G_EQ::LPF_On, 0.0f},   {G_EQ::HPF_Freq, 0.0f}, {G_EQ::LPF_Freq, 0.0f},
                           {G_EQ::LF_Gain, 0.5f},  {G_EQ::LF_Freq, 0.5f},  {G_EQ::LF_Mode, 0.0f},  {G_EQ::LMF_Gain, 0.5f},
                           {G_EQ::LMF_Freq, 0.5f}, {G_EQ::LMF_Q, 0.5f},    {G_EQ::EQ_Mode, 0.0f},  {G_EQ::HMF_Gain, 0.5f},
                           {G_EQ::HMF_Freq, 0.5f}, {G_EQ::HMF_Q, 0.5f},    {G_EQ::HF_Gain, 0.5f},  {G_EQ::HF_Freq, 0.5f},
                           {G_EQ::HF_Mode, 0.0f}};

const std::map<std::string, unsigned int> kIds = {
    {"H14", G_EQ::HPF_Freq}, {"L15", G_EQ::LPF_Freq}, {"M1", G_EQ::EQ_Mode},   {"L3", G_EQ::LF_Gain},
    {"L2", G_EQ::LF_Freq},   {"L4", G_EQ::LF_Mode},   {"L6", G_EQ::LMF_Gain},  {"L5", G_EQ::LMF_Freq},
    {"L7", G_EQ::LMF_Q},     {"H9", G_EQ::HMF_Gain},  {"H8", G_EQ::HMF_Freq},  {"H10", G_EQ::HMF_Q},
    {"H12", G_EQ::HF_Gain},  {"H11", G_EQ::HF_Freq},  {"H13", G_EQ::HF_Mode}};

struct Pair {
    G_EQ core;
    eqref::G_EQ ref;
    explicit Pair(bool smoothing) : core(smoothing), ref(smoothing) {}
    // As the product sets a value: a pass filter's frequency of 0 switches it off.
    void set(unsigned int slot, float v) {
        if (slot == G_EQ::HPF_Freq || slot == G_EQ::LPF_Freq) {
            const unsigned int on = slot == G_EQ::HPF_Freq ? G_EQ::HPF_On : G_EQ::LPF_On;
            core.setParameter(on, v != 0.0f ? 1.0f : 0.0f);
            ref.setParameter(on, v != 0.0f ? 1.0f : 0.0f);
        }
        core.setParameter(slot, v);
        ref.setParameter(slot, v);
    }
};

double coefficientDifference(const G_EQ& a, const eqref::G_EQ& b) {
    double worst = 0.0;
    for (int s = 0; s < G_EQ::kNumStages; ++s)
        for (unsigned int c = 0; c < 16; ++c) {
            const auto& x = a.getBiquad(s, static_cast<int>(c));
            const auto& y = b.getBiquad(s, static_cast<int>(c));
            for (double d : {x.b0 - y.b0, x.b1 - y.b1, x.b2 - y.b2, x.a1 - y.a1, x.a2 - y.a2})
                worst = std::max(worst, std::isnan(d) ? INFINITY : std::fabs(d));
        }
    return worst;
}

// The automation of control block k: what moves, so that ramps start, overlap, restart, meet
// bank and topology switches and are cut by switching smoothing off.
void automate(Pair& p, unsigned int k, bool smoothing) {
    static constexpr unsigned int kLaneSlots[] = {G_EQ::HF_Gain,  G_EQ::HF_Freq,  G_EQ::HMF_Gain, G_EQ::HMF_Freq,
                                                  G_EQ::HMF_Q,    G_EQ::LMF_Gain, G_EQ::LMF_Freq, G_EQ::LMF_Q,
                                                  G_EQ::LF_Gain,  G_EQ::LF_Freq,  G_EQ::HPF_Freq, G_EQ::LPF_Freq};
    const float v = 0.15f + 0.7f * static_cast<float>((k * 37) % 11) / 10.0f;
    switch (k % 24) {
    case 3: p.set(G_EQ::HMF_Gain, v); break;                      // one lane
    case 5: p.set(G_EQ::LF_Freq, 1.0f - v); break;                // another, inside the first ramp
    case 9:                                                       // every lane and the gain
        for (unsigned int s : kLaneSlots) p.set(s, s == G_EQ::HPF_Freq || s == G_EQ::LPF_Freq ? 0.3f + 0.2f * v : v);
        p.set(G_EQ::Output_Gain, 0.35f + 0.3f * v);
        break;
    case 11: p.set(G_EQ::EQ_Mode, (k / 24) % 2 ? 0.0f : 1.0f); break; // bank switch in the ramp
    case 14:
        p.set(G_EQ::HF_Mode, (k / 24) % 2 ? 1.0f : 0.0f);
        p.set(G_EQ::LF_Mode, (k / 24) % 2 ? 0.0f : 1.0f);
        for (unsigned int s : kLaneSlots) p.set(s, 1.0f - v);
        break;
    case 17:
        if (smoothing) {
            p.core.setParameterSmoothing(false);
            p.ref.setParameterSmoothing(false);
        }
        break;
    case 18:
        if (smoothing) {
            p.core.setParameterSmoothing(true);
            p.ref.setParameterSmoothing(true);
        }
        p.set(G_EQ::HMF_Q, v);
        p.set(G_EQ::HF_Freq, 1.0f - v);
        break;
    default: break;
    }
}

double largestDifference(const Setting& preset, const program::Material& m, float rate, bool smoothing) {
    Pair p(smoothing);
    p.core.onInit(), p.ref.onInit();
    p.core.setNumInputChannels(2), p.ref.setNumInputChannels(2);
    p.core.setNumOutputChannels(2), p.ref.setNumOutputChannels(2);
    p.core.onSetSampleRate(rate, kControl), p.ref.onSetSampleRate(rate, kControl);
    for (const auto& [slot, v] : kDefaults) p.set(slot, v);
    for (const auto& [slot, v] : preset) p.set(slot, v);
    p.set(G_EQ::Output_Gain, 0.5f);
    p.core.onReset(), p.ref.onReset();
    p.core.onResume(), p.ref.onResume();

    const std::size_t n = m.ch[0].size();
    std::vector<float> a0(n), a1(n), b0(n), b1(n);
    static constexpr unsigned int kSplits[] = {128, 1, 50, 127, 77, 13};
    double worst = 0.0;
    unsigned int k = 0;
    for (std::size_t pos = 0; pos < n; ++k) {
        automate(p, k, smoothing);
        // One control block in one or two pieces.
        const std::size_t end = std::min<std::size_t>(pos + kControl, n);
        const std::size_t cut = std::min<std::size_t>(pos + kSplits[k % 6], end);
        for (auto [from, to] : {std::pair{pos, cut}, std::pair{cut, end}}) {
            if (from == to) continue;
            const unsigned int len = static_cast<unsigned int>(to - from);
            const float* in[2] = {&m.ch[0][from], &m.ch[1][from]};
            float* oa[2] = {&a0[from], &a1[from]};
            float* ob[2] = {&b0[from], &b1[from]};
            p.core.processAudio(in, oa, len, nullptr, 0);
            p.ref.processAudio(in, ob, len, nullptr, 0);
        }
        p.core.processControlRate();
        p.ref.processControlRate();
        worst = std::max(worst, coefficientDifference(p.core, p.ref));
        pos = end;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (double d : {static_cast<double>(a0[i]) - b0[i], static_cast<double>(a1[i]) - b1[i]})
            worst = std::max(worst, std::isnan(d) ? INFINITY : std::fabs(d));
    }
    return worst;
}

TEST(G_EQReference, EveryPresetMatchesTheReferenceWhileLanesMove) {
    const auto presets = program::readPresets(std::string(ZT_PRODUCTS_DIR) + "/eq/presets/FactoryPresets_MIRELEQ.txt");
    ASSERT_GE(presets.size(), 10u) << "the factory presets were not found";
    // Each preset at one of the rates where the designs differ (below 46 kHz, to 60 kHz, above),
    // smoothing on with every material, off with one: the smoothing pass is what changed.
    static constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};
    std::map<float, std::vector<program::Material>> material;
    for (float rate : kRates) material[rate] = program::all(rate, 0.15);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const float rate = kRates[i % 3];
        Setting s;
        for (const auto& [id, v] : presets[i].values)
            if (kIds.count(id)) s.emplace_back(kIds.at(id), v);
        for (const auto& m : material[rate])
            for (bool smoothing : {true, false}) {
                if (!smoothing && m.name != "kick and tone") continue;
                SCOPED_TRACE(testing::Message() << presets[i].name << ", " << m.name << ", " << rate << " Hz, smoothing " << smoothing);
                const double d = largestDifference(s, m, rate, smoothing);
                if (std::getenv("ZT_PRINT_DIFF")) std::printf("%s / %s: %g\n", presets[i].name.c_str(), m.name.c_str(), d);
                EXPECT_LE(d, kTolerance);
            }
    }
}

} // namespace
