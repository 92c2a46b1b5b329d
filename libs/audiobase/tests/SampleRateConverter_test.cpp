#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AudioBlockArray_AB.h"
#include "SampleRateConverter_AB.h"

using namespace ZT::AB;
using Q = SampleRateConverter::eQuality;

namespace {

struct Fit {
    double gain;         // amplitude of the output at the expected frequency / input amplitude
    double residualDb;   // everything else, relative to the input amplitude
    double rmsDb;        // whole output, relative to the input amplitude
};

// Streams a sine of freq Hz through the converter in host blocks of 256 frames, then fits
// sin and cos at freq (output rate) to the settled output by least squares.
Fit runSine(float inRate, float outRate, double freq, Q q = SampleRateConverter::eQuality2) {
    SampleRateConverter src;
    src.init(inRate, outRate, 1, q);
    AudioBlockArray in, out;
    in.m_blocks.push_back(new AudioBlock());
    out.m_blocks.push_back(new AudioBlock());
    in[0]->allocateBuffers(1, 256);
    out[0]->allocateBuffers(1, 4096);
    std::vector<double> y;
    uint64_t n = 0;
    const int blocks = int(inRate / 256.f);  // about one second
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 256; ++i, ++n) in[0]->getChannel(0)[i] = float(std::sin(2 * std::numbers::pi * freq * double(n) / inRate));
        in.m_iFrames = 256;
        in[0]->setFrames(256);
        out.m_iFrames = src.getFramesOut(256);
        out[0]->setFrames(out.m_iFrames);
        src.convert(in, out);
        for (uint32_t i = 0; i < out.m_iFrames; ++i) y.push_back(out[0]->getChannel(0)[i]);
    }
    // Skip the filter's settling, fit the rest.
    const size_t skip = size_t(outRate / 10);
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = skip; i < y.size(); ++i) {
        const double w = 2 * std::numbers::pi * freq * double(i) / outRate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, ys += y[i] * s, yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, bb = (yc * ss - ys * sc) / det;
    double res = 0, tot = 0;
    for (size_t i = skip; i < y.size(); ++i) {
        const double w = 2 * std::numbers::pi * freq * double(i) / outRate;
        const double e = y[i] - a * std::sin(w) - bb * std::cos(w);
        res += e * e, tot += y[i] * y[i];
    }
    const double m = double(y.size() - skip);
    // A unit sine has an RMS of 1/sqrt(2).
    return {std::hypot(a, bb), 20 * std::log10(std::sqrt(res / m) * std::sqrt(2.0) + 1e-12),
            20 * std::log10(std::sqrt(tot / m) * std::sqrt(2.0) + 1e-12)};
}

}  // namespace

TEST(SampleRateConverter, ChoosesTheKindByTheRatio) {
    struct Case {
        float in, out;
        SampleRateConverter::eKind kind;
        uint32_t factor;
    } cases[] = {
        {44100, 44100, SampleRateConverter::eBypass, 1},    {44100, 88200, SampleRateConverter::eDouble, 2},
        {44100, 176400, SampleRateConverter::eIntegerUp, 4}, {88200, 44100, SampleRateConverter::eHalf, 2},
        {48000, 16000, SampleRateConverter::eIntegerDown, 3}, {44100, 48000, SampleRateConverter::eGeneric, 1},
        {96000, 44100, SampleRateConverter::eGeneric, 1},
    };
    for (const auto& c : cases) {
        SampleRateConverter src;
        src.init(c.in, c.out, 2, SampleRateConverter::eQuality2);
        EXPECT_EQ(src.getKind(), c.kind) << c.in << " -> " << c.out;
        EXPECT_EQ(src.getFactor(), c.factor) << c.in << " -> " << c.out;
    }
}

TEST(SampleRateConverter, FramesOutFollowTheRatio) {
    SampleRateConverter up, down, gen;
    up.init(44100, 88200, 1, SampleRateConverter::eQuality2);
    down.init(48000, 16000, 1, SampleRateConverter::eQuality2);
    gen.init(44100, 48000, 1, SampleRateConverter::eQuality2);
    EXPECT_EQ(up.getFramesOut(512), 1024u);
    EXPECT_EQ(down.getFramesOut(512), 171u);  // ceil(512 / 3)
    EXPECT_EQ(gen.getFramesOut(441), 480u);
    // Over many blocks the generic converter produces exactly the ratio.
    uint64_t total = 0;
    for (int i = 0; i < 100; ++i) {
        const uint32_t n = gen.getFramesOut(512);
        gen.updateStatus(512, n);
        total += n;
    }
    EXPECT_NEAR(double(total), 51200.0 * 48000 / 44100, 1.0);
}

TEST(SampleRateConverter, PrototypeWindowIsKaiserEight) {
    EXPECT_NEAR(SampleRateConverter::besselI0(8.0), 427.5641467788136, 427.56 * 2e-7);
    EXPECT_NEAR(SampleRateConverter::besselI0(1.0), 1.2660658777520082, 1e-7);
    EXPECT_DOUBLE_EQ(SampleRateConverter::kaiser8(0.0), SampleRateConverter::besselI0(8.0) / 427.5641467788136);
    EXPECT_NEAR(SampleRateConverter::kaiser8(8.0), 1.0 / 427.5641467788136, 1e-12);
}

