/*
 * Checks how links and programs are handed to the desktop. The first two tests go through the
 * headless window system, which records each accepted request instead of starting something, so
 * they compare what was recorded. The last test uses the real launcher and therefore has to wait
 * for a file that the child process creates.
 */
#include "External_UIA.h"
#include "Launch_LINUX.h"
#include "UiaTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace ZT::UIA;
namespace fs = std::filesystem;

namespace {

using ExternalTest = ZT::UIA::TEST::HeadlessLoopTest;

TEST_F(ExternalTest, OpensOnlyUrlsAndRecordsThemUnchanged) {
    EXPECT_FALSE(External::openURL(nullptr));
    // Each entry fails as a link in its own way: empty, no scheme, a scheme that starts with a
    // digit, a blank or line break inside, or nothing after the colon.
    const char* refused[] = {"", "no scheme here", "/etc/passwd", "-x", ":nothing", "1http://a",
                             "http://a b", "http://a\nb", "https:"};
    for (const char* text : refused) EXPECT_FALSE(External::openURL(text)) << text;
    EXPECT_TRUE(External::openURL("https://example.com/manual?a=1&b='2'"));
    EXPECT_TRUE(External::openPreprocessedURL("mailto:support@example.com"));
    auto requests = m_ws.launchRequests();
    // Two requests for two accepted calls: a refused text must not leave a record behind.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].isURL);
    EXPECT_EQ(requests[0].path, "https://example.com/manual?a=1&b='2'");
    EXPECT_EQ(requests[1].path, "mailto:support@example.com");
}

TEST_F(ExternalTest, LaunchPassesPathAndArgumentsAsSeparateElements) {
    EXPECT_FALSE(External::launchApplication(nullptr, nullptr));
    EXPECT_FALSE(External::launchApplication("", "x"));
    EXPECT_TRUE(External::launchApplication("/opt/It's here/app", nullptr));
    EXPECT_TRUE(External::launchApplication("/bin/app", "--open 'my file' \"two words\" ;rm"));
    auto requests = m_ws.launchRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/opt/It's here/app");
    EXPECT_TRUE(requests[0].args.empty());
    EXPECT_EQ(requests[1].args, (std::vector<std::string>{"--open", "my file", "two words", ";rm"}));
}

// The real launcher starts the program with no shell: quotes and $() in an argument stay text.
TEST(Launcher, SpawnsWithoutShellInterpretation) {
    // The process id in the name keeps test runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("uia_spawn_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "it's $(echo x) ; here";
    ASSERT_TRUE(ZT::WINSYS::spawnDetached("touch", {target.string()}));
    // The child runs on its own, so the file is polled for at most 500 x 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(target); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(target));
    // One entry means the name stayed one argument; splitting it at its blanks would have created
    // several files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(ZT::WINSYS::spawnDetached("/nonexistent/program", {}));
    EXPECT_FALSE(ZT::WINSYS::spawnOpenURL("not a url"));
    fs::remove_all(dir);
}

}  // namespace
