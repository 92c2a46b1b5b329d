// The unit rendered by host threads while another host thread holds its state: on one audio
// thread, on two in turn, and as the host's main thread renders (at the audio pace, or an offline
// bounce). What the render itself uses (latency, tail time, formats, sizes, the offline flag) and
// parameter gets and sets are answered at once on whichever thread asks, never refused and never
// waited for; calls on the unit's state made outside a render wait for it as any host thread's
// do, and are never refused; and the main loop's work, run by a property call on a thread that
// renders, is one job after the answer, taking no turn it would have to wait for.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioUnitBundle.h"
#include "CFType_LINUX.h"
#include "ThreadsInTurn.h"

using ZT::MIRELDYNAMICS::TEST::Bundle;
using ZT::MIRELDYNAMICS::TEST::Renderer;
using ZT::MIRELDYNAMICS::TEST::ThreadsInTurn;
using ZT::MIRELDYNAMICS::TEST::Unit;
using Clock = std::chrono::steady_clock;

namespace {

template <class F>
F bundleFunction(const char* name) {
    return reinterpret_cast<F>(dlsym(Bundle::get().lib, name));
}

void* interfaceOf(const Unit& u) {
    void* iface = nullptr;
    return u.get(fourCC("ZTIO"), iface) == noErr ? iface : nullptr;
}

// Another host thread holding the unit's state until let go, or at most 20 s.
class StateHolder {
public:
    explicit StateHolder(void* iface) {
        auto hold = bundleFunction<void (*)(void*, int32_t)>("ZTTestHoldState");
        m_thread = std::thread([this, hold, iface] {
            hold(iface, 1);
            m_holding = true;
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_release; });
            m_letGo = true;
            hold(iface, 0);
        });
        while (!m_holding) std::this_thread::yield();
    }
    ~StateHolder() { letGo(); }
    // Lets go after `after` more.
    void letGo(Clock::duration after = {}) {
        if (!m_thread.joinable()) return;
        std::this_thread::sleep_for(after);
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_release = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool hasLetGo() const { return m_letGo; }

private:
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_release = false;
    std::atomic<bool> m_holding{false}, m_letGo{false};
};

// One read of what the render itself uses, or a parameter get or set, and how it was answered.
struct Read {
    const char* what;
    std::function<OSStatus(const Unit&)> call;
    int answered = 0, refused = 0, waited = 0, otherFaults = 0;
};

// Each expects what the host set, or what the unit answered before the hold (the tail time).
std::vector<Read> readsWithoutTheState(const Unit& unit) {
    const auto format = [](AudioUnitScope scope, UInt32 bus) {
        return [scope, bus](const Unit& u) {
            AudioStreamBasicDescription f{};
            UInt32 size = sizeof f;
            const OSStatus s = u.method<AudioUnitGetPropertyProc>(kAudioUnitGetPropertySelect)(
                u.pi, kAudioUnitProperty_StreamFormat, scope, bus, &f, &size);
            return s != noErr ? s : f.mSampleRate == 44100.0 && f.mChannelsPerFrame == 2 ? noErr : OSStatus(-1);
        };
    };
    const auto scoped = [](AudioUnitPropertyID id, AudioUnitScope scope, auto expected) {
        return [id, scope, expected](const Unit& u) {
            decltype(expected) v{};
            UInt32 size = sizeof v;
            const OSStatus s =
                u.method<AudioUnitGetPropertyProc>(kAudioUnitGetPropertySelect)(u.pi, id, scope, 0, &v, &size);
            return s != noErr ? s : v == expected ? noErr : OSStatus(-1);
        };
    };
    // This product has no tail: the answer is that it has none, as before the hold.
    Float64 tail = -1;
    const OSStatus tailStatus = unit.get(kAudioUnitProperty_TailTime, tail);
    return {
        {"latency", scoped(kAudioUnitProperty_Latency, kAudioUnitScope_Global, Float64(0))},
        {"tail time",
         [tail, tailStatus](const Unit& u) {
             Float64 v = -1;
             const OSStatus s = u.get(kAudioUnitProperty_TailTime, v);
             if (s == kAudioUnitErr_CannotDoInCurrentContext) return s;
             return s == tailStatus && v == tail ? noErr : OSStatus(-1);
         }},
        {"maximum frames per slice",
         scoped(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32(1156))},
        {"input stream format", format(kAudioUnitScope_Input, 1)},
        {"output stream format", format(kAudioUnitScope_Output, 0)},
        {"sample rate", scoped(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64(44100))},
        {"input element count", scoped(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, UInt32(2))},
        {"offline flag", scoped(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, UInt32(0))},
        {"parameter get", [](const Unit& u) { float v = -1; return u.param(0, v); }},
        {"parameter set", [](const Unit& u) { return u.setParam(0, 0.5f); }},
    };
}

}  // namespace

