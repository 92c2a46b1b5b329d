// The dynamics plug-in's parameters as hosts and presets see them: the table, the value texts
// (which describe what the core applies) and the component's chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DynInstance.h"
#include "MemoryStream_GP.h"
#include "ParameterSidechainGain_EFK.h"
#include "Parameter_EFK.h"

using namespace ZT::MIRELDYNAMICS::TEST;
using ZT::EFK::COMP::ParameterBase;

namespace {

struct Row {
    const char* name;
    const char* id;
    uint32_t flags;
    float normDefault;
    int slot;
    bool isBool;
};

// Written out here, not taken from the product's table, so that a slip in either shows.
const Row kExpected[20] = {
    {"Knee Type", "C1", 0x845, 0.0f, 0, false},
    {"Threshold Comp", "C3", 0x844, 0.33333334f, 1, false},
    {"Ratio", "C2", 0x844, 0.7739999890327454f, 2, false},
    {"Atk Mode Comp", "C4", 0x845, 0.0f, 3, false},
    {"Release Comp", "C6", 0x844, 0.0f, 4, false},
    {"Rel.Mode", "C5", 0x845, 0.0f, 5, false},
    {"Output", "W16", 0x844, 0.804419994354248f, 6, false},
    {"Dry", "D15", 0x844, 0.804419994354248f, 7, false},
    {"Link L/R", "L14", 0x845, 1.0f, 8, false},
    {"Boost", "I12", 0x845, 0.0f, 9, false},
    {"-", "D19", 0x843, 0.0f, 10, true},
    {"Mode", "G7", 0x845, 0.0f, 11, false},
    {"Threshold G/E", "G9", 0x844, 0.75f, 12, false},
    {"Range", "G8", 0x844, 0.0f, 13, false},
    {"Atk Mode G/E", "G10", 0x845, 0.0f, 14, false},
    {"Release G/E", "G11", 0x844, 0.5f, 15, false},
    {"SC Mode", "S13", 0x045, 0.0f, 16, false},
    {"SC Gain", "SCIG", 0x044, 0.5f, 17, false},
    {"Comp. Meter", "C17", 0x801, 0.0f, -1, false},
    {"Gate Meter", "G18", 0x801, 0.0f, -1, false},
};

std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

}  // namespace

TEST(DynamicsParameters, TableHasTwentyRowsInRegistrationOrder) {
    DynInstance d;
    ASSERT_TRUE(d.ok);
    const auto& params = d.au().getParameters();
    ASSERT_EQ(params.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        const Row& r = kExpected[i];
        const ParameterBase& p = *params[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(p.getName(), r.name);
        EXPECT_EQ(p.getID(), r.id);
        EXPECT_EQ(p.getFlags(), r.flags);
        EXPECT_EQ(p.getNormedDefaultValue(), r.normDefault);
        EXPECT_EQ(p.getAutomationIndex(), r.slot);
        EXPECT_EQ(p.isBool(), r.isBool);
        EXPECT_EQ(p.isFloat(), !r.isBool);
    }
    EXPECT_NE(dynamic_cast<const ZT::EFK::COMP::ParameterSidechainGain*>(params[17].get()), nullptr);
}

TEST(DynamicsParameters, HostSeesEighteenAutomatableParametersWithoutTheMeters) {
    DynInstance d;
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(d.au().getAutomationParameter(uint32_t(i)), nullptr);
        EXPECT_EQ(d.au().getAutomationParameter(uint32_t(i))->getID(), kExpected[i].id);
        const std::string shown = d.name(i);
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(std::string(kExpected[i].name).substr(0, shown.size()), shown);
        EXPECT_EQ(d.getParameter(i), kExpected[i].normDefault);
        ZT::AB::ParameterInfo info;
        d.au().getABParameterInfo(uint32_t(i), info);
        EXPECT_EQ(info.m_iStepCount, (kExpected[i].flags & 1) ? 2u : 0u);
    }
    EXPECT_EQ(d.au().getAutomationParameter(18), nullptr);
}

