// A level step on both compressor cores, as automation makes it while audio runs: the largest
// change of the output envelope between adjacent frames (dB), how long the output takes to reach
// the new level (ms), and the cost per stereo frame while the level moves against the cost of
// the same frames with the level settled (the frames of a step: 6 ms and a block). Each
// iteration steps the level one way, the next the other way, on a steady quadrature sine at
// -40 dBFS (below both thresholds, so the envelope is the output stage's gain), in 128-frame
// blocks, at 8, 44.1 and 384 kHz.
#include "E_Dynamics_DSP.h"
#include "FloatEnv_GP.h"
#include "G_BusComp_DSP.h"
#include "ThreadCpuClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;
using ZT::DSP::CSL::G_BusComp;
using ZT::FXPLUGIN::IDSPCore;

namespace {

constexpr unsigned int kBlock = 128;
constexpr double kAmp = 0.01;
constexpr double kPi = 3.14159265358979323846;

struct StepCase {
    const char* label;
    unsigned int index;
    float low, high;
};

// Per core: a make-up step (the dynamics core's make-up follows its ratio), an output step and a
// dry step.
constexpr StepCase kBus[3] = {{"bus makeup 0..1 (26 dB)", G_BusComp::Makeup, 0.0f, 1.0f},
                              {"bus output 0.3..1 (10.5 dB)", G_BusComp::Output, 0.3f, 1.0f},
                              {"bus dry 0..1 beside output 1", G_BusComp::DryLevel, 0.0f, 1.0f}};
constexpr StepCase kDyn[3] = {{"dynamics ratio 1..4 (make-up)", E_Dynamics::Ratio, 0.0f, 0.774f},
                              {"dynamics output -8..+12 dB", E_Dynamics::Output, 0.80442f, 1.0f},
                              {"dynamics dry off..-8 dB", E_Dynamics::Dry, 0.0f, 0.80442f}};

std::unique_ptr<IDSPCore> makeCore(bool bus, float rate) {
    if (bus) {
        auto c = std::make_unique<G_BusComp>();
        c->setNumInputChannels(4);
        c->setNumOutputChannels(2);
        c->setMeterLink(true);
        const float v[10] = {0.5f, 0.2f, 0.4f, 0.4f, 0.6f, 1, 0, 1, 1, 0};
        for (unsigned int i = 0; i < 10; ++i) c->setParameter(i, v[i]);
        c->onInit();
        c->onSetSampleRate(rate, kBlock);
        c->onResume();
        return c;
    }
    auto d = std::make_unique<E_Dynamics>();
    const float v[18] = {0.774f, 0, 1.0f / 3.0f, 0, 0, 0, 0, 0.75f, 0, 0, 0.5f, 1, 0, 0.80442f, 0.0f, 0, 0, 0};
    for (unsigned int i = 0; i < 18; ++i) d->setParameter(i, v[i]);
    d->onInit();
    d->onSetSampleRate(rate, kBlock);
    return d;
}

void BM_LevelStep(benchmark::State& state) {
    ZT::GP::FloatEnvSaver saver;
    ZT::GP::FloatEnvReset();
    const bool bus = state.range(0) == 0;
    const StepCase& step = (bus ? kBus : kDyn)[state.range(1)];
    const double rate = static_cast<double>(state.range(2));
    state.SetLabel(step.label);
    auto core = makeCore(bus, static_cast<float>(rate));
    core->setParameter(step.index, step.low);

    // A few milliseconds (what a level takes to move) and a block after them.
    const std::size_t blocks = static_cast<std::size_t>(std::ceil(rate * 0.006 / kBlock)) + 1;
    const std::size_t n = blocks * kBlock;
    std::vector<float> inL(n), inR(n), z(n, 0.0f), outL(n), outR(n);
    std::size_t phase = 0;
    auto fill = [&] {
        for (std::size_t i = 0; i < n; ++i, ++phase) {
            const double ph = 2 * kPi * 1000.0 * static_cast<double>(phase % static_cast<std::size_t>(rate)) / rate;
            inL[i] = static_cast<float>(kAmp * std::cos(ph));
            inR[i] = static_cast<float>(kAmp * std::sin(ph));
        }
    };
    auto play = [&] {
        const auto t0 = ThreadCpuClock::now();
        for (std::size_t p = 0; p < n; p += kBlock) {
            const float* in[4] = {&inL[p], &inR[p], &z[p], &z[p]};
            float* out[2] = {&outL[p], &outR[p]};
            core->processAudio(in, out, kBlock, nullptr, 0);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(ThreadCpuClock::now() - t0).count();
    };
    auto envelope = [&](std::size_t i) { return std::hypot(double(outL[i]), double(outR[i])) / kAmp; };
    fill();
    play();

    double worstDb = 0.0, slowestFrames = 0.0, movingNs = 0.0, settledNs = 0.0, frames = 0.0;
    bool up = true;
    for (auto _ : state) {
        const double before = envelope(n - 1);
        core->setParameter(step.index, up ? step.high : step.low);
        up = !up;
        fill();
        movingNs += play();
        // The frame before the change, then every frame after it.
        double e0 = before;
        const double target = envelope(n - 1);
        std::size_t last = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double e1 = envelope(i);
            if (e0 > 0.0 && e1 > 0.0) worstDb = std::max(worstDb, std::fabs(20.0 * std::log10(e1 / e0)));
            if (std::fabs(e1 - target) > 1e-6 * target) last = i + 1;
            e0 = e1;
        }
        slowestFrames = std::max(slowestFrames, static_cast<double>(last));
        fill();
        settledNs += play();
        frames += static_cast<double>(n);
    }
    state.counters["largest_step_db"] = worstDb;
    state.counters["ms_to_new_level"] = slowestFrames / rate * 1000.0;
    state.counters["ns_per_stereo_frame_moving"] = frames > 0 ? movingNs / frames : 0.0;
    state.counters["ns_per_stereo_frame_settled"] = frames > 0 ? settledNs / frames : 0.0;
    state.counters["ratio_moving_to_settled"] = settledNs > 0 ? movingNs / settledNs : 0.0;
}

BENCHMARK(BM_LevelStep)->ArgNames({"bus0_dyn1", "step", "rate"})->ArgsProduct({{0, 1}, {0, 1, 2}, {8000, 44100, 384000}});

} // namespace
