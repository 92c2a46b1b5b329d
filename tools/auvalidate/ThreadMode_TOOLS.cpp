/*
 * Stresses one instance from four sides at once and reports what went wrong. An audio thread
 * renders, a worker changes presets and restores saved state, a reader waits for rounds in which
 * the state is held, and the calling thread keeps adding and removing property listeners.
 * HoldRound passes control between the first three, Faults collects the first problem from any of
 * them, and the counters show that each side really ran. The check lines are printed before the
 * threads start and after they are joined, as check() takes no lock.
 */
#include "ThreadMode_TOOLS.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
constexpr long kSlicesPerRound = 200;  // a hold round after so many slices

// The first fault any thread found.
class Faults {
public:
    // Keeps only the first fault, since later ones often follow from it. The lock is needed
    // because several threads report here.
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

// A round in which a host thread holds the unit's state while a third thread reads what must not
// wait for it. The render's input callback (inside the render, which keeps the unit's instance
// lock) has the worker reset the unit: the reset takes the state and then waits for the render.
// Once a call from inside the render is refused (the state is held), the reader reads; the
// callback lets the render go once the reads were answered, or after kHoldLimit. A read that
// waits for the state is answered only after that.
class HoldRound {
public:
    // One deadline covers the whole round: if the state is seen held after 0.3 s, 1.7 s are left
    // for the reads.
    static constexpr auto kHoldLimit = std::chrono::seconds(2);

    // Audio thread, inside the render.
    void holdInsideTheRender(const Unit& unit, Faults& faults) {
        {
            // The lock ends with this block. The worker needs it to take up the request, so
            // holding it through the polling below would keep the reset from starting.
            std::unique_lock<std::mutex> lock(m_lock);
            m_eStep = eResetAsked;
            m_wake.notify_all();
        }
        const auto until = std::chrono::steady_clock::now() + kHoldLimit;
        bool held = false;
        while (!held && std::chrono::steady_clock::now() < until) {
            AUPreset p{};
            UInt32 size = sizeof p;
            // Asking for the present preset is the probe: the refusal with
            // CannotDoInCurrentContext is what shows that another thread has the state.
            const OSStatus s = unit.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &p, size);
            if (s == noErr && p.presetName) p.presetName->release();
            if (s == kAudioUnitErr_CannotDoInCurrentContext) {
                // Held by the worker's reset, not by a call it made before it saw the ask.
                const std::lock_guard<std::mutex> guard(m_lock);
                // Only this thread moves the step on from eResetting, so it is still that when the
                // lock is taken again below.
                held = m_eStep == eResetting;
            }
            if (!held) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::unique_lock<std::mutex> lock(m_lock);
        // The worker did not get to hold the state in time, so the round is dropped without a
        // fault and without being counted. Back at eIdle, a worker that comes late finds nothing
        // to do.
        if (!held) {
            m_eStep = eIdle;
            return;
        }
        m_eStep = eRead;
        m_wake.notify_all();
        // The wait gives up the lock, which the reader needs to report its answer. Returning from
        // here lets the render finish, and with it the worker's waiting reset.
        if (!m_wake.wait_until(lock, until, [this] { return m_eStep == eReadDone; }))
            faults.add("a read that must not wait for the state waited while another thread held it");
        else ++m_iHeldRounds;
        m_eStep = eIdle;
    }
    // Worker: resets the unit when a round asks for it.
    void resetWhenAsked(const Unit& unit, Faults& faults) {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_eStep != eResetAsked) return;
            // Marked before the reset begins, so that the audio thread can tell this reset's hold
            // from one by an earlier preset change.
            m_eStep = eResetting;
        }
        // Called without the lock: the reset waits for the render, and the callback inside that
        // render needs the lock to go on. Holding it here would block both for good.
        if (unit.reset() != noErr) faults.add("a reset from the worker failed");
    }
    // Reader: the reads of one round, when one holds the state; false once done is set.
    bool readWhenHeld(const std::atomic<bool>& done, const std::function<void()>& reads) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The 50 ms limit lets the reader notice done when no round comes.
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_eStep == eRead; });
            if (m_eStep != eRead) return !done;
        }
        // Runs without the lock, so that the audio thread can still wake at its deadline and
        // report reads that are stuck.
        reads();
        const std::lock_guard<std::mutex> guard(m_lock);
        // An answer after the deadline finds the step back at eIdle and must not overwrite it.
        if (m_eStep == eRead) m_eStep = eReadDone;
        m_wake.notify_all();
        return !done;
    }
    // Reads without the lock, so call it only once the audio thread has been joined.
    long heldRounds() const { return m_iHeldRounds; }

