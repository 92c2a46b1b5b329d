// Overhead of the audio base per host block: a 512-frame host block driven through the VST 2
// adapter (try-lock, transport, event queue, block wrapping) into an instrument that works in
// 128-frame sub-blocks, with 0 and 16 queued parameter events, against calling the same
// instrument code directly. The "ratio" counter is adapter time / direct time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "IInstrument_AB.h"
#include "InterfaceVSTHeadless_AB.h"

namespace {

using namespace ZT::AB;
// Has to stay a multiple of kSub: the direct loops pass kSub frames each time without clamping, so
// a remainder would run past the buffers.
constexpr uint32_t kBlock = 512;
constexpr uint32_t kSub = 128;

// The work of one sub-block: a gain over every channel.
void gainSub(float* const* in, float* const* out, uint32_t channels, uint32_t start, uint32_t n, float gain) {
    // Only frames from start up to start + n are touched, so successive calls can cover one block
    // piece by piece.
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = start; i < start + n; ++i) out[c][i] = in[c][i] * gain;
}

class SubBlockInstrument : public IInstrument {
public:
    explicit SubBlockInstrument(InterfaceBase* iface) : IInstrument(iface, 0x10) {}
    // Walks the block in pieces that end at each 128-frame boundary, at a pending event or at the
    // block's end. Events due at a piece's start are drained first, so a new gain applies from
    // that frame on.
    void processAudio() override {
        AudioBlock* in = m_inputs[0];
        AudioBlock* out = m_outputs[0];
        const uint32_t frames = out->getFrames();
        EventBuffer& events = m_pInterface->getInputEventBuffer();
        BufferedEvent* cursor = nullptr;
        Event ev;
        uint32_t pos = 0;
        while (pos < frames) {
            int next = -1;
            while (events.getNextEvent(cursor, int(pos), &ev, &next))
                if (ev.m_iType == Event::eParameter) m_fGain = ev.m_param.m_fValue;
            // The next multiple of 128 above pos: 0 gives 128, 100 gives 128 and 128 gives 256.
            uint32_t end = std::min(frames, (pos / kSub + 1) * kSub);
            // An event at frame 50 cuts the first piece to 0-50, and the next one runs 50-128.
            // Offsets at or before pos are ignored, so every piece has at least one frame and the
            // loop advances.
            if (next > int(pos) && uint32_t(next) < end) end = uint32_t(next);
            gainSub(in->getChannels(), out->getChannels(), 2, pos, end - pos, m_fGain);
            pos = end;
        }
    }
    void onIOConfigChanged() override {}
    void onIOStateChanged() override {}
    void onSampleRateChanged(uint32_t) override {}
    void onAudioReset() override {}
    // Starts at the gain the direct path uses, and the queued events set the same value, so both
    // paths do the same arithmetic.
    float m_fGain = 0.5f;
};

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The pointer arrays refer to this object's own vectors and are declared after them, so the
// vectors exist first. A copy would still point into the original.
struct Buffers {
    std::vector<float> l = std::vector<float>(kBlock, 0.25f), r = std::vector<float>(kBlock, -0.25f);
    std::vector<float> ol = std::vector<float>(kBlock), or_ = std::vector<float>(kBlock);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), or_.data()};
};

// Gives the denominator of the ratio, measured in the same run as the adapter. ClobberMemory()
// keeps the compiler from dropping repeated identical blocks.
double directSecondsPerBlock(Buffers& b) {
    const int reps = 20000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < reps; ++k) {
        for (uint32_t pos = 0; pos < kBlock; pos += kSub) gainSub(b.in, b.out, 2, pos, kSub, 0.5f);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_Direct(benchmark::State& state) {
    Buffers b;
    for (auto _ : state) {
        for (uint32_t pos = 0; pos < kBlock; pos += kSub) gainSub(b.in, b.out, 2, pos, kSub, 0.5f);
        benchmark::ClobberMemory();
    }
    // Items are frames, so the reported rate is frames per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

void BM_ThroughAdapter(benchmark::State& state) {
    const int events = int(state.range(0));
    ConfigVST2 cfg;
    cfg.m_hostCallback = &host;
    cfg.m_iNumParameters = 1;
    cfg.m_iNumInputs = cfg.m_iNumOutputs = 2;
    auto* fx = new InterfaceVSTHeadless(cfg);
    fx->setInstrument(new SubBlockInstrument(fx));
    fx->init();
    AEffect* e = fx->getAeffect();
    // Rate and block size are sent while the effect is still off; effMainsChanged with value 1
    // then switches it on.
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, kBlock, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    Buffers b;
    const double direct = directSecondsPerBlock(b);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Queued anew before every block and inside the timed span, so the ratio includes the cost
        // of queuing as well as of draining.
        for (int k = 0; k < events; ++k) e->setParameter(e, 0, 0.5f);
        e->processReplacing(e, b.in, b.out, VstInt32(kBlock));
        benchmark::ClobberMemory();
    }
    const double through = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                           double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["ratio"] = direct > 0 ? through / direct : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    // Closing through the dispatcher also deletes the instance, so there is no delete here, and
    // neither e nor fx may be used afterwards.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
}

}  // namespace

BENCHMARK(BM_Direct);
BENCHMARK(BM_ThroughAdapter)->Arg(0)->Arg(16);
