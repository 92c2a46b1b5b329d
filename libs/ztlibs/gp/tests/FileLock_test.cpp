/*
 * Checks file locks taken through a FILE pointer or a bare descriptor. The fixture creates one
 * small file, and tests open it several times so that the handles compete for the same lock. The
 * cases go from refusal and errors to a thread and a forked process that wait for the holder to
 * let go. The sleeps give a waiter time to block; a waiter that starts late does not make the
 * checks for "still waiting" fail.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "FileLock_GP.h"
#include "FilesTestSupport.h"

using namespace zt::filesystem;
using files_test::TempFolder;

namespace {

class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = (m_tmp / "locked.bin").string();
        // Mode "r+b" in openFile() does not create a file, so it has to exist beforehand.
        std::ofstream(m_file) << "data";
    }
    // Each open is a description of its own, so the two contend like two programs.
    std::FILE* openFile() { return std::fopen(m_file.c_str(), "r+b"); }

    TempFolder m_tmp;
    std::string m_file;
};

}  // namespace

TEST_F(FileLockTest, SecondHolderIsRefusedSilentlyUntilRelease) {
    std::FILE* a = openFile();
    std::FILE* b = openFile();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(try_lock_file({a, -1}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(try_lock_file({b, -1}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(unlock_file({a, -1}));
    EXPECT_TRUE(try_lock_file({nullptr, ::fileno(b)}));  // a descriptor alone
    // The lock was taken through b's bare descriptor and is released through its stream; both
    // refer to the same open description.
    EXPECT_TRUE(unlock_file({b, -1}));
    std::fclose(a);
    std::fclose(b);
}

TEST_F(FileLockTest, InvalidHandleFailsWithMessage) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lock_file({nullptr, -1}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "filesystem: invalid file or descriptor\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unlock_file({nullptr, 9999}));  // not an open descriptor
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("filesystem: ", 0), 0u);
}

TEST_F(FileLockTest, WaitingThreadDoesNotKeepTheHolderFromUnlocking) {
    std::FILE* a = openFile();
    std::FILE* b = openFile();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(lock_file({a, -1}));
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        acquired = lock_file({b, -1});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    // Other lock calls go on while the waiter sleeps in the kernel.
    std::FILE* c = openFile();
    // If a blocked lock_file() held a process-wide mutex, this call and the unlock after it would
    // hang.
    EXPECT_FALSE(try_lock_file({c, -1}));
    EXPECT_TRUE(unlock_file({a, -1}));
    // The thread uses b until it ends, so the join has to come before the fclose.
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_TRUE(unlock_file({b, -1}));
    std::fclose(a);
    std::fclose(b);
    std::fclose(c);
}

TEST_F(FileLockTest, TwoProcessesContend) {
    std::FILE* a = openFile();
    ASSERT_TRUE(a);
    ASSERT_TRUE(lock_file({a, -1}));
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Child: its own description of the file; 1 busy as expected, then 2 after waiting.
        ::close(toChild[1]);
        // A descriptor inherited through fork shares the parent's description and would not
        // compete with it, hence the separate open.
        const int fd = ::open(m_file.c_str(), O_RDWR);
        // Each failing step sets its own bit: 9 would mean that the busy lock was granted (1) and
        // the waiting call failed (8).
        int code = 0;
        if (try_lock_file({nullptr, fd})) code |= 1;
        char go;
        if (::read(toChild[0], &go, 1) != 1) code |= 4;
        if (!lock_file({nullptr, fd})) code |= 8;
        if (!unlock_file({nullptr, fd})) code |= 16;
        ::_exit(code == 0 ? 0 : code);
    }
    ::close(toChild[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);  // the child now blocks on the lock
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    // With WNOHANG, a result of 0 means that the child exists but has not exited.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);  // still waiting
    EXPECT_TRUE(unlock_file({a, -1}));
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(toChild[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(a);
}
