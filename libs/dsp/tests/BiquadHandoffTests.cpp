#include "BiquadHandoff_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using ZT::DSP::CSL::Biquad;
using ZT::DSP::CSL::BiquadHandoff;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRate = 48000.0;

// Textbook second-order high-pass (bilinear, q 0.707) at f.
Biquad::Coefficients highPass(double f) {
    const double w = 2.0 * kPi * f / kRate, alpha = std::sin(w) / (2.0 * 0.7071067811865476), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

double tone(double f, long i) { return 0.1 * std::sin(2.0 * kPi * f * static_cast<double>(i) / kRate); }

// Runs `a` until it has settled on the tone, switches it to `to` (handing over or keeping the
// history), and returns the largest difference over `frames` from a section that always had `to`.
double misfitAfterSwitch(const Biquad::Coefficients& from, const Biquad::Coefficients& to, double f, bool handOver,
                         long frames = 2400) {
    Biquad a, b;
    a.setCoefficients(from);
    b.setCoefficients(to);
    long i = 0;
    for (; i < 96000; ++i) a.tick(tone(f, i)), b.tick(tone(f, i));
    a.setCoefficients(to);
    if (handOver) BiquadHandoff::carry(from, a);
    double worst = 0.0;
    for (long end = i + frames; i < end; ++i) worst = std::max(worst, std::fabs(a.tick(tone(f, i)) - b.tick(tone(f, i))));
    return worst;
}

} // namespace

// With its poles kept, a new response is the same filter states mixed differently: the section
// carries on as if it had always had the new coefficients.
TEST(BiquadHandoff, NewMixOfTheSamePolesContinuesWithoutTransient) {
    const Biquad::Coefficients from = highPass(500.0);
    // Same denominator, another numerator (a band-pass-like mix).
    const Biquad::Coefficients to{0.3, 0.1, -0.25, from.a1, from.a2};
    for (double f : {50.0, 1000.0, 11000.0}) {
        SCOPED_TRACE(f);
        EXPECT_LT(misfitAfterSwitch(from, to, f, true), 1e-12);
        EXPECT_GT(misfitAfterSwitch(from, to, f, false), 1e-3);  // the kept history rings
    }
}