TEST(SampleRateConverter, KernelsInterpolateAndVanishAtTheirEdges) {
    for (Q q : {SampleRateConverter::eQuality0, SampleRateConverter::eQuality1, SampleRateConverter::eQuality2}) {
        EXPECT_NEAR(SampleRateConverter::kernel(q, 0.0), 1.0, 1e-6);
        // The tabled coefficients carry six or seven digits.
        for (double a = 1.0; a <= 4.0; a += 1.0) EXPECT_NEAR(SampleRateConverter::kernel(q, a), 0.0, 1e-5) << q << " " << a;
        // A constant stays a constant: the taps at any fraction sum to 1.
        for (double f : {0.25, 0.5, 0.8}) {
            double sum = 0;
            for (int k = -4; k <= 4; ++k) sum += SampleRateConverter::kernel(q, std::fabs(f - k));
            EXPECT_NEAR(sum, 1.0, 1e-4) << q << " " << f;
        }
    }
}

// Gain and everything-else of a 1 kHz sine through every kind.
TEST(SampleRateConverter, PassesASineAtUnityGainInEveryKind) {
    struct Case {
        float in, out;
        double maxGainErrorDb, maxResidualDb;
    } cases[] = {
        {44100, 88200, 0.01, -70},   // double
        {44100, 132300, 0.01, -70},  // integer up
        {88200, 44100, 0.01, -70},   // half
        {48000, 16000, 0.01, -70},   // integer down
        {44100, 48000, 0.05, -60},   // generic up
        {48000, 44100, 0.05, -60},   // generic down
    };
    for (const auto& c : cases) {
        const Fit f = runSine(c.in, c.out, 1000.0);
        EXPECT_LT(std::fabs(20 * std::log10(f.gain)), c.maxGainErrorDb) << c.in << " -> " << c.out;
        EXPECT_LT(f.residualDb, c.maxResidualDb) << c.in << " -> " << c.out;
    }
}

// A sine above the output's Nyquist frequency must not fold back into the band.
TEST(SampleRateConverter, RejectsWhatWouldAlias) {
    struct Case {
        float in, out;
        double freq, maxDb;
    } cases[] = {
        {88200, 44100, 40000, -70},  // would fold to 4.1 kHz
        {48000, 16000, 14000, -70},  // would fold to 2 kHz
        {96000, 44100, 40000, -20},  // generic: the stretched kernel filters, with less depth
    };
    for (const auto& c : cases) {
        const Fit f = runSine(c.in, c.out, c.freq);
        EXPECT_LT(f.rmsDb, c.maxDb) << c.in << " -> " << c.out << " at " << c.freq;
    }
}

TEST(SampleRateConverter, UpSamplingSuppressesImages) {
    // 1 kHz at 44.1 kHz doubled: an image would sit at 43.1 kHz; the fit residual holds it.
    EXPECT_LT(runSine(44100, 88200, 1000.0).residualDb, -70);
    EXPECT_LT(runSine(44100, 88200, 10000.0).residualDb, -60);
}

TEST(SampleRateConverter, BypassCopiesBitExactly) {
    SampleRateConverter src;
    src.init(48000, 48000, 2, SampleRateConverter::eQuality2);
    AudioBlockArray in, out;
    in.m_blocks.push_back(new AudioBlock());
    out.m_blocks.push_back(new AudioBlock());
    in[0]->allocateBuffers(2, 64);
    out[0]->allocateBuffers(2, 64);
    for (int i = 0; i < 64; ++i) in[0]->getChannel(0)[i] = float(i) * 0.1f, in[0]->getChannel(1)[i] = -float(i);
    in.m_iFrames = out.m_iFrames = 64;
    src.convert(in, out);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(out[0]->getChannel(0)[i], in[0]->getChannel(0)[i]);
        EXPECT_EQ(out[0]->getChannel(1)[i], in[0]->getChannel(1)[i]);
    }
}

TEST(SampleRateConverter, AllDisconnectedInputsWriteNothingAndAdvanceTheTimingOnly) {
    SampleRateConverter src;
    src.init(44100, 48000, 1, SampleRateConverter::eQuality2);
    AudioBlockArray in, out;
    in.m_blocks.push_back(new AudioBlock());
    out.m_blocks.push_back(new AudioBlock());
    in[0]->allocateBuffers(1, 441);
    out[0]->allocateBuffers(1, 480);
    std::fill_n(out[0]->getChannel(0), 480, 5.f);
    in[0]->applyMask(0xFFFFFFFFu);
    in.m_iFrames = 441;
    out.m_iFrames = 400;
    src.convert(in, out);
    EXPECT_EQ(out[0]->getChannel(0)[0], 5.f);
    EXPECT_EQ(out[0]->getChannel(0)[399], 5.f);
    // 400 outputs consumed floor(400 x 44100 / 48000) = 367 of the 441 inputs.
    EXPECT_EQ(src.getPhase(), 1 + 367 - 441);
}
