// A host whose one thread adds and removes property listeners (a view opening and closing) while
// others select presets and restore the class information, in the shapes hosts have: the views
// on the main thread or on a worker; listeners that remove themselves when told while their view
// closes, told on one thread or on two at once; and a listener that removes itself and then waits
// for the views' thread to close another view. The host retires each listener's data as soon as
// its removal returns: no listener is called after that, nothing hangs (a watchdog ends a hung
// session as a fault), nothing crashes or reads freed memory, and every listener the shape
// expects to be told is.
//
// By hand, ZT_AU_LISTENERS_SESSIONS and ZT_AU_LISTENERS_SECONDS make the sessions more and longer,
// and ZT_AU_LISTENERS_LOG names a file each session adds its counts to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitBundle.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFArray_LINUX.h"
#include "CFType_LINUX.h"

using namespace ZT::MACOS;
using ZT::MIRELDYNAMICS::TEST::Unit;

namespace {

int envOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

enum class eListener {
    Plain,              // only its view removes it
    RemovesItself,      // removes itself when told, while its view may be closing
    WaitsForTheViews,   // besides each view's: removes itself when told, then waits for the next view to close
};

struct Shape {
    const char* what;
    bool mainThreadListens;  // else a worker opens and closes the views
    int changers;            // threads that select presets and restore (the main thread one when it does not listen)
    eListener listener;
};

const Shape kShapes[] = {
    {"the main thread adds and removes, a worker changes presets", true, 1, eListener::Plain},
    {"a worker adds and removes, the main thread changes presets", false, 1, eListener::Plain},
    {"listeners told on a worker remove themselves while the main thread closes their view", true, 1,
     eListener::RemovesItself},
    {"listeners told on two workers at once remove themselves while the main thread closes their view", true, 2,
     eListener::RemovesItself},
    {"a listener removes itself and waits for the main thread to close another view", true, 1,
     eListener::WaitsForTheViews},
};

// A listener's data as a host keeps it; retired (never freed before the session ends, so that a
// late call is counted in every build) once its view's removal returned.
struct ListenerData {
    const Unit* unit;
    eListener kind = eListener::Plain;
    std::atomic<bool> retired{false};
    std::atomic<bool> waited{false};
};
std::atomic<long> g_told{0}, g_lateCalls{0}, g_selfRemovals{0}, g_waits{0}, g_heldUp{0}, g_viewsClosed{0};
std::atomic<bool> g_viewsEnded{false};

// Reads the preset announced back from the unit, as hosts do; a call that began or was still
// running after its removal returned counts as late.
void listener(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    auto* d = static_cast<ListenerData*>(refCon);
    bool late = d->retired.load();
    AUPreset p{};
    if (d->unit->get(kAudioUnitProperty_PresentPreset, p) == noErr && p.presetName) p.presetName->release();
    // A self-removing listener removes itself on every thread that tells it; a waiting one once.
    if (d->kind == eListener::RemovesItself || (d->kind == eListener::WaitsForTheViews && !d->waited.exchange(true))) {
        d->unit->method<AudioUnitRemovePropertyListenerWithUserDataProc>(kAudioUnitRemovePropertyListenerWithUserDataSelect)(
            d->unit->pi, id, &listener, d);
        ++g_selfRemovals;
        if (d->kind == eListener::WaitsForTheViews) {
            // Waits for the thread that removes the other listeners, never for its own removal.
            const long closed = g_viewsClosed;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (g_viewsClosed == closed && !g_viewsEnded && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (g_viewsClosed != closed) ++g_waits;
            else if (!g_viewsEnded) ++g_heldUp;
        }
    }
    late = late || d->retired.load();
    if (late) ++g_lateCalls;
    ++g_told;
}

constexpr AudioUnitPropertyID kHeard[] = {kAudioUnitProperty_PresentPreset, kAudioUnitProperty_CurrentPreset};

// Ends the process with a fault unless the session ended in time.
void watch(std::chrono::milliseconds length, std::atomic<bool>& ended) {
    std::thread([length, &ended] {
        const auto until = std::chrono::steady_clock::now() + length + std::chrono::seconds(30);
        while (!ended && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended) return;
        std::fprintf(stderr, "FAULT the session hung (%ld listener calls, %ld self-removals)\n", g_told.load(),
                     g_selfRemovals.load());
        std::_Exit(2);
    }).detach();
}

// One session in a process of its own; 0 when all held, else 1 with the fault printed.
int session(const Shape& shape, std::chrono::milliseconds length) {
    static std::atomic<bool> s_ended{false};
    watch(length, s_ended);
    Unit u;
    if (u.openStatus != noErr) {
        std::fprintf(stderr, "FAULT no unit\n");
        return 1;
    }
    CFPropertyListRef state = nullptr;
    CFArrayRef presets = nullptr;
    if (u.get(kAudioUnitProperty_ClassInfo, state) != noErr || !state ||
        u.get(kAudioUnitProperty_FactoryPresets, presets) != noErr || !presets || presets->count() == 0) {
        std::fprintf(stderr, "FAULT no class information or factory presets\n");
        return 1;
    }
    const SInt32 presetCount = SInt32(presets->count());
    presets->release();
    const auto add = u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect);
    const auto remove =
        u.method<AudioUnitRemovePropertyListenerWithUserDataProc>(kAudioUnitRemovePropertyListenerWithUserDataSelect);
    const auto end = std::chrono::steady_clock::now() + length;
    std::atomic<bool> done{false};
    std::atomic<long> cycles{0}, changes{0}, refused{0};

    // A view opening: one to three listeners of both preset properties; closing, now or a little
    // later: each removed and its data retired at once. A waiting listener is left to remove
    // itself.
    std::vector<std::unique_ptr<ListenerData>> retired;
    std::deque<ListenerData> waiting;
    const auto listen = [&] {
        while (!done) {
            std::vector<std::unique_ptr<ListenerData>> view;
            for (long i = 0; i <= cycles % 3; ++i) {
                view.push_back(std::make_unique<ListenerData>());
                view.back()->unit = &u;
                if (shape.listener == eListener::RemovesItself) view.back()->kind = eListener::RemovesItself;
                for (AudioUnitPropertyID id : kHeard)
                    if (add(u.pi, id, &listener, view.back().get()) != noErr) ++refused;
            }
            // One waiting listener at a time: the next once the last was told.
            if (shape.listener == eListener::WaitsForTheViews && (waiting.empty() || waiting.back().waited)) {
                waiting.emplace_back().unit = &u;
                waiting.back().kind = eListener::WaitsForTheViews;
                if (add(u.pi, kAudioUnitProperty_PresentPreset, &listener, &waiting.back()) != noErr) ++refused;
            }
            if (cycles % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            for (auto& d : view) {
                for (AudioUnitPropertyID id : kHeard)
                    if (remove(u.pi, id, &listener, d.get()) != noErr) ++refused;
                d->retired = true;
                retired.push_back(std::move(d));
            }
            ++g_viewsClosed;
            ++cycles;
        }
        g_viewsEnded = true;
    };
    // Selects the factory presets in turn and restores the saved state between them.
    const auto change = [&](int thread) {
        for (SInt32 i = thread; !done; ++i) {
            const OSStatus s = i % 3 == 2 ? u.set(kAudioUnitProperty_ClassInfo, state)
                                          : u.set(kAudioUnitProperty_PresentPreset, AUPreset{i % presetCount, nullptr});
            if (s != noErr) ++refused;
            ++changes;
        }
    };
    std::vector<std::thread> others;
    if (!shape.mainThreadListens) others.emplace_back(listen);
    for (int t = shape.mainThreadListens ? 0 : 1; t < shape.changers; ++t) others.emplace_back(change, t);
    std::thread timer([&] {
        while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        done = true;
    });
    if (shape.mainThreadListens) listen();
    else change(0);
    for (std::thread& t : others) t.join();
    timer.join();
    // The waiting listeners never told are the host's to remove.
    for (ListenerData& d : waiting)
        if (remove(u.pi, kAudioUnitProperty_PresentPreset, &listener, &d) != noErr) ++refused;
    s_ended = true;
    state->release();
    if (const char* log = std::getenv("ZT_AU_LISTENERS_LOG"))
        std::ofstream(log, std::ios::app) << shape.what << ": " << cycles << " views, " << changes << " changes, "
                                          << g_told << " calls, " << g_selfRemovals << " self-removals, " << g_waits
                                          << " waits for the views, " << g_lateCalls << " after removal, " << g_heldUp
                                          << " held up\n";
    std::string fault;
    if (g_lateCalls != 0) fault = std::to_string(g_lateCalls.load()) + " calls after the listener's removal returned";
    else if (g_heldUp != 0) fault = std::to_string(g_heldUp.load()) + " waits for the views' thread held up for 5 s";
    else if (refused != 0) fault = std::to_string(refused.load()) + " calls refused";
    else if (cycles == 0 || changes == 0) fault = "nothing happened";
    else if (g_told == 0) fault = "no listener was told";
    else if (shape.listener != eListener::Plain && g_selfRemovals == 0) fault = "no listener removed itself";
    else if (shape.listener == eListener::WaitsForTheViews && g_waits == 0) fault = "no listener waited for the views";
    if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
    return fault.empty() ? 0 : 1;
}

}  // namespace

TEST(AudioUnitListenersAcrossThreads, NoListenerIsCalledAfterItsRemovalReturnedAndNoRemovalHangsWhileOthersChangePresets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int sessions = envOr("ZT_AU_LISTENERS_SESSIONS", 1);
    const int seconds = envOr("ZT_AU_LISTENERS_SECONDS", 0);
    const std::chrono::milliseconds length(seconds ? seconds * 1000 : 1200);
    for (const Shape& shape : kShapes)
        for (int s = 0; s < sessions; ++s) {
            SCOPED_TRACE(std::string(shape.what) + ", session " + std::to_string(s + 1));
            EXPECT_EXIT(std::exit(session(shape, length)), testing::ExitedWithCode(0), "");
        }
}
