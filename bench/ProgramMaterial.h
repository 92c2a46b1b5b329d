#pragma once
// Program material for the compressor and equaliser benchmarks: noise bursts, a kick on every
// beat and a steady tone, so that detectors rise and fall and every band has signal. Left and
// right differ. Four seconds, played in a loop.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

struct ProgramMaterial {
    std::vector<float> ch[2];
    std::size_t pos = 0;

    explicit ProgramMaterial(double rate) {
        const std::size_t n = std::size_t(rate) * 4;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (auto& c : ch) c.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double beat = std::fmod(t, 0.5);
            const double kick = 0.7 * std::exp(-beat * 18.0) * std::sin(2.0 * M_PI * 55.0 * beat * (1.0 + 2.0 * std::exp(-beat * 30.0)));
            const bool burst = std::fmod(t, 1.0) > 0.75;
            for (int c = 0; c < 2; ++c) {
                const double tone = 0.2 * std::sin(2.0 * M_PI * (c ? 660.0 : 440.0) * t);
                const double noise = burst ? 0.4 * d(rng) : 0.02 * d(rng);
                ch[c][i] = float(kick + tone + noise);
            }
        }
    }

    // Copies the next `frames` into the first two of `pins` inputs; further inputs (sidechains)
    // get the same pair again.
    void next(float* const* in, int pins, std::size_t frames) {
        if (pos + frames > ch[0].size()) pos = 0;
        for (int p = 0; p < pins; ++p) std::memcpy(in[p], ch[p % 2].data() + pos, sizeof(float) * frames);
        pos += frames;
    }
};
