// Mirel Dynamics through the Audio Unit interface's render (input pulls of the main and the
// sidechain bus, block re-pointing, transport, the audio base and the framework instrument with
// its 128-frame control grid) beside the bare component doing the same work on the same
// 512-frame stereo blocks: copies into its work buffers, doBuffer and the control-rate tick.
// Reports the overhead per block in microseconds and the ratio, which compares across machines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "AudioClass_EFK.h"
#include "InterfaceAU_AB.h"
#include "MirelDynamics_MIRELDYNAMICS.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

// The function-local static is built on the first call and lives until the process ends, so
// callers may keep the returned reference.
const ProductConfig& getProductConfig() {
    static const ProductConfig s_config{0x5a742437, 4, 2, "Mirel Dynamics", "Mirel Dynamics FX", "Bench",
                                        "MirelDynamics", 20, {1, 4, 1, 0, true}, 0, false, 18, 128};
    return s_config;
}

// Ownership passes to the caller. The units below don't go through this function: DynamicsUnit
// builds the same component class itself and hands it to its AudioClass.
std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent() {
    return std::make_unique<ZT::MIRELDYNAMICS::COMP::MirelDynamics>();
}

}  // namespace ZT::EFK::APP

namespace {

// A whole multiple of kControlBlock, so each host block holds exactly 512 / 128 = 4 control-rate
// ticks on the bare path.
constexpr UInt32 kHostBlock = 512;
constexpr int kControlBlock = 128;

// The product's unit: main and sidechain inputs, configurations {1, 1}, {1, 2}, {2, 2}.
class DynamicsUnit : public ZT::AB::InterfaceAU {
public:
    // PostConstructor() sets up the unit's scopes and so comes before the bus count is raised; its
    // counterpart PreDestructor() is left to the benchmark, which calls it before the unit is
    // destroyed.
    DynamicsUnit() : InterfaceAU(nullptr, kAudioUnitType_Effect, fourCC("Zt$7"), 2, 2, 128) {
        PostConstructor();
        SetBusCount(kAudioUnitScope_Input, 2);
        setChannelConfigurations({{1, 1}, {1, 2}, {2, 2}});
        setInstrument(new ZT::EFK::APP::AudioClass(this, std::make_unique<ZT::MIRELDYNAMICS::COMP::MirelDynamics>()));
    }
};

// A host bus handing out its own buffers on each pull.
struct HostBus {
    std::vector<float> ch[2];
    // The pull copies nothing: it points the caller's buffer list at the bus's own samples, so
    // those vectors must outlive rendering and hold at least `frames` samples. A full pull of 512
    // frames reports 2048 bytes per channel.
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl) {
        auto* bus = static_cast<HostBus*>(refCon);
        for (UInt32 c = 0; c < abl->mNumberBuffers && c < 2; ++c) {
            abl->mBuffers[c].mData = bus->ch[c].data();
            abl->mBuffers[c].mDataByteSize = frames * sizeof(float);
        }
        return noErr;
    }
};

// Formats, callbacks and the slice limit are set before DoInitialize(), because an Audio Unit
// settles its processing resources there. The address of each bus is kept as the callback's
// refCon, so `buses` has to outlive the unit's rendering.
bool start(DynamicsUnit& unit, double rate, HostBus buses[2]) {
    if (!unit.init()) return false;
    const CAStreamBasicDescription f(rate, 2, CAStreamBasicDescription::kPCMFormatFloat32, false);
    for (UInt32 bus = 0; bus < 2; ++bus) {
        // The size given is that of the plain C struct, which is what the property is defined to
        // carry, not that of the C++ wrapper.
        unit.DispatchSetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, bus, &f, sizeof(AudioStreamBasicDescription));
        const AURenderCallbackStruct cb{&HostBus::proc, &buses[bus]};
        unit.DispatchSetProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &cb, sizeof cb);
    }
    unit.DispatchSetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, sizeof(AudioStreamBasicDescription));
    const UInt32 maxFrames = 4096;
    unit.DispatchSetProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames, 4);
    return unit.DoInitialize() == noErr;
}

