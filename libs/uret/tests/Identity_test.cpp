#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "EndpointConfiguration_URET.h"
#include "Hash_GP.h"
#include "Identity_URET.h"
#include "Registry2Key_GP.h"
#include "Sentry_URET.h"
#include "Settings_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;

namespace {

struct IdentityFixture : ::testing::Test {
    IdentityFixture() {
        Settings s = defaultSettings();
        s.salt = "0123456789abcdefghijklmn";
        setSettings(s);
        cfg::resetConfiguration("UretTestApp");
    }
    ~IdentityFixture() override {
        setSettings(defaultSettings());
        cfg::resetConfiguration(cfg::Configuration::sharedRegistryKey);
    }
    void setString(const std::string& registryName, const char* name, const std::string& value) {
        ZT::GP::Registry2::tKey k;
        k.createData();
        ASSERT_TRUE(k.open("com.velmoraaudioworks." + registryName, 15));
        ASSERT_TRUE(k.setValueString(name, value));
    }
    uret_test::TempHome home;
};

}  // namespace

TEST_F(IdentityFixture, TheSaltIsTwentyFourCharactersByDefault) { EXPECT_EQ(defaultSettings().salt.size(), 24u); }

TEST_F(IdentityFixture, UserNamesDifferingInCaseGiveOneSaltedId) {
    setString(ident::kAccountDomain, ident::kAccountUserValue, "Jane.Doe@Example.com");
    const auto [id, kind] = ident::generateTrackingUserId();
    EXPECT_EQ(kind, "user");
    EXPECT_EQ(id, "UID" + ZT::GP::HASH::getHash("0123456789abcdefghijklmnjane.doe@example.com", ZT::GP::HASH::eSHA256));
    EXPECT_EQ(id.size(), 67u);
    setString(ident::kAccountDomain, ident::kAccountUserValue, "JANE.DOE@EXAMPLE.COM");
    EXPECT_EQ(ident::generateTrackingUserId().first, id);
    // The name itself is stored nowhere by usage reporting.
    EXPECT_FALSE(std::filesystem::exists(home.prefsFile("Shared")));
}

TEST_F(IdentityFixture, FallsBackToTheOlderAccountThenToAStableMachineIdentity) {
    setString(ident::kLegacyAccountDomain, ident::kLegacyAccountUserValue, "legacy");
    EXPECT_EQ(ident::generateTrackingUserId(), std::make_pair(ident::hashIdentity("legacy"), std::string("user")));
    std::filesystem::remove(home.prefsFile(ident::kLegacyAccountDomain));
    const auto first = ident::generateTrackingUserId();
    EXPECT_EQ(first.second, "machine");
    const std::string stored = reg::getRegistryString("Shared", "uret-distinct-id");
    EXPECT_EQ(stored.size(), 36u);
    EXPECT_EQ(first.first, ident::hashIdentity(stored));
    // Another run of the application: the same id.
    cfg::resetConfiguration("UretTestApp");
    EXPECT_EQ(ident::generateTrackingUserId(), first);
}

TEST_F(IdentityFixture, WithoutAnyStoreTheIdentityIsRandom) {
    std::filesystem::create_directories(home.prefsFile("Shared"));  // the shared domain cannot be written
    const auto a = ident::generateTrackingUserId();
    const auto b = ident::generateTrackingUserId();
    EXPECT_EQ(a.second, "random");
    EXPECT_NE(a.first, b.first);
}

TEST(UretIdentity, EveryAliasIsNew) {
    const std::string a = ident::generateUserIdAlias(), b = ident::generateUserIdAlias();
    EXPECT_EQ(a.size(), 41u);
    EXPECT_EQ(a.rfind("ALIAS", 0), 0u);
    EXPECT_NE(a, b);
}

TEST_F(IdentityFixture, SentryMarksTheRunAndTellsTheNextRunAboutAKill) {
    bool flag = false;
    {
        Sentry first("UretTestApp");
        EXPECT_FALSE(first.previousRunUnfinished());
        ASSERT_TRUE(reg::getRegistryFlag(cfg::stateRegistryName("UretTestApp"), "uret-init", flag));
        EXPECT_TRUE(flag);
    }
    ASSERT_TRUE(reg::getRegistryFlag(cfg::stateRegistryName("UretTestApp"), "uret-init", flag));
    EXPECT_FALSE(flag);

    const pid_t pid = ::fork();
    if (pid == 0) {
        Sentry killed("UretTestApp");
        ::kill(::getpid(), SIGKILL);
    }
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(reg::getRegistryFlag(cfg::stateRegistryName("UretTestApp"), "uret-init", flag));
    EXPECT_TRUE(flag);
    Sentry next("UretTestApp");
    EXPECT_TRUE(next.previousRunUnfinished());
}

