// Audio through the whole instrument path (host entry, instrument, component, DSP object):
// transparent at the defaults, and the response of a boosted band matches the core's design.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "EqInstance.h"
#include "G_EQ_DSP.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::DSP::CSL::G_EQ;

namespace {

constexpr double kPi = 3.141592653589793;

// Pink noise (white noise through a three-pole economy filter), fixed seed.
std::vector<float> pinkNoise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    float b0 = 0, b1 = 0, b2 = 0;
    for (float& x : v) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        const float w = float(seed) / 2147483648.0f - 1.0f;
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        x = 0.05f * (b0 + b1 + b2 + w * 0.1848f);
    }
    return v;
}

// Runs whole signals through the instance in host blocks of the given sizes, cycling.
void processAll(EqInstance& eq, std::vector<float>& inL, std::vector<float>& inR, std::vector<float>& outL,
                std::vector<float>& outR, const std::vector<int>& blocks) {
    outL.assign(inL.size(), 0.f);
    outR.assign(inR.size(), 0.f);
    size_t pos = 0;
    for (size_t k = 0; pos < inL.size(); ++k) {
        const int n = int(std::min<size_t>(size_t(blocks[k % blocks.size()]), inL.size() - pos));
        eq.process(inL.data() + pos, inR.data() + pos, outL.data() + pos, outR.data() + pos, n);
        pos += size_t(n);
    }
}

// The stages the core runs in its current mode, in order (high-pass, low-pass, HF, HMF, LMF,
// LF); a shelving band in bank G is a cascade of sections, in bank E one.
std::vector<int> activeStages(const G_EQ& core) {
    const unsigned int m = core.currentMode();
    const bool e = (m & G_EQ::eModeBankE) != 0;
    std::vector<int> s;
    if (m & G_EQ::eModeHPF) s.insert(s.end(), {9, 10});
    if (m & G_EQ::eModeLPF) s.insert(s.end(), {11, 12});
    if (m & G_EQ::eModeHFPeak) s.push_back(0);
    else if (e) s.push_back(1);
    else s.insert(s.end(), {1, 2});
    s.insert(s.end(), {3, 4});
    if (m & G_EQ::eModeLFPeak) s.push_back(5);
    else if (e) s.push_back(6);
    else s.insert(s.end(), {6, 7, 8});
    return s;
}

// Magnitude of the designed cascade at f, from the core's coefficients.
double designedGain(const G_EQ& core, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h = 1.0;
    for (int st : activeStages(core)) {
        const auto& b = core.getBiquad(st, 0);
        h *= (b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2);
    }
    return std::abs(h) * core.getOutputGain();
}

// Amplitude of the component at bin k of an n-frame window (the sine sits exactly on a bin).
double amplitudeAtBin(const float* y, size_t n, size_t k) {
    double s = 0, c = 0;
    for (size_t i = 0; i < n; ++i) {
        const double ph = 2.0 * kPi * double(k) * double(i) / double(n);
        s += y[i] * std::sin(ph);
        c += y[i] * std::cos(ph);
    }
    return 2.0 * std::hypot(s, c) / double(n);
}

}  // namespace

TEST(Audio, PinkNoiseAtTheDefaultsComesOutUnchanged) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start(44100.f, 512);
    auto inL = pinkNoise(44100, 0x1234567u), inR = pinkNoise(44100, 0x7654321u);
    const auto refL = inL, refR = inR;
    std::vector<float> outL, outR;
    processAll(eq, inL, inR, outL, outR, {300, 512, 37, 128, 1, 1000});
    EXPECT_EQ(inL, refL);  // the host's inputs are not written
    double worst = 0;
    for (size_t i = 0; i < inL.size(); ++i) {
        worst = std::max(worst, double(std::fabs(outL[i] - refL[i])));
        worst = std::max(worst, double(std::fabs(outR[i] - refR[i])));
    }
    EXPECT_LT(worst, 1e-6);  // float rounding of samples below 0.5
}

TEST(Audio, BoostedBandResponseMatchesTheCoreDesign) {
    const double fs = 44100.0;
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start(float(fs), 512);
    eq.setParameter(4, 0.8f);   // LMF Gain +12 dB
    eq.setParameter(5, 0.5f);   // LMF Freq (632 Hz)
    eq.setParameter(6, 0.7f);   // LMF Q
    eq.setParameter(12, 0.3f);  // HF Gain -8 dB (shelf)
    const size_t settle = 16384, window = 32768;
    // Bins near 100 Hz, 400 Hz, 632 Hz, 2 kHz and 9 kHz.
    for (size_t bin : {74u, 297u, 470u, 1486u, 6687u}) {
        const double f = double(bin) * fs / double(window);
        SCOPED_TRACE(f);
        std::vector<float> x(settle + window);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(0.25 * std::sin(2.0 * kPi * f * double(i) / fs));
        std::vector<float> xr = x, yl, yr;
        processAll(eq, x, xr, yl, yr, {512});
        const double measured = amplitudeAtBin(yl.data() + settle, window, bin) / 0.25;
        const double designed = designedGain(eq.core(), f, fs);
        EXPECT_NEAR(20 * std::log10(measured), 20 * std::log10(designed), 0.01);
        EXPECT_NEAR(amplitudeAtBin(yr.data() + settle, window, bin) / 0.25, measured, 1e-6);
    }
    // The boost is really there: near +12 dB at the band's centre, flat far below it.
    EXPECT_GT(20 * std::log10(designedGain(eq.core(), 632.0, fs)), 9.0);
    EXPECT_NEAR(20 * std::log10(designedGain(eq.core(), 20.0, fs)), 0.0, 0.5);
}
