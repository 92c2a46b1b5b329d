// The Audio Unit bundle under a careless or hostile host, through its factory: listeners that
// remove listeners while they are told, parameters outside the list, rates the unit cannot run
// at, the unit uninitialised while another thread renders it, a render callback that calls the
// unit while another thread holds its state, and a listener that waits for another thread's call
// into its unit or into another.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioUnitBundle.h"
#include "CFString_LINUX.h"

using ZT::MIRELDYNAMICS::TEST::Bundle;
using ZT::MIRELDYNAMICS::TEST::setFormat;
using ZT::MIRELDYNAMICS::TEST::Unit;

namespace {

// A quiet tone on every input channel.
OSStatus tone(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* abl) {
    for (UInt32 c = 0; c < abl->mNumberBuffers; ++c)
        if (auto* p = static_cast<float*>(abl->mBuffers[c].mData))
            for (UInt32 i = 0; i < frames; ++i) p[i] = 0.25f * std::sin(0.05f * float(i));
    return noErr;
}

// Both input buses fed by proc at the rate; the output at the rate.
bool connect(const Unit& u, double rate, AURenderCallback proc, void* refCon = nullptr) {
    const AURenderCallbackStruct cb{proc, refCon};
    auto setProp = u.method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect);
    for (UInt32 bus : {0u, 1u})
        if (setFormat(u, kAudioUnitScope_Input, bus, rate) != noErr ||
            setProp(u.pi, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &cb, sizeof cb) != noErr)
            return false;
    return setFormat(u, kAudioUnitScope_Output, 0, rate) == noErr;
}

OSStatus initialize(const Unit& u) { return u.method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(u.pi); }
OSStatus uninitialize(const Unit& u) { return u.method<AudioUnitUninitializeProc>(kAudioUnitUninitializeSelect)(u.pi); }

// A stereo host output of the given length.
struct Output {
    std::vector<float> l, r;
    std::vector<unsigned char> storage = std::vector<unsigned char>(audioBufferListSize(2));
    explicit Output(UInt32 frames) : l(frames), r(frames) {}
    OSStatus render(const Unit& u, UInt32 frames) {
        auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
        abl->mNumberBuffers = 2;
        abl->mBuffers[0] = {1, frames * UInt32(sizeof(float)), l.data()};
        abl->mBuffers[1] = {1, frames * UInt32(sizeof(float)), r.data()};
        AudioTimeStamp ts{};
        ts.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        return u.method<AudioUnitRenderProc>(kAudioUnitRenderSelect)(u.pi, &flags, &ts, 0, frames, abl);
    }
    float peak() const {
        float p = 0.f;
        for (float v : l) p = std::max(p, std::fabs(v));
        return p;
    }
};

}  // namespace