TEST(DynamicsParameters, DefaultsReachTheCoreAndTheSidechain) {
    DynInstance d;
    const auto& s = d.core().getState(0);
    EXPECT_NEAR(1.0 / (1.0 + s.m_fSlope), std::pow(6.0, double(0.774f)), 1e-9);  // ratio 4.0
    EXPECT_NEAR(s.m_fThreshold, -20.0, 1e-5);
    EXPECT_DOUBLE_EQ(s.m_fGEThreshold, 68.0 * 0.75 - 72.5);
    EXPECT_EQ(s.m_fGERange, 0.0);
    EXPECT_NEAR(20 * std::log10(s.m_fMakeup), 1.80, 0.01);
    EXPECT_EQ(d.sidechain().getGain(), 1.0f);
}

namespace {

// Switch and gain states that the core keeps to itself, read from what it does to a signal: a
// steady 0.9 on the left against 0.01 on the right, 0.37 s for the 50 ms attack to settle (linked: both get the same gain), a quiet
// -60 dBFS pair (the wet path's gain over the make-up and output: the boost), and the same
// quiet pair under a loud sidechain key (reduced: the key drives the detector).
std::vector<float> probeGains(DynInstance& d, float left, float right, float key) {
    const int n = 16384;
    std::vector<float> l(n, left), r(n, right), k(n, key), oL(n), oR(n);
    d.start(44100.f, 512);
    for (int pos = 0; pos < n; pos += 512)
        d.process(l.data() + pos, r.data() + pos, k.data() + pos, k.data() + pos, oL.data() + pos, oR.data() + pos, 512);
    return {oL.back() / left, oR.back() / right};
}
double wetPathGain(DynInstance& d, float key) {
    const auto& s = d.core().getState(0);
    const auto g = probeGains(d, 1e-3f, 1e-3f, key);
    return (g[0] - s.m_fDryGain) / (s.m_fMakeup * s.m_fWetGain);
}
double linked(DynInstance& d) {
    const auto g = probeGains(d, 0.9f, 0.01f, 0.f);
    return std::fabs(g[1] - g[0]) < 1e-4 ? 1.0 : 0.0;
}
double boostFactor(DynInstance& d) { return wetPathGain(d, 0.f); }
double keyed(DynInstance& d) { return wetPathGain(d, 0.9f) < 0.7 ? 1.0 : 0.0; }

double dbToGain(double dB) { return std::pow(10.0, dB / 20.0); }

}  // namespace