namespace {

// A run of the application in a process of its own, as a host with the product open: it tells
// whether it found an unfinished run, then ends as it is told, normally or killed.
class ProductRun {
public:
    ProductRun() {
        int report[2], go[2];
        if (::pipe(report) != 0 || ::pipe(go) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            ::close(go[1]);
            char end = 0;
            {
                Sentry sentry("UretTestApp");
                const char found = sentry.previousRunUnfinished() ? '1' : '0';
                if (::write(report[1], &found, 1) != 1 || ::read(go[0], &end, 1) != 1) ::_exit(1);
                if (end == 'k') ::kill(::getpid(), SIGKILL);
            }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(go[0]);
        char found = 0;
        m_reported = ::read(report[0], &found, 1) == 1;
        m_unfinished = found == '1';
        ::close(report[0]);
        m_go = go[1];
    }
    ~ProductRun() { end(false); }
    bool reported() const { return m_reported; }
    bool foundUnfinished() const { return m_unfinished; }
    void end(bool killed) {
        if (m_pid <= 0) return;
        const char how = killed ? 'k' : 'e';
        if (::write(m_go, &how, 1) != 1) ::kill(m_pid, SIGKILL);
        ::close(m_go);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_reported = false;
    bool m_unfinished = false;
};

}  // namespace

// Two hosts with the product open at once, each ending normally whichever ends first: no run
// takes another for unfinished. A run killed while another lives is reported by the next run
// after it, once, though the other ended normally meanwhile.
TEST_F(IdentityFixture, OverlappingRunsAreNeverTakenForUnfinishedOnes) {
    {
        ProductRun a;
        ProductRun b;
        ASSERT_TRUE(a.reported() && b.reported());
        EXPECT_FALSE(a.foundUnfinished());
        EXPECT_FALSE(b.foundUnfinished());
        a.end(false);
        ProductRun c;
        ASSERT_TRUE(c.reported());
        EXPECT_FALSE(c.foundUnfinished());
    }
    {
        ProductRun killed;
        ProductRun survivor;
        ASSERT_TRUE(killed.reported() && survivor.reported());
        EXPECT_FALSE(survivor.foundUnfinished());
        killed.end(true);
        survivor.end(false);
    }
    ProductRun next;
    ASSERT_TRUE(next.reported());
    EXPECT_TRUE(next.foundUnfinished());
    next.end(false);
    ProductRun after;
    ASSERT_TRUE(after.reported());
    EXPECT_FALSE(after.foundUnfinished());
}

namespace {

std::filesystem::path runsFolder(const uret_test::TempHome& home) {
    return home.prefsFile(cfg::stateRegistryName("UretTestApp")).replace_extension(".runs");
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

void makeOld(const std::filesystem::path& file) {
    uret_test::writeText(file, "");
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
}

// Runs of the application started at once, each in a process of its own, that live until end().
class RunsAtOnce {
public:
    explicit RunsAtOnce(int count) {
        int start[2], report[2], go[2];
        if (::pipe2(start, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return;
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(start[1]);
                ::close(go[1]);
                char c = 0;
                if (::read(start[0], &c, 1) != 0) ::_exit(1);  // all go at the end of the pipe
                {
                    Sentry sentry("UretTestApp");
                    if (::write(report[1], "1", 1) != 1 || ::read(go[0], &c, 1) != 0) ::_exit(1);
                }
                ::_exit(0);
            }
            if (pid > 0) m_pids.push_back(pid);
        }
        ::close(start[0]);
        ::close(report[1]);
        ::close(go[0]);
        ::close(start[1]);
        char c = 0;
        for (int i = 0; i < count && ::read(report[0], &c, 1) == 1; ++i) ++m_reported;
        ::close(report[0]);
        m_go = go[1];
    }
    ~RunsAtOnce() { end(); }
    int reported() const { return m_reported; }
    void end() {
        if (m_go >= 0) ::close(m_go);
        m_go = -1;
        for (const pid_t pid : m_pids) ::waitpid(pid, nullptr, 0);
        m_pids.clear();
    }

private:
    std::vector<pid_t> m_pids;
    int m_go = -1;
    int m_reported = 0;
};

}  // namespace

// A link that another program put at the runs' folder: nothing is made, locked or removed where
// it leads, one trace line tells of it, and the runs fall back on the flag, which still tells of
// a killed run.
TEST_F(IdentityFixture, ALinkAtTheRunsFolderIsNeitherFollowedNorUsed) {
    const std::filesystem::path outside = home.root() / "outside";
    std::filesystem::create_directories(outside);
    makeOld(outside / "run.0123456789abcdef");
    makeOld(outside / "new.0123456789abcdef");
    std::filesystem::create_directories(runsFolder(home).parent_path());
    std::filesystem::create_symlink(outside, runsFolder(home));
    const std::set<std::string> before = namesIn(outside);
    uret_test::TraceCapture trace;
    for (int run = 0; run < 2; ++run) EXPECT_FALSE(Sentry("UretTestApp").previousRunUnfinished()) << run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        Sentry killed("UretTestApp");
        ::kill(::getpid(), SIGKILL);
    }
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(Sentry("UretTestApp").previousRunUnfinished());
    EXPECT_EQ(namesIn(outside), before);
    EXPECT_TRUE(std::filesystem::is_symlink(runsFolder(home)));
    EXPECT_EQ(trace.text(), "ZT.uret: runs folder " + runsFolder(home).string() + " is a link: not used\n");
}

// A start looks at no other run's fresh file (that run may not have locked it yet), removes the
// stale ones of killed starts, and reports a killed run's file.
TEST_F(IdentityFixture, AStartLeavesOtherRunsFreshFilesUnopened) {
    { Sentry made("UretTestApp"); }
    const std::filesystem::path runs = runsFolder(home);
    uret_test::writeText(runs / "new.fresh", "");
    makeOld(runs / "new.stale");
    makeOld(runs / "run.killed");
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, runs.c_str(), IN_OPEN), 0);
    std::set<std::string> opened;
    {
        Sentry sentry("UretTestApp");
        EXPECT_TRUE(sentry.previousRunUnfinished());
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                if (reinterpret_cast<inotify_event*>(p)->len > 0) opened.insert(reinterpret_cast<inotify_event*>(p)->name);
    }
    ::close(watch);
    EXPECT_EQ(opened.count("new.fresh"), 0u);
    EXPECT_EQ(opened.count("run.killed"), 1u);
    EXPECT_EQ(namesIn(runs), std::set<std::string>{"new.fresh"});
}

