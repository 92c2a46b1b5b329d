// The shipped Mirel EQ bundle processing audio through its entry point, and the factory presets
// the build installed: listed in order, each changing the sound as its name says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "MirelEQBundleFixture.h"

using namespace ZT::TOOLS::TEST;

TEST_F(MirelEQBundle, ProcessesAudioThroughTheEntryPoint) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uniqueID, vstFourCC('Z', 't', '$', '8'));
    EXPECT_NEAR(gainDb(e, 1000), 0.0, 0.05);  // INIT leaves the sound as it is
    ASSERT_TRUE(ZT::TOOLS::setParameter(e, 12, 0.8f));  // HF Gain +12 dB
    EXPECT_GT(gainDb(e, 12000), 6.0);
}

TEST_F(MirelEQBundle, ListsTheFactoryPresetsInOrderAndEachOneChangesTheSound) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const auto names = ZT::TOOLS::listPrograms(e);
    ASSERT_GE(names.size(), kFactoryOrder.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(kFactoryOrder.size())), kFactoryOrder);
    EXPECT_EQ(names[kFactoryOrder.size()], "");
    EXPECT_EQ(programName(e), "INIT - Mirel EQ");  // loaded on the first sample-rate change

    const double probes[] = {40, 60, 150, 400, 1000, 3000, 8000, 14000};
    std::vector<double> flat;
    for (double hz : probes) flat.push_back(gainDb(e, hz));
    for (double g : flat) EXPECT_NEAR(g, 0.0, 0.05);

    for (size_t p = 1; p < kFactoryOrder.size(); ++p) {
        ASSERT_TRUE(selectProgram(e, kFactoryOrder[p])) << kFactoryOrder[p];
        double largest = 0;
        for (size_t k = 0; k < std::size(probes); ++k)
            largest = std::max(largest, std::abs(gainDb(e, probes[k]) - flat[k]));
        EXPECT_GT(largest, 2.0) << kFactoryOrder[p] << " leaves the sound as it was";
    }
}

// What some presets must do, measured against the passband where the name asks for one.
TEST_F(MirelEQBundle, FactoryPresetsShapeTheSoundAsTheirNamesSay) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);

    ASSERT_TRUE(selectProgram(e, "Telephone Voice"));
    const double mid = gainDb(e, 1000);
    for (double hz : {50.0, 100.0, 200.0, 290.0}) EXPECT_LE(gainDb(e, hz), mid - 12.0) << hz << " Hz";
    for (double hz : {3000.0, 5000.0, 10000.0}) EXPECT_LE(gainDb(e, hz), mid - 12.0) << hz << " Hz";

    struct Expectation {
        const char* preset;
        double hz;
        double minDb, maxDb;  // gain at hz
    };
    const Expectation table[] = {
        {"Kick", 60, 3.0, 20.0},                 // low end lifted
        {"Aggressive Rock Kick", 60, 4.0, 20.0},
        {"Rock Bass", 80, 2.0, 20.0},
        {"Vocal", 40, -60.0, -6.0},              // rumble cut by the high-pass
        {"Overheads", 50, -60.0, -6.0},
        {"Overheads", 12000, 2.0, 20.0},         // cymbal air
        {"Stereo Bus Shimmer", 14000, 2.0, 8.0}, // gentle top lift
        {"Distorted Guitar", 14000, -60.0, -3.0},  // fizz cut by the low-pass
    };
    for (const Expectation& x : table) {
        ASSERT_TRUE(selectProgram(e, x.preset)) << x.preset;
        const double g = gainDb(e, x.hz);
        EXPECT_GE(g, x.minDb) << x.preset << " at " << x.hz << " Hz";
        EXPECT_LE(g, x.maxDb) << x.preset << " at " << x.hz << " Hz";
    }
}
