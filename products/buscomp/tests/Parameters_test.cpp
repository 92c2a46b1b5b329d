// The bus compressor's parameter table, its stepped integer parameters and its value texts,
// through the framework's instrument on the headless VST 2 adapter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BusInstance.h"
#include "DLVParameter_DLV.h"
#include "DLVKeys_DLV.h"
#include "MemoryStream_GP.h"
#include "Parameter_EFK.h"

using namespace ZT::MIRELBUSCOMP::TEST;
using ZT::DSP::CSL::G_BusComp;
using ZT::EFK::COMP::ParameterBase;

namespace {

struct Row {
    const char* name;
    const char* id;
    uint32_t flags;
    char kind;  // 'f' float, 'i' int, 'b' bool
    int automationIndex;
    uint32_t hostSteps;  // 2 for a switch, 0 continuous
};

// Registration order; the automatable ones are the host's parameters in the same order.
const Row kRows[] = {
    {"Threshold", "T1", 0x844, 'f', 0, 0},  {"Makeup", "M2", 0x844, 'f', 1, 0},
    {"Ratio", "R3", 0x844, 'i', 2, 0},      {"-", "D11", 0x843, 'b', 3, 2},
    {"Attack", "A4", 0x844, 'i', 4, 0},     {"Release", "R5", 0x844, 'i', 5, 0},
    {"Output", "W9", 0x844, 'f', 6, 0},     {"Dry", "D8", 0x844, 'f', 7, 0},
    {"SC Mode", "S6", 0x045, 'f', 8, 2},    {"SC Gain", "SCIG", 0x044, 'f', 9, 0},
    {"Link L/R", "L7", 0x845, 'f', 10, 2},  {"VU Meter", "VU10", 0x801, 'f', -1, 0},
};

ZT::EFK::COMP::Parameter<int>& intParam(BusInstance& b, const char* id) {
    return dynamic_cast<ZT::EFK::COMP::Parameter<int>&>(b.param(id));
}

}  // namespace

TEST(BusCompParameters, TableOrderFlagsKindsAndHostSlots) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    const auto& params = b.au().getParameters();
    ASSERT_EQ(params.size(), std::size(kRows));
    for (size_t i = 0; i < params.size(); ++i) {
        const ParameterBase& p = *params[i];
        const Row& r = kRows[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(p.getName(), r.name);
        EXPECT_EQ(p.getID(), r.id);
        EXPECT_EQ(p.getFlags(), r.flags);
        EXPECT_EQ(p.isInt(), r.kind == 'i');
        EXPECT_EQ(p.isBool(), r.kind == 'b');
        EXPECT_EQ(p.isFloat(), r.kind == 'f');
        EXPECT_EQ(p.getAutomationIndex(), r.automationIndex);
        // The stepped controls keep six steps; the host is not told them (it sees 0..1).
        EXPECT_EQ(p.getStepCount(), r.kind == 'i' ? 6u : 0u);
        EXPECT_FALSE(p.isStepped());
        if (r.automationIndex >= 0) {
            ZT::AB::ParameterInfo info;
            b.instrument->getParameterInfo(uint32_t(r.automationIndex), info);
            EXPECT_EQ(info.m_sName, r.name);
            EXPECT_EQ(info.m_iStepCount, r.hostSteps);
            EXPECT_FLOAT_EQ(info.m_fDefault, p.getNormedDefaultValue());
        }
    }
    EXPECT_EQ(b.name(10), "Link L/R");
    EXPECT_EQ(b.name(11), "");  // the meter is no host parameter
}

TEST(BusCompParameters, DefaultsReachTheCoreAsStepsOverFive) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    const std::vector<float> expected{0.5f, 0.2f, 0.6f, 0.f, 0.4f, 0.f, 1.f, 1.f, 0.f, 0.5f, 1.f};
    EXPECT_EQ(b.parameters(), expected);
    int v = -7;
    intParam(b, "R3").getValue(v);
    EXPECT_EQ(v, 3);
    intParam(b, "A4").getValue(v);
    EXPECT_EQ(v, 2);
    intParam(b, "R5").getValue(v);
    EXPECT_EQ(v, 0);
    // Ratio step 3 (4:1), attack step 2 (1 ms), release step 0 (0.2 x 62.5 ms), link on, wet 1, dry 1.
    const auto& s = b.core().getState(0);
    EXPECT_DOUBLE_EQ(s.m_fInvRatio, 1.0 / 4.0);
    EXPECT_DOUBLE_EQ(s.m_fThreshCompensDB, -4.0);
    EXPECT_DOUBLE_EQ(s.m_fAttackMs, 1.0);
    EXPECT_DOUBLE_EQ(s.m_fReleaseMs, 12.5);
    EXPECT_FALSE(s.m_bAutoRelease);
    EXPECT_DOUBLE_EQ(s.m_fWet, 1.0);
    EXPECT_DOUBLE_EQ(s.m_fDry, 1.0);
    EXPECT_DOUBLE_EQ(s.m_fThresholdDB, -20.0);
}

