// Dynamics core, bus-compressor core and sidechain gain processor per sample and channel, each
// timed in the same loop as two references on the same block: a plain one-pole envelope follower
// with a gain multiply (the least a compressor does) and the equaliser core in its lightest mode.
// The ratios compare across machines. Mode 1 feeds silence after a loud passage: with the audio
// thread's flush-to-zero set-up it must cost no more than signal.
#include "E_Dynamics_DSP.h"
#include "FloatEnv_GP.h"
#include "G_BusComp_DSP.h"
#include "G_EQ_DSP.h"
#include "SidechainProcessor_DSP.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;
using ZT::DSP::CSL::G_BusComp;
using ZT::DSP::CSL::G_EQ;
using ZT::EFK::COMP::SidechainProcessor;

namespace {

constexpr unsigned int kBlock = 128;

// Reference: |x| into a one-pole follower, then the signal times 1 / (1 + envelope).
struct Follower {
    double c = 0.999, env = 0;
    void run(float* buf, unsigned int n) {
        for (unsigned int i = 0; i < n; ++i) {
            env = c * env + (1 - c) * std::fabs(buf[i]);
            buf[i] = static_cast<float>(buf[i] / (1.0 + env));
        }
    }
};

struct Signal {
    std::mt19937 rng{1};
    std::uniform_real_distribution<float> d{-0.8f, 0.8f};
    std::vector<float> ch[4];
    Signal() {
        for (auto& c : ch) c.resize(kBlock);
    }
    void fill(bool silent) {
        for (auto& c : ch)
            for (float& v : c) v = silent ? 0.0f : d(rng);
    }
};

std::unique_ptr<G_EQ> lightEq(float rate) {
    auto eq = std::make_unique<G_EQ>(false);
    eq->onInit();
    eq->setNumInputChannels(2);
    eq->setNumOutputChannels(2);
    eq->onSetSampleRate(rate, kBlock);
    eq->setParameter(G_EQ::EQ_Mode, 1.0f);
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, s == 2 || s == 11 ? 1.0f : 0.5f);
    eq->setParameter(G_EQ::HPF_On, 0.0f);
    eq->setParameter(G_EQ::LPF_On, 0.0f);
    eq->onResume();
    return eq;
}

// Times `core(block)` against the two references over 2 channels (or `channels`).
template <class Process>
void timeAgainstReferences(benchmark::State& state, float rate, bool silence, unsigned int channels, Process&& core) {
    ZT::GP::FloatEnvSaver saver;
    ZT::GP::FloatEnvReset();
    Signal sig;
    auto eq = lightEq(rate);
    Follower fl[2];
    // a loud passage first, so that silence starts from a deep reduction
    sig.fill(false);
    for (int b = 0; b < 2000; ++b) core(sig);
    using Clock = std::chrono::steady_clock;
    Clock::duration tCore{}, tFollow{}, tEq{};
    std::vector<float> a(kBlock), b(kBlock);
    for (auto _ : state) {
        sig.fill(silence);
        a = sig.ch[0], b = sig.ch[1];
        const auto t0 = Clock::now();
        core(sig);
        const auto t1 = Clock::now();
        fl[0].run(a.data(), kBlock);
        fl[1].run(b.data(), kBlock);
        const auto t2 = Clock::now();
        float* p[2] = {a.data(), b.data()};
        eq->processAudio(p, p, kBlock, nullptr, 0);
        const auto t3 = Clock::now();
        tCore += t1 - t0, tFollow += t2 - t1, tEq += t3 - t2;
        benchmark::DoNotOptimize(sig.ch[0].data());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    const double coreNs = std::chrono::duration<double, std::nano>(tCore).count() / (samples * channels);
    const double follow = std::chrono::duration<double, std::nano>(tFollow).count() / (samples * 2);
    const double eqNs = std::chrono::duration<double, std::nano>(tEq).count() / (samples * 2);
    state.counters["core_ns_per_sample_channel"] = coreNs;
    state.counters["follower_ns_per_sample_channel"] = follow;
    state.counters["eq_ns_per_sample_channel"] = eqNs;
    state.counters["ratio_core_to_follower"] = follow > 0 ? coreNs / follow : 0;
    state.counters["ratio_core_to_eq"] = eqNs > 0 ? coreNs / eqNs : 0;
}

void BM_DynamicsCore(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    auto d = std::make_unique<E_Dynamics>();
    const float v[18] = {0.774f, 0, 1.0f / 3.0f, 0, 0, 0, 0.5f, 0.75f, 0, 0, 0.5f, 1, 0, 0.80442f, 0.80442f, 0, 0, 0};
    for (unsigned int i = 0; i < 18; ++i) d->setParameter(i, v[i]);
    d->onInit();
    d->onSetSampleRate(rate, kBlock);
    timeAgainstReferences(state, rate, state.range(1) != 0, 2, [&](Signal& s) {
        const float* in[4] = {s.ch[0].data(), s.ch[1].data(), s.ch[2].data(), s.ch[3].data()};
        float* out[2] = {s.ch[0].data(), s.ch[1].data()};
        d->processAudio(in, out, kBlock, nullptr, 0);
    });
}

void BM_BusCompCore(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    auto c = std::make_unique<G_BusComp>();
    c->setNumInputChannels(4);
    c->setNumOutputChannels(2);
    c->setMeterLink(true);
    const float v[10] = {0.3f, 0.5f, 0.4f, 1.0f, 0.6f, 1, 0, 1, 1, 0}; // automatic release
    for (unsigned int i = 0; i < 10; ++i) c->setParameter(i, v[i]);
    c->onInit();
    c->onSetSampleRate(rate, kBlock);
    c->onResume();
    timeAgainstReferences(state, rate, state.range(1) != 0, 2, [&](Signal& s) {
        float* io[4] = {s.ch[0].data(), s.ch[1].data(), s.ch[2].data(), s.ch[3].data()};
        c->processAudio(io, io, kBlock, nullptr, 0);
    });
}

void BM_SidechainProcessor(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    SidechainProcessor p;
    p.init();
    p.setSampleRate(rate, kBlock, 0);
    p.resume(false);
    int block = 0;
    timeAgainstReferences(state, rate, state.range(1) != 0, 2, [&](Signal& s) {
        if (++block % 16 == 0) p.setParamGain((block / 16) % 2 ? 0.7f : 0.3f); // keep ramps running
        float* io[4] = {s.ch[0].data(), s.ch[1].data(), s.ch[2].data(), s.ch[3].data()};
        p.onControlRate();
        p.processBuffer(io, io, static_cast<int>(kBlock));
    });
}

#define DYN_ARGS ArgNames({"rate", "silence"})->Args({44100, 0})->Args({44100, 1})->Args({96000, 0})->Args({96000, 1})
BENCHMARK(BM_DynamicsCore)->DYN_ARGS;
BENCHMARK(BM_BusCompCore)->DYN_ARGS;
BENCHMARK(BM_SidechainProcessor)->DYN_ARGS;

} // namespace
