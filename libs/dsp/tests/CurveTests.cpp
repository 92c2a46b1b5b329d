/*
 * Checks how a 0..1 control position becomes an actual value, through 11-knot spline curves or
 * through linear and logarithmic ranges. Each test sets a curve or range on a parameter, moves its
 * position and compares the result with a known or separately computed value. The last test holds
 * the many-lanes spline evaluation to the scalar one.
 */
#include "DspTestUtil.h"
#include "FXParameter_DSP.h"
#include "G_EQ_DSP.h"

#include <gtest/gtest.h>

using ZT::DSP::CSL::FXParameter;
using ZT::DSP::CSL::G_EQ;
using P = FXParameter<11>;

// The knots are float tenths widened to double, so 0.3 as a double is not knot 3 but lies just
// below it.
TEST(Curves, KnotTableHoldsSinglePrecisionTenths) {
    const double expected[11] = {0, 0.10000000149011612, 0.20000000298023224, 0.30000001192092896,
                                 0.4000000059604645, 0.5, 0.6000000238418579, 0.699999988079071,
                                 0.800000011920929, 0.8999999761581421, 1.0};
    for (int k = 0; k < 11; ++k) EXPECT_EQ(P::s_fNormValues[k], expected[k]) << k;
}

TEST(Curves, SplineMatchesAnIndependentClampedNaturalSpline) {
    for (const double* table : G_EQ::s_aAllTables) {
        P p;
        p.setCurve(table);
        for (int i = 0; i <= 100; ++i) {
            p.value = i / 100.0;
            const double ref = dsptest::curve(table, i / 100.0);
            // The tolerance grows with the value: at 20.5 it is about 2.2e-8.
            EXPECT_NEAR(p.getCurrentActualValue(), ref, 1e-9 * (1 + std::fabs(ref)));
        }
    }
}

TEST(Curves, CurveValuesAtKnotsAndEnds) {
    P p;
    p.setCurve(G_EQ::HF_Gain_Curve_G);
    p.value = 0.5;
    EXPECT_EQ(p.getCurrentActualValue(), 0.0);
    p.value = 1.0;
    EXPECT_EQ(p.getCurrentActualValue(), 20.5);
    p.value = P::s_fNormValues[3];
    // Reads the position from the knot table, since a literal 0.3 would miss the knot slightly.
    EXPECT_NEAR(p.getCurrentActualValue(), -6.0, 1e-12);
    // Outside 0..1 a curve holds its end values.
    p.value = -0.3;
    EXPECT_EQ(p.getCurrentActualValue(), -20.5);
    p.value = 7;
    EXPECT_EQ(p.getCurrentActualValue(), 20.5);
    // Zero slope at the first knot: the curve leaves -20.5 to second order.
    p.value = 1e-4;
    EXPECT_NEAR(p.getCurrentActualValue(), -20.5, 1e-5);
}

// Ranges do not hold their ends as curves do: 1.5 on -20..20 gives -20 + 1.5 * 40 = 40. A
// logarithmic range may also run downwards.
TEST(Curves, LinearAndLogarithmicRangesExtrapolate) {
    P p;
    p.setRange(50000, 3000, true);
    p.value = 0;
    EXPECT_NEAR(p.getCurrentActualValue(), 50000, 1e-9);
    p.value = 1;
    EXPECT_NEAR(p.getCurrentActualValue(), 3000, 1e-9);
    p.setRange(-20, 20, false);
    p.value = 1.5;
    EXPECT_NEAR(p.getCurrentActualValue(), 40, 1e-12);
}

TEST(Curves, DisplayTableAndUnityToNat) {
    EXPECT_EQ(G_EQ::UnityToNat(G_EQ::HMF_Q, 0.5f), 1.6f);
    EXPECT_NEAR(G_EQ::UnityToNat(G_EQ::LMF_Q, 0.0f), 0.7f, 1e-7);
    EXPECT_EQ(G_EQ::UnityToNat(G_EQ::HMF_Q, 1.0f), 2.5f);
    // This and the next limit are floats widened to double, hence the long literals for an exact
    // comparison.
    EXPECT_EQ(G_EQ::sDummyFXParam[G_EQ::LMF_Freq].min, 199.9600067138672);
    EXPECT_EQ(G_EQ::sDummyFXParam[G_EQ::LF_Freq].min, 40.02000045776367);
    EXPECT_EQ(G_EQ::sDummyFXParam[G_EQ::HF_Mode].value, 0.0);
    EXPECT_EQ(G_EQ::sDummyFXParam[G_EQ::HPF_On].max, 1.0);
    EXPECT_TRUE(G_EQ::sDummyFXParam[G_EQ::HF_Gain].useCurve);
    // Halfway along a logarithmic range lies the geometric mean, here about 5745.
    EXPECT_NEAR(G_EQ::UnityToNat(G_EQ::HF_Freq, 0.5f), std::sqrt(1500.0 * 22000.0), 0.01);
    // An id outside the enum's parameters must yield 0.
    EXPECT_EQ(G_EQ::UnityToNat(static_cast<G_EQ::eParameters>(40), 0.5f), 0.0f);
}

#include "SplineLanes_DSP.h"

#include <cmath>
#include <random>

// The lanes' evaluation is the scalar one bit for bit, clamped or not: positions inside, at and
// either side of the knots, far outside and NaN, spread over the intervals or all in one, over
// every table.
TEST(Curves, SplineInLanesEqualsTheScalarEvaluation) {
    namespace LM = ZT::DSP::CSL::LaneMath;
    // The fixed seed gives the same positions on every run, so a failure can be repeated.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> d(-0.3, 1.3);
    for (const double* table : G_EQ::s_aAllTables) {
        P p;
        p.setCurve(table);
        for (int i = 0; i < 40; ++i) {
            double t[LM::kLanes];
            // Odd rounds: positions of one interval, as a ramp's frames mostly are.
            for (int l = 0; l < LM::kLanes; ++l) t[l] = i % 2 ? 0.42 + 0.001 * l + 0.05 * (i % 7) : d(rng);
            // Writes up to t[6], so this needs at least seven lanes.
            if (i == 0) t[1] = P::s_fNormValues[3], t[2] = P::s_fNormValues[9], t[3] = NAN, t[4] = 1.0, t[5] = 0.0, t[6] = 50.0;
            for (bool clamped : {false, true}) {
                const LM::vd v = ZT::DSP::CSL::evaluateLanes(p.curve, LM::load(t), clamped);
                for (int l = 0; l < LM::kLanes; ++l) {
                    const double ref = clamped ? p.curve.evaluateClamped(t[l]) : p.curve.evaluate(t[l]);
                    // NaN never compares equal, even to itself, so it needs its own check.
                    if (std::isnan(ref))
                        EXPECT_TRUE(std::isnan(v[l])) << t[l];
                    else
                        EXPECT_EQ(v[l], ref) << t[l] << (clamped ? " clamped" : "");
                }
            }
        }
    }
}