private:
    // A full round runs through these in order and back to eIdle. The audio thread asks, the
    // worker sets eResetting, the audio thread sets eRead, the reader sets eReadDone and the audio
    // thread ends the round. Each change is made under m_lock.
    enum eStep { eIdle, eResetAsked, eResetting, eRead, eReadDone };
    std::mutex m_lock;
    std::condition_variable m_wake;
    eStep m_eStep = eIdle;
    long m_iHeldRounds = 0;
};

// Every input bus plays a quiet 440 Hz tone; bus 0's callback holds a round when asked.
struct Tone {
    double phase = 0;
    const Unit* unit = nullptr;
    HoldRound* round = nullptr;
    Faults* faults = nullptr;
    std::atomic<bool> holdNext{false};
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl) {
        auto* t = static_cast<Tone*>(refCon);
        if (!abl) return kAudio_ParamError;
        // The exchange clears the request as it takes it, so one request gives one round. It comes
        // before the buffers are filled, while the render is still waiting for its input.
        if (t->round && t->holdNext.exchange(false)) t->round->holdInsideTheRender(*t->unit, *t->faults);
        // All buffers are tested before any is written, so a refused pull leaves the phase where
        // it was.
        for (UInt32 c = 0; c < abl->mNumberBuffers; ++c)
            if (!abl->mBuffers[c].mData || abl->mBuffers[c].mDataByteSize < frames * sizeof(float)) return kAudio_ParamError;
        for (UInt32 k = 0; k < frames; ++k) {
            const float v = float(0.25 * std::sin(t->phase));
            // Wrapped at two pi, so the phase stays small over a long run and the sine keeps its
            // precision. One frame adds about 0.0627, some 100 frames a cycle.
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

    // Tests retired before and after the read. The second test catches a removal that returned
    // while this call was still running, which counts as late just like a call that began
    // afterwards.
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

// Reads what the render itself uses and a parameter, none of which may wait for the state.
void readWhatMustNotWait(const Unit& unit, Faults& faults) {
    const auto read = [&](const char* what, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e) {
        // Room for the largest value read here, the stream format with its 40 bytes.
        unsigned char data[64];
        UInt32 size = sizeof data;
        const OSStatus s = unit.get(id, scope, e, data, size);
        if (s == kAudioUnitErr_CannotDoInCurrentContext) faults.add(std::string(what) + " refused while the state was held");
    };
    read("the latency", kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    read("the tail time", kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0);
    read("the maximum frames per slice", kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
    read("the output's stream format", kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0);
    read("the output's sample rate", kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0);
    read("the input bus count", kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0);
    read("the offline flag", kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0);
    AudioUnitParameterValue v = 0;
    if (unit.param(0, v) == kAudioUnitErr_CannotDoInCurrentContext) faults.add("a parameter read refused while the state was held");
    // Writes back the value just read. The audio thread writes the same parameter, so the two
    // calls may meet.
    if (unit.setParam(0, v) == kAudioUnitErr_CannotDoInCurrentContext) faults.add("a parameter write refused while the state was held");
}

// Each listener is added for both properties and must be removed from both, so one preset change
// may call it twice.
constexpr AudioUnitPropertyID kHeard[] = {kAudioUnitProperty_PresentPreset, kAudioUnitProperty_CurrentPreset};

// Sets formats, callbacks and slice size before initialising, as a unit may refuse them
// afterwards. It gives the unit the addresses of the tones, so the vector must stay as it is while
// the unit renders. Empty on success, else what failed.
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
    // The pointers are tested before Open is called, and Close and Lookup are required too,
    // because everything after relies on them.
    unit.open = unit.pi && unit.pi->Open && unit.pi->Close && unit.pi->Lookup &&
                unit.pi->Open(unit.pi, reinterpret_cast<AudioComponentInstance>(&handle)) == noErr;
    if (!check(unit.open, "instance opens")) return;
    // Built at its final size: a Tone holds an atomic and cannot be moved, and the unit keeps
    // pointers to the elements.
    std::vector<Tone> tones(unit.busCount(kAudioUnitScope_Input));
    Faults faults;
    HoldRound round;
    // Only bus 0 gets a round, so a render that pulls several buses holds at most once.
    if (!tones.empty()) tones[0].unit = &unit, tones[0].round = &round, tones[0].faults = &faults;
    const std::string prepared = prepare(unit, tones);
    const std::vector<std::pair<SInt32, std::string>> presets = factoryPresets(unit);
    CFPropertyListRef state = nullptr;
    UInt32 stateSize = sizeof state;
    // The && stops at the first failed check, so later ones print no line and the threads do not
    // start.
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
        std::atomic<bool> done{false};
        std::atomic<long> late{0}, calls{0};
        // Plain longs will do: each is written by one thread alone and read after the joins.
        long slices = 0, answered = 0, changes = 0, views = 0, legacyReads = 0;

        std::thread audio([&] {
            std::vector<float> buffers(kChannels * kSlice);
            std::vector<unsigned char> storage(audioBufferListSize(kChannels));
            auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
            for (; !done; ++slices) {
                abl->mNumberBuffers = kChannels;
                // Set again for each slice, because the render may have changed the pointers and
                // sizes.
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
                // Alternates between 0.75 on even slices and 0.25 on odd ones, so the value
                // changes with every write.
                if (const OSStatus s = unit.setParam(0, slices % 2 ? 0.25f : 0.75f); s != noErr)
                    faults.add("a parameter write from the audio thread: status " + std::to_string(s));
                Float64 latency = 0;
                UInt32 size = sizeof latency;
                const OSStatus s = unit.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, size);
                if (s == noErr) ++answered;
                else faults.add("the latency from the audio thread: status " + std::to_string(s));
                // Asks after slice 199, 399 and so on, so the round takes place inside the
                // following render.
                if (slices % kSlicesPerRound == kSlicesPerRound - 1 && !tones.empty()) tones[0].holdNext = true;
                // A slice lasts about 11.6 ms in real time, so this short pause renders much
                // faster than playback and makes the threads meet more often.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        std::thread reader([&] {
            while (round.readWhenHeld(done, [&] { readWhatMustNotWait(unit, faults); })) {
            }
        });
        std::thread worker([&] {
            // Of every three changes, two select a preset and the third restores the saved state:
            // with 5 presets, i = 0 and 1 select those at 0 and 1, i = 2 restores, i = 3 selects
            // the one at 3. A requested reset is served first on each pass.
            for (size_t i = 0; !done; ++i, ++changes) {
                round.resetWhenAsked(unit, faults);
                const bool restore = i % 3 == 2;
                const OSStatus s = restore ? unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state)
                                           : selectPreset(unit, presets[i % presets.size()].first) ? noErr : -1;
                if (s != noErr) faults.add(std::string(restore ? "restoring the class information" : "selecting a preset") + " failed");
            }
        });
        // Keeps the removed listeners alive until the threads are joined, so a late call still
        // finds a valid object to be counted in.
        std::vector<std::unique_ptr<ViewListener>> retired;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (; std::chrono::steady_clock::now() < end; ++views) {
            std::vector<std::unique_ptr<ViewListener>> view;
            // The views hold 1, 2 and 3 listeners in turn.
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
            // A refused read is not a fault here, since the worker may be holding the state; only
            // answered reads are counted and checked.
            if (unit.get(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, &legacy, size) == noErr) {
                ++legacyReads;
                // Not ours to release: it stays valid for the unit's life.
                if (!legacy.presetName || !names.count(utf8(legacy.presetName)))
                    faults.add("the legacy current preset names \"" + utf8(legacy.presetName) + "\", no preset of the unit");
            }
            for (auto& l : view) {
                for (AudioUnitPropertyID id : kHeard)
                    if (remove(unit.pi, id, &ViewListener::proc, l.get()) != noErr) faults.add("a listener's removal refused");
                // Set only after both removals have returned, since a call before that point is
                // allowed. Moving the pointer afterwards leaves the listener at the address the
                // unit was given.
                l->retired = true;
                retired.push_back(std::move(l));
            }
        }
        // The threads use this block's variables by reference, so all three must be joined before
        // it ends and before the counters are read.
        done = true;
        audio.join();
        worker.join();
        reader.join();
        const std::string fault = faults.first();
        char length[32];
        std::snprintf(length, sizeof length, "%g", seconds);
        check(fault.empty(), "three threads for " + std::string(length) + " s: " + std::to_string(slices) + " slices (latency answered " +
                                 std::to_string(answered) + "), " +
                                 std::to_string(changes) + " preset changes, " + std::to_string(views) + " views, " +
                                 std::to_string(legacyReads) + " legacy names read",
              fault);
        check(slices > 0 && changes > 0 && views > 0, "every thread made progress");
        // The first round comes only after 200 slices, so a run too short to reach it fails here.
        check(round.heldRounds() > 0, std::to_string(round.heldRounds()) +
                                          " rounds of reads answered at once while the worker held the state");
        // A table that never told anyone would pass the late count alone.
        check(late == 0 && calls > 0, std::to_string(calls.load()) + " listener calls, none after its removal returned",
              calls == 0 ? "no listener was told" : std::to_string(late.load()) + " late");
    }
    // Released only now, because the worker passes it to the unit until it is joined. It may be
    // null when saving failed or was never reached.
    if (state) state->release();
    check(unit.uninitialize() == noErr, "uninitialise");
    check(unit.pi->Close(unit.pi) == noErr, "instance closes");
}

}  // namespace ZT::TOOLS