TEST(BusCompParameters, IntegerParametersRoundToTheNearestStepWithTiesToEven) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    b.start();
    struct Case {
        float normalised;
        int step;
    };
    // 5 x value: 2.5 -> 2, 3.5 -> 4, 4.5 -> 4, 1.5 -> 2, 0.5 -> 0; outside 0..1 to the ends.
    const Case cases[] = {{0.5f, 2}, {0.7f, 4}, {0.9f, 4}, {0.3f, 2}, {0.1f, 0}, {0.11f, 1}, {0.69f, 3},
                          {1.0f, 5}, {0.0f, 0}, {1.5f, 5}, {-0.2f, 0}, {NAN, 0}};
    auto& ratio = intParam(b, "R3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalised);
        ratio.setNormedValue(c.normalised);
        b.runBlock();  // a change off the audio thread reaches the running core there
        int v = -1;
        ratio.getValue(v);
        EXPECT_EQ(v, c.step);
        EXPECT_FLOAT_EQ(ratio.getNormedValue(), float(c.step) / 5.f);
        EXPECT_DOUBLE_EQ(b.core().getState(1).m_fInvRatio, 1.0 / G_BusComp::s_cfRatioTable[c.step]);
    }
    // Through the host: the value reads back as the step over five once the block applied it.
    for (const Case& c : {Case{0.5f, 2}, Case{0.7f, 4}, Case{0.9f, 4}}) {
        b.setParameter(4, c.normalised);  // Attack
        b.runBlock();
        EXPECT_FLOAT_EQ(b.getParameter(4), float(c.step) / 5.f);
        EXPECT_DOUBLE_EQ(b.core().getState(0).m_fAttackMs, G_BusComp::s_cfAttackTable[c.step]);
    }
    // setValue(float) rounds too.
    ratio.setValue(2.5f);
    int v = -1;
    ratio.getValue(v);
    EXPECT_EQ(v, 2);
}

TEST(BusCompParameters, BooleanReadingsOfAnIntegerFollowTheirOwnRules) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    auto& release = intParam(b, "R5");
    release.setDefaultValue(-1);
    bool current = false, byDefault = true, lastLoaded = true;
    release.getValue(current);
    release.getDefaultValue(byDefault);
    release.getLastLoadedValue(lastLoaded);
    EXPECT_TRUE(current);  // any value other than 0
    EXPECT_FALSE(byDefault);
    EXPECT_FALSE(lastLoaded);
    // A step outside 0..5 never reaches the core's tables: it gets the nearest end.
    EXPECT_DOUBLE_EQ(b.core().getState(0).m_fReleaseMs, G_BusComp::s_cfReleaseTable[0] * 62.5);
}

TEST(BusCompParameters, SettingTheHeldStepNeitherSendsNorNotifiesButSettingTheDefaultDoes) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    auto& ratio = intParam(b, "R3");
    ratio.setChanged(false);
    ratio.getPendingRefreshMask().store(0);
    ratio.setValue(3);
    EXPECT_FALSE(ratio.isChanged());
    EXPECT_EQ(ratio.getPendingRefreshMask().load(), 0u);
    ratio.setDefaultValue(3);
    EXPECT_TRUE(ratio.isChanged());
    EXPECT_EQ(ratio.getPendingRefreshMask().load(), ParameterBase::kAllRefresh);
}

TEST(BusCompParameters, IntegerStoresAsS32InStreamsAndAsInt64InMaps) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    auto& attack = intParam(b, "A4");
    attack.setValue(5);
    ZT::GP::MemoryStream out;
    out.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(64), size_t(64));
    attack.save(out, ZT::EFK::eChunkHost);
    ASSERT_EQ(out.getDataLength(), 4);
    EXPECT_EQ(std::memcmp(out.getData(), "\x05\x00\x00\x00", 4), 0);

    // Saving a preset file records the saved step as the last loaded one.
    attack.setValue(4);
    ZT::GP::MemoryStream presetOut;
    presetOut.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(64), size_t(64));
    attack.save(presetOut, ZT::EFK::eChunkPresetFile);
    int last = -1;
    attack.getLastLoadedValue(last);
    EXPECT_EQ(last, 4);

    ZT::GP::MemoryStream in;
    uint8_t one[4] = {1, 0, 0, 0};
    in.m_storage.init(ZT::GP::IStorage::eRead, one, 4);
    EXPECT_TRUE(attack.load(in, ZT::EFK::eChunkHost));
    int v = -1;
    attack.getValue(v);
    EXPECT_EQ(v, 1);
    EXPECT_DOUBLE_EQ(b.core().getState(0).m_fAttackMs, 0.3);

    dlvf::DLVParameter map;
    ASSERT_TRUE(attack.save(map, ZT::EFK::eChunkHost));
    msgpackStorage::Value stored;
    ASSERT_TRUE(map.getKey(dlvf::ParameterKeys::v1::k_value, stored));
    ASSERT_EQ(stored.index(), msgpackStorage::Value::eInt);
    EXPECT_EQ(std::get<long long>(stored), 1);

    // The low 32 bits of the integer are the step; a double is refused and changes nothing.
    map.setKey(dlvf::ParameterKeys::v1::k_value, msgpackStorage::Value(static_cast<long long>(0x100000003LL)));
    EXPECT_TRUE(attack.load(map, ZT::EFK::eChunkHost));
    attack.getValue(v);
    EXPECT_EQ(v, 3);
    map.setKey(dlvf::ParameterKeys::v1::k_value, msgpackStorage::Value(2.0));
    EXPECT_FALSE(attack.load(map, ZT::EFK::eChunkHost));
    attack.getValue(v);
    EXPECT_EQ(v, 3);
}

TEST(BusCompParameters, PresetFileLoadLeavesTheSidechainSettingsAlone) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    b.param("S6").setValue(1.0f);
    b.param("SCIG").setValue(0.8f);
    ZT::GP::MemoryStream in;
    const float zero = 0.0f;
    uint8_t bytes[4];
    std::memcpy(bytes, &zero, 4);
    for (const char* id : {"S6", "SCIG"}) {
        in.m_storage.deInit();
        in.m_storage.init(ZT::GP::IStorage::eRead, bytes, 4);
        EXPECT_TRUE(b.param(id).load(in, ZT::EFK::eChunkPresetFile));
        EXPECT_EQ(in.getDataLength(), 4);  // read, not applied
    }
    float v = 0;
    b.param("S6").getValue(v);
    EXPECT_FLOAT_EQ(v, 1.0f);
    b.param("SCIG").getValue(v);
    EXPECT_FLOAT_EQ(v, 0.8f);
}

namespace {

// What the running core does to a steady signal, read after 0.2 s: the left and right gains for
// a loud left and a quiet right channel (linked: equal), and the gain of a quiet pair under a
// loud sidechain key (keyed: reduced).
std::vector<double> probeGains(BusInstance& b, float left, float right, float key) {
    const int n = 8192;
    std::vector<float> l(n, left), r(n, right), k(n, key), oL(n), oR(n);
    for (int pos = 0; pos < n; pos += 512)
        b.process(l.data() + pos, r.data() + pos, k.data() + pos, k.data() + pos, oL.data() + pos, oR.data() + pos, 512);
    return {oL.back() / left, oR.back() / right};
}
double isLinked(BusInstance& b) {
    const auto g = probeGains(b, 0.9f, 0.01f, 0.f);
    return std::fabs(g[1] - g[0]) < 1e-4 ? 1.0 : 0.0;
}
double isKeyed(BusInstance& b) {
    const auto& s = b.core().getState(0);
    const double g = probeGains(b, 1e-3f, 1e-3f, 0.9f)[0];
    return (g - s.m_fDry) / (s.m_fMakeupGain * s.m_fWet) < 0.7 ? 1.0 : 0.0;
}

}  // namespace

