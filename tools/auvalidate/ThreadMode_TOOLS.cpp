#include "ThreadMode_TOOLS.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AudioUnitProperties_COREAUDIO.h"
#include "CFString_LINUX.h"
#include "CFType_LINUX.h"
#include "HostUnit_TOOLS.h"
#include "ProductChecks_TOOLS.h"

namespace ZT::TOOLS {

namespace {

using namespace ZT::MACOS;

constexpr double kRate = 44100.0;
constexpr UInt32 kSlice = 512;
constexpr UInt32 kChannels = 2;

// The first fault any thread found.
class Faults {
public:
    void add(const std::string& fault) {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_first.empty()) m_first = fault;
    }
    std::string first() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_first;
    }

private:
    std::mutex m_lock;
    std::string m_first;
};

// Every input bus plays a quiet 440 Hz tone.
struct Tone {
    double phase = 0;
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl) {
        auto* t = static_cast<Tone*>(refCon);
        if (!abl) return kAudio_ParamError;
        for (UInt32 c = 0; c < abl->mNumberBuffers; ++c)
            if (!abl->mBuffers[c].mData || abl->mBuffers[c].mDataByteSize < frames * sizeof(float)) return kAudio_ParamError;
        for (UInt32 k = 0; k < frames; ++k) {
            const float v = float(0.25 * std::sin(t->phase));
            t->phase = std::fmod(t->phase + 2.0 * 3.141592653589793 * 440.0 / kRate, 2.0 * 3.141592653589793);
            for (UInt32 c = 0; c < abl->mNumberBuffers; ++c) static_cast<float*>(abl->mBuffers[c].mData)[k] = v;
        }
        return noErr;
    }
};

// A view's listener as a host keeps its data: retired, never freed before the end, once its
// removal returned, so that a late call is counted instead of reading freed memory. It reads
// the present preset back, as hosts do.
struct ViewListener {
    const Unit* unit = nullptr;
    std::atomic<long>* late = nullptr;
    std::atomic<long>* calls = nullptr;
    std::atomic<bool> retired{false};

    static void proc(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        auto* l = static_cast<ViewListener*>(refCon);
        bool late = l->retired.load();
        AUPreset p{};
        UInt32 size = sizeof p;
        if (l->unit->get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &p, size) == noErr && p.presetName)
            p.presetName->release();
        late = late || l->retired.load();
        if (late) ++*l->late;
        ++*l->calls;
    }
};

constexpr AudioUnitPropertyID kHeard[] = {kAudioUnitProperty_PresentPreset, kAudioUnitProperty_CurrentPreset};

std::string prepare(const Unit& unit, std::vector<Tone>& tones) {
    for (UInt32 b = 0; b < tones.size(); ++b) {
        if (setFormat(unit, kAudioUnitScope_Input, b, kRate, kChannels) != noErr)
            return "input bus " + std::to_string(b) + " refuses stereo";
        if (unit.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, b,
                     AURenderCallbackStruct{&Tone::proc, &tones[b]}) != noErr)
            return "input bus " + std::to_string(b) + " refuses the render callback";
    }
    if (setFormat(unit, kAudioUnitScope_Output, 0, kRate, kChannels) != noErr) return "the output refuses stereo";
    if (unit.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, kSlice) != noErr)
        return "the maximum slice is refused";
    const OSStatus s = unit.initialize();
    return s == noErr ? std::string() : "initialisation: status " + std::to_string(s);
}

}  // namespace

