// The whole instrument path of Mirel EQ (host entry, instance lock, event queue, sub-blocks at
// events and the control grid, work-buffer copies, component, DSP object) beside the bare
// equaliser core doing the same work: 512-frame host blocks carrying 16 parameter changes each
// (the stated case), and for comparison none and 64. The ratio (instrument time / core time) is
// the framework's overhead and compares across machines. Each path's time is the median of its
// per-block times on the thread's CPU clock.
#include <benchmark/benchmark.h>

#include "ThreadCpuClock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Event_AB.h"
#include "G_EQ_DSP.h"
#include "MirelEQInstance.h"

using ZT::DSP::CSL::G_EQ;

namespace {

constexpr int kHostBlock = 512;
constexpr int kStatedEvents = 16;  // the overhead is stated for 16 events per 512-frame block
constexpr int kControlBlock = 128;

// The k-th change of a block: host index and normalised value; all four gain bands and the
// two Q controls, so every change redesigns a band.
void change(int block, int k, uint32_t& hostIndex, unsigned int& coreSlot, float& value) {
    static const uint32_t kHost[6] = {1, 4, 8, 12, 6, 10};
    static const unsigned int kCore[6] = {G_EQ::LF_Gain, G_EQ::LMF_Gain, G_EQ::HMF_Gain, G_EQ::HF_Gain,
                                          G_EQ::LMF_Q, G_EQ::HMF_Q};
    hostIndex = kHost[k % 6];
    coreSlot = kCore[k % 6];
    value = 0.3f + 0.4f * float((block + k) % 7) / 6.0f;
}

void BM_InstrumentVsCore(benchmark::State& state) {
    const float rate = float(state.range(0));
    const int eventCount = int(state.range(1));
    if (eventCount < 0 || (eventCount && kHostBlock % eventCount)) {
        state.SkipWithError("events must divide the block");
        return;
    }
    // Instance as the application makes it.
    auto* fx = ZT::BENCH::newMirelEQ();
    if (!fx->init()) {
        state.SkipWithError("instance did not start");
        return;
    }
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
    e->dispatcher(e, effSetBlockSize, 0, kHostBlock, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);

    // The bare core, set up as the product sets it up.
    auto core = std::make_unique<G_EQ>(false);
    core->onInit();
    core->setNumInputChannels(2);
    core->setNumOutputChannels(2);
    core->onSetSampleRate(rate, kControlBlock);
    for (unsigned int s = 0; s < 14; ++s) core->setParameter(s, 0.5f);
    for (unsigned int s : {G_EQ::HF_Mode, G_EQ::LF_Mode, G_EQ::HPF_On, G_EQ::LPF_On, G_EQ::EQ_Mode})
        core->setParameter(s, 0.0f);
    core->onResume();

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> inL(kHostBlock), inR(kHostBlock), outL(kHostBlock), outR(kHostBlock);
    std::vector<float> cL(kHostBlock), cR(kHostBlock);
    for (int i = 0; i < kHostBlock; ++i) inL[size_t(i)] = d(rng), inR[size_t(i)] = d(rng);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};

    using Clock = ThreadCpuClock; // thread CPU time
    // Per-block times; the medians are compared, so that blocks hit by another thread sharing the
    // core count no more than one block each.
    std::vector<double> tInstrument, tCore;
    tInstrument.reserve(size_t(state.max_iterations));
    tCore.reserve(size_t(state.max_iterations));
    int block = 0;
    for (auto _ : state) {
        // Instrument: the block's changes are in the audio thread's queue at their frames.
        const auto t0 = Clock::now();
        ZT::AB::EventBuffer& events = fx->getInputEventBuffer();
        for (int k = 0; k < eventCount; ++k) {
            uint32_t index;
            unsigned int slot;
            float v;
            change(block, k, index, slot, v);
            events.insert(ZT::AB::Event::parameter(uint32_t(k * kHostBlock / eventCount), index, v));
        }
        e->processReplacing(e, ins, outs, kHostBlock);
        const auto t1 = Clock::now();
        // Core: the same changes at the same frames, 128-frame control blocks.
        std::memcpy(cL.data(), inL.data(), sizeof(float) * kHostBlock);
        std::memcpy(cR.data(), inR.data(), sizeof(float) * kHostBlock);
        const int step = eventCount ? kHostBlock / eventCount : kHostBlock;
        if (!eventCount) {
            for (int k = 0; k < kHostBlock / kControlBlock; ++k) {
                float* ch[2] = {cL.data() + k * kControlBlock, cR.data() + k * kControlBlock};
                core->processAudio(ch, ch, unsigned(kControlBlock), nullptr, 0);
                core->processControlRate();
            }
        }
        for (int k = 0; k < eventCount; ++k) {
            uint32_t index;
            unsigned int slot;
            float v;
            change(block, k, index, slot, v);
            core->setParameter(slot, v);
            float* ch[2] = {cL.data() + k * step, cR.data() + k * step};
            core->processAudio(ch, ch, unsigned(step), nullptr, 0);
            if (((k + 1) * step) % kControlBlock == 0) core->processControlRate();
        }
        const auto t2 = Clock::now();
        tInstrument.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        tCore.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(cL.data());
        benchmark::ClobberMemory();
        ++block;
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double inst = median(tInstrument) / kHostBlock;
    const double bare = median(tCore) / kHostBlock;
    state.counters["instrument_ns_per_stereo_frame"] = inst;
    state.counters["core_ns_per_stereo_frame"] = bare;
    state.counters["ratio_instrument_to_core"] = bare > 0 ? inst / bare : 0;
    state.counters["parameter_events_per_block"] = eventCount;
    state.counters["frames_per_block"] = kHostBlock;
    state.SetLabel(eventCount == kStatedEvents ? "16 parameter events per 512-frame block (the stated case)"
                                            : std::to_string(eventCount) + " parameter events per 512-frame block");
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);  // deletes the instance
}

BENCHMARK(BM_InstrumentVsCore)
    ->ArgNames({"rate", "events"})
    ->Args({44100, kStatedEvents})
    ->Args({96000, kStatedEvents})
    ->Args({44100, 0})
    ->Args({44100, 64});

}  // namespace
