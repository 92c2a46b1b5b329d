/*
 * Checks the exponential table entry by entry against the C library's exp2, then dBToGain, which
 * interpolates in it, against pow, and last the gains given for input beyond the table's range.
 */
#include "ExpTable_AB.h"

#include <gtest/gtest.h>

#include <cmath>

using ZT::AB::ExpTable;

TEST(ExpTable, EntriesArePowersOfTwoInSixtiethsOfAnOctave) {
    for (int k = 0; k < ExpTable::kEntries; ++k) {
        const double v = std::exp2(k / 60.0 - 20.0);
        EXPECT_EQ(ExpTable::m_fExpTable[k][0], static_cast<float>(v)) << k;
        if (k + 1 < ExpTable::kEntries) {
            EXPECT_NEAR(ExpTable::m_fExpTable[k][1], std::exp2((k + 1) / 60.0 - 20.0) - v, 1e-7 * v);
        }
    }
    // Entry 2400 is 2^(2400/60 - 20) = 2^20, the 1048576 that gains above the range stop at; a
    // slope of zero keeps interpolation there from going any higher.
    EXPECT_EQ(ExpTable::m_fExpTable[2400][1], 0.0f);
}

TEST(ExpTable, GainFollowsDecibels) {
    EXPECT_EQ(ExpTable::dBToGain(0.0f), 1.0f);
    for (float dB = -119.0f; dB <= 119.0f; dB += 0.37f) {
        const double ref = std::pow(10.0, dB / 20.0);
        // linear interpolation over 1/60 octave: under 0.002 % off
        EXPECT_NEAR(ExpTable::dBToGain(dB) / ref, 1.0, 3e-5) << dB;
    }
    EXPECT_NEAR(ExpTable::dBToGain(-6.0206f), 0.5f, 1e-5);
}

TEST(ExpTable, OutOfRangeAndBadInputAreBounded) {
    EXPECT_EQ(ExpTable::dBToGain(200.0f), 1048576.0f);
    EXPECT_EQ(ExpTable::dBToGain(4000.0f), 1048576.0f) << "no integer wrap-around";
    EXPECT_EQ(ExpTable::dBToGain(INFINITY), 1048576.0f);
    EXPECT_EQ(ExpTable::dBToGain(-130.0f), 0.0f);
    EXPECT_EQ(ExpTable::dBToGain(-4000.0f), 0.0f);
    EXPECT_EQ(ExpTable::dBToGain(NAN), 0.0f);
}
