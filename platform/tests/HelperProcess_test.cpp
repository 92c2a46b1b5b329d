// A helper program run for its short answer: what it prints is read within limits of size and
// time, a helper that breaks them is killed, every helper is reaped, it gets none of this
// process's descriptors, and a cancel from another thread ends the wait at once. The helpers are
// small shell scripts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HelperProcess_LINUX.h"

using ZT::MACOS::HelperProcess;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class HelperScripts : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "zt-helper-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = templ;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // An executable shell script of that body.
    std::string script(const std::string& name, const std::string& body) const {
        const fs::path path = m_dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    fs::path m_dir;
};

// No longer a child of this process, or not for long: reaped, no zombie left. A killed helper is
// reaped by a waiter of its own once it has ended, which can take a while on a busy machine.
bool reaped(pid_t pid) {
    for (int i = 0; i < 3000 && pid > 0; ++i) {
        if (kill(pid, 0) < 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// What a sanitizer or a library says on stderr, or the status they leave, changes nothing.
TEST_F(HelperScripts, AnswerIsWhatTheHelperPrintedWhateverItsStatusOrStandardError) {
    const std::string helper = script("answer", "echo 'OpenGL 4.6'; echo 'LeakSanitizer: leaks' >&2; exit 23");
    HelperProcess process;
    const HelperProcess::Result r = process.run(helper, {}, 16, 20000);
    EXPECT_EQ(r.outcome, HelperProcess::eAnswered);
    EXPECT_EQ(r.output, "OpenGL 4.6\n");
    EXPECT_FALSE(r.killed);
    EXPECT_TRUE(reaped(r.pid));
}

// Too much output, no end in time, or an answer followed by no end: killed and reaped, no answer.
TEST_F(HelperScripts, AHelperBreakingTheLimitsIsKilledAndReapedWithoutAnAnswer) {
    const struct {
        const char* body;
        HelperProcess::Outcome outcome;
    } cases[] = {
        {"while :; do echo 'OpenGL 4.5'; done", HelperProcess::eOversized},
        {"echo 'OpenGL 4.5 and more'; exec sleep 60", HelperProcess::eOversized},
        {"exec sleep 60", HelperProcess::eTimedOut},
        {"echo 'OpenGL 4.5'; exec sleep 60", HelperProcess::eTimedOut},
        {"exec >&-; exec sleep 60", HelperProcess::eTimedOut},
    };
    HelperProcess process;
    for (const auto& c : cases) {
        const auto start = Clock::now();
        const HelperProcess::Result r = process.run(script("limits", c.body), {}, 16, 300);
        EXPECT_EQ(r.outcome, c.outcome) << c.body;
        EXPECT_EQ(r.output, "") << c.body;
        EXPECT_TRUE(r.killed) << c.body;
        EXPECT_TRUE(reaped(r.pid)) << c.body;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << c.body;  // not the helper's 60 s
    }
}

TEST_F(HelperScripts, AMissingOrNonExecutableHelperStartsNothing) {
    const fs::path plain = m_dir / "plain";
    std::ofstream(plain) << "#!/bin/sh\necho 'OpenGL 4.5'\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    HelperProcess process;
    for (const std::string& path : {(m_dir / "missing").string(), plain.string(), std::string()}) {
        const HelperProcess::Result r = process.run(path, {}, 16, 20000);
        EXPECT_EQ(r.outcome, HelperProcess::eNotStarted) << path;
        EXPECT_EQ(r.pid, -1) << path;
    }
}

// Standard input and error are /dev/null; a descriptor this process left open for its own
// children is closed in the helper.
TEST_F(HelperScripts, TheHelperGetsNoDescriptorOfThisProcess) {
    // No close-on-exec, and above the numbers the helper's shell takes for itself.
    const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    const int inherited = fcntl(zero, F_DUPFD, 100);
    close(zero);
    ASSERT_GE(inherited, 100);
    const std::string helper = script("fds", "echo \"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/2) "
                                             "$([ -e /proc/$$/fd/$1 ] && echo open || echo closed)\"");
    HelperProcess process;
    const HelperProcess::Result r = process.run(helper, {std::to_string(inherited)}, 100, 20000);
    close(inherited);
    EXPECT_EQ(r.outcome, HelperProcess::eAnswered);
    EXPECT_EQ(r.output, "/dev/null /dev/null closed\n");
}

// The helper is killed as soon as another thread cancels, and nothing starts until resume.
TEST_F(HelperScripts, ACancelEndsTheWaitAtOnceAndHoldsUntilResumed) {
    const fs::path started = m_dir / "started";
    const std::string helper = script("hangs", "touch '" + started.string() + "'; exec sleep 60");
    HelperProcess process;
    HelperProcess::Result r;
    std::thread asker([&] { r = process.run(helper, {}, 16, 60000); });
    for (int i = 0; i < 20000 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fs::exists(started));
    const auto cancelled = Clock::now();
    process.cancel();
    asker.join();
    EXPECT_LT(Clock::now() - cancelled, std::chrono::seconds(30));  // not the bound of 60 s
    EXPECT_EQ(r.outcome, HelperProcess::eCancelled);
    EXPECT_TRUE(r.killed);
    EXPECT_TRUE(reaped(r.pid));

    fs::remove(started);
    const HelperProcess::Result later = process.run(helper, {}, 16, 60000);
    EXPECT_EQ(later.outcome, HelperProcess::eCancelled);
    EXPECT_EQ(later.pid, -1);
    EXPECT_FALSE(fs::exists(started));

    process.resume();
    const HelperProcess::Result again = process.run(script("answers", "echo 'OpenGL 3.3'"), {}, 16, 20000);
    EXPECT_EQ(again.outcome, HelperProcess::eAnswered);
    EXPECT_EQ(again.output, "OpenGL 3.3\n");
}
