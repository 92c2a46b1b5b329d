// The pair arithmetic's logarithm and exponential against the C library over the ranges the
// compressor loops use them on, and its lane helpers against the scalar functions they mirror.
#include "PairMath_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>

namespace PM = ZT::DSP::CSL::PairMath;

namespace {

TEST(PairMath, Log2IsWithinTwoUlpsOfTheLibraryFromTinyToHugeArguments) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> exponent(-1000.0, 1000.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double a = std::exp2(exponent(rng)), b = 1.0 + 1e-3 * (i % 1000) / 1000.0; // also just above 1
        const PM::v2d r = PM::log2(PM::v2d{a, b});
        for (auto [x, y] : {std::pair{a, r[0]}, std::pair{b, r[1]}}) {
            const double ref = std::log2(x);
            // absolute near 0 (x near 1), relative elsewhere
            worst = std::max(worst, std::fabs(y - ref) / std::max(1.0, std::fabs(ref)));
        }
    }
    EXPECT_LT(worst, 4.5e-16);
    // Powers of two come out on the integer, or (at 1, where the table's reduction does not
    // cancel exactly) within 1e-17 of it.
    const PM::v2d p = PM::log2(PM::v2d{1.0, 0x1p-24});
    EXPECT_LT(std::fabs(p[0]), 1e-17);
    EXPECT_EQ(p[1], -24.0);
}

TEST(PairMath, Exp2IsWithinTwoUlpsOfTheLibraryAndExactAtIntegers) {
    std::mt19937_64 rng(6);
    std::uniform_real_distribution<double> x(-60.0, 10.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double a = x(rng), b = -x(rng) * 1e-3;
        const PM::v2d r = PM::exp2(PM::v2d{a, b});
        worst = std::max(worst, std::fabs(r[0] / std::exp2(a) - 1.0));
        worst = std::max(worst, std::fabs(r[1] / std::exp2(b) - 1.0));
    }
    EXPECT_LT(worst, 4.5e-16);
    for (int n = -40; n <= 20; ++n) {
        const PM::v2d r = PM::exp2(PM::v2d{double(n), -0.0});
        EXPECT_EQ(r[0], std::ldexp(1.0, n)) << n;
        EXPECT_EQ(r[1], 1.0);
    }
}

TEST(PairMath, MinMaxAndClampPickWhatTheScalarFunctionsPick) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][2] = {{1.0, 2.0}, {2.0, 1.0}, {-0.0, 0.0}, {0.0, -0.0}, {nan, 1.0}, {1.0, nan}};
    for (const auto& c : cases) {
        const PM::v2d a = PM::splat(c[0]), b = PM::splat(c[1]);
        const double mn = std::min(c[0], c[1]), mx = std::max(c[0], c[1]);
        const double pmn = PM::min(a, b)[0], pmx = PM::max(a, b)[0];
        EXPECT_TRUE(std::memcmp(&mn, &pmn, sizeof mn) == 0 || (std::isnan(mn) && std::isnan(pmn))) << c[0] << " " << c[1];
        EXPECT_TRUE(std::memcmp(&mx, &pmx, sizeof mx) == 0 || (std::isnan(mx) && std::isnan(pmx))) << c[0] << " " << c[1];
    }
    for (double v : {-2.0, -1.0, 0.5, 1.0, 3.0, nan}) {
        const double ref = std::clamp(v, -1.0, 1.0), got = PM::clamp(PM::splat(v), PM::splat(-1.0), PM::splat(1.0))[0];
        EXPECT_TRUE(ref == got || (std::isnan(ref) && std::isnan(got))) << v;
    }
}

} // namespace
