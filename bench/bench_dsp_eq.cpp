// Equaliser core per stereo frame, in its lightest (4 stages) and heaviest (11 stages) mode, and
// with smoothing on while parameters ramp, beside
// a plain direct-form I biquad cascade in double with the same number of sections per channel.
// The ratio (core time / cascade time) compares across machines. Each path's time is the median of
// its per-block times on the thread's CPU clock.
#include "G_EQ_DSP.h"

#include <benchmark/benchmark.h>

#include "ThreadCpuClock.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

using ZT::DSP::CSL::G_EQ;

namespace {

constexpr unsigned int kBlock = 128;

struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Reference: each channel through its own cascade, one section after another over the block.
void cascade(std::vector<Section>& secs, float* buf, unsigned int n) {
    for (Section& s : secs) {
        for (unsigned int i = 0; i < n; ++i) {
            const double x = buf[i];
            const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            buf[i] = static_cast<float>(y);
        }
    }
}

// Times one core block (`coreBlock`) against a cascade of `sections` copies of the core's band-3
// section per channel, on fresh noise every block, and reports both per frame.
template <class CoreBlock>
void timeAgainstCascade(benchmark::State& state, G_EQ& eq, int sections, CoreBlock coreBlock) {
    std::vector<Section> refL;
    for (int i = 0; i < sections; ++i) {
        const auto& b = eq.getBiquad(3, 0); // a realistic peaking section
        refL.push_back({b.b0, b.b1, b.b2, b.a1, b.a2});
    }
    std::vector<Section> refR = refL;

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> L(kBlock), R(kBlock);
    for (unsigned int i = 0; i < kBlock; ++i) L[i] = d(rng), R[i] = d(rng);
    float* ch[2] = {L.data(), R.data()};

    using Clock = ThreadCpuClock; // thread CPU time
    // Per-block times; the medians are compared, so that blocks hit by another thread sharing the
    // core count no more than one block each.
    std::vector<double> tCore, tRef;
    tCore.reserve(size_t(state.max_iterations));
    tRef.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        coreBlock(ch);
        const auto t1 = Clock::now();
        cascade(refL, L.data(), kBlock);
        cascade(refR, R.data(), kBlock);
        const auto t2 = Clock::now();
        tCore.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        tRef.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
        benchmark::DoNotOptimize(L.data());
        benchmark::ClobberMemory();
        // keep the signal from decaying into denormals or growing
        for (unsigned int i = 0; i < kBlock; ++i) L[i] = d(rng), R[i] = d(rng);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double core = median(tCore) / kBlock;
    const double ref = median(tRef) / kBlock;
    state.counters["core_ns_per_stereo_frame"] = core;
    state.counters["cascade_ns_per_stereo_frame"] = ref;
    state.counters["core_ns_per_sample_channel"] = core / 2;
    state.counters["ratio_core_to_cascade"] = ref > 0 ? core / ref : 0;
    state.counters["sections"] = sections;
}

void BM_EqCore(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    const bool heavy = state.range(1) != 0;
    auto eq = std::make_unique<G_EQ>(false);
    eq->onInit();
    eq->setNumInputChannels(2);
    eq->setNumOutputChannels(2);
    eq->onSetSampleRate(rate, kBlock);
    // Heaviest: bank G, both shelving bands, high- and low-pass on (11 stages).
    // Lightest: bank E, both peaking bands, filters off (4 stages).
    const float k[16] = {0.7f, 0.6f, heavy ? 0.0f : 1.0f, 0.3f, 0.4f, 0.5f, 0.6f, 0.5f, 0.5f, 0.8f, 0.3f,
                         heavy ? 0.0f : 1.0f, 0.3f, 0.4f, heavy ? 1.0f : 0.0f, heavy ? 1.0f : 0.0f};
    eq->setParameter(G_EQ::EQ_Mode, heavy ? 0.0f : 1.0f);
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, k[s]);
    eq->setParameter(G_EQ::Output_Gain, 0.5f);
    eq->onResume();
    timeAgainstCascade(state, *eq, heavy ? 11 : 4,
                       [&](float** ch) { eq->processAudio(ch, ch, kBlock, nullptr, 0); });
}

BENCHMARK(BM_EqCore)
    ->ArgNames({"rate", "heavy"})
    ->Args({44100, 0})
    ->Args({44100, 1})
    ->Args({96000, 0})
    ->Args({96000, 1});

