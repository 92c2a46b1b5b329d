// The bus-compressor core alone, as the product drives it: 4 inputs, 2 outputs, meter link on,
// 48 kHz, 512-frame blocks, on the program material of the VST 2 comparison (a kick on every
// beat, a steady tone, noise bursts; left and right differ), with the audio thread's
// floating-point set-up. One case per branch of the stereo loop: the product's defaults,
// automatic release, link off, and the sidechain on. Time is thread CPU time per stereo frame.
#include "FloatEnv_GP.h"
#include "G_BusComp_DSP.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using ZT::DSP::CSL::G_BusComp;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned int kBlock = 512;

struct Program {
    std::vector<float> ch[2];
    std::size_t pos = 0;
    Program() {
        const std::size_t n = std::size_t(kRate) * 4;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (auto& c : ch) c.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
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
};

double threadNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// The product's defaults as the core sees them (stepped controls as step / 5), then the case's
// changes.
void BM_BusCompStereo(benchmark::State& state) {
    ZT::GP::FloatEnvSaver saver;
    ZT::GP::FloatEnvReset();
    auto c = std::make_unique<G_BusComp>();
    c->setNumInputChannels(4);
    c->setNumOutputChannels(2);
    c->setMeterLink(true);
    std::vector<std::pair<unsigned int, float>> settings = {
        {G_BusComp::Threshold, 0.5f}, {G_BusComp::Makeup, 0.2f}, {G_BusComp::Ratio, 0.6f},
        {G_BusComp::Attack, 0.4f},    {G_BusComp::Release, 0.0f}, {G_BusComp::Output, 1.0f},
        {G_BusComp::DryLevel, 1.0f},  {G_BusComp::Sidechain, 0.0f}, {G_BusComp::Link, 1.0f}};
    switch (state.range(0)) {
    case 1: settings.push_back({G_BusComp::Release, 1.0f}); break;
    case 2: settings.push_back({G_BusComp::Link, 0.0f}); break;
    case 3: settings.push_back({G_BusComp::Sidechain, 1.0f}); break;
    default: break;
    }
    for (const auto& [index, value] : settings) c->setParameter(index, value);
    c->onInit();
    c->onSetSampleRate(kRate, kBlock);
    c->onResume();
    Program program;
    std::vector<float> store(std::size_t(6) * kBlock);
    float* in[4];
    float* out[2] = {store.data() + 4 * kBlock, store.data() + 5 * kBlock};
    for (unsigned int p = 0; p < 4; ++p) in[p] = store.data() + p * kBlock;
    auto block = [&] {
        if (program.pos + kBlock > program.ch[0].size()) program.pos = 0;
        for (unsigned int p = 0; p < 4; ++p)
            std::copy_n(program.ch[p % 2].data() + program.pos, kBlock, in[p]);
        program.pos += kBlock;
        c->processAudio(in, out, kBlock, nullptr, 0);
        benchmark::DoNotOptimize(out[0][kBlock - 1]);
    };
    for (int b = 0; b < 100; ++b) block();
    double ns = 0.0, frames = 0.0;
    for (auto _ : state) {
        const double t0 = threadNs();
        block();
        ns += threadNs() - t0;
        frames += kBlock;
    }
    state.counters["ns_per_stereo_frame"] = ns / frames;
}

BENCHMARK(BM_BusCompStereo)->ArgName("case")->DenseRange(0, 3);

} // namespace