// Four listeners of one property; while it is told, one of them removes a listener (itself, one
// before it, one after it). Every listener still registered when its turn comes is told once;
// a removed one is told no more, and the walk skips none after a removal.
TEST(AudioUnitHostileHost, ListenersRemovedWhileThePropertyIsToldLeaveTheOthersTold) {
    struct Listeners {
        const Unit* unit = nullptr;
        int remover = -1, removed = -1;
        int calls[4] = {};
        struct Slot {
            Listeners* all;
            int index;
        } slots[4];
        static void proc(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
            auto* s = static_cast<Slot*>(refCon);
            Listeners& l = *s->all;
            ++l.calls[s->index];
            if (s->index != l.remover) return;
            l.unit->method<AudioUnitRemovePropertyListenerWithUserDataProc>(
                kAudioUnitRemovePropertyListenerWithUserDataSelect)(l.unit->pi, id, &proc, &l.slots[l.removed]);
        }
    };
    const struct Case {
        const char* what;
        int remover, removed;
        std::array<int, 4> first;
    } cases[] = {
        {"itself", 1, 1, {1, 1, 1, 1}},
        {"one before it", 2, 0, {1, 1, 1, 1}},
        {"one after it", 1, 2, {1, 1, 0, 1}},
        {"the first, itself", 0, 0, {1, 1, 1, 1}},
        {"the last, itself", 3, 3, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        Listeners l;
        l.unit = &u;
        l.remover = c.remover, l.removed = c.removed;
        auto add = u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect);
        for (int i = 0; i < 4; ++i) {
            l.slots[i] = {&l, i};
            ASSERT_EQ(add(u.pi, kAudioUnitProperty_StreamFormat, &Listeners::proc, &l.slots[i]), noErr);
        }
        ASSERT_EQ(setFormat(u, kAudioUnitScope_Output, 0, 48000.0), noErr);
        const std::array<int, 4> first{l.calls[0], l.calls[1], l.calls[2], l.calls[3]};
        EXPECT_EQ(first, c.first);
        ASSERT_EQ(setFormat(u, kAudioUnitScope_Output, 0, 44100.0), noErr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(l.calls[i], c.first[i] + (i == c.removed ? 0 : 1)) << i;
    }
}

// A parameter id outside the unit's list is refused on set as on get, and so are its value text
// and its name: no success for a change that goes nowhere, nor an empty text or name.
TEST(AudioUnitHostileHost, ParameterIdsOutsideTheListAreRefusedOnSetAsOnGet) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    ASSERT_EQ(initialize(u), noErr);
    UInt32 size = 0;
    ASSERT_EQ(u.info(kAudioUnitProperty_ParameterList, size), noErr);
    const AudioUnitParameterID count = size / sizeof(AudioUnitParameterID);
    ASSERT_EQ(count, 18u);
    for (AudioUnitParameterID id : {count, count + 1, 99u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        float v = 0.f;
        EXPECT_EQ(u.param(id, v), kAudioUnitErr_InvalidParameter);
        EXPECT_EQ(u.setParam(id, 0.5f), kAudioUnitErr_InvalidParameter);
        AudioUnitParameterStringFromValue text{id, &v, nullptr};
        EXPECT_EQ(u.get(kAudioUnitProperty_ParameterStringFromValue, text), kAudioUnitErr_InvalidParameter);
        EXPECT_EQ(text.outString, nullptr);
        AudioUnitParameterNameInfo name{id, 52, nullptr};
        EXPECT_EQ(u.get(kAudioUnitProperty_ParameterIDName, name), kAudioUnitErr_InvalidParameter);
        EXPECT_EQ(name.outName, nullptr);
    }
    float v = -1.f;
    EXPECT_EQ(u.setParam(count - 1, 0.5f), noErr);
    EXPECT_EQ(u.param(count - 1, v), noErr);
    AudioUnitParameterStringFromValue text{count - 1, &v, nullptr};
    ASSERT_EQ(u.get(kAudioUnitProperty_ParameterStringFromValue, text), noErr);
    ASSERT_NE(text.outString, nullptr);
    text.outString->release();
    AudioUnitParameterNameInfo name{count - 1, 52, nullptr};
    ASSERT_EQ(u.get(kAudioUnitProperty_ParameterIDName, name), noErr);
    ASSERT_NE(name.outName, nullptr);
    name.outName->release();
}

// A host asks the text of values beyond 0..1 (an automation curve drawn past its ends): every
// parameter names the end it takes such a value to: the text of 0 below the range and of 1 above
// it, however far beyond.
TEST(AudioUnitHostileHost, ValueTextsBeyondTheRangeNameTheEndTheParameterTakes) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    const auto text = [&](AudioUnitParameterID id, float v) {
        AudioUnitParameterStringFromValue r{id, &v, nullptr};
        std::string out = "(refused)";
        if (u.get(kAudioUnitProperty_ParameterStringFromValue, r) == noErr && r.outString) {
            out.clear();
            r.outString->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', out);
            r.outString->release();
        }
        return out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (AudioUnitParameterID id = 0; id < 18; ++id) {
        SCOPED_TRACE(id);
        const std::string low = text(id, 0.f), high = text(id, 1.f);
        for (float v : {-inf, -1e30f, -1.f, -1e-6f}) EXPECT_EQ(text(id, v), low) << v;
        for (float v : {1.000001f, 2.f, 1e30f, inf}) EXPECT_EQ(text(id, v), high) << v;
    }
}

// A rate that cuts to 0 Hz would leave the audio base without a rate: the unit would initialise
// and render silence with success for ever. Every bus refuses it, through the format and the
// rate property alike, and keeps its format; 1 Hz is the lowest rate taken.
TEST(AudioUnitHostileHost, RatesBelowOneHertzAreRefusedOnEveryBusAndTheUnitStillSounds) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    ASSERT_TRUE(connect(u, 48000.0, &tone));
    auto setProp = u.method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect);
    const std::pair<AudioUnitScope, UInt32> buses[] = {
        {kAudioUnitScope_Input, 0}, {kAudioUnitScope_Input, 1}, {kAudioUnitScope_Output, 0}};
    for (const auto& [scope, bus] : buses) {
        for (double rate : {1e-300, 0.001, 0.5, 0.999999}) {
            SCOPED_TRACE(testing::Message() << "scope " << scope << " bus " << bus << " rate " << rate);
            EXPECT_EQ(setFormat(u, scope, bus, rate), kAudioUnitErr_FormatNotSupported);
            EXPECT_EQ(setProp(u.pi, kAudioUnitProperty_SampleRate, scope, bus, &rate, sizeof rate),
                      kAudioUnitErr_FormatNotSupported);
            Float64 kept = 0.0;
            UInt32 size = sizeof kept;
            ASSERT_EQ(u.method<AudioUnitGetPropertyProc>(kAudioUnitGetPropertySelect)(u.pi, kAudioUnitProperty_SampleRate,
                                                                                      scope, bus, &kept, &size),
                      noErr);
            EXPECT_EQ(kept, 48000.0);
        }
    }
    ASSERT_EQ(initialize(u), noErr);
    Output out(512);
    ASSERT_EQ(out.render(u, 512), noErr);
    EXPECT_GT(out.peak(), 0.01f);

    Unit slow;
    ASSERT_EQ(slow.openStatus, noErr);
    ASSERT_TRUE(connect(slow, 1.0, &tone));
    ASSERT_EQ(initialize(slow), noErr);
    Output o(512);
    ASSERT_EQ(o.render(slow, 512), noErr);
    EXPECT_GT(o.peak(), 0.01f);
}