// Each parameter at 0, 0.5, 1 and its default, set as a host does: the text, and the value the
// core applies at that setting (written out here, in the text's unit where it has one).
TEST(DynamicsParameters, ValueTextsAgreeWithWhatTheCoreAppliesAtZeroHalfOneAndDefault) {
    using Probe = double (*)(DynInstance&);
    struct Case {
        int slot;
        Probe core;
        std::string texts[4];  // at 0, 0.5, 1 and the default
        double applied[4];
        double tolerance;
    };
    const double output[4] = {0.0, dbToGain(-39.0), dbToGain(12.0), dbToGain(-90.0 + 102.0 * 0.804419994354248)};
    const std::vector<Case> cases = {
        {0, [](DynInstance& d) { return d.core().getState(0).m_fKnee; }, {"Soft", "Soft", "Hard", "Soft"}, {17, 17, 6, 17}, 0},
        // the threshold with the soft knee's 8.5 dB of compensation
        {1, [](DynInstance& d) { return d.core().getState(0).m_fThreshold + d.core().getState(0).m_fThreshComp; },
         {"-1.5 dB", "-16.5 dB", "-31.5 dB", "-11.5 dB"}, {-1.5, -16.5, -31.5, -11.5}, 1e-5},
        {2, [](DynInstance& d) { return 1.0 / (1.0 + d.core().getState(0).m_fSlope); },
         {"1.0", "2.4", "6.0", "4.0"}, {1.0, 2.449490, 6.0, 4.0021}, 1e-4},
        {3, [](DynInstance& d) { return d.core().getState(0).m_fAttackTime; }, {"Off", "Off", "On", "Off"}, {50, 50, 1.5, 50}, 0},
        // seconds: the release curve's value over three
        {4, [](DynInstance& d) { return d.core().getState(0).m_fReleaseTime / 1000.0; },
         {"0.03 s", "0.15 s", "0.67 s", "0.03 s"}, {0.1 / 3, 0.4472 / 3, 2.0 / 3, 0.1 / 3}, 1e-6},
        {5, [](DynInstance& d) { return double(d.core().getState(0).m_bLinearRelease); }, {"Off", "Off", "On", "Off"}, {0, 0, 1, 0}, 0},
        {6, [](DynInstance& d) { return d.core().getState(0).m_fWetGain; },
         {"-Inf dB", "-39.0 dB", "12.0 dB", "-7.9 dB"}, {output[0], output[1], output[2], output[3]}, 1e-6},
        {7, [](DynInstance& d) { return d.core().getState(0).m_fDryGain; },
         {"-Inf dB", "-39.0 dB", "12.0 dB", "-7.9 dB"}, {output[0], output[1], output[2], output[3]}, 1e-6},
        {8, &linked, {"Off", "Off", "On", "On"}, {0, 0, 1, 1}, 0},
        {9, &boostFactor, {"Off", "Off", "On", "Off"}, {1, 1, std::sqrt(10.0), 1}, 1e-4},
        {11, [](DynInstance& d) { return double(d.core().getState(0).m_bExpand); }, {"Gate", "Gate", "Expand", "Gate"}, {0, 0, 1, 0}, 0},
        {12, [](DynInstance& d) { return d.core().getState(0).m_fGEThreshold; },
         {"-72.5 dB", "-38.5 dB", "-4.5 dB", "-21.5 dB"}, {-72.5, -38.5, -4.5, -21.5}, 1e-9},
        // the largest attenuation in dB with the default gate release (0.5): (47.5 - 0.75) * range
        {13, [](DynInstance& d) { return d.core().getState(0).m_fGERange; }, {"0.0", "23.4", "46.8", "0.0"}, {0, 23.375, 46.75, 0}, 1e-9},
        {14, [](DynInstance& d) { return d.core().getState(0).m_fGEAttackTime; }, {"Off", "Off", "On", "Off"}, {13, 13, 0.1, 13}, 0},
        // seconds: with range 0, half the release curve's value
        {15, [](DynInstance& d) { return d.core().getState(0).m_fGEReleaseTime / 1000.0; },
         {"0.05 s", "0.22 s", "1.00 s", "0.22 s"}, {0.05, 0.2236, 1.0, 0.2236}, 1e-6},
        {16, &keyed, {"Off", "Off", "On", "Off"}, {0, 0, 1, 0}, 0},
        {17, [](DynInstance& d) { return double(d.sidechain().getGain()); },
         {"-20.0 dB", "0.0 dB", "+20.0 dB", "0.0 dB"}, {0.1, 1.0, 10.0, 1.0}, 1e-3},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << kExpected[c.slot].name << (k < 3 ? " at " : " at the default ")
                                            << (k < 3 ? k * 0.5 : kExpected[c.slot].normDefault));
            DynInstance d;  // every other parameter at its default
            if (k < 3) d.setParameter(c.slot, float(k) * 0.5f);
            EXPECT_EQ(d.display(c.slot), c.texts[k]);
            EXPECT_NEAR(c.core(d), c.applied[k], c.tolerance);
        }
    DynInstance d;
    for (float v : {0.0f, 0.5f, 1.0f}) {
        d.setParameter(10, v);
        EXPECT_EQ(d.display(10), "-");
        EXPECT_EQ(d.getParameter(10), 0.0f);  // the placeholder keeps its default
    }
}

