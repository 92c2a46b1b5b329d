// The unit rendered in the shapes hosts' process graphs give it, while another host thread holds
// its state: renders on one audio thread, moving between threads from cycle to cycle (two in
// turn, four in turn, a random one of four), after a transport pause, on a thread's first render,
// and an offline bounce on the host's main thread. What the render itself uses (the latency) is
// answered at once on whichever thread asks, never refused and never waited for; calls on the
// unit's state made outside a render wait for it as any host thread's do, and are never refused;
// and the main loop's work, run by a property call on a thread that renders, takes no turn it
// would have to wait for. Each shape runs beside the same question on one audio thread.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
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

// What the threads that render saw: their renders, and their questions for the latency.
struct Seen {
    int renders = 0, renderFaults = 0, asked = 0, refused = 0, otherFaults = 0, answeredAfterTheLetGo = 0;
    Clock::duration longest{};

    void renderAndAsk(const Unit& u, const StateHolder& held, bool render) {
        if (render) {
            ++renders;
            if (Renderer::render(u) != noErr) ++renderFaults;
        }
        Float64 latency = -1;
        const auto t0 = Clock::now();
        const OSStatus s = u.get(kAudioUnitProperty_Latency, latency);
        longest = std::max(longest, Clock::now() - t0);
        ++asked;
        if (held.hasLetGo()) ++answeredAfterTheLetGo;
        if (s == kAudioUnitErr_CannotDoInCurrentContext) ++refused;
        else if (s != noErr || latency != 0.0) ++otherFaults;
    }
};

struct Shape {
    const char* what;
    int threads;
    std::function<int(int)> thread;  // which thread renders slice i
    int slices;                      // a millisecond apart
    std::chrono::milliseconds pause;  // before the last thread asks once more
};

}  // namespace

// With another host thread holding the state the whole time, every thread asks for the latency
// right after its render, and the thread that rendered last asks again after the pause. Each is
// answered at once, none refused. The thread of the latest render once counted as the host's
// audio thread only after a streak at a pace, so the others' questions waited for the state; and
// before that, a rendering thread's questions were refused whenever the state was busy.
TEST(AudioUnitRenderingThreads, TheThreadThatJustRenderedGetsTheLatencyWhileTheStateIsHeld) {
    std::mt19937 random(7);
    const Shape shapes[] = {
        {"one audio thread", 1, [](int) { return 0; }, 40, {}},
        {"two threads in turn", 2, [](int i) { return i % 2; }, 40, {}},
        {"four threads in turn", 4, [](int i) { return i % 4; }, 40, {}},
        {"a random one of four", 4, [&random](int) { return int(random() % 4); }, 40, {}},
        {"one audio thread, after a pause of 3 s", 1, [](int) { return 0; }, 40, std::chrono::milliseconds(3000)},
        {"one audio thread, 200 ms after its last render", 1, [](int) { return 0; }, 40, std::chrono::milliseconds(200)},
        {"a thread's first render, after another's", 2, [](int i) { return i < 39 ? 0 : 1; }, 40, {}},
        {"a thread's first render of the unit", 1, [](int) { return 0; }, 1, {}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        void* iface = interfaceOf(u);
        ASSERT_TRUE(iface);
        ASSERT_TRUE(Renderer::prepare(u));
        ASSERT_EQ(Renderer::initialize(u), noErr);
        StateHolder held(iface);
        ThreadsInTurn threads(shape.threads);
        Seen seen;
        int last = 0;
        for (int i = 0; i < shape.slices; ++i) {
            last = shape.thread(i);
            threads.run(last, [&] { seen.renderAndAsk(u, held, true); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(shape.pause);
        threads.run(last, [&] { seen.renderAndAsk(u, held, false); });
        EXPECT_FALSE(held.hasLetGo());
        held.letGo();
        EXPECT_EQ(seen.renders, shape.slices);
        EXPECT_EQ(seen.renderFaults, 0);
        EXPECT_EQ(seen.asked, shape.slices + 1);
        EXPECT_EQ(seen.refused, 0);
        EXPECT_EQ(seen.otherFaults, 0);
        EXPECT_EQ(seen.answeredAfterTheLetGo, 0) << "a question waited for the state";
    }
}

// A host thread that rendered the unit calls in while another holds its state: the calls on the
// state (a restore, a selection) wait for it and are answered, whatever the thread rendered and
// however lately, and the latency is answered at once, on the same thread in the same run. A main
// thread that had just bounced offline (slices as fast as it renders them) once had its restores
// refused, as did the host's audio thread between renders.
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
// main loop's patience out). Before, no main-loop work ran at all on a thread rendering at a pace.
TEST(AudioUnitRenderingThreads, MainLoopWorkOnAThreadThatRendersTakesNoTurnItWouldWaitFor) {
    auto postSelection = bundleFunction<void (*)(void*, int32_t)>("ZTTestPostPresetSelection");
    auto post = bundleFunction<uint32_t (*)()>("ZTTestPostWork");
    ASSERT_TRUE(postSelection && post);
    Unit rendered, idle, busy;
    ASSERT_EQ(rendered.openStatus, noErr);
    ASSERT_EQ(idle.openStatus, noErr);
    ASSERT_EQ(busy.openStatus, noErr);
    void* busyIface = interfaceOf(busy);
    ASSERT_TRUE(busyIface);
    ASSERT_TRUE(Renderer::prepare(rendered));
    ASSERT_EQ(Renderer::initialize(rendered), noErr);
    StateHolder held(busyIface);
    // One call with a selection of the busy unit waiting in the main loop; how long it took, and
    // whether the loop ran (a posted count moved).
    const auto timedCall = [&](const Unit& u) {
        postSelection(busyIface, 2);
        const uint32_t before = post();
        UInt32 frames = 0;
        const auto t0 = Clock::now();
        EXPECT_EQ(u.get(kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
        const auto took = Clock::now() - t0;
        EXPECT_GT(post(), before) << "the main loop did not run";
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
