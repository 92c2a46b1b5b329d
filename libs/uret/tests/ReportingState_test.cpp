// What reporting writes as it runs (the run's flag, the downloaded configuration) lives in a
// preference file of its own: a file that holds a user's choice is never rewritten by an open or
// a close, only when the user changes the choice, and then it waits for the disk, so that a
// crash or a power cut right after cannot leave it empty.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "DiskSyncs.h"
#include "EndpointConfiguration_URET.h"
#include "Sentry_URET.h"
#include "Uret_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;
namespace fs = std::filesystem;

namespace {

const char* const kApp = "UretTestApp";

// Same inode and change time: the file was neither replaced nor written in place.
struct Stamp {
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const Stamp& o) const {
        return inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

Stamp stampOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_ctim};
}

std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

struct ReportingState : ::testing::Test {
    ReportingState() { cfg::resetConfiguration(kApp); }
    ~ReportingState() override { cfg::resetConfiguration(cfg::Configuration::sharedRegistryKey); }
    fs::path appFile() const { return home.prefsFile(kApp); }
    fs::path stateFile() const { return home.prefsFile(cfg::stateRegistryName(kApp)); }
    uret_test::TempHome home;
};

}  // namespace

TEST_F(ReportingState, TheRunsFlagAndTheConfigurationWriteOnlyTheirOwnFile) {
    uret_test::writeText(appFile(), plist("<key>uret-allow-transfer</key><integer>1</integer>"));
    uret_test::writeText(home.prefsFile("Shared"), plist("<key>uret-allow-transfer</key><integer>0</integer>"));
    const Stamp app = stampOf(appFile()), shared = stampOf(home.prefsFile("Shared"));
    for (int run = 0; run < 2; ++run) {
        {
            Sentry sentry(kApp);
            EXPECT_FALSE(sentry.previousRunUnfinished());
            cfg::updateIfNewer({"https://track.example/t" + std::to_string(run), "", unsigned(run + 1)});
        }
        bool running = true;
        ASSERT_TRUE(reg::getRegistryFlag(cfg::stateRegistryName(kApp), "uret-init", running));
        EXPECT_FALSE(running);
        EXPECT_EQ(reg::getRegistryString(cfg::stateRegistryName(kApp), "uret-configuration"),
                  std::to_string(run + 1) + " https://track.example/t" + std::to_string(run));
    }
    EXPECT_TRUE(stampOf(appFile()) == app);
    EXPECT_TRUE(stampOf(home.prefsFile("Shared")) == shared);
    EXPECT_EQ(reg::getRegistryString(kApp, "uret-configuration"), "");
}

// A run flag that an earlier build kept beside the choice is read there once, and that file is
// left as it is until the user's choice is written anyway, which drops what is no longer read.
TEST_F(ReportingState, AnEarlierBuildsRunFlagIsReadOnceAndDroppedWithTheNextChoice) {
    const struct {
        int oldFlag;  // -1: none
        bool unfinished;
    } cases[] = {{1, true}, {0, false}, {-1, false}};
    // Nor did an earlier build make the runs' folder.
    const fs::path runs = home.prefsFile(cfg::stateRegistryName(kApp)).replace_extension(".runs");
    for (const auto& c : cases) {
        fs::remove(stateFile());
        fs::remove_all(runs);
        std::string entries = "<key>uret-allow-transfer</key><integer>1</integer>"
                              "<key>uret-configuration</key><string>4 https://track.example/old</string>";
        if (c.oldFlag >= 0) entries += "<key>uret-init</key><integer>" + std::to_string(c.oldFlag) + "</integer>";
        uret_test::writeText(appFile(), plist(entries));
        const Stamp app = stampOf(appFile());
        { EXPECT_EQ(Sentry(kApp).previousRunUnfinished(), c.unfinished) << c.oldFlag; }
        { EXPECT_FALSE(Sentry(kApp).previousRunUnfinished()) << c.oldFlag; }
        EXPECT_TRUE(stampOf(appFile()) == app) << c.oldFlag;

        cfg::storeOptInChoice(false);
        bool flag = true;
        ASSERT_TRUE(reg::getRegistryFlag(kApp, "uret-allow-transfer", flag));
        EXPECT_FALSE(flag);
        EXPECT_FALSE(reg::getRegistryFlag(kApp, "uret-init", flag)) << c.oldFlag;
        EXPECT_EQ(reg::getRegistryString(kApp, "uret-configuration"), "");
    }
    // Not yet carried over (no run since the earlier build): the flag stays to be read.
    fs::remove(stateFile());
    fs::remove_all(runs);
    uret_test::writeText(appFile(), plist("<key>uret-init</key><integer>1</integer>"));
    cfg::storeOptInChoice(true);
    EXPECT_TRUE(Sentry(kApp).previousRunUnfinished());
}

// Opting in and out waits for the file's data and then for its folder; the same choice again
// writes nothing, and the shared choice is not touched.
TEST_F(ReportingState, TheUsersChoiceIsWrittenDurablyOnlyWhenItChanges) {
    uret_test::writeText(home.prefsFile("Shared"), plist("<key>uret-allow-transfer</key><integer>0</integer>"));
    const Stamp shared = stampOf(home.prefsFile("Shared"));
    const std::string folder = fs::canonical(appFile().parent_path()).string();
    const struct {
        bool optIn;
        bool written;
    } steps[] = {{true, true}, {true, false}, {false, true}, {false, false}, {true, true}};
    disk_syncs::takeBelow(folder);
    for (const auto& s : steps) {
        const Stamp before = stampOf(appFile());
        setApplicationOptIn(s.optIn);
        const std::vector<disk_syncs::Sync> syncs = disk_syncs::takeBelow(folder);
        EXPECT_EQ(isApplicationOptedIn(), s.optIn);
        bool stored = !s.optIn;
        ASSERT_TRUE(reg::getRegistryFlag(kApp, "uret-allow-transfer", stored));
        EXPECT_EQ(stored, s.optIn);
        if (!s.written) {
            EXPECT_TRUE(syncs.empty()) << s.optIn;
            EXPECT_TRUE(stampOf(appFile()) == before) << s.optIn;
            continue;
        }
        ASSERT_EQ(syncs.size(), 2u) << s.optIn;
        EXPECT_FALSE(syncs[0].folder);
        EXPECT_EQ(syncs[0].path.rfind(fs::canonical(appFile()).string() + ".tmp.", 0), 0u) << syncs[0].path;
        EXPECT_TRUE(syncs[1].folder);
        EXPECT_EQ(syncs[1].path, folder);
    }
    EXPECT_TRUE(stampOf(home.prefsFile("Shared")) == shared);
    deInit();
}