// Many starts at once: every live run holds its own file locked, whatever the others' scans.
TEST_F(IdentityFixture, RunsStartedAtOnceEachHoldTheirFile) {
    { Sentry made("UretTestApp"); }
    for (int round = 0; round < 4; ++round) {
        RunsAtOnce runs(48);
        ASSERT_EQ(runs.reported(), 48);
        int held = 0;
        for (const std::string& name : namesIn(runsFolder(home))) {
            ASSERT_EQ(name.rfind("run.", 0), 0u) << name;
            const int fd = ::open((runsFolder(home) / name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) ++held;
            if (fd >= 0) ::close(fd);
        }
        EXPECT_EQ(held, 48) << round;
        runs.end();
        EXPECT_TRUE(namesIn(runsFolder(home)).empty());
    }
}

namespace {

// Another process that locks a run's fresh file before the run does, and lets go after the
// hold time: the run's hook waits until it holds the lock.
long s_holdMicroseconds = 0;
pid_t s_holder = -1;

void lockedByAnotherProcess(int folderFd, const char* name) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    s_holder = ::fork();
    if (s_holder == 0) {
        const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (::write(ready[1], held ? "1" : "0", 1) != 1) ::_exit(1);
        const timespec hold{s_holdMicroseconds / 1000000, (s_holdMicroseconds % 1000000) * 1000};
        ::nanosleep(&hold, nullptr);
        ::_exit(held ? 0 : 1);
    }
    ::close(ready[1]);
    char c = 0;
    if (s_holder < 0 || ::read(ready[0], &c, 1) != 1 || c != '1') s_holder = -1;
    ::close(ready[0]);
}

}  // namespace

// A start whose fresh file another process holds locked for a moment (a scan of an earlier
// build) tries again, and its run ends up holding its file.
TEST_F(IdentityFixture, AStartWhoseFreshFileIsLockedForAMomentStillHoldsItsRunFile) {
    { Sentry made("UretTestApp"); }
    Sentry::s_beforeLockingForTest = &lockedByAnotherProcess;
    struct Unhook {
        ~Unhook() { Sentry::s_beforeLockingForTest = nullptr; }
    } unhook;
    for (const long holdUs : {100L, 1000L, 10000L, 40000L}) {
        s_holdMicroseconds = holdUs;
        s_holder = -1;
        {
            Sentry sentry("UretTestApp");
            ASSERT_GT(s_holder, 0) << holdUs << " us: the other process did not hold the lock first";
            int status = 0;
            ::waitpid(s_holder, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << holdUs;
            const std::set<std::string> names = namesIn(runsFolder(home));
            ASSERT_EQ(names.size(), 1u) << holdUs << " us";
            EXPECT_EQ(names.begin()->rfind("run.", 0), 0u) << *names.begin();
            const int fd = ::open((runsFolder(home) / *names.begin()).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << holdUs << " us: the run does not hold its file";
            ::close(fd);
        }
        EXPECT_TRUE(namesIn(runsFolder(home)).empty()) << holdUs;
    }
}