// Each host parameter at 0, 0.5, 1 and its default: the text, and the value the core applies
// (written out here). The threshold is the level where reduction starts, the ratio step's
// compensation included; a release shows 16 of its time constants (97 % settled); the levels
// are the linear factors the core multiplies by.
TEST(BusCompParameters, ValueTextsAgreeWithWhatTheCoreAppliesAtZeroHalfOneAndDefault) {
    using Probe = double (*)(BusInstance&);
    struct Case {
        int index;
        Probe core;
        const char* texts[4];  // at 0, 0.5, 1 and the default
        double applied[4];
        double tolerance;
    };
    const float defaults[] = {0.5f, 0.2f, 0.6f, 0.f, 0.4f, 0.f, 1.f, 1.f, 0.f, 0.5f, 1.f};
    const Case cases[] = {
        {0, [](BusInstance& b) { return 20.0 * std::log10(b.core().getState(0).m_fThresholdLin); },
         {"-42.6 dB", "-24.0 dB", "-5.4 dB", "-24.0 dB"}, {-42.6, -24.0, -5.4, -24.0}, 1e-9},
        {1, [](BusInstance& b) { return 20.0 * std::log10(b.core().getState(0).m_fMakeupGain); },
         {"-5.2 dB", "7.9 dB", "21.0 dB", "0.0 dB"}, {-5.25, 7.875, 21.0, 0.0}, 1e-9},
        {2, [](BusInstance& b) { return 1.0 / b.core().getState(0).m_fInvRatio; }, {"1.5", "3", "10", "4"}, {1.5, 3, 10, 4}, 1e-12},
        {4, [](BusInstance& b) { return b.core().getState(0).m_fAttackMs; }, {"0.1 ms", "1 ms", "30 ms", "1 ms"}, {0.1, 1, 30, 1}, 0},
        // seconds; -1 for the automatic release
        {5, [](BusInstance& b) { const auto& s = b.core().getState(0); return s.m_bAutoRelease ? -1.0 : 16 * s.m_fReleaseMs / 1000; },
         {"0.2 s", "0.4 s", "Auto", "0.2 s"}, {0.2, 0.4, -1, 0.2}, 1e-12},
        {6, [](BusInstance& b) { return b.core().getState(0).m_fWet; }, {"-Inf dB", " -6.0 dB", "  0.0 dB", "  0.0 dB"}, {0, 0.5, 1, 1}, 0},
        {7, [](BusInstance& b) { return b.core().getState(0).m_fDry; }, {"-Inf dB", " -6.0 dB", "  0.0 dB", "  0.0 dB"}, {0, 0.5, 1, 1}, 0},
        {8, &isKeyed, {"Off", "Off", "On", "Off"}, {0, 0, 1, 0}, 0},
        {9, [](BusInstance& b) { return double(b.au().getSidechainProcessor()->getGain()); },
         {"-20.0 dB", "0.0 dB", "+20.0 dB", "0.0 dB"}, {0.1, 1, 10, 1}, 1e-3},
        {10, &isLinked, {"Off", "Off", "On", "On"}, {0, 0, 1, 1}, 0},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "parameter " << c.index << " at " << (k < 3 ? k * 0.5f : defaults[c.index])
                                            << (k < 3 ? "" : " (default)"));
            BusInstance b;
            ASSERT_TRUE(b.ok);
            b.start();
            if (k < 3) b.setParameter(c.index, float(k) * 0.5f);
            b.runBlock();
            EXPECT_EQ(b.display(c.index), c.texts[k]);
            EXPECT_NEAR(c.core(b), c.applied[k], c.tolerance);
        }
}

TEST(BusCompParameters, ValueTextsBetweenTheEnds) {
    BusInstance b;
    ASSERT_TRUE(b.ok);
    b.start();
    struct Case {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1, 0.3f, "2.6 dB"},   {2, 0.2f, "2"},        {4, 0.2f, "0.3 ms"},  {5, 0.2f, "0.3 s"},
        {5, 0.6f, "0.8 s"},    {5, 0.8f, "1.6 s"},    {7, 0.25f, "-12.0 dB"},
        {0, 0.25f, "-38.3 dB"},  // -9.3 dB on the curve, -20, and -9 at the ratio step 1 set above
        {3, 1.0f, "-"},        {8, 1.0f, "On"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.value));
        b.setParameter(c.index, c.value);
        b.runBlock();
        EXPECT_EQ(b.display(c.index), c.text);
    }
    // The threshold text follows the ratio step's compensation.
    b.setParameter(0, 0.5f);
    const char* byRatio[6] = {"-32.0 dB", "-29.0 dB", "-25.0 dB", "-24.0 dB", "-23.3 dB", "-20.2 dB"};
    for (int step = 0; step < 6; ++step) {
        b.setParameter(2, float(step) / 5.f);
        b.runBlock();
        EXPECT_EQ(b.display(0), byRatio[step]) << "ratio step " << step;
    }
    // It follows the Ratio parameter at once, before the next block hands the step to the core.
    b.setParameter(2, 0.f);
    EXPECT_EQ(b.display(0), byRatio[0]);
    // Without a component the core-reading texts leave the text as it was.
    std::string text = "kept";
    ZT::MIRELBUSCOMP::COMP::getParamThresholdString(0.5f, text, nullptr);
    ZT::MIRELBUSCOMP::COMP::getParamMakeupString(0.5f, text, nullptr);
    EXPECT_EQ(text, "kept");
}

TEST(BusCompParameters, VendorPropertyFourteenIsTheFullProductNameAndItsZero) {
    BusInstance bus;
    ASSERT_TRUE(bus.ok);
    uint64_t size = 0;
    bool writable = true;
    ASSERT_TRUE(bus.fx->getVendorSpecificPropertyInfo(14, size, writable));
    EXPECT_EQ(size, 15u);
    EXPECT_FALSE(writable);
    EXPECT_FALSE(bus.fx->getVendorSpecificProperty(14, nullptr));
    uint8_t name[16];
    std::memset(name, 0xEE, sizeof name);
    ASSERT_TRUE(bus.fx->getVendorSpecificProperty(14, name));
    EXPECT_EQ(std::memcmp(name, "Mirel Bus Comp\0", 15), 0);
    EXPECT_EQ(name[15], 0xEE);  // exactly fifteen bytes
}