namespace {

// An input that holds the render up until the main thread has begun to uninitialise the unit
// (bounded), so that the clean-up meets a render in progress.
struct HeldInput {
    std::atomic<bool> entered{false}, uninitialising{false};
    const Unit* unit = nullptr;
    OSStatus insideStatus = 1;
    bool uninitialiseInside = false;

    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus,
                         UInt32 frames, AudioBufferList* abl) {
        auto* h = static_cast<HeldInput*>(refCon);
        if (h->uninitialiseInside && bus == 0) h->insideStatus = uninitialize(*h->unit);
        if (bus == 0 && !h->entered.exchange(true)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!h->uninitialising && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            // Long enough for a clean-up that does not wait to free what this render uses.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return tone(nullptr, flags, ts, bus, frames, abl);
    }
};

}  // namespace

// The host uninitialises the unit on its main thread while its audio thread is inside a
// render: the clean-up waits for that render, which finishes with the buffers it began with
// (none freed under it); later renders report the unit uninitialised, and it
// initialises and sounds again. Asked from inside its own render, the unit refuses and stays
// initialised rather than wait for itself.
TEST(AudioUnitHostileHost, UninitialiseWaitsForARenderInProgressAndIsRefusedFromInsideOne) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        HeldInput held;
        held.unit = &u;
        ASSERT_TRUE(connect(u, 44100.0, &HeldInput::proc, &held));
        ASSERT_EQ(initialize(u), noErr);
        OSStatus rendered = 1;
        Output out(512);
        std::thread audio([&] { rendered = out.render(u, 512); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!held.entered && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_TRUE(held.entered);
        held.uninitialising = true;
        EXPECT_EQ(uninitialize(u), noErr);
        audio.join();
        EXPECT_EQ(rendered, noErr);
        EXPECT_GT(out.peak(), 0.01f);
        EXPECT_EQ(out.render(u, 512), kAudioUnitErr_Uninitialized);
        ASSERT_EQ(initialize(u), noErr);
        EXPECT_EQ(out.render(u, 512), noErr);
        EXPECT_GT(out.peak(), 0.01f);
    }

    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    HeldInput inside;
    inside.unit = &u;
    inside.entered = true;  // not held
    ASSERT_TRUE(connect(u, 44100.0, &HeldInput::proc, &inside));
    ASSERT_EQ(initialize(u), noErr);
    inside.uninitialiseInside = true;
    Output out(512);
    EXPECT_EQ(out.render(u, 512), noErr);
    EXPECT_EQ(inside.insideStatus, kAudioUnitErr_CannotDoInCurrentContext);
    inside.uninitialiseInside = false;
    EXPECT_EQ(out.render(u, 512), noErr);
    EXPECT_GT(out.peak(), 0.01f);
    EXPECT_EQ(uninitialize(u), noErr);
}

