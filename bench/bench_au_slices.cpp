// Mirel Dynamics' render cost per call through the bundle's factory and render entry, in slices of
// 1, 7 and 32 frames (hosts split their cycles at automation points; what the unit adds per call
// weighs most there), beside the same render of another build of the bundle in the same process:
// ZT_BASELINE_COMPONENT names that build's MirelDynamics.component (a previous release built by
// hand); without it, a second copy of this build stands in (an A/A figure: the noise floor).
// The two are timed in turn, in short rounds of thread CPU time, so that a busy machine slows
// both alike; each reports ns per render call, and the ratio of this build to the other.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HostUnit_TOOLS.h"
#include "ThreadCpuClock.h"

namespace {

namespace fs = std::filesystem;
using ZT::TOOLS::Unit;

constexpr double kRate = 48000.0;
constexpr UInt32 kChannels = 2;
constexpr UInt32 kLongest = 32;
constexpr int kRenderCallsPerRound = 2000;

// Each bus hands out buffers of its own on each pull, as a host's graph does.
struct HostBus {
    std::vector<float> ch[kChannels];
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl) {
        auto* bus = static_cast<HostBus*>(refCon);
        for (UInt32 c = 0; c < abl->mNumberBuffers && c < kChannels; ++c)
            abl->mBuffers[c] = {1, UInt32(frames * sizeof(float)), bus->ch[c].data()};
        return noErr;
    }
};

// One instance of one build of the bundle, set up as a host sets it up.
struct Subject {
    std::string label;
    void* lib = nullptr;
    Unit unit;
    HostBus buses[2];
    std::vector<float> out[kChannels];
    std::vector<unsigned char> list = std::vector<unsigned char>(audioBufferListSize(kChannels));
    AudioTimeStamp ts{};

    Subject(std::string name, const fs::path& component) : label(std::move(name)) {
        const fs::path so = component / "Contents/x86_64-linux" / (component.stem().string() + ".so");
        lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto factory = lib ? reinterpret_cast<AudioComponentFactoryFunction>(dlsym(lib, "ZTAudioUnitEffectFactory")) : nullptr;
        if (!factory) return;
        const AudioComponentDescription desc{fourCC("aufx"), fourCC("Zt$7"), fourCC("-ZT-"), 0, 0};
        unit.pi = factory(&desc);
        unit.open = unit.pi && unit.pi->Open(unit.pi, nullptr) == noErr;
        if (!unit.open) return;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
        for (HostBus& b : buses)
            for (auto& ch : b.ch) {
                ch.resize(kLongest);
                for (float& v : ch) v = noise(rng);
            }
        for (auto& ch : out) ch.resize(kLongest);
        bool ok = true;
        for (UInt32 bus = 0; bus < 2; ++bus) {
            const AURenderCallbackStruct cb{&HostBus::proc, &buses[bus]};
            ok = ok && ZT::TOOLS::setFormat(unit, kAudioUnitScope_Input, bus, kRate, kChannels) == noErr &&
                 unit.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, cb) == noErr;
        }
        ok = ok && ZT::TOOLS::setFormat(unit, kAudioUnitScope_Output, 0, kRate, kChannels) == noErr;
        unit.open = ok && unit.initialize() == noErr;
        ts.mFlags = kAudioTimeStampSampleTimeValid;
    }
    ~Subject() {
        if (unit.pi) unit.pi->Close(unit.pi);
    }
    bool ready() const { return unit.open; }
    OSStatus render(UInt32 frames) {
        auto* abl = reinterpret_cast<AudioBufferList*>(list.data());
        abl->mNumberBuffers = kChannels;
        for (UInt32 c = 0; c < kChannels; ++c) abl->mBuffers[c] = {1, UInt32(frames * sizeof(float)), out[c].data()};
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus s = unit.render(flags, ts, frames, *abl);
        ts.mSampleTime += frames;
        return s;
    }
};

// The bundles' folders go to a temporary home, so that nothing is written to the user's.
fs::path temporaryHome() {
    const fs::path home = fs::temp_directory_path() / ("bench_au_slices_" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    return home;
}

struct Subjects {
    fs::path home = temporaryHome();
    std::unique_ptr<Subject> current, other;
    Subjects() {
        const fs::path ours = fs::path(ZT_BUNDLE_DIR) / "MirelDynamics.component";
        current = std::make_unique<Subject>("this build", ours);
        const char* baseline = std::getenv("ZT_BASELINE_COMPONENT");
        if (baseline && *baseline) {
            other = std::make_unique<Subject>("baseline", baseline);
        } else {
            // A copy of the file, so that the loader maps it a second time with statics of its own.
            const fs::path copy = home / "MirelDynamics.component";
            fs::copy(ours, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            other = std::make_unique<Subject>("this build again", copy);
        }
    }
    ~Subjects() {
        current.reset();
        other.reset();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    static Subjects& get() {
        static Subjects s_subjects;
        return s_subjects;
    }
};

double roundNanoseconds(Subject& s, UInt32 frames, bool& failed) {
    const auto t0 = ThreadCpuClock::now();
    for (int i = 0; i < kRenderCallsPerRound; ++i) failed |= s.render(frames) != noErr;
    return double((ThreadCpuClock::now() - t0).count()) / kRenderCallsPerRound;
}

void BM_AURenderSlices(benchmark::State& state) {
    const auto frames = UInt32(state.range(0));
    Subjects& subjects = Subjects::get();
    Subject& a = *subjects.current;
    Subject& b = *subjects.other;
    if (!a.ready() || !b.ready()) {
        state.SkipWithError("a bundle did not load or start (ZT_BASELINE_COMPONENT must name a .component)");
        return;
    }
    bool failed = false;
    for (int warm = 0; warm < 3; ++warm) roundNanoseconds(a, frames, failed), roundNanoseconds(b, frames, failed);
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        // Alternating which goes first, so that neither always follows the other's cache use.
        if (ours.size() % 2 == 0) {
            ours.push_back(roundNanoseconds(a, frames, failed));
            theirs.push_back(roundNanoseconds(b, frames, failed));
        } else {
            theirs.push_back(roundNanoseconds(b, frames, failed));
            ours.push_back(roundNanoseconds(a, frames, failed));
        }
    }
    if (failed) {
        state.SkipWithError("a render failed");
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double mine = median(ours), other = median(theirs);
    state.counters["ns_per_render"] = mine;
    state.counters["other_ns_per_render"] = other;
    state.counters["ratio_to_other"] = other > 0 ? mine / other : 0;
    state.SetLabel("against " + b.label);
}

BENCHMARK(BM_AURenderSlices)->ArgNames({"frames"})->Arg(1)->Arg(7)->Arg(32)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