// The compressor's threshold text names the level at the centre of the knee: there the steady
// reduction is a quarter of the knee's half-width times (1 - 1/ratio), and a knee's width below
// it nothing is reduced, whichever knee and release mode add their compensation.
TEST(DynamicsParameters, CompressorThresholdTextIsWhereTheCoreCompares) {
    struct Case {
        float knee, relMode, thresh;
        const char* text;
        double halfWidth;
    };
    const Case cases[] = {{0, 0, 1.0f / 3.0f, "-11.5 dB", 17}, {1, 0, 1.0f / 3.0f, "-20.0 dB", 6},
                          {0, 1, 0.6f, "-17.5 dB", 17},       {1, 1, 1.0f, "-38.0 dB", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto reductionAt = [&](double levelDb) {
            DynInstance d;
            d.setParameter(0, c.knee);
            d.setParameter(5, c.relMode);
            d.setParameter(1, c.thresh);
            d.setParameter(2, 1.0f);  // ratio 6
            d.setParameter(7, 0.0f);  // dry off
            const auto& s = d.core().getState(0);
            const float x = float(std::pow(10.0, levelDb / 20.0));
            const double g = probeGains(d, x, x, 0.f)[0];
            return -20.0 * std::log10(g / (s.m_fMakeup * s.m_fWetGain));
        };
        DynInstance d;
        d.setParameter(0, c.knee);
        d.setParameter(5, c.relMode);
        d.setParameter(1, c.thresh);
        ASSERT_EQ(d.display(1), c.text);
        const double thr = std::stod(c.text);
        EXPECT_NEAR(reductionAt(thr), (1.0 - 1.0 / 6.0) * c.halfWidth / 4.0, 0.01);
        EXPECT_NEAR(reductionAt(thr - c.halfWidth - 0.5), 0.0, 1e-4);
    }
}

TEST(DynamicsParameters, TextsAtTheDefaults) {
    DynInstance d;
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Soft"}, {1, "-11.5 dB"}, {2, "4.0"}, {3, "Off"}, {4, "0.03 s"}, {5, "Off"},
        {6, "-7.9 dB"}, {7, "-7.9 dB"}, {8, "On"}, {9, "Off"}, {10, "-"}, {11, "Gate"},
        {12, "-21.5 dB"}, {13, "0.0"}, {14, "Off"}, {15, "0.22 s"}, {16, "Off"}, {17, "0.0 dB"},
    };
    for (const auto& [slot, text] : expected) EXPECT_EQ(d.display(slot), text) << "slot " << slot;
    // The meters are not host parameters; their text is the plain switch text.
    std::string t;
    d.param("C17").getDisplayConverter()(0.4f, t, d.component);
    EXPECT_EQ(t, "Off");
    d.param("G18").getDisplayConverter()(1.0f, t, d.component);
    EXPECT_EQ(t, "On");
}

TEST(DynamicsParameters, GateReleaseTextFollowsTheRangeTheCoreAddsIn) {
    DynInstance d;
    d.setParameter(13, 1.0f);  // Range: the core lengthens the gate release by 0.1 s
    EXPECT_EQ(d.display(15), fmt("%1.2f s", (0.4472 + 0.2) / 2));
}

// A host asks for the text of a value it passes (a generic editor, a value-to-text query): the
// text is what the core would apply at that value with the other parameters as they are, and
// asking changes nothing.
TEST(DynamicsParameters, NumericTextsShowTheAskedValueWithTheOtherParametersAsTheyAre) {
    DynInstance d;
    std::string t = "kept";
    ZT::MIRELDYNAMICS::COMP::getParamRatioString(0.0f, t, d.component);
    EXPECT_EQ(t, "1.0");
    ZT::MIRELDYNAMICS::COMP::getParamWetString(0.0f, t, d.component);
    EXPECT_EQ(t, "-Inf dB");
    // Threshold at 1: -20 - 20 dB, with the soft knee's 8.5 dB (the knee is at its default) ...
    ZT::MIRELDYNAMICS::COMP::getParamCompThresholdString(1.0f, t, d.component);
    EXPECT_EQ(t, "-31.5 dB");
    // ... and without it once the knee is hard, before any block has passed.
    d.setParameter(0, 1.0f);
    ZT::MIRELDYNAMICS::COMP::getParamCompThresholdString(1.0f, t, d.component);
    EXPECT_EQ(t, "-40.0 dB");
    // Range at 1 with the gate release at its default (0.5): 47.5 - 0.75 dB.
    ZT::MIRELDYNAMICS::COMP::getParamRangeString(1.0f, t, d.component);
    EXPECT_EQ(t, "46.8");
    EXPECT_EQ(d.display(2), "4.0");
    EXPECT_EQ(d.display(1), "-20.0 dB");
    EXPECT_EQ(d.display(13), "0.0");
    t = "kept";
    ZT::MIRELDYNAMICS::COMP::getParamRatioString(0.5f, t, nullptr);
    EXPECT_EQ(t, "kept");
}

