// A host that reads the unit's preset and state while remote automation loads presets without
// pause: its main thread reads the legacy current preset (a name it does not own) or only the
// latency, and a second thread saves the class information and reads the present preset, as an
// autosave does, or reads the legacy current preset and keeps its name until the next read, while a client loads factory presets, steps
// and loads a user preset as fast as it is answered. The host listens to the present preset and
// reads it back from inside each announcement, on the thread the load runs on. Every name read is
// one of the unit's presets, and the sanitizers see nothing read after it was freed and no race.
// And the host's threads that render, asking for the latency between renders (one audio thread,
// or workers in turn or at random), are never refused and held up by the loads no more than
// without them; a host rendering on its main thread has the loads served between its renders; a
// main thread that bounced the unit offline then restores and selects while a worker saves and
// the client loads, and is never refused.
//
// By hand, ZT_AU_READERS_SESSIONS and ZT_AU_READERS_SECONDS make the sessions more and longer,
// and ZT_AU_READERS_LOG names a file each session adds its counts to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitBundle.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFArray_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFString_LINUX.h"
#include "RemoteUnit.h"
#include "ThreadsInTurn.h"

using namespace ZT::MACOS;
using ZT::MIRELDYNAMICS::TEST::RemoteCall;
using ZT::MIRELDYNAMICS::TEST::Renderer;
using ZT::MIRELDYNAMICS::TEST::ThreadsInTurn;
using ZT::MIRELDYNAMICS::TEST::Unit;
using ZT::MIRELDYNAMICS::TEST::withARemoteUnit;

namespace {

constexpr const char* kUserPreset = "Mine";

struct Host {
    const char* what;
    bool mainReadsCurrentPreset;  // else the main thread asks for the latency
    bool secondThreadReadsState;  // class information and present preset
    bool secondThreadReadsCurrentPreset;
};

int envOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::string text(CFStringRef s) {
    std::string out;
    if (s) s->getBytes(eCFEncodingUTF8, '?', out);
    return out;
}

// The first fault any thread found.
class Faults {
public:
    void add(const std::string& fault) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_first.empty()) m_first = fault;
        m_bAny = true;
    }
    bool any() const { return m_bAny; }
    std::string first() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_first;
    }

private:
    std::mutex m_lock;
    std::string m_first;
    std::atomic<bool> m_bAny{false};
};

// Loads a session needs answered to have run beside the other threads at all.
constexpr int kMinLoads = 8;

// The client: the next keyword as soon as the last one is answered, until the end (and
// kMinLoads answered, for at most 30 s more on a busy machine) or a fault; with a gate, only
// while it is open (and `inFlight` set while a keyword waits for its answer).
void loadWithoutPause(int port, const std::vector<std::string>& factory, std::chrono::steady_clock::time_point end,
                      Faults& faults, std::atomic<int>& loads, const std::atomic<bool>* gate = nullptr,
                      std::atomic<bool>* inFlight = nullptr) {
    const auto running = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now < end || (loads < kMinLoads && now < end + std::chrono::seconds(30));
    };
    for (size_t i = 0; running() && !faults.any(); ++i) {
        if (gate && !*gate) {
            ::usleep(1000);
            continue;
        }
        if (inFlight) *inFlight = true;
        std::string keyword;
        std::vector<std::string> args;
        switch (i % 4) {
            case 0: keyword = "Load Factory Preset", args = {factory[(i / 4 * 5) % factory.size()]}; break;
            case 1: keyword = "Next Preset"; break;
            case 2: keyword = "Previous Preset"; break;
            default: keyword = "Load User Preset", args = {kUserPreset}; break;
        }
        const auto a = ZT::EFK::TEST::runKeyword(port, keyword, args, [] { ::usleep(100); });
        if (a.status != "PASS") faults.add(keyword + ": " + a.status + " " + a.error);
        else ++loads;
        if (inFlight) *inFlight = false;
    }
}