// A low corner moved under a high tone: the kept history of past outputs misfits the new poles
// near z = 1, which ring for tens of milliseconds; the handed-over state barely misfits.
TEST(BiquadHandoff, RetunedLowCornerRingsFarLessThanWithTheHistoryKept) {
    // Down, the tone's state at either tuning is nearly empty; up, it grows with the corner.
    const struct {
        double from, to, better;
    } cases[] = {{74.0, 30.0, 100.0}, {30.0, 460.0, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const double kept = misfitAfterSwitch(highPass(c.from), highPass(c.to), 11000.0, false);
        const double handed = misfitAfterSwitch(highPass(c.from), highPass(c.to), 11000.0, true);
        EXPECT_GT(kept, 1e-2);
        EXPECT_LT(handed, kept / c.better);
    }
}

// Nothing to read from a plain gain (its outputs are its inputs scaled), a section without
// feedback needs nothing, and a handover that would not be finite leaves the history alone.
TEST(BiquadHandoff, KeepsTheHistoryWhereThereIsNoStateToCarry) {
    const Biquad::Coefficients gain{2.0, 2.0 * -1.6, 2.0 * 0.7, -1.6, 0.7};
    const Biquad::Coefficients cases[][2] = {
        {gain, highPass(100.0)},
        {highPass(100.0), {0.5, 0.2, 0.1, 0.0, 0.0}},
        {{1.0, 0.0, 0.0, -1.0, 0.0}, highPass(100.0)},  // a pole at z = 1: no state-variable form
    };
    for (const auto& c : cases) {
        Biquad b;
        b.setCoefficients(c[1]);
        b.x1 = 0.1, b.x2 = -0.05, b.y1 = 0.2, b.y2 = -0.1;
        BiquadHandoff::carry(c[0], b);
        EXPECT_EQ(b.y1, 0.2);
        EXPECT_EQ(b.y2, -0.1);
    }
}

// The batch makes, lane for lane, the hand-off one section gets alone: on random sections, and on
// those the hand-off leaves alone (a plain gain, no feedback, a pole at z = 1, non-finite).
TEST(BiquadHandoff, BatchGivesEachSectionsOwnHandoffBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> corner(std::log(20.0), std::log(20000.0));
    std::uniform_real_distribution<double> mix(-2.0, 2.0);
    std::vector<Biquad::Coefficients> before, after;
    for (int i = 0; i < 40; ++i) {
        const Biquad::Coefficients a = highPass(std::exp(corner(rng)));
        const Biquad::Coefficients b = highPass(std::exp(corner(rng)));
        before.push_back(a);
        after.push_back(i % 3 == 0 ? Biquad::Coefficients{mix(rng), mix(rng), mix(rng), b.a1, b.a2} : b);
    }
    const Biquad::Coefficients gain{2.0, 2.0 * -1.6, 2.0 * 0.7, -1.6, 0.7};
    const Biquad::Coefficients odd[][2] = {{gain, highPass(100.0)},
                                           {highPass(100.0), {0.5, 0.2, 0.1, 0.0, 0.0}},
                                           {{1.0, 0.0, 0.0, -1.0, 0.0}, highPass(100.0)},
                                           {highPass(100.0), {NAN, 0.0, 0.0, -1.2, 0.4}},
                                           {{1e308, -1e308, 1e308, -1.9, 0.95}, highPass(50.0)}};
    for (const auto& o : odd) before.push_back(o[0]), after.push_back(o[1]);
    for (size_t first = 0; first < before.size(); first += BiquadHandoff::kBatch) {
        const int n = static_cast<int>(std::min<size_t>(BiquadHandoff::kBatch, before.size() - first));
        BiquadHandoff batch[BiquadHandoff::kBatch];
        BiquadHandoff::makeMany(&before[first], &after[first], n, batch);
        for (int i = 0; i < n; ++i) {
            Biquad one, many;
            one.setCoefficients(after[first + size_t(i)]);
            one.x1 = 0.1, one.x2 = -0.05, one.y1 = 0.2, one.y2 = -0.1;
            many = one;
            BiquadHandoff(before[first + size_t(i)], after[first + size_t(i)]).apply(one);
            batch[i].apply(many);
            EXPECT_TRUE(std::memcmp(&one.y1, &many.y1, sizeof one.y1) == 0 && std::memcmp(&one.y2, &many.y2, sizeof one.y2) == 0)
                << "section " << first + size_t(i) << ": " << one.y1 << " vs " << many.y1;
        }
    }
}

// A shelf near 0 dB whose two poles nearly coincide shows its state-variable states only through
// a nearly singular read-back: handed over, a step of a ten-thousandth rescales the state by
// 1e10. Stepped 300 times in a row, 32 frames apart, on noise, it starts from rest instead, and
// its output stays what the shelf gives (about the input) rather than growing without bound.
TEST(BiquadHandoff, NearlyCoincidentPolesStartFromRestAndStayBoundedOverStepsInARow) {
    const Biquad::Coefficients a{0.99421086, -1.89116164, 0.899322307, -1.89086298, 0.893831831};
    const Biquad::Coefficients b{0.9943861, -1.89130633, 0.899301815, -1.89101661, 0.89397764};
    const auto at = [&](double t) {
        return Biquad::Coefficients{a.b0 + (b.b0 - a.b0) * t, a.b1 + (b.b1 - a.b1) * t, a.b2 + (b.b2 - a.b2) * t,
                                    a.a1 + (b.a1 - a.a1) * t, a.a2 + (b.a2 - a.a2) * t};
    };
    Biquad one;
    one.x1 = 0.1, one.x2 = -0.05, one.y1 = 0.2, one.y2 = -0.1;
    one.setCoefficients(b);
    BiquadHandoff::carry(a, one);
    EXPECT_EQ(one.x1, 0.0);
    EXPECT_EQ(one.y1, 0.0);

    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    Biquad bq;
    bq.setCoefficients(at(0.0));
    double worst = 0.0;
    for (int step = 0; step <= 300; ++step) {
        const Biquad::Coefficients before = bq.coefficients();
        bq.setCoefficients(at(step % 20 / 19.0));
        BiquadHandoff::carry(before, bq);
        for (int i = 0; i < 32; ++i) worst = std::max(worst, std::fabs(bq.tick(u(rng))));
    }
    EXPECT_LT(worst, 2.0);
}
