#pragma once
// Shared helpers of the dynamics, bus-compressor, meter and sidechain tests.

#include "FloatEnv_GP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dyntest {

constexpr double kPi = 3.14159265358979323846;

inline double dB(double gain) { return 20.0 * std::log10(gain); }
inline double fromDb(double dB) { return std::pow(10.0, dB / 20.0); }

// Every test runs with the audio thread's floating-point set-up (flush-to-zero).
class AudioThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ZT::GP::FloatEnvReset(); }

private:
    ZT::GP::FloatEnvSaver m_saver;
};

// Frames until |x[i] - from| first reaches 63.2 % of |to - from|.
inline long framesTo63(const std::vector<double>& x, double from, double to) {
    const double goal = (1.0 - std::exp(-1.0)) * std::fabs(to - from);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i] - from) >= goal) return static_cast<long>(i);
    return -1;
}

inline std::vector<float> dc(double level, std::size_t n) { return std::vector<float>(n, static_cast<float>(level)); }

// Runs the input channels through a core in 128-frame blocks; returns `outs` output channels.
template <class Core>
std::vector<std::vector<float>> runBlocks(Core& core, std::vector<std::vector<float>> in, unsigned int outs) {
    const std::size_t n = in[0].size();
    std::vector<std::vector<float>> out(outs, std::vector<float>(n));
    for (std::size_t pos = 0; pos < n; pos += 128) {
        const unsigned int len = static_cast<unsigned int>(std::min<std::size_t>(128, n - pos));
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (auto& ch : in) ip.push_back(&ch[pos]);
        for (auto& ch : out) op.push_back(&ch[pos]);
        core.processAudio(ip.data(), op.data(), len, nullptr, 0);
    }
    return out;
}

// 64-bit FNV-1a over the bit patterns of the samples.
inline std::uint64_t hashSamples(const std::vector<float>& v, std::uint64_t h = 14695981039346656037ull) {
    for (float f : v) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Fixed program material for the golden runs: a 220 Hz tone with a 3 Hz level swing between
// about -50 and 0 dBFS, a slightly detuned second channel, and a 60 Hz sidechain pulse train.
// Built in double from exact integers, so it is the same on every build.
struct GoldenSignal {
    std::vector<float> ch[4];
    explicit GoldenSignal(double rate, double seconds = 1.5) {
        const std::size_t n = static_cast<std::size_t>(rate * seconds);
        for (auto& c : ch) c.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double swing = fromDb(-25.0 + 25.0 * std::sin(2 * kPi * 3.0 * t));
            ch[0][i] = static_cast<float>(swing * std::sin(2 * kPi * 220.0 * t));
            ch[1][i] = static_cast<float>(0.7 * swing * std::sin(2 * kPi * 221.0 * t + 0.5));
            const double pulse = std::fmod(t, 0.25) < 0.1 ? 0.9 : 0.001;
            ch[2][i] = static_cast<float>(pulse * std::sin(2 * kPi * 60.0 * t));
            ch[3][i] = static_cast<float>(pulse * std::cos(2 * kPi * 60.0 * t));
        }
    }
};

} // namespace dyntest