// The component's preset chunk carries every stored parameter by id; the sidechain gain lands
// in the second instance's processor, and neither the meters nor the placeholder are stored.
TEST(DynamicsParameters, ComponentChunkRoundTrips) {
    DynInstance a;
    const float values[18] = {1.f, 0.1f, 0.9f, 1.f, 0.25f, 1.f, 0.6f, 0.0f, 0.f, 1.f, 1.f, 1.f, 0.3f, 0.7f, 1.f, 0.8f, 1.f, 0.875f};
    for (int i = 0; i < 18; ++i) a.setParameter(i, values[i]);
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, 0x1000, 0x1000);
    ASSERT_TRUE(a.component->savePresetChunk(s, ZT::EFK::eChunkHost));
    const uint64_t size = uint64_t(s.getDataLength());

    DynInstance b;
    ZT::GP::MemoryStream r;
    r.m_storage.init(ZT::GP::IStorage::eRead, s.m_storage.getData(), size_t(size));
    ASSERT_TRUE(b.component->loadPresetChunk(r, size, ZT::EFK::eChunkHost));
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        // The placeholder is not stored: it keeps its default.
        EXPECT_EQ(b.getParameter(i), i == 10 ? 0.0f : values[i]);
        EXPECT_EQ(b.display(i), i == 10 ? "-" : a.display(i));
    }
    EXPECT_NEAR(20 * std::log10(b.sidechain().getGain()), 40 * 0.875 - 20, 0.01);
    EXPECT_EQ(b.core().getState(0).m_fThreshold, a.core().getState(0).m_fThreshold);
}

TEST(DynamicsParameters, RefusesAChunkOfAnotherVersion) {
    DynInstance a;
    a.setParameter(2, 0.1f);
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, 0x1000, 0x1000);
    ASSERT_TRUE(a.component->savePresetChunk(s, ZT::EFK::eChunkHost));
    std::vector<uint8_t> bytes(s.getData(), s.getData() + s.getDataLength());
    bytes[0] = 2;
    DynInstance b;
    ZT::GP::MemoryStream r;
    r.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
    EXPECT_FALSE(b.component->loadPresetChunk(r, bytes.size(), ZT::EFK::eChunkHost));
    EXPECT_EQ(b.getParameter(2), 0.7739999890327454f);
}

TEST(DynamicsParameters, HostChunkCarriesTheProductMagicAndRoundTrips) {
    DynInstance a;
    a.setParameter(1, 0.9f);
    a.setParameter(17, 0.25f);
    void* data = nullptr;
    const VstIntPtr n = a.dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(n, 8);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x37, 0x24, 0x74, 0x5A, 1, 0, 0, 0}));  // 'Zt$7', version 1
    DynInstance b;
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
    ASSERT_TRUE(b.instrument->setChunk(s, false));
    EXPECT_EQ(b.getParameter(1), 0.9f);
    EXPECT_EQ(b.getParameter(17), 0.25f);
    EXPECT_EQ(b.display(17), "-10.0 dB");
    EXPECT_NEAR(20 * std::log10(b.sidechain().getGain()), -10.0, 0.01);
}

TEST(DynamicsParameters, ReinitialisingRegistersTheTableAgainAtItsDefaults) {
    DynInstance d;
    d.setParameter(17, 1.0f);
    d.setParameter(2, 0.1f);
    d.au().init();  // a second init changes nothing
    EXPECT_EQ(d.getParameter(17), 1.0f);
    d.au().deInit();
    EXPECT_TRUE(d.au().getParameters().empty());
    ASSERT_TRUE(d.au().init());
    ASSERT_EQ(d.au().getParameters().size(), 20u);
    EXPECT_EQ(d.getParameter(17), 0.5f);
    EXPECT_EQ(d.sidechain().getGain(), 1.0f);
    EXPECT_EQ(d.display(2), "4.0");
}
