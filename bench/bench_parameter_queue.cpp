// What a busy host's parameter traffic costs the next audio block of Mirel EQ: the block after
// 1,000,000 setParameter calls made while audio runs, beside the block after one change per
// parameter (16 calls). Host changes wait as one pending change per parameter, so both blocks
// apply at most 16 changes: the ratio (after a million calls / after one per parameter) stays
// near 1 however many calls came, and the instance's event pool stays unused.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "PlugIn_EFK.h"

namespace {

constexpr int kHostBlock = 512;
constexpr int kParams = 16;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Values that move every band and filter, never the placeholder's default.
float valueOf(uint64_t call) { return 0.2f + 0.6f * float(call % 97) / 96.0f; }

void BM_BlockAfterHostParameterCalls(benchmark::State& state) {
    const int64_t calls = state.range(0);
    ZT::AB::ConfigVST2 cfg;
    cfg.m_hostCallback = &hostCallback;
    cfg.m_iUniqueId = 0x5A742438;
    cfg.m_iNumPrograms = 128;
    cfg.m_iNumParameters = kParams;
    cfg.m_iNumInputs = 2;
    cfg.m_iNumOutputs = 2;
    auto* fx = new ZT::EFK::APP::PlugIn(cfg);
    fx->setInstrument(new ZT::EFK::APP::AudioClass(fx));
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

    using Clock = std::chrono::steady_clock;
    Clock::duration tBlock{}, tOnePerParameter{};
    uint64_t call = 0;
    for (auto _ : state) {
        // The reference: one change per parameter, then a block.
        for (int p = 0; p < kParams; ++p) e->setParameter(e, p, valueOf(call++));
        const auto r0 = Clock::now();
        e->processReplacing(e, ins, outs, kHostBlock);
        tOnePerParameter += Clock::now() - r0;
        // The measured case: `calls` host calls, then a block.
        for (int64_t i = 0; i < calls; ++i) e->setParameter(e, int(i % kParams), valueOf(call++));
        const auto t0 = Clock::now();
        e->processReplacing(e, ins, outs, kHostBlock);
        tBlock += Clock::now() - t0;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    const double block = std::chrono::duration<double, std::micro>(tBlock).count() / n;
    const double reference = std::chrono::duration<double, std::micro>(tOnePerParameter).count() / n;
    state.counters["block_us_after_calls"] = block;
    state.counters["block_us_after_one_per_parameter"] = reference;
    state.counters["ratio_to_one_per_parameter"] = reference > 0 ? block / reference : 0;
    state.counters["event_pool_in_use"] = double(fx->getInputEventPool().getInUse());
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);  // deletes the instance
}

BENCHMARK(BM_BlockAfterHostParameterCalls)->ArgNames({"calls"})->Arg(16)->Arg(1000000)->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace
