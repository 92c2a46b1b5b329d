// ztvsthost opening the shipped bundles' editors in a window of its own on a private Xvfb.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "PngFile_LINUX.h"
#include "CommandRun.h"
#include "XvfbServer.h"

namespace fs = std::filesystem;

namespace {

using HostRun = ZT::TEST::CommandRun;

class EditorHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<ZT::UIA::TEST::XvfbServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_server->running()) << s_server->error;
        m_home = fs::temp_directory_path() / ("ztvsthost-editor-" + std::to_string(::getpid()));
        fs::create_directories(m_home);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    // ztvsthost on a bundle with these arguments, on the private display and in a home of its own.
    HostRun host(const std::string& bundle, const std::string& args, bool withDisplay = true) {
        const std::string env = "HOME=" + m_home.string() + " XDG_CONFIG_HOME=" + (m_home / "config").string() +
                                " XDG_DATA_HOME=" + (m_home / "data").string() +
                                (withDisplay ? " DISPLAY=" + s_server->display : std::string(" DISPLAY="));
        const std::string cmd = env + " " + ZT_VSTHOST_EXE + " " + ZT_BUNDLE_DIR + "/" + bundle + " " + args + " 2>&1";
        return ZT::TEST::runCommand(cmd);
    }

    static inline std::unique_ptr<ZT::UIA::TEST::XvfbServer> s_server;
    fs::path m_home;
};

TEST_F(EditorHost, OpensEachProductsEditorAsAChildOfItsWindow) {
    for (const std::string bundle : {"MirelEQ.vst", "MirelBusComp.vst"}) {
        SCOPED_TRACE(bundle);
        const fs::path shot = m_home / "editor.png";
        const HostRun run = host(bundle, "--editor --screenshot " + shot.string() + " --click 30,20 --drag 60,60,60,20");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("editor open: 1 child window(s)"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("drag 60,60 -> 60,20"), std::string::npos) << run.output;
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(run.output.substr(run.output.find("editor rectangle")).c_str(),
                              "editor rectangle %dx%d", &width, &height),
                  2);
        ZT::WINSYS::PngImage image;
        ASSERT_TRUE(ZT::WINSYS::readPNGFile(shot.string(), image));
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        // The editor covers the host's window: none of its magenta background shows.
        size_t unpainted = 0;
        for (uint32_t pixel : image.pixels) unpainted += (pixel & 0xFFFFFF) == 0xFF00FF;
        EXPECT_EQ(unpainted, 0u);
    }
}

// A host that made its first instance on a worker thread, since ended, opens the editor on its UI
// thread: the editor's idles there paint it.
TEST_F(EditorHost, FirstInstanceMadeOnAnEndedThreadPaintsItsEditor) {
    for (const std::string bundle : {"MirelEQ.vst", "MirelBusComp.vst"}) {
        SCOPED_TRACE(bundle);
        const fs::path shot = m_home / "editor.png";
        const HostRun run = host(bundle, "--create-on-thread --editor --screenshot " + shot.string());
        ASSERT_EQ(run.status, 0) << run.output;
        ZT::WINSYS::PngImage image;
        ASSERT_TRUE(ZT::WINSYS::readPNGFile(shot.string(), image));
        size_t unpainted = 0;
        for (uint32_t pixel : image.pixels) unpainted += (pixel & 0xFFFFFF) == 0xFF00FF;
        EXPECT_EQ(unpainted, 0u);
    }
}

// Under the sanitiser build a leak fails the run at exit.
TEST_F(EditorHost, FiftyOpenCloseCyclesLeaveNothingBehind) {
    const HostRun run = host("MirelBusComp.vst", "--editor --editor-cycles 50");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("editor cycles 50"), std::string::npos) << run.output;
}

TEST_F(EditorHost, HostWindowDestroyedBeforeCloseLeavesTheHostRunning) {
    const HostRun run = host("MirelEQ.vst", "--editor --destroy-window-first --editor-cycles 3 --list");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("param 0\t"), std::string::npos) << run.output;
}

TEST_F(EditorHost, NoDisplayIsAFailedStep) {
    const HostRun run = host("MirelEQ.vst", "--editor", false);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot connect to the X display"), std::string::npos) << run.output;
}

}  // namespace

// The wheel and idle inputs take their numbers whole, and like every editor input only with
// --editor; a bad one is a usage error before anything loads.
TEST_F(EditorHost, BadWheelAndIdleInputsAreUsageErrors) {
    for (const char* args : {"--editor --wheel 10,20", "--editor --wheel 10,20,0", "--editor --wheel 10,x,1",
                             "--editor --shift-wheel 10,20,1,2", "--editor --idle 0", "--editor --idle 5s",
                             "--editor --idle", "--wheel 10,20,1", "--hide-host", "--idle 10"}) {
        SCOPED_TRACE(args);
        const HostRun run = host("MirelEQ.vst", args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("usage: ztvsthost"), std::string::npos);
    }
}
