#include "DynamicsTestUtil.h"
#include "E_Dynamics_DSP.h"
#include "MirelDynamics_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;
using namespace dyntest;

namespace {

constexpr double kLn5 = 1.6094379124341003;
constexpr float kUnityOutput = 90.0f / 102.0f; // Output at 0 dB

// Settings the tests vary; everything else at the component's defaults, with the output at 0 dB,
// no dry path and the gate/expander range at 0.
struct Settings {
    float ratio = 0.774f, thresh = 1.0f / 3.0f, knee = 0, relMode = 0, atk = 0, rel = 0;
    float range = 0, threshGE = 0.75f, mode = 0, atkGE = 0, relGE = 0.5f;
    float link = 1, sc = 0, output = kUnityOutput, dry = 0, boost = 0;
};

std::unique_ptr<E_Dynamics> makeCore(const Settings& s, float rate = 44100.0f) {
    auto d = std::make_unique<E_Dynamics>();
    const float v[18] = {s.ratio, s.knee, s.thresh, s.relMode, s.atk, s.rel, s.range, s.threshGE, s.mode,
                         s.atkGE, s.relGE, s.link, s.sc, s.output, s.dry, 0, 0, s.boost};
    for (unsigned int i = 0; i < 18; ++i) d->setParameter(i, v[i]);
    d->onInit();
    d->onSetSampleRate(rate, 128);
    return d;
}

// Runs four input channels through the core in 128-frame blocks; returns the two outputs.
std::vector<std::vector<float>> run(E_Dynamics& d, std::vector<std::vector<float>> in) {
    in.resize(4);
    const std::size_t n = in[0].size();
    for (auto& c : in) c.resize(n, 0.0f);
    std::vector<std::vector<float>> out(2, std::vector<float>(n));
    for (std::size_t pos = 0; pos < n; pos += 128) {
        const unsigned int len = static_cast<unsigned int>(std::min<std::size_t>(128, n - pos));
        const float* ip[4] = {&in[0][pos], &in[1][pos], &in[2][pos], &in[3][pos]};
        float* op[2] = {&out[0][pos], &out[1][pos]};
        d.processAudio(ip, op, len, nullptr, 0);
    }
    return out;
}

std::vector<float> dc(double level, std::size_t n) { return std::vector<float>(n, static_cast<float>(level)); }

// The gain computer's over-threshold amount for a steady level (dB), knee half-width k.
double overThreshold(double level, double thr, double k) {
    double o = level - thr;
    if (k > std::fabs(o)) o = (o + k) * (o + k) / (4 * k);
    return std::max(0.0, o);
}

double makeupDb(double a, double b) {
    const double R = 10 * (1 - a), T = 10 * (1 - b);
    const double Q = 2.7 * R / (2.7 + R) + (10 - R);
    return ((10 - R) / Q) * ((10 - T) * Q / (T * (10 - T) + 10 * Q)) * 5.9 + 0.44;
}

class DynamicsCore : public AudioThreadTest {};

TEST_F(DynamicsCore, ComponentDefaultsGiveRatioFourThresholdMinus20AndMakeup1_80dB) {
    auto d = makeCore(Settings{});
    EXPECT_NEAR(d->getParameter(E_Dynamics::Ratio), 4.0, 0.005);
    EXPECT_NEAR(d->getState(0).m_fSlope, 1.0 / 6.0 * 0 + (1.0 / std::pow(6.0, 0.7739999890327454) - 1.0), 1e-12);
    EXPECT_NEAR(d->getState(0).m_fThreshold, -20.0, 1e-5);
    EXPECT_NEAR(d->calculateMakeup(), 1.80, 0.005);
    EXPECT_NEAR(d->getState(1).m_fGEThreshold, -21.5, 1e-9);
    EXPECT_DOUBLE_EQ(d->getState(0).m_fThreshComp, 8.5); // soft knee, exponential release
}

TEST_F(DynamicsCore, ExperimentSine) {
    for (double L = -60; L <= 0; L += 4) {
        Settings s;
        s.ratio = 1.0f;
        s.atk = 1;
        auto d = makeCore(s);
        const std::size_t n = 44100;
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(fromDb(L) * std::sqrt(2.0) * std::sin(2 * kPi * 1000.0 * i / 44100.0));
        auto out = run(*d, {x, x});
        double si = 0, so = 0;
        for (std::size_t i = n / 2; i < n; ++i) si += double(x[i]) * x[i], so += double(out[0][i]) * out[0][i];
        printf("L %6.1f out %8.3f gain %8.3f\n", L, 10*std::log10(so/(n/2)), 10*std::log10(so/si));
    }
}

} // namespace
