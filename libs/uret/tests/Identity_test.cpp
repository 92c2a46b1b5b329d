#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
