#include "BiquadCascade_DSP.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

using ZT::DSP::CSL::Biquad;
using ZT::DSP::CSL::BiquadCascade;
using namespace dsptest;

namespace {

// Sections of different kinds, channels unlike, so that a lane or section mixed up shows.
std::vector<Biquad> sections(int count, bool right) {
    std::vector<Biquad> v(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        v[size_t(k)].sampleRate = 48000;
        v[size_t(k)].setPEQ(60.0 * (k + 1) * (right ? 1.7 : 1.0) + 40.0 * k * k, k % 2 ? 9.0 : -7.0, 0.5 + 0.3 * k);
    }
    return v;
}

std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

// Every section's difference equation in double, the older samples' terms first, the signal
// rounded to float once at the end.
float reference(std::vector<Biquad>& s, float in) {
    double x = in;
    for (Biquad& q : s) {
        const double y = (((q.b1 * q.x1 + q.b2 * q.x2) - q.a2 * q.y2) - q.a1 * q.y1) + q.b0 * x;
        q.x2 = q.x1, q.x1 = x, q.y2 = q.y1, q.y1 = y;
        x = y;
    }
    return static_cast<float>(x);
}

} // namespace

// Every path the processor runs, every count of sections, block lengths too short for the
// staggered pass, shorter and longer than the chunks that passes hand each other, in place and
// not: the same outputs bit for bit, and histories that carry on across calls.
TEST(BiquadCascade, EqualsTheDifferenceEquationsInDoubleBitForBitOnEveryPath) {
    int paths = 0;
    for (BiquadCascade::Path path : BiquadCascade::kPaths) {
        if (!BiquadCascade::runs(path)) continue;
        ++paths;
    for (int count = 1; count <= BiquadCascade::kMaxSections; ++count) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << BiquadCascade::nameOf(path) << ", " << count << " sections, in place "
                                            << inPlace);
            std::vector<Biquad> l = sections(count, false), r = sections(count, true);
            std::vector<Biquad> refL = l, refR = r;
            std::vector<Biquad*> pl, pr;
            for (int k = 0; k < count; ++k) pl.push_back(&l[size_t(k)]), pr.push_back(&r[size_t(k)]);
            const size_t total = 700;
            const auto inL = noise(total, 11), inR = noise(total, 12);
            std::vector<float> outL(total), outR(total);
            std::vector<float> workL = inL, workR = inR;
            size_t pos = 0;
            // Blocks no longer than the lead are all edges; one or two frames past it leave the
            // pass between the edges its last iterations only (nine to twelve sections).
            for (unsigned int n : {1u, 5u, 23u, 24u, 130u, 2u, 64u, 65u, 10u, 11u, 12u, 13u, 340u}) {
                n = unsigned(std::min<size_t>(n, total - pos));
                if (inPlace)
                    BiquadCascade::applyOn(path, workL.data() + pos, workR.data() + pos, workL.data() + pos, workR.data() + pos,
                                         pl.data(), pr.data(), count, n);
                else
                    BiquadCascade::applyOn(path, inL.data() + pos, inR.data() + pos, outL.data() + pos, outR.data() + pos,
                                         pl.data(), pr.data(), count, n);
                pos += n;
            }
            ASSERT_EQ(pos, total);
            const std::vector<float>& gotL = inPlace ? workL : outL;
            const std::vector<float>& gotR = inPlace ? workR : outR;
            for (size_t i = 0; i < total; ++i) {
                ASSERT_EQ(gotL[i], reference(refL, inL[i])) << i;
                ASSERT_EQ(gotR[i], reference(refR, inR[i])) << i;
            }
            for (int k = 0; k < count; ++k) {
                EXPECT_EQ(l[size_t(k)].y1, refL[size_t(k)].y1);
                EXPECT_EQ(l[size_t(k)].x2, refL[size_t(k)].x2);
                EXPECT_EQ(r[size_t(k)].y2, refR[size_t(k)].y2);
                EXPECT_EQ(r[size_t(k)].x1, refR[size_t(k)].x1);
            }
        }
    }
    }
    EXPECT_GE(paths, 1);
}

// The path apply() takes is one the processor runs, and no narrower than the widest it runs
// unless ZT_CASCADE_PATH asks for a narrower one. Where the processor is known (an emulated one),
// ZT_TEST_WIDEST_PATH names the path it must take.
TEST(BiquadCascade, TakesTheWidestPathTheProcessorRuns) {
    const BiquadCascade::Path chosen = BiquadCascade::path();
    EXPECT_TRUE(BiquadCascade::runs(chosen));
    if (const char* widest = std::getenv("ZT_TEST_WIDEST_PATH")) {
        EXPECT_STREQ(BiquadCascade::nameOf(chosen), widest);
    }
    if (std::getenv("ZT_CASCADE_PATH") == nullptr)
        for (BiquadCascade::Path p : BiquadCascade::kPaths)
            if (BiquadCascade::runs(p)) {
                EXPECT_GE(static_cast<int>(chosen), static_cast<int>(p)) << BiquadCascade::nameOf(p);
            }
    EXPECT_TRUE(BiquadCascade::runs(BiquadCascade::Path::eBaseline));
}