// With another host thread holding the state the whole time (let go only once every read was
// answered, or after 20 s), a thread reads what the render itself uses right after its render,
// on one audio thread and on two in turn: every read answered at once, none refused, none waiting
// for the state.
TEST(AudioUnitRenderingThreads, WhatTheRenderUsesIsReadAtOnceWhileTheStateIsHeld) {
    constexpr int kRenders = 5;
    for (const int threadCount : {1, 2}) {
        SCOPED_TRACE(threadCount == 1 ? "one audio thread" : "two threads in turn");
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        void* iface = interfaceOf(u);
        ASSERT_TRUE(iface);
        ASSERT_TRUE(Renderer::prepare(u));
        ASSERT_EQ(Renderer::initialize(u), noErr);
        std::vector<Read> reads = readsWithoutTheState(u);
        StateHolder held(iface);
        ThreadsInTurn threads(threadCount);
        int renderFaults = 0;
        for (int i = 0; i < kRenders; ++i) {
            threads.run(i % threadCount, [&] {
                if (Renderer::render(u) != noErr) ++renderFaults;
                for (Read& r : reads) {
                    const OSStatus s = r.call(u);
                    if (held.hasLetGo()) ++r.waited;
                    else if (s == kAudioUnitErr_CannotDoInCurrentContext) ++r.refused;
                    else if (s != noErr) ++r.otherFaults;
                    else ++r.answered;
                }
            });
        }
        EXPECT_FALSE(held.hasLetGo());
        held.letGo();
        EXPECT_EQ(renderFaults, 0);
        for (const Read& r : reads) {
            SCOPED_TRACE(r.what);
            EXPECT_EQ(r.waited, 0);
            EXPECT_EQ(r.refused, 0);
            EXPECT_EQ(r.otherFaults, 0);
            EXPECT_EQ(r.answered, kRenders);
        }
    }
}

// A host thread that rendered the unit calls in while another holds its state: the calls on the
// state (a restore, a selection) wait for it and are answered, whatever the thread rendered and
// however lately, and the latency is answered at once, on the same thread in the same run; among
// them a main thread that has just bounced offline (slices as fast as it renders them) and the
// host's audio thread between renders.
TEST(AudioUnitRenderingThreads, CallsOnTheStateWaitForItOutsideARenderAndTheLatencyNever) {
    enum class eCall { Restore, Select, Latency };
    const struct Case {
        const char* what;
        int slices;
        std::chrono::microseconds apart;
        std::chrono::milliseconds then;  // before the call
        eCall call;
    } cases[] = {
        {"rendered once, restores", 1, {}, {}, eCall::Restore},
        {"rendered once, asks the latency", 1, {}, {}, eCall::Latency},
        {"bounced 16 slices offline, restores at once", 16, {}, {}, eCall::Restore},
        {"bounced 16 slices offline, selects at once", 16, {}, {}, eCall::Select},
        {"bounced 16 slices offline, restores 60 ms later", 16, {}, std::chrono::milliseconds(60), eCall::Restore},
        {"bounced 16 slices offline, asks the latency at once", 16, {}, {}, eCall::Latency},
        {"renders at the audio pace, restores between renders", 40, std::chrono::microseconds(1450), {}, eCall::Restore},
        {"renders at the audio pace, asks the latency between renders", 40, std::chrono::microseconds(1450), {},
         eCall::Latency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        void* iface = interfaceOf(u);
        ASSERT_TRUE(iface);
        ZT::MACOS::CFPropertyListRef state = nullptr;
        ASSERT_EQ(u.get(kAudioUnitProperty_ClassInfo, state), noErr);
        ASSERT_TRUE(Renderer::prepare(u));
        ASSERT_EQ(Renderer::initialize(u), noErr);
        // Held from before the renders, so that the call comes right after the last one.
        StateHolder held(iface);
        for (int i = 0; i < c.slices; ++i) {
            ASSERT_EQ(Renderer::render(u), noErr);
            std::this_thread::sleep_for(c.apart);
        }
        std::this_thread::sleep_for(c.then);
        // Let go 100 ms after the call began: a call that waits meets the state held, and one
        // that does not is answered long before, however busy the machine.
        std::thread letGo([&held] { held.letGo(std::chrono::milliseconds(100)); });
        Float64 latency = -1;
        const OSStatus s = c.call == eCall::Restore  ? u.set(kAudioUnitProperty_ClassInfo, state)
                           : c.call == eCall::Select ? u.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr})
                                                     : u.get(kAudioUnitProperty_Latency, latency);
        const bool answeredAfterTheLetGo = held.hasLetGo();
        letGo.join();
        state->release();
        EXPECT_EQ(s, noErr);
        if (c.call == eCall::Latency) EXPECT_FALSE(answeredAfterTheLetGo) << "the latency waited for the state";
        else EXPECT_TRUE(answeredAfterTheLetGo) << "answered while another thread held the state";
    }
}

