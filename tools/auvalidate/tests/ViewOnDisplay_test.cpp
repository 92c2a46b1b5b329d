// ztauvalidate with the unit's view on a private Xvfb: the shipped Mirel Dynamics bundle passes
// the whole validation with its view shown by the X server equal to its headless render, and
// the view check fails, never skips, without a display or without a view.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "CommandRun.h"
#include "XvfbServer.h"

namespace fs = std::filesystem;

namespace {

using ValidatorRun = ZT::TEST::CommandRun;

class ViewOnDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<ZT::UIA::TEST::XvfbServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_server->running()) << s_server->error;
        m_home = fs::temp_directory_path() / ("ztauvalidate-view-" + std::to_string(::getpid()));
        fs::create_directories(m_home);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    // The validator on a bundle, in a home of its own, on the private display or none.
    ValidatorRun validate(const std::string& bundle, const std::string& args, bool withDisplay = true) {
        const std::string env = "HOME=" + m_home.string() + " XDG_CONFIG_HOME=" + (m_home / ".config").string() +
                                " XDG_DATA_HOME=" + (m_home / ".local/share").string() + " XDG_DOCUMENTS_DIR=" +
                                (m_home / "Documents").string() + " ZT_SYSTEM_CONFIG_DIR=" + (m_home / "etc").string() +
                                " ZT_SYSTEM_DATA_DIR=" + ZT_SYSTEM_DATA_DIR_BUILD +
                                " DISPLAY=" + (withDisplay ? s_server->display : std::string());
        const std::string cmd = env + " " + ZT_AUVALIDATE_EXE + " " + args + " " + ZT_BUNDLE_DIR + "/" + bundle + " 2>&1";
        return ZT::TEST::runCommand(cmd);
    }

    static inline std::unique_ptr<ZT::UIA::TEST::XvfbServer> s_server;
    fs::path m_home;
};

TEST_F(ViewOnDisplay, ProductPassesWithItsX11ViewEqualToItsHeadlessRender) {
    // The ducking settings of the product check, so that every part of the validation runs.
    const ValidatorRun run = validate("MirelDynamics.component", "--x11-view --set 16=1 --set 1=1 --set 2=1 --set 7=0");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\nok view [0-9]+x[0-9]+ in an X11 window equals its "
                                                         "headless render\n")))
        << run.output;
    for (const char* line : {"ok view is one child window of the host's window",
                             "ok view released: its window left the host's window",
                             "ok sidechain: a kick on bus 1 ducks the tone", "ok render 96000 Hz in random blocks"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("ztauvalidate: [0-9]+ passed, 0 failed\n$"))) << run.output;
}

TEST_F(ViewOnDisplay, ViewCheckFailsWithoutADisplayOrWithoutAView) {
    const struct {
        const char* bundle;
        const char* args;
        bool display;
        const char* failure;
    } cases[] = {
        {"MirelDynamics.component", "--x11-view", false, "FAIL view in an X11 window: cannot connect to the X display"},
        {"ZtAUTest.component", "--passthrough --x11-view", true,
         "FAIL view in an X11 window: the unit has no view of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const ValidatorRun run = validate(c.bundle, c.args, c.display);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.failure), std::string::npos) << run.output;
        EXPECT_TRUE(std::regex_search(run.output, std::regex("ztauvalidate: [0-9]+ passed, 1 failed\n$"))) << run.output;
    }
}

}  // namespace
