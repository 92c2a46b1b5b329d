// Both VST 2 bundles through VSTPluginMain under habits of real hosts: an event list freed once
// the call that gave it has returned (across a suspend, or before the next block), and a host
// that hands its callbacks to another thread which calls into the instance, and waits for it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AEffectX_VST2.h"
#include "AEffect_VST2.h"
#include "TemporaryUserFolders.h"

namespace {

// Callbacks wait (at most kWait) for a thread that saves the instance's chunk and reads its
// program name; the ones that ran out of time would have waited for ever.
struct WaitingHost {
    static constexpr auto kWait = std::chrono::seconds(3);
    static inline std::atomic<bool> s_armed{false};
    static inline std::atomic<int> s_waits{0};
    static inline std::atomic<int> s_blocked{0};
    static inline std::mutex s_threadsLock;
    static inline std::vector<std::thread> s_threads;
    static inline thread_local bool t_helper = false;

    static VstIntPtr callback(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
        if (opcode == audioMasterVersion) return 2400;
        if (e && s_armed && !t_helper) waitForACallIntoTheInstance(e);
        if (opcode == audioMasterCanDo)  // the controller host's notifications too
            return ptr && std::strcmp(static_cast<const char*>(ptr), "ZTMHVXVendorSpecificCallbacks") == 0;
        return opcode == audioMasterVendorSpecific ? 1 : 0;
    }

    static void waitForACallIntoTheInstance(AEffect* e) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        std::thread helper([e, done] {
            t_helper = true;
            void* data = nullptr;
            e->dispatcher(e, effGetChunk, 0, 0, &data, 0.f);
            char name[kVstMaxProgNameLen + 1] = {};
            e->dispatcher(e, effGetProgramName, 0, 0, name, 0.f);
            done->set_value();
        });
        ++s_waits;
        if (finished.wait_for(kWait) != std::future_status::ready) ++s_blocked;
        std::lock_guard<std::mutex> guard(s_threadsLock);
        s_threads.push_back(std::move(helper));
    }

    static void joinHelpers() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(s_threadsLock);
            threads.swap(s_threads);
        }
        for (std::thread& t : threads) t.join();
    }
};

