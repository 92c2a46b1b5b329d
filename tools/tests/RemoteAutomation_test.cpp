// Remote automation inside one host process: the test variant of Mirel EQ loaded as a host loads
// it, with toggle 1 on in a temporary HOME. Two instances ask for the same port: the first serves,
// the second runs without remote automation. The host's loop (the probe's pump) lets the
// instances' timers serve the requests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackKeyword.h"
#include "PluginHost_TOOLS.h"
#include "TemporaryUserFolders.h"

using ZT::TOOLS::PluginHost;

namespace {

const std::string kTestBundle = std::string(ZT_BUNDLE_DIR) + "/MirelEQTest.vst";

class RemoteAutomation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = std::filesystem::temp_directory_path() / ("zt_remote_" + std::to_string(::getpid()));
        const auto config = s_root / "home/.config";
        std::filesystem::create_directories(config);
        // Toggle 1: the preference value named by the sha1 of "com.velmoraaudioworks.feature.1".
        std::ofstream(config / "com.velmoraaudioworks.Mirel EQ.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>bb1143abecd9db5990714551a5421e5c9504d057</key><integer>1</integer></dict></plist>\n";
        ZT::TOOLS::TEST::useUserFoldersBelow(s_root);
        s_iPort = ZT::TEST::freeLoopbackPort();
        ::setenv("ZT_ROBOT_PORT", std::to_string(s_iPort).c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("ZT_ROBOT_PORT");
        std::error_code ec;
        std::filesystem::remove_all(s_root, ec);
    }

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_host.load(kTestBundle, error)) << error;
        m_pump = reinterpret_cast<int32_t (*)()>(m_host.findSymbol("ZTTestPumpEventLoop"));
        ASSERT_NE(m_pump, nullptr);
    }

    // The answer of a call made from another thread while this (the main) thread runs the loop.
    std::string callWhilePumping() {
        auto answer = std::async(std::launch::async, [] { return ZT::TEST::runKeywordOnLoopback(s_iPort, "Get Version", {}, 10); });
        while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) m_pump();
        return answer.get();
    }

    static inline std::filesystem::path s_root;
    static inline int s_iPort = 0;
    PluginHost m_host;
    int32_t (*m_pump)() = nullptr;
};

TEST_F(RemoteAutomation, TheSecondInstanceOnTheSamePortRunsWithoutItAndTheFirstKeepsServing) {
    AEffect* first = m_host.createInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(callWhilePumping().find("<string>Mirel EQ 1.4.1 (R81)</string>"), std::string::npos);

    AEffect* second = m_host.createInstance();
    ASSERT_NE(second, nullptr) << "a port in use never fails an instance";
    second->dispatcher(second, effMainsChanged, 0, 1, nullptr, 0.f);
    std::vector<float> in(64, 0.25f), outL(64), outR(64);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    second->processReplacing(second, ins, outs, 64);
    second->setParameter(second, 0, 0.75f);
    second->processReplacing(second, ins, outs, 64);  // a change while resumed reaches the next block
    EXPECT_FLOAT_EQ(second->getParameter(second, 0), 0.75f);

    const std::string answer = callWhilePumping();
    EXPECT_NE(answer.find("<string>Mirel EQ 1.4.1 (R81)</string>"), std::string::npos) << answer;

    m_host.closeInstance(first);
    // Its socket went with it; the second never had one.
    EXPECT_EQ(callWhilePumping(), "");
    m_host.closeInstance(second);
}

}  // namespace