// The host's main thread renders one unit at the audio pace and, between renders, makes a call on
// it while another unit's state is held and the main loop holds a selection of that other unit:
// the loop's work skips the busy unit at once instead of waiting a little for it, as it does on a
// main thread that does not render the unit it calls (the same call, in the same run, waits the
// main loop's patience out).
TEST(AudioUnitRenderingThreads, MainLoopWorkOnAThreadThatRendersTakesNoTurnItWouldWaitFor) {
    auto postSelection = bundleFunction<void (*)(void*, int32_t)>("ZTTestPostPresetSelection");
    auto selectionsRun = bundleFunction<uint32_t (*)()>("ZTTestPostedSelectionsRun");
    ASSERT_TRUE(postSelection && selectionsRun);
    Unit rendered, idle, busy;
    ASSERT_EQ(rendered.openStatus, noErr);
    ASSERT_EQ(idle.openStatus, noErr);
    ASSERT_EQ(busy.openStatus, noErr);
    void* busyIface = interfaceOf(busy);
    ASSERT_TRUE(busyIface);
    ASSERT_TRUE(Renderer::prepare(rendered));
    ASSERT_EQ(Renderer::initialize(rendered), noErr);
    StateHolder held(busyIface);
    // One call with a selection of the busy unit waiting in the main loop; how long it took.
    const auto timedCall = [&](const Unit& u) {
        postSelection(busyIface, 2);
        const uint32_t before = selectionsRun();
        UInt32 frames = 0;
        const auto t0 = Clock::now();
        EXPECT_EQ(u.get(kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
        const auto took = Clock::now() - t0;
        EXPECT_EQ(selectionsRun(), before + 1) << "the main loop did not run the selection";
        return took;
    };
    auto fastest = Clock::duration::max();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(Renderer::render(rendered), noErr);
            std::this_thread::sleep_for(std::chrono::microseconds(1450));
        }
        fastest = std::min(fastest, timedCall(rendered));
    }
    const auto patient = timedCall(idle);
    EXPECT_FALSE(held.hasLetGo());
    held.letGo();
    const auto patience = std::chrono::milliseconds(20);
    EXPECT_LT(fastest, patience) << "the rendering thread's main-loop work waited for the busy unit";
    EXPECT_GE(patient, patience) << "the main-loop work no longer waits a little anywhere";
}

// The host's main thread renders the unit, with a selection of another preset and two more jobs
// waiting in the main loop: each property call there runs one job, after its answer was read.
// The first read still sees the preset before the selection, the second the selected one; the
// other jobs wait for later calls. On a main thread that does not render the unit, one call runs
// them all.
TEST(AudioUnitRenderingThreads, APropertyCallOnAThreadThatRendersRunsOneJobAfterItsAnswer) {
    auto postSelection = bundleFunction<void (*)(void*, int32_t)>("ZTTestPostPresetSelection");
    auto selectionsRun = bundleFunction<uint32_t (*)()>("ZTTestPostedSelectionsRun");
    auto post = bundleFunction<uint32_t (*)()>("ZTTestPostWork");
    ASSERT_TRUE(postSelection && selectionsRun && post);
    Unit u, idle;
    ASSERT_EQ(u.openStatus, noErr);
    ASSERT_EQ(idle.openStatus, noErr);
    void* iface = interfaceOf(u);
    ASSERT_TRUE(iface);
    ASSERT_TRUE(Renderer::prepare(u));
    ASSERT_EQ(Renderer::initialize(u), noErr);
    ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{2, nullptr}), noErr);
    ASSERT_EQ(Renderer::render(u), noErr);
    const uint32_t selected = selectionsRun();
    postSelection(iface, 3);
    const uint32_t ran = post();  // posts one
    post();                       // and another
    const auto presentNumber = [&] {
        AUPreset p{};
        EXPECT_EQ(u.get(kAudioUnitProperty_PresentPreset, p), noErr);
        if (p.presetName) p.presetName->release();
        return p.presetNumber;
    };
    EXPECT_EQ(presentNumber(), 2) << "the answer was read after the job";
    EXPECT_EQ(selectionsRun(), selected + 1);
    EXPECT_EQ(presentNumber(), 3);
    Float64 latency = -1;
    EXPECT_EQ(u.get(kAudioUnitProperty_Latency, latency), noErr);
    EXPECT_EQ(post(), ran + 2) << "not one job per call";  // and posts a third
    post();                                                 // and a fourth
    UInt32 frames = 0;
    EXPECT_EQ(idle.get(kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
    EXPECT_EQ(post(), ran + 4) << "a thread that does not render the unit ran not all that was ready";
}