class HostHabits : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() / ("zt_hosthabits_" + std::to_string(::getpid()));
        ZT::TOOLS::TEST::useUserFoldersBelow(m_root);
        const std::string name = GetParam();
        const std::string so = std::string(ZT_BUNDLE_DIR) + "/" + name + ".vst/Contents/x86_64-linux/" + name + ".so";
        m_module = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
    }
    void TearDown() override {
        if (m_module) dlclose(m_module);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // Created, opened, at 44.1 kHz with blocks of 256, resumed.
    AEffect* start(audioMasterCallback host) {
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(m_module, "VSTPluginMain"));
        AEffect* e = entry ? entry(host) : nullptr;
        if (!e) return nullptr;
        call(e, effOpen);
        call(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
        call(e, effSetBlockSize, 0, kBlock);
        resume(e);
        return e;
    }
    static VstIntPtr call(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    static void resume(AEffect* e) {
        call(e, effMainsChanged, 0, 1);
        call(e, effStartProcess);
    }
    static void suspend(AEffect* e) {
        call(e, effStopProcess);
        call(e, effMainsChanged, 0, 0);
    }
    // A block of a quiet sine; false when an output sample is not finite.
    static bool process(AEffect* e) {
        std::vector<std::vector<float>> in(size_t(e->numInputs), std::vector<float>(kBlock));
        std::vector<std::vector<float>> out(size_t(e->numOutputs), std::vector<float>(kBlock));
        std::vector<float*> inPtr, outPtr;
        for (auto& c : in) {
            for (size_t i = 0; i < c.size(); ++i) c[i] = 0.25f * float(std::sin(0.03 * double(i)));
            inPtr.push_back(c.data());
        }
        for (auto& c : out) outPtr.push_back(c.data());
        e->processReplacing(e, inPtr.data(), outPtr.data(), VstInt32(kBlock));
        for (const auto& c : out)
            for (float v : c)
                if (!std::isfinite(v)) return false;
        return true;
    }

    static constexpr size_t kBlock = 256;
    std::filesystem::path m_root;
    void* m_module = nullptr;
};

VstIntPtr plainHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A host's event list on the heap, as hosts keep them: note-offs on every channel and key in
// turn, then freed by the host when it pleases.
struct HostEventList {
    explicit HostEventList(int count) {
        midi.resize(size_t(count));
        list.reset(static_cast<VstEvents*>(std::calloc(1, sizeof(VstEvents) + sizeof(VstEvent*) * size_t(count))));
        list->numEvents = count;
        for (int i = 0; i < count; ++i) {
            auto m = std::make_unique<VstMidiEvent>();
            m->type = kVstMidiType;
            m->byteSize = sizeof(VstMidiEvent);
            m->deltaFrames = i % 300;  // some past the block's end
            m->midiData[0] = char(0x80 | (i % 16));
            m->midiData[1] = char(i % 128);
            m->detune = char(i % 64);
            list->events[i] = reinterpret_cast<VstEvent*>(m.get());
            midi[size_t(i)] = std::move(m);
        }
    }
    struct Free {
        void operator()(VstEvents* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<VstMidiEvent>> midi;
    std::unique_ptr<VstEvents, Free> list;
};

// Under AddressSanitizer a read of the freed list fails the run.
TEST_P(HostHabits, NothingOfAnEventListIsReadAfterTheCallThatGaveIt) {
    struct Case {
        const char* what;
        int events;
        bool suspendBeforeFree;
    };
    const Case cases[] = {
        {"note-offs, suspend, list freed, resume", 8, true},
        {"list freed before the next block", 8, false},
        {"more events than are kept, freed before the block", 5000, false},
    };
    AEffect* e = start(&plainHost);
    ASSERT_NE(e, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(process(e));
        auto events = std::make_unique<HostEventList>(c.events);
        EXPECT_EQ(call(e, effProcessEvents, 0, 0, events->list.get()), 1);
        if (c.suspendBeforeFree) suspend(e);
        events.reset();
        if (c.suspendBeforeFree) resume(e);
        for (int block = 0; block < 3; ++block) EXPECT_TRUE(process(e));
    }
    suspend(e);
    call(e, effClose);
}

// Program changes and chunks notify the host (display updates), and the instance's timer sends
// a controller host its pages; none of it may come while the instance's state is held.
TEST_P(HostHabits, HostCallbacksCanWaitForAnotherThreadCallingIntoTheInstance) {
    AEffect* e = start(&WaitingHost::callback);
    ASSERT_NE(e, nullptr);
    void* lent = nullptr;
    const VstIntPtr size = call(e, effGetChunk, 0, 0, &lent);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + size);

    WaitingHost::s_waits = 0;
    WaitingHost::s_blocked = 0;
    WaitingHost::s_armed = true;
    for (int program = 1; program <= 3; ++program) {
        call(e, effSetProgram, 0, program);
        // The preset's pages go out from timer ticks run by the host's idle calls.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            call(e, i % 2 ? effIdle : effEditIdle);
        }
        std::vector<uint8_t> copy = chunk;
        EXPECT_GT(call(e, effSetChunk, 0, VstIntPtr(copy.size()), copy.data()), 0);
        char name[kVstMaxProgNameLen + 1] = {};
        call(e, effGetProgramName, 0, 0, name);
    }
    WaitingHost::s_armed = false;
    WaitingHost::joinHelpers();
    EXPECT_GT(WaitingHost::s_waits, 3);  // the host was called back, and waited each time
    EXPECT_EQ(WaitingHost::s_blocked, 0);
    suspend(e);
    call(e, effClose);
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostHabits, ::testing::Values("MirelEQ", "MirelBusComp"));

}  // namespace
