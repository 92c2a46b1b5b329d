// A host's calls on the thread that made the first instance (the plug-in's main thread: offline
// renderers and some scanners make instances and process on one thread) against the same calls
// on a thread of the host's own. Each bundle is loaded through its entry point by the
// repository's host, its instance made on the benchmark's thread. Per call, in thread CPU time:
// a host block (effProcessEvents, as hosts send before every block, then processReplacing),
// processReplacing alone and a plain dispatcher call (effGetProgram). The two threads take
// turns within each iteration, in alternating order; ratio_first_to_other is what the first instance's thread pays
// more (target: at most 1.2).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AEffectX_VST2.h"
#include "PluginHost_TOOLS.h"
#include "ProgramMaterial.h"
#include "ThreadCpuClock.h"

using ZT::TOOLS::PluginHost;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kCallsPerTurn = 2000;

enum What { eHostBlock, eProcessReplacing, eDispatcherCall };

// A thread of the host's own that runs one job at a time for the caller.
class OtherThread {
public:
    OtherThread() : m_thread([this] { loop(); }) {}
    ~OtherThread() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void run(const std::function<void()>& job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = &job;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_job == nullptr; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_stop || m_job; });
            if (m_stop) return;
            (*m_job)();
            m_job = nullptr;
            m_cv.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    const std::function<void()>* m_job = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};

void hostCalls(benchmark::State& state, const char* bundle, What what) {
    const int frames = int(state.range(0));
    PluginHost::Options options;
    options.sampleRate = kRate;
    options.blockSize = frames;
    PluginHost host(options);
    std::string error;
    if (!host.load(std::string(ZT_BUNDLE_DIR) + "/" + bundle + ".vst", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    AEffect* e = host.createInstance();  // on this thread: the plug-in's main thread from now on
    if (!e) {
        state.SkipWithError("no instance");
        return;
    }
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);

    std::vector<std::vector<float>> in(size_t(e->numInputs), std::vector<float>(size_t(frames)));
    std::vector<std::vector<float>> out(size_t(e->numOutputs), std::vector<float>(size_t(frames)));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : out) outPtr.push_back(c.data());
    ProgramMaterial material(kRate);
    VstEvents none{};
    auto call = [&] {
        switch (what) {
            case eHostBlock:
                e->dispatcher(e, effProcessEvents, 0, 0, &none, 0.f);
                e->processReplacing(e, inPtr.data(), outPtr.data(), frames);
                break;
            case eProcessReplacing: e->processReplacing(e, inPtr.data(), outPtr.data(), frames); break;
            case eDispatcherCall: e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.f); break;
        }
    };
    ThreadCpuClock::duration first{}, other{};
    const std::function<void()> otherTurn = [&] {
        const auto t0 = ThreadCpuClock::now();
        for (int i = 0; i < kCallsPerTurn; ++i) call();
        other += ThreadCpuClock::now() - t0;
    };
    OtherThread thread;
    material.next(inPtr.data(), e->numInputs, size_t(frames));
    for (int i = 0; i < kCallsPerTurn; ++i) call();  // warm: caches, the first preset
    bool firstGoesFirst = true;
    for (auto _ : state) {
        if (!firstGoesFirst) thread.run(otherTurn);
        const auto t0 = ThreadCpuClock::now();
        for (int i = 0; i < kCallsPerTurn; ++i) call();
        const auto firstTurn = ThreadCpuClock::now() - t0;
        first += firstTurn;
        if (firstGoesFirst) thread.run(otherTurn);
        firstGoesFirst = !firstGoesFirst;
        state.SetIterationTime(std::chrono::duration<double>(firstTurn).count());
    }
    const double calls = double(state.iterations()) * kCallsPerTurn;
    state.counters["ns_first_thread"] = double(first.count()) / calls;
    state.counters["ns_other_thread"] = double(other.count()) / calls;
    state.counters["ratio_first_to_other"] = other.count() > 0 ? double(first.count()) / double(other.count()) : 0.0;
    e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0.f);
    host.closeInstance(e);
}

}  // namespace

BENCHMARK_CAPTURE(hostCalls, MirelEQ_HostBlock, "MirelEQ", eHostBlock)->Arg(128)->Arg(512)->UseManualTime();
BENCHMARK_CAPTURE(hostCalls, MirelEQ_ProcessReplacing, "MirelEQ", eProcessReplacing)->Arg(128)->UseManualTime();
BENCHMARK_CAPTURE(hostCalls, MirelEQ_DispatcherCall, "MirelEQ", eDispatcherCall)->Arg(128)->UseManualTime();
BENCHMARK_CAPTURE(hostCalls, MirelBusComp_HostBlock, "MirelBusComp", eHostBlock)->Arg(128)->Arg(512)->UseManualTime();
BENCHMARK_CAPTURE(hostCalls, MirelBusComp_DispatcherCall, "MirelBusComp", eDispatcherCall)->Arg(128)->UseManualTime();