void runThreadMode(AudioComponentFactoryFunction factory, const AudioComponentDescription& desc, double seconds) {
    static int handle;  // the host handle the unit only hands back
    Unit unit;
    unit.pi = factory(&desc);
    unit.open = unit.pi && unit.pi->Open && unit.pi->Close && unit.pi->Lookup &&
                unit.pi->Open(unit.pi, reinterpret_cast<AudioComponentInstance>(&handle)) == noErr;
    if (!check(unit.open, "instance opens")) return;
    std::vector<Tone> tones(unit.busCount(kAudioUnitScope_Input));
    const std::string prepared = prepare(unit, tones);
    const std::vector<std::pair<SInt32, std::string>> presets = factoryPresets(unit);
    CFPropertyListRef state = nullptr;
    UInt32 stateSize = sizeof state;
    const bool ready = check(prepared.empty(), "initialised for " + std::to_string(tones.size()) + " stereo input buses", prepared) &&
                       check(!presets.empty(), "factory presets listed") &&
                       check(unit.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, stateSize) == noErr && state,
                             "class information saved");
    // The legacy name may name the preset the saved state holds as well as a factory one.
    std::set<std::string> names;
    for (const auto& p : presets) names.insert(p.second);
    AUPreset atStart{};
    UInt32 presetSize = sizeof atStart;
    if (unit.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &atStart, presetSize) == noErr && atStart.presetName) {
        names.insert(utf8(atStart.presetName));
        atStart.presetName->release();
    }

    if (ready) {
        const auto add = unit.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect);
        const auto remove =
            unit.method<AudioUnitRemovePropertyListenerWithUserDataProc>(kAudioUnitRemovePropertyListenerWithUserDataSelect);
        Faults faults;
        std::atomic<bool> done{false};
        std::atomic<long> late{0}, calls{0};
        long slices = 0, answered = 0, changes = 0, views = 0, legacyReads = 0;

        std::thread audio([&] {
            std::vector<float> buffers(kChannels * kSlice);
            std::vector<unsigned char> storage(audioBufferListSize(kChannels));
            auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
            for (; !done; ++slices) {
                abl->mNumberBuffers = kChannels;
                for (UInt32 c = 0; c < kChannels; ++c) abl->mBuffers[c] = {1, kSlice * UInt32(sizeof(float)), &buffers[c * kSlice]};
                AudioTimeStamp ts{};
                ts.mSampleTime = double(slices) * kSlice;
                ts.mFlags = kAudioTimeStampSampleTimeValid;
                AudioUnitRenderActionFlags flags = 0;
                if (const OSStatus s = unit.render(flags, ts, kSlice, *abl); s != noErr)
                    faults.add("a render: status " + std::to_string(s));
                for (UInt32 c = 0; c < kChannels; ++c)
                    for (UInt32 k = 0; k < kSlice; ++k)
                        if (!std::isfinite(static_cast<const float*>(abl->mBuffers[c].mData)[k]))
                            faults.add("a render's output is not finite");
                if (const OSStatus s = unit.setParam(0, slices % 2 ? 0.25f : 0.75f); s != noErr)
                    faults.add("a parameter write from the audio thread: status " + std::to_string(s));
                Float64 latency = 0;
                UInt32 size = sizeof latency;
                const OSStatus s = unit.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, size);
                if (s == noErr) ++answered;
                else faults.add("the latency from the audio thread: status " + std::to_string(s));
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        std::thread worker([&] {
            for (size_t i = 0; !done; ++i, ++changes) {
                const bool restore = i % 3 == 2;
                const OSStatus s = restore ? unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state)
                                           : selectPreset(unit, presets[i % presets.size()].first) ? noErr : -1;
                if (s != noErr) faults.add(std::string(restore ? "restoring the class information" : "selecting a preset") + " failed");
            }
        });
        std::vector<std::unique_ptr<ViewListener>> retired;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (; std::chrono::steady_clock::now() < end; ++views) {
            std::vector<std::unique_ptr<ViewListener>> view;
            for (long i = 0; i <= views % 3; ++i) {
                view.push_back(std::make_unique<ViewListener>());
                view.back()->unit = &unit;
                view.back()->late = &late;
                view.back()->calls = &calls;
                for (AudioUnitPropertyID id : kHeard)
                    if (add(unit.pi, id, &ViewListener::proc, view.back().get()) != noErr) faults.add("a listener refused");
            }
            AUPreset legacy{};
            UInt32 size = sizeof legacy;
            if (unit.get(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, &legacy, size) == noErr) {
                ++legacyReads;
                // Not ours to release: it stays valid for the unit's life.
                if (!legacy.presetName || !names.count(utf8(legacy.presetName)))
                    faults.add("the legacy current preset names \"" + utf8(legacy.presetName) + "\", no preset of the unit");
            }
            for (auto& l : view) {
                for (AudioUnitPropertyID id : kHeard)
                    if (remove(unit.pi, id, &ViewListener::proc, l.get()) != noErr) faults.add("a listener's removal refused");
                l->retired = true;
                retired.push_back(std::move(l));
            }
        }
        done = true;
        audio.join();
        worker.join();
        const std::string fault = faults.first();
        char length[32];
        std::snprintf(length, sizeof length, "%g", seconds);
        check(fault.empty(), "three threads for " + std::string(length) + " s: " + std::to_string(slices) + " slices (latency answered " +
                                 std::to_string(answered) + "), " +
                                 std::to_string(changes) + " preset changes, " + std::to_string(views) + " views, " +
                                 std::to_string(legacyReads) + " legacy names read",
              fault);
        check(slices > 0 && changes > 0 && views > 0, "every thread made progress");
        // A table that never told anyone would pass the late count alone.
        check(late == 0 && calls > 0, std::to_string(calls.load()) + " listener calls, none after its removal returned",
              calls == 0 ? "no listener was told" : std::to_string(late.load()) + " late");
    }
    if (state) state->release();
    check(unit.uninitialize() == noErr, "uninitialise");
    check(unit.pi->Close(unit.pi) == noErr, "instance closes");
}

}  // namespace ZT::TOOLS