// The factory presets' names, and the user preset saved through the socket; empty when either
// failed (the fault said in `fault`).
std::vector<std::string> preparePresets(Unit& u, const RemoteCall& call, std::string& fault) {
    std::vector<std::string> factory;
    CFArrayRef presets = nullptr;
    if (u.get(kAudioUnitProperty_FactoryPresets, presets) != noErr || !presets) {
        fault = "no factory presets";
        return {};
    }
    for (size_t i = 0; i < presets->count(); ++i)
        factory.push_back(text(static_cast<const AUPreset*>(presets->valueAt(i))->presetName));
    presets->release();
    if (const auto a = call("Save Preset As", {kUserPreset}); a.status != "PASS") {
        fault = "saving the user preset: " + a.status + " " + a.error;
        return {};
    }
    return factory;
}

// One session in a process of its own; 0 when all held, else 1 with the fault printed.
int readWhileRemoteLoads(const Host& host, std::chrono::milliseconds length) {
    const auto root =
        std::filesystem::temp_directory_path() / ("mireldynamics_readers_" + std::to_string(::getpid()));
    return withARemoteUnit(root, [&](Unit& u, const RemoteCall& call) -> std::string {
        if (u.openStatus != noErr) return "no unit";
        std::string fault;
        const std::vector<std::string> factory = preparePresets(u, call, fault);
        if (factory.empty()) return fault;
        std::set<std::string> names{kUserPreset};
        names.insert(factory.begin(), factory.end());

        const int port = std::atoi(std::getenv("ZT_ROBOT_PORT"));
        const auto end = std::chrono::steady_clock::now() + length;
        Faults faults;
        std::atomic<bool> done{false};
        std::atomic<int> loads{0}, stateReads{0};
        const auto check = [&](const char* where, const std::string& name) {
            if (!names.count(name)) faults.add(std::string(where) + " named \"" + name + "\", not a preset of the unit");
        };
        struct Listener {
            const Unit* unit;
            std::function<void(const char*, const std::string&)> check;
            std::atomic<int> heard{0};
            static void proc(void* self, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
                auto* l = static_cast<Listener*>(self);
                AUPreset p{};
                l->unit->get(kAudioUnitProperty_PresentPreset, p);
                l->check("the present preset announced", text(p.presetName));
                if (p.presetName) p.presetName->release();
                ++l->heard;
            }
        } listener{&u, check};
        u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect)(
            u.pi, kAudioUnitProperty_PresentPreset, &Listener::proc, &listener);

        std::thread client([&] {
            loadWithoutPause(port, factory, end, faults, loads);
            done = true;
        });
        // The autosave: class information and present preset, again and again.
        std::thread saver;
        if (host.secondThreadReadsCurrentPreset)
            saver = std::thread([&] {
                // The name shown until the next read, as a host's display keeps it.
                while (!done) {
                    AUPreset p{};
                    if (u.get(kAudioUnitProperty_CurrentPreset, p) != noErr) faults.add("no current preset");
                    check("the current preset read on a second thread", text(p.presetName));
                    ::usleep(500);
                    check("the current preset kept on a second thread", text(p.presetName));
                    ++stateReads;
                }
            });
        else if (host.secondThreadReadsState)
            saver = std::thread([&] {
                while (!done) {
                    CFPropertyListRef state = nullptr;
                    if (u.get(kAudioUnitProperty_ClassInfo, state) != noErr || !state) {
                        faults.add("the class information was not given");
                        break;
                    }
                    if (auto* d = cfCast<CFDictionaryObject>(state))
                        check("the class information", text(cfCast<CFStringObject>(d->getValue("name"))));
                    state->release();
                    AUPreset p{};
                    if (u.get(kAudioUnitProperty_PresentPreset, p) != noErr) faults.add("no present preset");
                    check("the present preset", text(p.presetName));
                    if (p.presetName) p.presetName->release();
                    ++stateReads;
                }
            });
        // The host's main thread: its calls are the only time the unit's main loop runs.
        while (!done) {
            if (host.mainReadsCurrentPreset) {
                AUPreset p{};
                if (u.get(kAudioUnitProperty_CurrentPreset, p) != noErr) faults.add("no current preset");
                check("the current preset", text(p.presetName));  // not ours: read before the next call
            } else {
                Float64 latency = 0;
                u.get(kAudioUnitProperty_Latency, latency);
            }
            ::usleep(200);
        }
        client.join();
        if (saver.joinable()) saver.join();
        if (const char* log = std::getenv("ZT_AU_READERS_LOG"))
            std::ofstream(log, std::ios::app) << host.what << ": " << loads << " loads, " << stateReads
                                               << " state reads" << (faults.any() ? ", " + faults.first() : "") << "\n";
        if (faults.any()) return faults.first();
        u.method<AudioUnitRemovePropertyListenerWithUserDataProc>(kAudioUnitRemovePropertyListenerWithUserDataSelect)(
            u.pi, kAudioUnitProperty_PresentPreset, &Listener::proc, &listener);
        if (loads < kMinLoads) return "only " + std::to_string(loads) + " loads answered";
        if (listener.heard == 0) return "no load was announced";
        if ((host.secondThreadReadsState || host.secondThreadReadsCurrentPreset) && stateReads == 0)
            return "the state was never read";
        return "";
    });
}

