// The bus compressor's audio loop against the implementation it replaced (kept verbatim in
// reference/BusCompReference.h): on program material, with every factory preset and the settings
// the presets do not reach, the outputs and meters agree on every sample.
#include "DynamicsTestUtil.h"
#include "G_BusComp_DSP.h"
#include "ProgramMaterial.h"
#include "reference/BusCompReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using ZT::DSP::CSL::G_BusComp;

namespace {

// The loop computes log2 and exp2 with its own series instead of the C library's, so a sample
// may round to the neighbouring float; -120 dBFS is far below anything audible.
constexpr double kTolerance = 1e-6;

using Setting = std::vector<std::pair<unsigned int, float>>;

// Runs core and reference side by side in irregular blocks; returns the largest difference of an
// output sample (or of a meter reading, checked at every block end).
double largestDifference(const Setting& setting, const program::Material& m, float rate, bool meterLink) {
    G_BusComp core;
    busref::G_BusComp ref;
    for (auto* c : {static_cast<ZT::FXPLUGIN::IDSPCore4Haldren*>(&core), static_cast<ZT::FXPLUGIN::IDSPCore4Haldren*>(&ref)}) {
        c->setNumInputChannels(4);
        c->setNumOutputChannels(2);
    }
    core.setMeterLink(meterLink);
    ref.setMeterLink(meterLink);
    for (const auto& [index, value] : setting) {
        core.setParameter(index, value);
        ref.setParameter(index, value);
    }
    core.onInit(), ref.onInit();
    core.onSetSampleRate(rate, 128), ref.onSetSampleRate(rate, 128);
    core.onResume(), ref.onResume();

    const std::size_t n = m.ch[0].size();
    std::vector<float> a0(n), a1(n), b0(n), b1(n);
    static constexpr unsigned int kBlocks[] = {1, 37, 128, 512, 3, 200};
    double worst = 0.0;
    std::size_t pos = 0;
    for (int k = 0; pos < n; ++k) {
        const unsigned int len = static_cast<unsigned int>(std::min<std::size_t>(kBlocks[k % 6], n - pos));
        const float* in[4] = {&m.ch[0][pos], &m.ch[1][pos], &m.ch[2][pos], &m.ch[3][pos]};
        float* oa[2] = {&a0[pos], &a1[pos]};
        float* ob[2] = {&b0[pos], &b1[pos]};
        core.processAudio(in, oa, len, nullptr, 0);
        ref.processAudio(in, ob, len, nullptr, 0);
        for (unsigned int c = 0; c < 2; ++c)
            worst = std::max(worst, std::fabs(core.getMeter(c).read() - ref.getMeter(c).read()));
        pos += len;
    }
    for (std::size_t i = 0; i < n; ++i) {
        worst = std::max(worst, static_cast<double>(std::fabs(a0[i] - b0[i])));
        worst = std::max(worst, static_cast<double>(std::fabs(a1[i] - b1[i])));
        if (std::isnan(a0[i]) != std::isnan(b0[i]) || std::isnan(a1[i]) != std::isnan(b1[i])) return INFINITY;
    }
    return worst;
}

// Parameter ids of the product's preset files and the core indices they drive.
const std::map<std::string, unsigned int> kIds = {
    {"T1", G_BusComp::Threshold}, {"M2", G_BusComp::Makeup},   {"R3", G_BusComp::Ratio},
    {"A4", G_BusComp::Attack},    {"R5", G_BusComp::Release},  {"W9", G_BusComp::Output},
    {"D8", G_BusComp::DryLevel},  {"S6", G_BusComp::Sidechain}, {"L7", G_BusComp::Link}};

std::vector<std::pair<std::string, Setting>> cases() {
    std::vector<std::pair<std::string, Setting>> out;
    for (const auto& p : program::readPresets(std::string(ZT_PRODUCTS_DIR) + "/buscomp/presets/FactoryPresets_MIRELBUSCOMP.txt")) {
        Setting s;
        for (const auto& [id, v] : p.values)
            if (kIds.count(id)) s.emplace_back(kIds.at(id), v);
        out.emplace_back("preset " + p.name, s);
    }
    // What the presets may not reach: every step of each stepped control, link off with and
    // without the sidechain, dry blend, extreme threshold and make-up.
    for (int step = 0; step < 6; ++step) {
        const float v = static_cast<float>(step) / 5.0f;
        out.push_back({"steps " + std::to_string(step),
                       {{G_BusComp::Ratio, v}, {G_BusComp::Attack, v}, {G_BusComp::Release, v}, {G_BusComp::Threshold, 0.2f}}});
    }
    out.push_back({"unlinked", {{G_BusComp::Link, 0.0f}, {G_BusComp::Threshold, 0.1f}, {G_BusComp::Release, 1.0f}}});
    out.push_back({"unlinked sidechain", {{G_BusComp::Link, 0.0f}, {G_BusComp::Sidechain, 1.0f}, {G_BusComp::Threshold, 0.1f}}});
    out.push_back({"linked sidechain auto", {{G_BusComp::Link, 1.0f}, {G_BusComp::Sidechain, 1.0f}, {G_BusComp::Release, 1.0f}}});
    out.push_back({"dry blend", {{G_BusComp::DryLevel, 0.5f}, {G_BusComp::Output, 0.7f}, {G_BusComp::Threshold, 0.0f}, {G_BusComp::Makeup, 1.0f}}});
    return out;
}

class BusCompReference : public dyntest::AudioThreadTest {};

TEST_F(BusCompReference, EveryPresetAndSettingMatchesTheReferenceOnProgramMaterial) {
    const auto all = cases();
    ASSERT_GE(all.size(), 10u) << "the factory presets were not found";
    for (float rate : {44100.0f, 96000.0f}) {
        const auto material = program::all(rate, 0.6);
        for (const auto& [name, setting] : all)
            for (const auto& m : material)
                for (bool meterLink : {true, false}) {
                    SCOPED_TRACE(testing::Message() << name << ", " << m.name << ", " << rate << " Hz, meter link " << meterLink);
                    const double d = largestDifference(setting, m, rate, meterLink);
                    if (std::getenv("ZT_PRINT_DIFF")) std::printf("%s / %s: %g\n", name.c_str(), m.name.c_str(), d);
                    EXPECT_LE(d, kTolerance);
                }
    }
}

} // namespace
