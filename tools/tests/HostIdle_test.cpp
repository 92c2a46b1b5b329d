// The application's timer inside a host that only calls the dispatcher: no thread of the
// plug-in does timer work; the host's own calls (idle and any other call on its main thread)
// run it. What shows it: a loaded factory preset's controller pages reach a controller host
// from the instrument's timer.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "AEffect_VST2.h"
#include "PluginHost_TOOLS.h"
#include "TemporaryUserFolders.h"

namespace {

constexpr uint32_t kNotifySelector = 0x5148;  // high 16 bits of a controller-host notification
constexpr uint32_t kControllerPages = 17;

struct ControllerHost {
    static inline std::atomic<int> s_pages{0};
    static inline std::atomic<int> s_pagesOffMain{0};
    static inline std::atomic<int> s_needIdle{0};
    static inline std::atomic<int> s_pagesOutsideCalls{0};
    static inline std::atomic<int> s_callDepth{0};  // host calls into the plug-in under way
    static inline std::thread::id s_main;

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float) {
        switch (opcode) {
            case audioMasterVersion: return 2400;
            case audioMasterNeedIdle: ++s_needIdle; return 1;
            case audioMasterCanDo:
                return ptr && std::strcmp(static_cast<const char*>(ptr), "ZTMHVXVendorSpecificCallbacks") == 0;
            case audioMasterVendorSpecific:
                if (uint32_t(index) == (kNotifySelector << 16 | kControllerPages)) {
                    ++s_pages;
                    if (std::this_thread::get_id() != s_main) ++s_pagesOffMain;
                    if (s_callDepth == 0) ++s_pagesOutsideCalls;
                }
                return 1;
            default: return 0;
        }
    }
};

class HostIdle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() / ("zt_hostidle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "home");
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root / "home/.config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (m_root / "home/Documents").c_str(), 1);
        ::setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
        const std::string name = GetParam();
        const std::string so = std::string(ZT_BUNDLE_DIR) + "/" + name + ".vst/Contents/x86_64-linux/" + name + ".so";
        m_module = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        ControllerHost::s_main = std::this_thread::get_id();
        ControllerHost::s_pages = 0;
        ControllerHost::s_pagesOffMain = 0;
        ControllerHost::s_needIdle = 0;
        ControllerHost::s_pagesOutsideCalls = 0;
    }
    void TearDown() override {
        if (m_module) dlclose(m_module);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    AEffect* create() {
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(m_module, "VSTPluginMain"));
        return entry ? entry(&ControllerHost::callback) : nullptr;
    }
    static VstIntPtr call(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) {
        ++ControllerHost::s_callDepth;
        const VstIntPtr result = e->dispatcher(e, opcode, index, value, nullptr, 0.f);
        --ControllerHost::s_callDepth;
        return result;
    }
    // Calls opcode every 5 ms until the pages arrived or three seconds passed; the calls it made.
    static int callUntilPages(AEffect* e, VstInt32 opcode) {
        int calls = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (ControllerHost::s_pages == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            call(e, opcode);
            ++calls;
        }
        return calls;
    }
    std::filesystem::path m_root;
    void* m_module = nullptr;
    int m_program = 0;
};

}  // namespace

TEST_P(HostIdle, TimerWorkRunsFromTheHostsCallsAndNeverFromAThreadOfItsOwn) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ControllerHost::s_needIdle, 1);  // the instance asks for idle calls
    call(e, effOpen);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);  // loads the first factory preset
    call(e, effSetBlockSize, 0, 256);

    // A preset loaded by the host's program call: its pages go out from a timer tick, inside one
    // of the host's main-thread calls: the program call itself when a tick falls due during it,
    // else the calls that follow, whichever they are.
    int program = 0;
    for (const VstInt32 driver : {effIdle, effGetProgram, effEditIdle}) {
        SCOPED_TRACE(driver);
        ControllerHost::s_pages = 0;
        call(e, effSetProgram, 0, ++program);
        if (ControllerHost::s_pages == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several periods, no calls
            EXPECT_EQ(ControllerHost::s_pages, 0);
            // Calls from another thread (the host's audio or worker thread) run nothing.
            std::thread other([e] {
                for (int i = 0; i < 20; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    call(e, effGetProgram);
                    call(e, effIdle);
                }
            });
            other.join();
            EXPECT_EQ(ControllerHost::s_pages, 0);
        }
        callUntilPages(e, driver);
        EXPECT_EQ(ControllerHost::s_pages, 1);
    }
    EXPECT_EQ(ControllerHost::s_pagesOffMain, 0);
    EXPECT_EQ(ControllerHost::s_pagesOutsideCalls, 0);
    call(e, effClose);
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostIdle, ::testing::Values("MirelEQ", "MirelBusComp"));

// Work another thread hands the main thread runs inside the host's next ordinary call on that
// thread (a program query here), although such calls look at the loop only when work waits in
// it; calls from other threads never run it.
TEST(HostCalls, WorkPostedFromAnotherThreadRunsInTheNextCallOnTheMainThread) {
    const std::filesystem::path root = ZT::TOOLS::TEST::makeTemporaryUserRoot("zt_hostcalls_");
    {
        ZT::TOOLS::PluginHost host;
        std::string error;
        ASSERT_TRUE(host.load(std::string(ZT_BUNDLE_DIR) + "/MirelEQTest.vst", error)) << error;
        auto post = reinterpret_cast<bool (*)()>(host.findSymbol("ZTTestPostFromAnotherThread"));
        auto runs = reinterpret_cast<int32_t (*)()>(host.findSymbol("ZTTestPostedRuns"));
        ASSERT_TRUE(post && runs);
        AEffect* e = host.createInstance();
        ASSERT_NE(e, nullptr);
        for (int round = 1; round <= 3; ++round) {
            ASSERT_TRUE(post());
            EXPECT_EQ(runs(), round - 1);
            std::thread([e] { e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.f); }).join();
            EXPECT_EQ(runs(), round - 1);
            e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.f);
            EXPECT_EQ(runs(), round);
        }
        host.closeInstance(e);
    }
    ZT::TOOLS::TEST::removeTemporaryRoot(root);
}