// A host stamps a parameter change at or past the end of the slice it renders (an offset meant
// for a longer slice): the render stays inside the host's buffers, and the change holds from the
// next render on (heard in full once the level has moved); the block never runs on past the
// slice's end.
TEST(AudioUnitHostileHost, ParameterChangeStampedPastTheSliceStaysInsideItAndHoldsAfterIt) {
    constexpr AudioUnitParameterID kOutputGain = 6, kDry = 7;
    constexpr float kOutputDefault = 0.80442f;  // about -8 dB
    constexpr UInt32 kFrames = 64, kGuard = 256;
    constexpr float kCanary = 1234.5f;
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    ASSERT_TRUE(connect(u, 44100.0, &tone));
    ASSERT_EQ(initialize(u), noErr);
    ASSERT_EQ(u.setParam(kDry, 0.f), noErr);
    auto setAt = [&](float v, UInt32 offset) {
        return u.method<AudioUnitSetParameterProc>(kAudioUnitSetParameterSelect)(u.pi, kOutputGain,
                                                                                 kAudioUnitScope_Global, 0, v, offset);
    };
    Output out(kFrames + kGuard);
    float level = kOutputDefault;
    for (UInt32 offset : {kFrames, kFrames + 1, 127u, 128u, 129u, 1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        level = level == 0.f ? kOutputDefault : 0.f;
        ASSERT_EQ(setAt(level, offset), noErr);
        std::fill(out.l.begin(), out.l.end(), kCanary);
        std::fill(out.r.begin(), out.r.end(), kCanary);
        ASSERT_EQ(out.render(u, kFrames), noErr);
        for (UInt32 i = 0; i < kFrames; ++i) ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << i;
        for (UInt32 i = kFrames; i < kFrames + kGuard; ++i) ASSERT_TRUE(out.l[i] == kCanary && out.r[i] == kCanary) << i;
        float v = -1.f;
        ASSERT_EQ(u.param(kOutputGain, v), noErr);
        EXPECT_EQ(v, level);
        // The level moves over 5 ms (221 frames here): judge the slice after that.
        for (UInt32 done = 0; done < 256; done += kFrames) ASSERT_EQ(out.render(u, kFrames), noErr);
        const float peak = *std::max_element(out.l.begin(), out.l.begin() + kFrames,
                                             [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        if (level == 0.f) EXPECT_LT(std::fabs(peak), 1e-3f);  // -90 dB
        else EXPECT_GT(std::fabs(peak), 0.01f);
    }
}

namespace {

// A render whose input callback asks the unit for a property, as some hosts' render callbacks do:
// one of the unit's state (the present preset), or the latency, which the render itself uses.
struct AskingInput {
    const Unit* unit = nullptr;
    std::atomic<bool> ask{false};
    std::atomic<bool> latency{false};
    std::atomic<OSStatus> status{1};
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus,
                         UInt32 frames, AudioBufferList* abl) {
        auto* a = static_cast<AskingInput*>(refCon);
        if (bus == 0 && a->ask) {
            Float64 seconds = -1;
            AUPreset preset{};
            a->status = a->latency ? a->unit->get(kAudioUnitProperty_Latency, seconds)
                                   : a->unit->get(kAudioUnitProperty_PresentPreset, preset);
            if (preset.presetName) preset.presetName->release();
        }
        return tone(nullptr, flags, ts, bus, frames, abl);
    }
};

}  // namespace

// While a host call on another thread holds the unit's state, a render whose callback calls the
// unit is not held up: a call on the state is refused at once, the latency answered, and the
// render sounds. Once the state is free, the same call from a render is answered.
TEST(AudioUnitHostileHost, AHostCallFromInsideARenderNeverWaitsForTheUnitsState) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    auto holdState = reinterpret_cast<void (*)(void*, int32_t)>(dlsym(Bundle::get().lib, "ZTTestHoldState"));
    void* iface = nullptr;
    ASSERT_TRUE(holdState);
    ASSERT_EQ(u.get(fourCC("ZTIO"), iface), noErr);
    AskingInput asking;
    asking.unit = &u;
    ASSERT_TRUE(connect(u, 44100.0, &AskingInput::proc, &asking));
    ASSERT_EQ(initialize(u), noErr);
    std::atomic<bool> holding{false}, letGo{false};
    std::thread host([&] {
        holdState(iface, 1);
        holding = true;
        while (!letGo) std::this_thread::yield();
        holdState(iface, 0);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!holding && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(holding);
    asking.ask = true;
    Output out(512);
    std::atomic<bool> rendered{false};
    std::thread audio([&] {
        out.render(u, 512);
        rendered = true;
    });
    while (!rendered && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    const bool renderEnded = rendered;
    const OSStatus onTheState = asking.status;
    asking.latency = true;
    EXPECT_EQ(out.render(u, 512), noErr);
    const OSStatus latencyWhileHeld = asking.status;
    asking.latency = false;
    letGo = true;
    host.join();
    audio.join();
    EXPECT_TRUE(renderEnded) << "the render waited for the held state";
    EXPECT_EQ(onTheState, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(latencyWhileHeld, noErr);
    EXPECT_GT(out.peak(), 0.01f);
    EXPECT_EQ(out.render(u, 512), noErr);
    EXPECT_EQ(asking.status, noErr);
}

// Work waits in the bundle's main loop while the host's main thread renders the unit. A property
// call from inside a render (its input callback asking) runs none of it, since that work may take
// instances' state; a call between renders runs it, at the audio pace (a host rendering on its
// main thread, where remote automation is served only so) as after a single render (an offline
// bounce of one slice).
TEST(AudioUnitHostileHost, MainLoopWorkRunsOnEveryPropertyCallButThoseInsideARender) {
    auto post = reinterpret_cast<uint32_t (*)()>(dlsym(Bundle::get().lib, "ZTTestPostWork"));
    ASSERT_TRUE(post);
    const struct Case {
        const char* what;
        int renders;  // a millisecond apart
        bool askedInside;
        bool runs;
    } cases[] = {
        {"asked from inside a render", 1, true, false},
        {"asked between renders at the audio pace", 20, false, true},
        {"asked after a single render", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        AskingInput asking;
        asking.unit = &u;
        ASSERT_TRUE(connect(u, 44100.0, &AskingInput::proc, &asking));
        ASSERT_EQ(initialize(u), noErr);
        Output out(512);
        for (int i = 1; i < c.renders; ++i) {
            ASSERT_EQ(out.render(u, 512), noErr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const uint32_t before = post();  // posts one
        asking.ask = c.askedInside;
        ASSERT_EQ(out.render(u, 512), noErr);
        asking.ask = false;
        UInt32 frames = 0;
        if (!c.askedInside) EXPECT_EQ(u.get(kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
        else EXPECT_EQ(asking.status, noErr);
        EXPECT_EQ(post(), before + (c.runs ? 1 : 0));  // and posts another
    }
    // A unit that never rendered runs what is left, so no later test finds it waiting.
    Unit idle;
    UInt32 frames = 0;
    EXPECT_EQ(idle.get(kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
}

namespace {

// A listener that hands the change to another thread, which reads the present preset from the
// unit, and waits for it (at most 5 s), as a host that serves notifications on one thread does.
struct HandingListener {
    const Unit* unit = nullptr;
    bool answeredInTime = false;
    std::string name;
    std::atomic<bool> done{false};
    std::thread reader;
    static void proc(void* self, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        auto* h = static_cast<HandingListener*>(self);
        if (h->reader.joinable()) return;  // one hand-over is enough
        h->reader = std::thread([h] {
            AUPreset p{};
            if (h->unit->get(kAudioUnitProperty_PresentPreset, p) == noErr && p.presetName) {
                p.presetName->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', h->name);
                p.presetName->release();
            }
            h->done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!h->done && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        h->answeredInTime = h->done;
    }
};

}  // namespace

// The host selects a preset and its listener hands the change to another thread that reads the
// present preset: the listener is told once the unit's state is free, so that read is answered
// (with the preset selected) while the listener waits, and nothing waits for the other.
TEST(AudioUnitHostileHost, AListenerThatHandsTheChangeToAnotherThreadIsNotHeldUpByTheUnit) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    HandingListener listener;
    listener.unit = &u;
    u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect)(
        u.pi, kAudioUnitProperty_PresentPreset, &HandingListener::proc, &listener);
    ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{2, nullptr}), noErr);
    ASSERT_TRUE(listener.reader.joinable());
    listener.reader.join();
    EXPECT_TRUE(listener.answeredInTime) << "the other thread's read waited for the call that told the listener";
    EXPECT_EQ(listener.name, "Parallel Drums");
}

namespace {

// A listener that hands the change to another thread, which reads the present preset of another
// unit, and waits for it without a bound, as a host that serves notifications on one thread does.
struct HandingToAnotherUnit {
    const Unit* asked = nullptr;
    std::string name;
    std::atomic<bool> done{false};
    std::thread reader;
    static void proc(void* self, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        auto* h = static_cast<HandingToAnotherUnit*>(self);
        if (h->reader.joinable()) return;  // one hand-over is enough
        h->reader = std::thread([h] {
            AUPreset p{};
            if (h->asked->get(kAudioUnitProperty_PresentPreset, p) == noErr && p.presetName) {
                p.presetName->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', h->name);
                p.presetName->release();
            }
            h->done = true;
        });
        while (!h->done) std::this_thread::yield();
    }
};

// Ends the process with a message unless disarmed in time: a deadlock fails instead of hanging.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : m_thread([this, limit, what] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_done.wait_for(lock, limit, [this] { return m_bDisarmed; })) {
                  std::fprintf(stderr, "FAULT deadlock: %s\n", what);
                  std::_Exit(2);
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_bDisarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_bDisarmed = false;
    std::thread m_thread;
};

// Two units in one process. The unit's own work in the main loop selects a preset on `told`,
// run by a host call into `asked` on the main thread; told's listener hands the change to a
// thread that reads asked's present preset and waits for it. 0 when the read was answered,
// else the fault printed (or the watchdog's).
int handOverBetweenUnits(bool toldIsTheSecond) {
    Unit first, second;
    if (first.openStatus != noErr || second.openStatus != noErr) return 1;
    const Unit& told = toldIsTheSecond ? second : first;
    const Unit& asked = toldIsTheSecond ? first : second;
    auto postSelection = reinterpret_cast<void (*)(void*, int32_t)>(dlsym(Bundle::get().lib, "ZTTestPostPresetSelection"));
    void* toldInterface = nullptr;
    if (!postSelection || told.get(fourCC("ZTIO"), toldInterface) != noErr) return 1;
    if (asked.set(kAudioUnitProperty_PresentPreset, AUPreset{2, nullptr}) != noErr) return 1;
    HandingToAnotherUnit listener;
    listener.asked = &asked;
    told.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect)(
        told.pi, kAudioUnitProperty_PresentPreset, &HandingToAnotherUnit::proc, &listener);
    {
        const Watchdog watchdog(std::chrono::seconds(20), "a listener's hand-over to another unit");
        postSelection(toldInterface, 3);
        UInt32 frames = 0;
        asked.get(kAudioUnitProperty_MaximumFramesPerSlice, frames);  // runs the main loop
        if (listener.reader.joinable()) listener.reader.join();
    }
    told.method<AudioUnitRemovePropertyListenerWithUserDataProc>(kAudioUnitRemovePropertyListenerWithUserDataSelect)(
        told.pi, kAudioUnitProperty_PresentPreset, &HandingToAnotherUnit::proc, &listener);
    if (!listener.done) {
        std::fprintf(stderr, "FAULT the selection was not announced\n");
        return 1;
    }
    if (listener.name != "Parallel Drums") {
        std::fprintf(stderr, "FAULT the other unit answered \"%s\"\n", listener.name.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// A host call into one unit runs the main loop, where the other unit's own work changes its
// preset; that unit's listener hands the change to a thread that calls into the first unit and
// waits. The first unit's call holds nothing of that unit while the loop runs, so the read is
// answered, whichever unit was made first.
TEST(AudioUnitHostileHost, AListenerHandingAChangeToAThreadThatCallsAnotherUnitIsNotHeldUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool toldIsTheSecond : {true, false}) {
        SCOPED_TRACE(toldIsTheSecond ? "the second unit's listener calls the first" : "the first unit's listener calls the second");
        EXPECT_EXIT(std::exit(handOverBetweenUnits(toldIsTheSecond)), testing::ExitedWithCode(0), "");
    }
}
