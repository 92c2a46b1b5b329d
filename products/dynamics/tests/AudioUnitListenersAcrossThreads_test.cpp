// A host whose one thread adds and removes property listeners (a view opening and closing) while
// another selects presets and restores the class information, both ways round. The host retires
// each listener's data as soon as its removal returns: no listener is called after that, and
// nothing crashes or reads freed memory.
//
// By hand, ZT_AU_LISTENERS_SESSIONS and ZT_AU_LISTENERS_SECONDS make the sessions more and longer,
// and ZT_AU_LISTENERS_LOG names a file each session adds its counts to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// A listener's data as a host keeps it; retired (never freed before the session ends, so that a
// late call is counted in every build) once its removal returned.
struct ListenerData {
    const Unit* unit;
    std::atomic<bool> retired{false};
    std::atomic<int> calls{0};
};
std::atomic<long> g_told{0}, g_lateCalls{0};

// Reads the preset announced back from the unit, as hosts do; a call that began or was still
// running after its removal returned counts as late.
void listener(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    auto* d = static_cast<ListenerData*>(refCon);
    bool late = d->retired.load();
    AUPreset p{};
    if (d->unit->get(kAudioUnitProperty_PresentPreset, p) == noErr && p.presetName) p.presetName->release();
    late = late || d->retired.load();
    if (late) ++g_lateCalls;
    ++d->calls;
    ++g_told;
}

constexpr AudioUnitPropertyID kHeard[] = {kAudioUnitProperty_PresentPreset, kAudioUnitProperty_CurrentPreset};

// One session in a process of its own; 0 when all held, else 1 with the fault printed.
int session(bool mainThreadListens, std::chrono::milliseconds length) {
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
    // later: each removed and its data retired at once.
    std::vector<std::unique_ptr<ListenerData>> retired;
    const auto listen = [&] {
        while (!done) {
            std::vector<std::unique_ptr<ListenerData>> view;
            for (long i = 0; i <= cycles % 3; ++i) {
                view.push_back(std::make_unique<ListenerData>());
                view.back()->unit = &u;
                for (AudioUnitPropertyID id : kHeard)
                    if (add(u.pi, id, &listener, view.back().get()) != noErr) ++refused;
            }
            if (cycles % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            for (auto& d : view) {
                for (AudioUnitPropertyID id : kHeard)
                    if (remove(u.pi, id, &listener, d.get()) != noErr) ++refused;
                d->retired = true;
                retired.push_back(std::move(d));
            }
            ++cycles;
        }
    };
    // Selects the factory presets in turn and restores the saved state between them.
    const auto change = [&] {
        for (SInt32 i = 0; !done; ++i) {
            const OSStatus s = i % 3 == 2 ? u.set(kAudioUnitProperty_ClassInfo, state)
                                          : u.set(kAudioUnitProperty_PresentPreset, AUPreset{i % presetCount, nullptr});
            if (s != noErr) ++refused;
            ++changes;
        }
    };
    std::thread other(mainThreadListens ? std::function<void()>(change) : std::function<void()>(listen));
    std::thread timer([&] {
        while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        done = true;
    });
    if (mainThreadListens) listen();
    else change();
    other.join();
    timer.join();
    state->release();
    if (const char* log = std::getenv("ZT_AU_LISTENERS_LOG"))
        std::ofstream(log, std::ios::app) << (mainThreadListens ? "main listens: " : "worker listens: ") << cycles
                                          << " listeners, " << changes << " changes, " << g_told << " calls, "
                                          << g_lateCalls << " after removal\n";
    std::string fault;
    if (g_lateCalls != 0) fault = std::to_string(g_lateCalls.load()) + " calls after the listener's removal returned";
    else if (refused != 0) fault = std::to_string(refused.load()) + " calls refused";
    else if (cycles == 0 || changes == 0) fault = "nothing happened";
    if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
    return fault.empty() ? 0 : 1;
}

}  // namespace

TEST(AudioUnitListenersAcrossThreads, NoListenerIsCalledAfterItsRemovalReturnedWhileAnotherThreadChangesPresets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int sessions = envOr("ZT_AU_LISTENERS_SESSIONS", 1);
    const int seconds = envOr("ZT_AU_LISTENERS_SECONDS", 0);
    const std::chrono::milliseconds length(seconds ? seconds * 1000 : 1200);
    for (const bool mainThreadListens : {true, false})
        for (int s = 0; s < sessions; ++s) {
            SCOPED_TRACE(std::string(mainThreadListens ? "the main thread" : "a worker") + " adds and removes, session " +
                         std::to_string(s + 1));
            EXPECT_EXIT(std::exit(session(mainThreadListens, length)), testing::ExitedWithCode(0), "");
        }
}
