#include "BiquadCascade_DSP.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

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

// The widest path by the processor's own feature bits, read apart from the library: AVX2 and
// AVX-512F from CPUID leaf 7, and whether the system saves their registers (XCR0: the AVX state,
// and the opmask and upper ZMM state).
BiquadCascade::Path widestByFeatureBits() {
    using Path = BiquadCascade::Path;
#if defined(__x86_64__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return Path::eBaseline;
    unsigned int lo = 0, hi = 0;
    asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    const unsigned long long xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return Path::eBaseline;
    if (!(b & bit_AVX2) || (xcr0 & 0x6) != 0x6) return Path::eBaseline;
    if (!(b & bit_AVX512F) || (xcr0 & 0xe6) != 0xe6) return Path::eAVX2;
    return Path::eAVX512;
#else
    return Path::eBaseline;
#endif
}

// The path that ZT_CASCADE_PATH narrows the choice to, or the widest.
BiquadCascade::Path expectedChoice() {
    const BiquadCascade::Path widest = widestByFeatureBits();
    if (const char* asked = std::getenv("ZT_CASCADE_PATH"))
        for (BiquadCascade::Path p : BiquadCascade::kPaths)
            if (std::string_view(asked) == BiquadCascade::nameOf(p) && p < widest) return p;
    return widest;
}

} // namespace

// Every path the processor runs, each its own code for whole calls, and apply(), which hands
// each call to the path it picks for that count and length (short calls to narrower paths); every
// count of sections, block lengths too short for the staggered pass, around the picks' thresholds,
// shorter and longer than the chunks that passes hand each other, in place and not: the same
// outputs bit for bit, and histories that carry on across calls, whichever path ran the last.
TEST(BiquadCascade, EqualsTheDifferenceEquationsInDoubleBitForBitOnEveryPath) {
    std::vector<std::pair<const char*, BiquadCascade::Path>> cases;
    for (BiquadCascade::Path path : BiquadCascade::kPaths)
        if (BiquadCascade::runs(path)) cases.push_back({BiquadCascade::nameOf(path), path});
    // Every path the feature bits allow is checked, not only the baseline.
    ASSERT_EQ(cases.size(), size_t(widestByFeatureBits()) + 1);
    cases.push_back({"apply()", BiquadCascade::path()});
    for (size_t c = 0; c < cases.size(); ++c) {
        const bool dispatched = c + 1 == cases.size();
        const BiquadCascade::Path path = cases[c].second;
    for (int count = 1; count <= BiquadCascade::kMaxSections; ++count) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << cases[c].first << ", " << count << " sections, in place " << inPlace);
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
            for (unsigned int n : {1u, 5u, 23u, 24u, 130u, 2u, 3u, 7u, 64u, 65u, 10u, 11u, 12u, 13u, 47u, 48u, 340u}) {
                n = unsigned(std::min<size_t>(n, total - pos));
                const float* inLn = (inPlace ? workL : inL).data() + pos;
                const float* inRn = (inPlace ? workR : inR).data() + pos;
                float* outLn = (inPlace ? workL : outL).data() + pos;
                float* outRn = (inPlace ? workR : outR).data() + pos;
                if (dispatched)
                    BiquadCascade::apply(inLn, inRn, outLn, outRn, pl.data(), pr.data(), count, n);
                else
                    BiquadCascade::applyOn(path, inLn, inRn, outLn, outRn, pl.data(), pr.data(), count, n);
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
}

// The library's choice is the widest path the processor's feature bits allow, or the narrower
// one ZT_CASCADE_PATH asks for, and it runs exactly the paths up to that widest. Where the
// processor is known (an emulated one), ZT_TEST_WIDEST_PATH names the widest it has.
TEST(BiquadCascade, TakesTheWidestPathTheProcessorRuns) {
    const BiquadCascade::Path widest = widestByFeatureBits();
    if (const char* named = std::getenv("ZT_TEST_WIDEST_PATH")) {
        EXPECT_STREQ(BiquadCascade::nameOf(widest), named);
    }
    for (BiquadCascade::Path p : BiquadCascade::kPaths)
        EXPECT_EQ(BiquadCascade::runs(p), p <= widest) << BiquadCascade::nameOf(p);
    EXPECT_EQ(BiquadCascade::nameOf(BiquadCascade::path()), std::string_view(BiquadCascade::nameOf(expectedChoice())));
}

// Every call apply() hands on goes to a path the processor runs, never wider than the choice:
// a short call's pick on a processor or a ZT_CASCADE_PATH without the wider paths.
TEST(BiquadCascade, HandsEachCallToAPathNoWiderThanTheChoice) {
    const BiquadCascade::Path chosen = BiquadCascade::path();
    for (int count = 1; count <= BiquadCascade::kMaxSections; ++count)
        for (unsigned int frames = 1; frames <= 600; ++frames) {
            const BiquadCascade::Path p = BiquadCascade::pathFor(count, frames);
            ASSERT_LE(int(p), int(chosen)) << count << " sections, " << frames << " frames";
            ASSERT_TRUE(BiquadCascade::runs(p)) << count << " sections, " << frames << " frames";
        }
}
