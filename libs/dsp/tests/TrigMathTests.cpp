// The designs' tangent and arc tangent against the C library over every range the equaliser's
// designs use them on (half angles up to the Nyquist frequency, the bandwidth iteration's
// arguments), and their handling of the arguments the reductions leave to the library.
#include "TrigMath_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace TM = ZT::DSP::CSL::TrigMath;

namespace {

double relative(double a, double ref) { return std::fabs(a - ref) / std::max(std::fabs(ref), 1e-300); }

TEST(TrigMath, TanAndCotAreWithinAFewUlpsOfTheLibrary) {
    std::mt19937_64 rng(7);
    // Design angles (0 .. pi/2), both signs and several periods, and tiny arguments.
    const double ranges[][2] = {{0.0, 1.5707963}, {-1.5707963, 0.0}, {-20.0, 20.0}, {-1e-6, 1e-6}, {1.0, 99999.0}};
    for (const auto& r : ranges) {
        std::uniform_real_distribution<double> d(r[0], r[1]);
        double worst = 0.0, worstCot = 0.0;
        for (int i = 0; i < 200000; ++i) {
            const double x = d(rng);
            worst = std::max(worst, relative(TM::tan(x), std::tan(x)));
            worstCot = std::max(worstCot, relative(TM::cot(x), 1.0 / std::tan(x)));
        }
        EXPECT_LT(worst, 1e-15) << r[0] << " .. " << r[1];
        EXPECT_LT(worstCot, 1e-15) << r[0] << " .. " << r[1];
    }
    // Near the poles the cotangent branch keeps its relative accuracy.
    for (double eps : {1e-3, 1e-6, 1e-9}) {
        const double x = 1.5707963267948966 - eps;
        EXPECT_LT(relative(TM::tan(x), std::tan(x)), 1e-12) << eps;
        EXPECT_LT(relative(TM::tan(-x), std::tan(-x)), 1e-12) << eps;
    }
    // Either side of the shortcut for 0 .. pi/4.
    for (double x : {0.78539816339744827, 0.78539816339744839, 0.7853981633974485, -1e-300})
        EXPECT_LT(relative(TM::tan(x), std::tan(x)), 1e-15) << x;
    EXPECT_EQ(TM::tan(0.0), 0.0);
}

TEST(TrigMath, AtanIsWithinAFewUlpsOfTheLibrary) {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    double worst = 0.0;
    for (int i = 0; i < 400000; ++i) {
        const double x = std::exp2(exponent(rng)) * (i % 2 ? 1.0 : -1.0);
        worst = std::max(worst, relative(TM::atan(x), std::atan(x)));
    }
    EXPECT_LT(worst, 1e-15);
    // Around the table's knots and the switch to the reciprocal.
    for (int k = 0; k <= 32; ++k)
        for (double d : {-1e-12, 0.0, 1e-12}) {
            const double x = k / 16.0 + d;
            EXPECT_LT(relative(TM::atan(x), std::atan(x)), 1e-15) << x;
        }
    EXPECT_EQ(TM::atan(0.0), 0.0);
}

TEST(TrigMath, ArgumentsOutsideTheReductionsGiveWhatTheLibraryGives) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(TM::atan(inf), std::atan(inf));
    EXPECT_EQ(TM::atan(-inf), std::atan(-inf));
    EXPECT_EQ(TM::atan(1e308), std::atan(1e308));
    EXPECT_TRUE(std::isnan(TM::atan(nan)));
    EXPECT_EQ(TM::tan(1e10), std::tan(1e10));
    EXPECT_EQ(TM::cot(1e10), 1.0 / std::tan(1e10));
    EXPECT_TRUE(std::isnan(TM::tan(inf)));
    EXPECT_TRUE(std::isnan(TM::tan(nan)));
}

} // namespace

#include "LaneMath_DSP.h"

namespace {

namespace LM = ZT::DSP::CSL::LaneMath;
namespace PM = ZT::DSP::CSL::PairMath;

// The lane functions are the scalar ones bit for bit on every lane: arguments either side of the
// tangent's shortcut and its reductions, of the arc tangent's switch to the reciprocal, both signs.
TEST(LaneMath, EveryLaneIsTheScalarFunctionBitForBit) {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> angle(-30.0, 30.0), exponent(-20.0, 20.0), power(-900.0, 900.0);
    for (int i = 0; i < 20000; ++i) {
        double a[LM::kLanes], r[LM::kLanes], p[LM::kLanes];
        for (int l = 0; l < LM::kLanes; ++l) {
            a[l] = (i % 4 == 0 && l == 0) ? 0.78539816339744830962 : angle(rng);
            r[l] = std::exp2(exponent(rng)) * (l % 2 ? -1.0 : 1.0);
            p[l] = power(rng);
        }
        const LM::vd ta = LM::tan(LM::load(a)), ca = LM::cot(LM::load(a)), at = LM::atan(LM::load(r));
        const LM::vd lg = LM::log2(LM::abs(LM::load(r))), ex = LM::exp2(LM::load(p));
        for (int l = 0; l < LM::kLanes; ++l) {
            ASSERT_EQ(ta[l], TM::tan(a[l])) << a[l];
            ASSERT_EQ(ca[l], TM::cot(a[l])) << a[l];
            ASSERT_EQ(at[l], TM::atan(r[l])) << r[l];
            ASSERT_EQ(lg[l], PM::log2(PM::splat(std::fabs(r[l])))[0]) << r[l];
            ASSERT_EQ(ex[l], PM::exp2(PM::splat(p[l]))[0]) << p[l];
        }
    }
}

} // namespace