// The percentile (per mille) of the durations, in microseconds.
double highest(std::vector<double> us, size_t perMille) {
    if (us.empty()) return 0.0;
    std::sort(us.begin(), us.end());
    return us[std::min(us.size() - 1, us.size() * perMille / 1000)];
}

// How the host's threads render the unit: one audio thread, or workers of its process graph in
// turn or whichever is free (a random one).
struct RenderShape {
    const char* what;
    int threads;
    bool random;
};
constexpr RenderShape kOneAudioThread{"one audio thread", 1, false};

// The host's threads render in the shape and, between renders, ask for the latency and write a
// parameter, in rounds of 250 ms that alternate between nothing loading and the client loading
// without pause; the main thread runs the unit's loop. "" when no question was refused, the loads
// held the question up by no more than 2 ms at the 99th percentile and no parameter write was
// refused, else the fault. (The 99th, not the 99.9th: on a busy machine the slowest few questions
// of either kind are those the scheduler held up; the log gives both, and how many took more than
// 0.5 ms.)
std::string askBetweenRenders(Unit& u, int port, const std::vector<std::string>& factory, std::chrono::milliseconds length,
                              const RenderShape& shape = kOneAudioThread) {
    Faults faults;
    std::atomic<int> loads{0};
    std::atomic<bool> loading{false}, inFlight{false}, done{false};
    struct Phase {
        std::vector<double> us;
        int answered = 0, refused = 0;
    } quiet, busy;
    std::thread audio([&] {
        ThreadsInTurn threads(shape.threads);
        std::mt19937 random(11);
        for (int i = 0; !done; ++i) {
            const int which = shape.random ? int(random() % unsigned(shape.threads)) : i % shape.threads;
            threads.run(which, [&] {
                if (Renderer::render(u) != noErr) faults.add("a render failed");
                Phase& phase = loading || inFlight ? busy : quiet;
                Float64 latency = 0;
                const auto t0 = std::chrono::steady_clock::now();
                const OSStatus s = u.get(kAudioUnitProperty_Latency, latency);
                phase.us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
                if (s == noErr) ++phase.answered;
                else if (s == kAudioUnitErr_CannotDoInCurrentContext) ++phase.refused;
                else faults.add("the latency: status " + std::to_string(s));
                if (const OSStatus p = u.setParam(0, loading ? 0.25f : 0.75f); p != noErr)
                    faults.add("a parameter write from the audio thread: status " + std::to_string(p));
            });
            ::usleep(300);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::max(length, std::chrono::milliseconds(1000));
    std::thread client([&] {
        loadWithoutPause(port, factory, end, faults, loads, &loading, &inFlight);
        done = true;
    });
    // The host's main thread: its calls are the only time the unit's main loop runs.
    while (!done) {
        loading = (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(250) % 2 == 1;
        UInt32 frames = 0;
        u.get(kAudioUnitProperty_MaximumFramesPerSlice, frames);
        ::usleep(200);
    }
    client.join();
    audio.join();
    const double quiet99 = highest(quiet.us, 990), busy99 = highest(busy.us, 990);
    const auto over = [](const Phase& p) { return std::count_if(p.us.begin(), p.us.end(), [](double us) { return us > 500.0; }); };
    if (const char* log = std::getenv("ZT_AU_READERS_LOG"))
        std::ofstream(log, std::ios::app)
            << shape.what << " asks for the latency: " << loads << " loads; without loads " << quiet.answered
            << " answered, " << quiet.refused << " refused, " << over(quiet) << " over 0.5 ms, 99% " << quiet99
            << " us, 99.9% " << highest(quiet.us, 999) << " us, longest " << highest(quiet.us, 1000) << " us; with loads "
            << busy.answered << " answered, " << busy.refused << " refused, " << over(busy) << " over 0.5 ms, 99% "
            << busy99 << " us, 99.9% " << highest(busy.us, 999) << " us, longest " << highest(busy.us, 1000) << " us"
            << (faults.any() ? ", " + faults.first() : "") << "\n";
    if (faults.any()) return faults.first();
    if (loads < kMinLoads) return "only " + std::to_string(loads) + " loads answered";
    if (quiet.us.size() < 100 || busy.us.size() < 100) return "too few questions asked";
    if (quiet.refused != 0 || busy.refused != 0)
        return std::to_string(quiet.refused + busy.refused) + " questions for the latency refused";
    if (busy99 > quiet99 + 2000.0)
        return "the loads held the audio thread's question up: 99% " + std::to_string(busy99) + " us against " +
               std::to_string(quiet99) + " us without";
    return "";
}

// One session in a process of its own: the host's threads ask between renders (above).
int askFromTheRenderingThreads(std::chrono::milliseconds length, const RenderShape& shape) {
    const auto root = std::filesystem::temp_directory_path() / ("mireldynamics_audio_" + std::to_string(::getpid()));
    return withARemoteUnit(root, [&](Unit& u, const RemoteCall& call) -> std::string {
        if (u.openStatus != noErr) return "no unit";
        std::string fault;
        const std::vector<std::string> factory = preparePresets(u, call, fault);
        if (factory.empty()) return fault;
        if (!Renderer::prepare(u) || Renderer::initialize(u) != noErr) return "the unit does not render";
        return askBetweenRenders(u, std::atoi(std::getenv("ZT_ROBOT_PORT")), factory, length, shape);
    });
}

// One session in a process of its own: a host that renders on its main thread at the audio pace
// (a simple host, an offline renderer) and between renders asks for the latency, while the client
// loads without pause. The loads are served by the main loop that the questions run, and no
// question is refused. 0 when so, else 1 with the fault printed. Once, no main-loop work ran on
// a thread rendering at a pace, and not one load took effect.
int renderOnTheMainThread(std::chrono::milliseconds length) {
    const auto root = std::filesystem::temp_directory_path() / ("mireldynamics_main_" + std::to_string(::getpid()));
    return withARemoteUnit(root, [&](Unit& u, const RemoteCall& call) -> std::string {
        if (u.openStatus != noErr) return "no unit";
        std::string fault;
        const std::vector<std::string> factory = preparePresets(u, call, fault);
        if (factory.empty()) return fault;
        if (!Renderer::prepare(u) || Renderer::initialize(u) != noErr) return "the unit does not render";
        Faults faults;
        std::atomic<int> loads{0};
        std::atomic<bool> done{false};
        const auto end = std::chrono::steady_clock::now() + std::max(length, std::chrono::milliseconds(1000));
        std::thread client([&] {
            loadWithoutPause(std::atoi(std::getenv("ZT_ROBOT_PORT")), factory, end, faults, loads);
            done = true;
        });
        long asked = 0, refused = 0;
        std::vector<double> us;
        while (!done) {
            if (Renderer::render(u) != noErr) faults.add("a render failed");
            Float64 latency = 0;
            const auto t0 = std::chrono::steady_clock::now();
            const OSStatus s = u.get(kAudioUnitProperty_Latency, latency);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            ++asked;
            if (s == kAudioUnitErr_CannotDoInCurrentContext) ++refused;
            else if (s != noErr) faults.add("the latency: status " + std::to_string(s));
            ::usleep(1450);  // 64 frames at 44.1 kHz
        }
        client.join();
        if (const char* log = std::getenv("ZT_AU_READERS_LOG"))
            std::ofstream(log, std::ios::app) << "the main thread renders at the audio pace: " << loads << " loads, " << asked
                                               << " questions, " << refused << " refused, 99% " << highest(us, 990)
                                               << " us, 99.9% " << highest(us, 999) << " us"
                                               << (faults.any() ? ", " + faults.first() : "") << "\n";
        if (faults.any()) return faults.first();
        if (refused != 0) return std::to_string(refused) + " questions for the latency refused";
        if (loads < kMinLoads) return "only " + std::to_string(loads) + " loads answered";
        return "";
    });
}

// One session in a process of its own, the two kinds of thread that rendered the unit one after
// the other: first the host's main thread bounces 16 slices offline, as fast as it renders them,
// and at once restores the class information and selects presets while a worker saves the state every
// 2 ms and the client loads without pause: it waits for the state as any host thread, and none
// of its calls is refused. Then the audio thread asks between its renders (above), and is never
// held up by the loads. 0 when both held, else 1 with the fault printed.
int bouncedThenLive(std::chrono::milliseconds length) {
    const auto root = std::filesystem::temp_directory_path() / ("mireldynamics_once_" + std::to_string(::getpid()));
    return withARemoteUnit(root, [&](Unit& u, const RemoteCall& call) -> std::string {
        if (u.openStatus != noErr) return "no unit";
        std::string fault;
        const std::vector<std::string> factory = preparePresets(u, call, fault);
        if (factory.empty()) return fault;
        CFPropertyListRef saved = nullptr;
        if (u.get(kAudioUnitProperty_ClassInfo, saved) != noErr || !saved) return "no class information";
        bool rendered = Renderer::prepare(u) && Renderer::initialize(u) == noErr;
        for (int i = 0; rendered && i < 16; ++i) rendered = Renderer::render(u) == noErr;  // as fast as it goes
        if (!rendered) {
            saved->release();
            return "the unit does not render";
        }
        const int port = std::atoi(std::getenv("ZT_ROBOT_PORT"));
        Faults faults;
        std::atomic<int> loads{0};
        std::atomic<bool> done{false};
        std::atomic<long> saves{0}, savesRefused{0};
        long restores = 0, selections = 0, outsideTheList = 0, refused = 0;
        const auto end = std::chrono::steady_clock::now() + std::max(length, std::chrono::milliseconds(1000));
        std::thread client([&] {
            loadWithoutPause(port, factory, end, faults, loads);
            done = true;
        });
        std::thread saver([&] {
            while (!done) {
                CFPropertyListRef state = nullptr;
                const OSStatus s = u.get(kAudioUnitProperty_ClassInfo, state);
                if (s == noErr && state) ++saves;
                else if (s == kAudioUnitErr_CannotDoInCurrentContext) ++savesRefused;
                else faults.add("saving the class information: status " + std::to_string(s));
                if (state) state->release();
                ::usleep(2000);
            }
        });
        // The main thread: its calls are also the only time the unit's main loop runs.
        for (SInt32 i = 0; !done; ++i) {
            const bool restore = i % 2 == 0;
            const OSStatus s = restore ? u.set(kAudioUnitProperty_ClassInfo, saved)
                                       : u.set(kAudioUnitProperty_PresentPreset, AUPreset{SInt32(i / 2 % factory.size()), nullptr});
            if (s == kAudioUnitErr_CannotDoInCurrentContext) ++refused;
            // A user preset's load leaves a shorter list, without the number.
            else if (!restore && s == kAudioUnitErr_InvalidPropertyValue) ++outsideTheList;
            else if (s != noErr) faults.add(std::string(restore ? "a restore" : "a selection") + ": status " + std::to_string(s));
            else ++(restore ? restores : selections);
        }
        client.join();
        saver.join();
        saved->release();
        if (const char* log = std::getenv("ZT_AU_READERS_LOG"))
            std::ofstream(log, std::ios::app) << "the main thread bounced offline: " << loads << " loads, " << restores
                                               << " restores and " << selections << " selections answered (" << outsideTheList
                                               << " outside the list loaded), " << refused
                                               << " refused; " << saves << " saves, " << savesRefused << " refused"
                                               << (faults.any() ? ", " + faults.first() : "") << "\n";
        if (faults.any()) return faults.first();
        if (refused != 0 || savesRefused != 0)
            return std::to_string(refused) + " of the main thread's restores and selections and " +
                   std::to_string(savesRefused.load()) + " saves refused";
        if (loads < kMinLoads) return "only " + std::to_string(loads) + " loads answered";
        if (restores == 0 || selections == 0 || saves == 0) return "the state was never restored, selected or saved";
        return askBetweenRenders(u, port, factory, length);
    });
}

const Host kHosts[] = {
    {"the main thread reads the legacy current preset", true, false, false},
    {"the main thread asks for the latency, a second thread saves", false, true, false},
    {"the main thread reads the current preset, a second thread saves", true, true, false},
    {"the main thread asks for the latency, a second thread reads the legacy current preset", false, false, true},
};

}  // namespace

TEST(AudioUnitReadersDuringRemoteLoads, EveryNameReadIsAPresetAndNothingReadIsFreed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int sessions = envOr("ZT_AU_READERS_SESSIONS", 1);
    const std::chrono::milliseconds length(std::getenv("ZT_AU_READERS_SECONDS") ? envOr("ZT_AU_READERS_SECONDS", 1) * 1000 : 1500);
    for (const Host& host : kHosts)
        for (int s = 0; s < sessions; ++s) {
            SCOPED_TRACE(std::string(host.what) + ", session " + std::to_string(s + 1));
            EXPECT_EXIT(std::exit(readWhileRemoteLoads(host, length)), testing::ExitedWithCode(0), "");
        }
}

// The same questions whichever of the host's threads renders: one audio thread, two in turn, a
// random one of four.
TEST(AudioUnitReadersDuringRemoteLoads, TheThreadsAskingBetweenRendersAreNeitherRefusedNorHeldUpByTheLoads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int sessions = envOr("ZT_AU_READERS_SESSIONS", 1);
    const std::chrono::milliseconds length(std::getenv("ZT_AU_READERS_SECONDS") ? envOr("ZT_AU_READERS_SECONDS", 1) * 1000 : 1500);
    const RenderShape shapes[] = {kOneAudioThread, {"two threads in turn", 2, false}, {"a random one of four", 4, true}};
    for (const RenderShape& shape : shapes)
        for (int s = 0; s < sessions; ++s) {
            SCOPED_TRACE(std::string(shape.what) + ", session " + std::to_string(s + 1));
            EXPECT_EXIT(std::exit(askFromTheRenderingThreads(length, shape)), testing::ExitedWithCode(0), "");
        }
}

TEST(AudioUnitReadersDuringRemoteLoads, AHostRenderingOnItsMainThreadHasTheLoadsServed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int sessions = envOr("ZT_AU_READERS_SESSIONS", 1);
    const std::chrono::milliseconds length(std::getenv("ZT_AU_READERS_SECONDS") ? envOr("ZT_AU_READERS_SECONDS", 1) * 1000 : 1500);
    for (int s = 0; s < sessions; ++s) {
        SCOPED_TRACE("session " + std::to_string(s + 1));
        EXPECT_EXIT(std::exit(renderOnTheMainThread(length)), testing::ExitedWithCode(0), "");
    }
}

TEST(AudioUnitReadersDuringRemoteLoads, AMainThreadThatBouncedOfflineWaitsForTheStateAndTheAudioThreadNever) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int sessions = envOr("ZT_AU_READERS_SESSIONS", 1);
    const std::chrono::milliseconds length(std::getenv("ZT_AU_READERS_SECONDS") ? envOr("ZT_AU_READERS_SECONDS", 1) * 1000 : 1500);
    for (int s = 0; s < sessions; ++s) {
        SCOPED_TRACE("session " + std::to_string(s + 1));
        EXPECT_EXIT(std::exit(bouncedThenLive(length)), testing::ExitedWithCode(0), "");
    }
}
