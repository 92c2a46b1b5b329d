// The bus-compressor core alone, as the product drives it: 4 inputs, 2 outputs, meter link on,
// 48 kHz, 512-frame blocks, on the program material of the VST 2 comparison (a kick on every
// beat, a steady tone, noise bursts; left and right differ), with the audio thread's
// floating-point set-up. One case per branch of the stereo loop: the product's defaults,
// automatic release, link off, and the sidechain on. Time is thread CPU time per stereo frame.
#include "FloatEnv_GP.h"
#include "G_BusComp_DSP.h"
#include "ProgramMaterial.h"
#include "ThreadCpuClock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

using ZT::DSP::CSL::G_BusComp;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned int kBlock = 512;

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
    ProgramMaterial program(kRate);
    std::vector<float> store(std::size_t(6) * kBlock);
    float* in[4];
    float* out[2] = {store.data() + 4 * kBlock, store.data() + 5 * kBlock};
    for (unsigned int p = 0; p < 4; ++p) in[p] = store.data() + p * kBlock;
    auto block = [&] {
        program.next(in, 4, kBlock);
        c->processAudio(in, out, kBlock, nullptr, 0);
        benchmark::DoNotOptimize(out[0][kBlock - 1]);
    };
    for (int b = 0; b < 100; ++b) block();
    double ns = 0.0, frames = 0.0;
    for (auto _ : state) {
        const auto t0 = ThreadCpuClock::now();
        block();
        ns += std::chrono::duration<double, std::nano>(ThreadCpuClock::now() - t0).count();
        frames += kBlock;
    }
    state.counters["ns_per_stereo_frame"] = ns / frames;
}

BENCHMARK(BM_BusCompStereo)->ArgName("case")->DenseRange(0, 3);

} // namespace