// Both paths run in each iteration and are timed by hand, so slow spells of the machine tend to
// hit both. The figures to read are the counters; the framework's own time per iteration covers
// the two paths together.
void BM_AURenderVsComponent(benchmark::State& state) {
    const double rate = double(state.range(0));
    HostBus buses[2];
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.7f, 0.7f);
    // One generator with a fixed seed fills all four channels in turn: the channels differ from
    // each other, but the input repeats from run to run.
    for (HostBus& b : buses)
        for (auto& ch : b.ch) {
            ch.resize(kHostBlock);
            for (float& v : ch) v = d(rng);
        }
    auto unit = std::make_unique<DynamicsUnit>();
    auto bareUnit = std::make_unique<DynamicsUnit>();  // its component runs without the unit
    // Registered as bareUnit's inputs but left empty, which works only because bareUnit is never
    // asked to render.
    HostBus unused[2];
    if (!start(*unit, rate, buses) || !start(*bareUnit, rate, unused)) {
        state.SkipWithError("instance did not start");
        return;
    }
    // The cast relies on DynamicsUnit's constructor having installed an AudioClass as the
    // instrument.
    auto* bareInstrument = static_cast<ZT::EFK::APP::AudioClass*>(bareUnit->getInstrument());
    ZT::EFK::COMP::IComponentAudio* bare = bareInstrument->getComponent()->getAudio();
    ZT::EFK::AUDIO::AudioContext& ctx = *bareInstrument->getAudioContext();

    std::vector<float> outL(kHostBlock), outR(kHostBlock), bareL(kHostBlock), bareR(kHostBlock);
    // AudioBufferList declares a single buffer at its end, so a list for two needs raw storage of
    // the computed size.
    std::vector<unsigned char> storage(audioBufferListSize(2));
    auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
    abl->mNumberBuffers = 2;
    AudioTimeStamp ts{};
    ts.mFlags = kAudioTimeStampSampleTimeValid;

    using Clock = std::chrono::steady_clock;
    Clock::duration tUnit{}, tBare{};
    int sinceTick = 0;
    for (auto _ : state) {
        // Filled in again for each block, since a render may re-point the buffers or change their
        // byte sizes.
        abl->mBuffers[0] = {1, kHostBlock * 4, outL.data()};
        abl->mBuffers[1] = {1, kHostBlock * 4, outR.data()};
        AudioUnitRenderActionFlags flags = 0;
        const auto t0 = Clock::now();
        const OSStatus s = unit->DoRender(flags, ts, 0, kHostBlock, *abl);
        const auto t1 = Clock::now();
        // t1 ends one measurement and starts the other, so this call counts towards the
        // component's time.
        bare->resume(false);
        for (UInt32 p = 0; p < kHostBlock;) {
            // A piece ends at the block's end or at the next tick, whichever is nearer. From
            // sinceTick = 0 the pieces are 128, 128, 128 and 128 frames, and sinceTick is back at
            // 0 for the next block.
            const UInt32 len = std::min<UInt32>(kHostBlock - p, UInt32(kControlBlock - sinceTick));
            const size_t bytes = len * sizeof(float);
            // Channels 0 and 1 carry the main input, 2 and 3 the sidechain. The component writes
            // its output over channels 0 and 1, so the input must be copied in afresh for each
            // piece and the result copied out before the next.
            std::memcpy(ctx.getChannel(0), buses[0].ch[0].data() + p, bytes);
            std::memcpy(ctx.getChannel(1), buses[0].ch[1].data() + p, bytes);
            std::memcpy(ctx.getChannel(2), buses[1].ch[0].data() + p, bytes);
            std::memcpy(ctx.getChannel(3), buses[1].ch[1].data() + p, bytes);
            bare->doBuffer(int(len), ctx);
            std::memcpy(bareL.data() + p, ctx.getChannel(0), bytes);
            std::memcpy(bareR.data() + p, ctx.getChannel(1), bytes);
            sinceTick += int(len);
            // The tick follows the audio of its 128 frames. Subtracting rather than zeroing would
            // keep a remainder if a piece ever overshot.
            if (sinceTick >= kControlBlock) bare->onControlRate(), sinceTick -= kControlBlock;
            p += len;
        }
        const auto t2 = Clock::now();
        // Checked after t2, so that the test is charged to neither path.
        if (s != noErr) {
            state.SkipWithError("render failed");
            break;
        }
        // The time stamp advances by the frames rendered, 0, 512, 1024 and so on, so the unit sees
        // a continuous timeline.
        ts.mSampleTime += kHostBlock;
        tUnit += t1 - t0;
        tBare += t2 - t1;
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(bareL.data());
        benchmark::ClobberMemory();
    }
    // Totals become means per block: 50 ms over 10000 blocks reads as 5 us.
    const double blocks = double(state.iterations());
    const double unitUs = std::chrono::duration<double, std::micro>(tUnit).count() / blocks;
    const double bareUs = std::chrono::duration<double, std::micro>(tBare).count() / blocks;
    state.counters["au_render_us_per_block"] = unitUs;
    state.counters["component_us_per_block"] = bareUs;
    state.counters["overhead_us_per_block"] = unitUs - bareUs;
    state.counters["ratio_render_to_component"] = bareUs > 0 ? unitUs / bareUs : 0;
    // Must run while the units are still whole, before the unique_ptrs delete them.
    unit->PreDestructor();
    bareUnit->PreDestructor();
}

// The block stays at 512 frames, so it spans about 11.6 ms at 44100 Hz but only 5.3 ms at 96000
// Hz.
BENCHMARK(BM_AURenderVsComponent)->ArgNames({"rate"})->Arg(44100)->Arg(96000);

}  // namespace
