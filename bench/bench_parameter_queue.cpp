// What a busy host's parameter traffic costs the next audio block of Mirel EQ: the block after
// 1,000,000 setParameter calls made while audio runs, beside the block after one change per
// parameter (16 calls). Host changes wait as one pending change per parameter, so both blocks
// apply at most 16 changes: the ratio (after a million calls / after one per parameter) stays
// near 1 however many calls came, and the instance's event pool stays unused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "MirelEQInstance.h"

namespace {

constexpr int kHostBlock = 512;
constexpr int kParams = ZT::BENCH::kMirelEQParameters;

// Every block moves every parameter between two states that leave the switches (bank, band
// modes) where they are, so both measured blocks redesign the same bands: state A before the
// reference block, state B before the measured one.
constexpr float kStateA = 0.30f;
constexpr float kStateB = 0.40f;
// The calls before the measured block wander below 0.5 and end on state B for every parameter.
float wanderingValue(int64_t call, int64_t calls) {
    return call >= calls - kParams ? kStateB : 0.32f + 0.001f * float(call % 50);
}

// Both timed blocks start with the caches swept: a million calls take long enough for other
// processes to run on the core meanwhile, which would leave only the measured block cold.
void sweepCaches() {
    static std::vector<char> sweep(size_t(32) << 20);
    for (size_t i = 0; i < sweep.size(); i += 64) sweep[i] = char(sweep[i] + 1);
    benchmark::ClobberMemory();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_BlockAfterHostParameterCalls(benchmark::State& state) {
    const int64_t calls = state.range(0);
    auto* fx = ZT::BENCH::newMirelEQ();
    if (!fx->init()) {
        state.SkipWithError("instance did not start");
        return;
    }
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, kHostBlock, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);

    std::vector<float> inL(kHostBlock, 0.1f), inR(kHostBlock, -0.1f), outL(kHostBlock), outR(kHostBlock);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    e->processReplacing(e, ins, outs, kHostBlock);

    // Medians: on a busy machine a block now and then loses its core for a while.
    using Clock = std::chrono::steady_clock;
    std::vector<double> tBlock, tOnePerParameter;
    for (auto _ : state) {
        // The reference: one change per parameter, then a block.
        for (int p = 0; p < kParams; ++p) e->setParameter(e, p, kStateA);
        sweepCaches();
        const auto r0 = Clock::now();
        e->processReplacing(e, ins, outs, kHostBlock);
        tOnePerParameter.push_back(std::chrono::duration<double, std::micro>(Clock::now() - r0).count());
        // The measured case: `calls` host calls, then a block.
        for (int64_t i = 0; i < calls; ++i) e->setParameter(e, int(i % kParams), wanderingValue(i, calls));
        sweepCaches();
        const auto t0 = Clock::now();
        e->processReplacing(e, ins, outs, kHostBlock);
        tBlock.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double block = median(tBlock);
    const double reference = median(tOnePerParameter);
    state.counters["block_us_after_calls"] = block;
    state.counters["block_us_after_one_per_parameter"] = reference;
    state.counters["ratio_to_one_per_parameter"] = reference > 0 ? block / reference : 0;
    state.counters["event_pool_in_use"] = double(fx->getInputEventPool().getInUse());
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);  // deletes the instance
}

BENCHMARK(BM_BlockAfterHostParameterCalls)->ArgNames({"calls"})->Arg(16)->Arg(1000000)->Iterations(31)
    ->Unit(benchmark::kMillisecond);

}  // namespace