// Smoothing on, with a ramp always running: every block moves one knob (or all twelve knobs and
// the output gain) to a new target, so each block takes the frame-by-frame smoothing pass and
// redesigns the moving bands at every frame. Heaviest chain (11 stages); the reference is the
// same 11-section cascade.
void BM_EqCoreSmoothing(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    const bool allLanes = state.range(1) != 0;
    auto eq = std::make_unique<G_EQ>(true);
    eq->onInit();
    eq->setNumInputChannels(2);
    eq->setNumOutputChannels(2);
    eq->onSetSampleRate(rate, kBlock);
    const float k[16] = {0.7f, 0.6f, 0.0f, 0.3f, 0.4f, 0.5f, 0.6f, 0.5f, 0.5f, 0.8f, 0.3f, 0.0f, 0.3f, 0.4f, 1.0f, 1.0f};
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, k[s]);
    eq->setParameter(G_EQ::Output_Gain, 0.5f);
    eq->onReset();
    eq->onResume();
    static constexpr unsigned int kSmoothed[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13};
    unsigned int n = 0;
    timeAgainstCascade(state, *eq, 11, [&](float** ch) {
        // Targets alternate between two positions, far enough apart that a ramp always runs.
        const float v = (++n & 1) ? 0.35f : 0.65f;
        if (allLanes) {
            for (unsigned int s : kSmoothed) eq->setParameter(s, v);
            eq->setParameter(G_EQ::Output_Gain, v);
        } else {
            eq->setParameter(G_EQ::HMF_Gain, v);
        }
        eq->processAudio(ch, ch, kBlock, nullptr, 0);
        eq->processControlRate();
    });
}

BENCHMARK(BM_EqCoreSmoothing)
    ->ArgNames({"rate", "all_lanes"})
    ->Args({44100, 0})
    ->Args({44100, 1})
    ->Args({96000, 0})
    ->Args({96000, 1});

} // namespace

namespace {

// Cost of a host change as the product runs the core (smoothing off, a hold and cross-fade on
// each change): one host block in which one parameter (or every parameter) changes, against a
// settled block of the same length, both in the heaviest chain (11 stages). Sub-blocks of at
// most 128 frames, as the framework hands them over. The ratio is the median of per-pair ratios,
// each pair timed back to back, so that a busy machine shifts both alike; the costliest of the
// blocks that follow until the fade ends is reported beside it.
void BM_EqChangeBlock(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    const unsigned int block = static_cast<unsigned int>(state.range(1));
    const bool all = state.range(2) != 0;
    auto eq = std::make_unique<G_EQ>(true);
    eq->setParameterSmoothing(false);
    eq->setChangeCrossfade(state.range(3) != 0);
    eq->onInit();
    eq->setNumInputChannels(2);
    eq->setNumOutputChannels(2);
    eq->onSetSampleRate(rate, kBlock);
    // Heaviest: bank G, both shelving bands, high- and low-pass on; two settings to alternate.
    const float a[16] = {0.7f, 0.6f, 0.0f, 0.3f, 0.4f, 0.5f, 0.6f, 0.5f, 0.5f, 0.8f, 0.3f, 0.0f, 0.3f, 0.4f, 1.0f, 1.0f};
    const float b[16] = {0.2f, 0.3f, 0.0f, 0.8f, 0.7f, 0.2f, 0.1f, 0.9f, 0.7f, 0.2f, 0.6f, 0.0f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, a[s]);
    eq->onResume();

    // Noise made ahead, so that the timed blocks only copy it.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> noise(size_t(1) << 16);
    for (float& x : noise) x = d(rng);
    std::vector<float> L(block), R(block);
    size_t pos = 0;
    auto run = [&]() {
        if (pos + 2 * block > noise.size()) pos = 0;
        std::copy_n(noise.begin() + std::ptrdiff_t(pos), block, L.begin());
        std::copy_n(noise.begin() + std::ptrdiff_t(pos + block), block, R.begin());
        pos += 2 * block;
        for (unsigned int p = 0; p < block; p += kBlock) {
            float* ch[2] = {L.data() + p, R.data() + p};
            eq->processAudio(ch, ch, std::min(kBlock, block - p), nullptr, 0);
        }
        benchmark::DoNotOptimize(L.data());
    };
    using Clock = ThreadCpuClock;
    auto ns = [](auto t0, auto t1) { return std::chrono::duration<double, std::nano>(t1 - t0).count(); };
    std::vector<double> ratios, settled, later;
    unsigned int n = 0;
    for (auto _ : state) {
        // Past any fade: a settled block, then one with the change.
        while (eq->isCrossfading()) run();
        const auto t0 = Clock::now();
        run();
        const auto t1 = Clock::now();
        const float* to = (++n & 1) ? b : a;
        if (all)
            for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, to[s]);
        else
            eq->setParameter(G_EQ::HMF_Gain, to[G_EQ::HMF_Gain]);
        run();
        const auto t2 = Clock::now();
        ratios.push_back(ns(t1, t2) / ns(t0, t1));
        settled.push_back(ns(t0, t1));
        // The blocks after it, up to the fade's end.
        double worst = 0.0;
        while (eq->isCrossfading()) {
            const auto t3 = Clock::now();
            run();
            worst = std::max(worst, ns(t3, Clock::now()) / ns(t0, t1));
        }
        later.push_back(worst);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["settled_ns_per_stereo_frame"] = median(settled) / block;
    state.counters["change_block_to_settled"] = median(ratios);
    state.counters["later_fade_block_to_settled"] = median(later);
}

BENCHMARK(BM_EqChangeBlock)
    ->ArgNames({"rate", "block", "all", "fade"})
    ->Args({48000, 128, 0, 1})
    ->Args({48000, 128, 1, 1})
    ->Args({48000, 128, 1, 0})
    ->Args({48000, 512, 0, 1})
    ->Args({48000, 512, 1, 1})
    ->Args({48000, 512, 1, 0})
    ->Args({96000, 512, 1, 1});

} // namespace
