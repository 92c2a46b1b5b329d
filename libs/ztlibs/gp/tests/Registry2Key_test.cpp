/*
 * Drives preference keys against real property-list files in a temporary folder, covering opening
 * by flags, typed reads, writes, removals, fallback and rollback. Many checks read the file
 * straight from disk, so that they do not depend on what the key holds in memory. A key needs
 * createData and then a successful open before it can be used, and OpenKey pairs createData with
 * disposeData. The later tests cover feature switches, which are read once from such a file into
 * static state that their fixture resets around each test.
 */
#include <gtest/gtest.h>

#include "Authentication_GP.h"
#include "DiskSyncs.h"
#include "Features_GP.h"
#include "PreferencesTestSupport.h"
#include "Registry2Key_GP.h"
#include "Registry_GP.h"

using namespace ZT::GP;
using ZT::MACOS::PropertyValue;
using Key = Registry2::tKey;
using prefs_test::plistXml;
using prefs_test::valueOnDisk;
using prefs_test::writeText;

namespace {

// The file name is the domain plus ".plist", in the user's or the computer's folder depending on
// the scope.
const std::string kDomain = "com.velmoraaudioworks.EffectFramework";

// A created key that is disposed of on every way out.
struct OpenKey {
    OpenKey() { key.createData(); }
    ~OpenKey() { key.disposeData(); }
    Key key;
};

class KeyTest : public ::testing::Test {
protected:
    // The flag is static and some tests overwrite it, so the value found at the start is put back
    // afterwards.
    void SetUp() override { m_elevated = Authentication::s_bProcessElevated; }
    void TearDown() override { Authentication::s_bProcessElevated = m_elevated; }

    // Built anew with each test's fixture object, before SetUp, so a test starts without any
    // preference files and with the environment already redirected.
    prefs_test::PrefsFolders folders;
    bool m_elevated = false;
};

}  // namespace

TEST_F(KeyTest, OpensOnlyWhatTheFlagsAllow) {
    {
        OpenKey k;  // read, user: the file must exist
        // The flags are bits: 9 is 8 for the user scope plus 1 for reading, 17 is 16 for the
        // system scope plus 1, and 15 adds the write and create bits to 9.
        EXPECT_FALSE(k.key.open(kDomain, 9));
        EXPECT_FALSE(k.key.valid());
    }
    {
        OpenKey k;  // read, system: likewise
        EXPECT_FALSE(k.key.open(kDomain, 17));
        // A failed open for reading must not leave a file behind.
        EXPECT_FALSE(std::filesystem::exists(folders.systemFile(kDomain)));
    }
    {
        OpenKey k;  // read, write, create, user: an empty file is made
        ASSERT_TRUE(k.key.open(kDomain, 15));
        EXPECT_TRUE(k.key.valid());
        EXPECT_TRUE(std::filesystem::exists(folders.userFile(kDomain)));
        // Opening creates the file without any content, and the key counts as valid all the same;
        // the first write puts a property list into it.
        EXPECT_EQ(std::filesystem::file_size(folders.userFile(kDomain)), 0u);
        ASSERT_TRUE(k.key.setValueBool("TouchScreenMode", true));
        // Booleans are stored as the integers 1 and 0, not as property-list booleans.
        EXPECT_EQ(valueOnDisk(folders.userFile(kDomain), "TouchScreenMode"), PropertyValue::makeInteger(1));
        ASSERT_TRUE(k.key.setValueBool("TouchScreenMode", false));
        EXPECT_EQ(valueOnDisk(folders.userFile(kDomain), "TouchScreenMode"), PropertyValue::makeInteger(0));
    }
    {
        OpenKey k;  // now the file exists
        EXPECT_TRUE(k.key.open(kDomain, 9));
        // Starts as the opposite of the stored 0, so a read that left it untouched would be
        // noticed.
        bool b = true;
        EXPECT_TRUE(k.key.getValueBool("TouchScreenMode", b));
        EXPECT_FALSE(b);
    }
}

TEST_F(KeyTest, FallbackReadingConsultsTheOtherFile) {
    const std::string domain = "com.velmoraaudioworks.usage";
    {
        OpenKey k;  // neither file exists
        EXPECT_FALSE(k.key.open(domain, Key::eRead | Key::eUser | Key::eFallback));
    }
    // N is in both files with different values and Id only in the computer's, so each result shows
    // which file it came from.
    writeText(folders.systemFile(domain), plistXml("<key>Id</key><string>site</string><key>N</key><integer>3</integer>"));
    writeText(folders.userFile(domain), plistXml("<key>N</key><integer>4</integer>"));
    OpenKey k;
    ASSERT_TRUE(k.key.open(domain, Key::eRead | Key::eUser | Key::eFallback));
    std::string s;
    EXPECT_TRUE(k.key.getValueString("Id", s));
    EXPECT_EQ(s, "site");
    int n = 0;
    EXPECT_TRUE(k.key.getValueSint32("N", n));
    EXPECT_EQ(n, 4);  // the key's own file first

    Key::tValueInfoList list;
    ASSERT_TRUE(k.key.collectValues(list));
    ASSERT_EQ(list.size(), 3u);  // user entries first, nothing merged
    // The list holds N from the user's file at 0, then Id at 1 and N at 2 from the computer's
    // file. The second argument is the index where the search starts, so N from 1 gives 2, and
    // from 3 or 99 gives npos. With 0 as last argument the computer's Id is not found.
    EXPECT_EQ(list.findValue("N", 0, 0), 0u);
    EXPECT_EQ(list.findValue("N", 1, 3), 2u);
    EXPECT_EQ(list.findValue("Id", 0, 1), 1u);
    EXPECT_EQ(list.findValue("Id", 0, 0), Key::tValueInfoList::npos);
    EXPECT_EQ(list.findValue("N", 3, 3), Key::tValueInfoList::npos);
    EXPECT_EQ(list.findValue("N", 99, 3), Key::tValueInfoList::npos);

    OpenKey userOnly;  // without the fallback bit the system file is not read
    ASSERT_TRUE(userOnly.key.open(domain, Key::eRead | Key::eUser));
    // Id exists only in the computer's file, which this key must not consult.
    EXPECT_FALSE(userOnly.key.getValueString("Id", s));
}

TEST_F(KeyTest, ReadsTypedValuesAndListsThemByKind) {
    writeText(folders.userFile(kDomain),
              plistXml("<key>Five</key><integer>5</integer>"
                       "<key>Big</key><integer>4294967298</integer>"
                       "<key>Text</key><string>1</string>"
                       "<key>Real</key><real>1.0</real>"
                       "<key>Flag</key><true/>"
                       "<key>Blob</key><data>AA==</data>"));
    OpenKey k;
    ASSERT_TRUE(k.key.open(kDomain, 9));
    bool b = false;
    // A non-zero integer such as 5 reads as true, not only 1.
    EXPECT_TRUE(k.key.getValueBool("Five", b));
    EXPECT_TRUE(b);
    b = false;
    EXPECT_TRUE(k.key.getValueBool("Flag", b));  // a boolean converts
    EXPECT_TRUE(b);
    b = true;
    EXPECT_FALSE(k.key.getValueBool("Text", b));  // a string does not; out unchanged
    EXPECT_TRUE(b);
    int n = 0;
    // 4294967298 is 2 to the power of 32 plus 2. The call reports success although the upper half
    // is dropped.
    EXPECT_TRUE(k.key.getValueSint32("Big", n));
    EXPECT_EQ(n, 2);  // the low 32 bits
    // A real is not converted to an integer, even where its value is whole.
    EXPECT_FALSE(k.key.getValueSint32("Real", n));
    std::string s;
    EXPECT_TRUE(k.key.getValueString(std::string("Text"), s));
    EXPECT_EQ(s, "1");
    EXPECT_FALSE(k.key.getValueString("Five", s));

    Key::tValueInfoList list;
    ASSERT_TRUE(k.key.collectValues(list));
    std::map<std::string, int> kinds;
    for (const auto& v : list) {
        kinds[v.name] = v.kind;
        // Scope 0 marks entries of the user's file, the only one this key reads.
        EXPECT_EQ(v.scope, 0);
    }
    // Kind 1 covers integers and reals alike, kind 2 strings. The boolean and the data entry are
    // missing from the list, although getValueBool can read the boolean.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Five", 1}, {"Big", 1}, {"Text", 2}, {"Real", 1}}));
}

TEST_F(KeyTest, WritesGoToDiskAtOnceAndRemovalsToo) {
    OpenKey k;
    ASSERT_TRUE(k.key.open(kDomain, 15));
    ASSERT_TRUE(k.key.setValueString("Skin", "dark"));
    // No flush or close comes before this check: the setter itself has to bring the file up to
    // date.
    EXPECT_EQ(valueOnDisk(folders.userFile(kDomain), "Skin"), PropertyValue::makeString("dark"));
    ASSERT_TRUE(k.key.removeValue("Skin"));
    EXPECT_FALSE(valueOnDisk(folders.userFile(kDomain), "Skin").has_value());
    std::string s;
    // The removal must reach the key's own copy as well as the file.
    EXPECT_FALSE(k.key.getValueString("Skin", s));
    Key::tValueInfoList list;
    // With the only value removed there is nothing to list, and that is reported as false.
    EXPECT_FALSE(k.key.collectValues(list));
}

// A write that waits for the disk waits for the rename too (the folder), so that a crash right
// after leaves the new file and not an empty one; a key opened with eNoDiskWait waits for neither.
TEST_F(KeyTest, AWriteWaitsForTheFileAndItsFolderUnlessTheKeyWaitsForNoDisk) {
    // The first case expects the file to be synced before the folder that records its new name.
    // The second expects no sync at all.
    const struct {
        uint32_t flags;
        std::vector<bool> syncs;  // in order: true for the folder
    } cases[] = {{15, {false, true}}, {15 | Key::eNoDiskWait, {}}};
    int n = 0;
    for (const auto& c : cases) {
        OpenKey k;
        ASSERT_TRUE(k.key.open(kDomain, c.flags));
        // This has to come after open: canonical needs an existing path, and the fixture does not
        // create this folder.
        const std::string folder = std::filesystem::canonical(folders.userDir()).string();
        // The result is dropped on purpose, so that syncs caused by the open are not counted with
        // those of the write.
        disk_syncs::takeBelow(folder);
        // The counter makes the text differ, "dark0" and then "dark1". An equal value would skip
        // the write, and the case without syncs would then pass for the wrong reason.
        ASSERT_TRUE(k.key.setValueString("Skin", "dark" + std::to_string(n++)));
        const std::vector<disk_syncs::Sync> syncs = disk_syncs::takeBelow(folder);
        ASSERT_EQ(syncs.size(), c.syncs.size()) << c.flags;
        for (size_t i = 0; i < syncs.size(); ++i) {
            EXPECT_EQ(syncs[i].folder, c.syncs[i]) << c.flags;
            // The content is synced under a temporary name, before it takes the place of the real
            // file. The end of that name varies, so only the beginning is compared.
            EXPECT_EQ(syncs[i].path.rfind(syncs[i].folder ? folder : folder + "/" + kDomain + ".plist.tmp.", 0), 0u)
                << syncs[i].path;
        }
    }
}

TEST_F(KeyTest, EqualWriteIsSkippedAndFailedWriteRollsBack) {
    OpenKey k;
    ASSERT_TRUE(k.key.open(kDomain, 15));
    ASSERT_TRUE(k.key.setValueString("Skin", "dark"));
    const std::string before = prefs_test::readText(folders.userFile(kDomain));

    // Take the folder away: nothing can be written any more.
    const auto aside = folders.temp / "aside";
    // A plain file where a folder is needed makes writing fail even for root, whom folder
    // permissions would not stop.
    std::filesystem::rename(folders.userDir(), aside);
    writeText(folders.userDir(), "a file where the folder was");

    // This succeeds although the folder is gone, because the value is compared with the one in
    // memory before the disk is touched.
    EXPECT_TRUE(k.key.setValueString("Skin", "dark"));  // equal: nothing to write
    // The call reports false, and the key has to go back to "dark" in memory, so that it never
    // shows a value the file does not have.
    EXPECT_FALSE(k.key.setValueString("Skin", "light"));
    std::string s;
    EXPECT_TRUE(k.key.getValueString("Skin", s));
    EXPECT_EQ(s, "dark");
    // This value did not exist before, so rolling back means removing it again, not restoring an
    // old one.
    EXPECT_FALSE(k.key.setValueBool("New", true));
    bool b = false;
    EXPECT_FALSE(k.key.getValueBool("New", b));

    // The plain file has to go first, or the folder could not be renamed back to its old place.
    std::filesystem::remove(folders.userDir());
    std::filesystem::rename(aside, folders.userDir());
    EXPECT_EQ(prefs_test::readText(folders.userFile(kDomain)), before);
}

TEST_F(KeyTest, AdministratorFlagWritesTheComputerFileUnlessRunningAsRoot) {
    // Forced off, so that the first two blocks take the same path when the tests themselves run as
    // root.
    Authentication::s_bProcessElevated = false;
    {
        OpenKey missing;  // without "create" the computer's file must exist
        EXPECT_FALSE(missing.key.open(kDomain, Key::eRead | Key::eWrite | Key::eSystem | Key::eAdmin));
        OpenKey k;
        ASSERT_TRUE(k.key.open(kDomain, Key::eRead | Key::eWrite | Key::eCreate | Key::eSystem | Key::eAdmin));
        // The probe value was written and removed again.
        ASSERT_TRUE(std::filesystem::exists(folders.systemFile(kDomain)));
        EXPECT_FALSE(valueOnDisk(folders.systemFile(kDomain), DETAIL::DEFAULTS::g_uniqueString).has_value());
        ASSERT_TRUE(k.key.setValueString("Site", "licence"));
        EXPECT_EQ(valueOnDisk(folders.systemFile(kDomain), "Site"), PropertyValue::makeString("licence"));
        ASSERT_TRUE(k.key.removeValue("Site"));
        EXPECT_FALSE(valueOnDisk(folders.systemFile(kDomain), "Site").has_value());
    }
    {
        // The computer's folder cannot be written: the open fails.
        std::filesystem::remove_all(folders.systemDir());
        // The block above left a real folder here, hence the removal first. A plain file under
        // that name keeps the preference file from being created.
        writeText(folders.systemDir(), "x");
        OpenKey k;
        EXPECT_FALSE(k.key.open(kDomain + ".other", Key::eWrite | Key::eCreate | Key::eSystem | Key::eAdmin));
    }
    {
        // As root the flag is dropped: a user-scope key stays a user-scope key.
        Authentication::s_bProcessElevated = true;
        OpenKey k;
        ASSERT_TRUE(k.key.open(kDomain, Key::eRead | Key::eWrite | Key::eCreate | Key::eUser | Key::eAdmin));
        ASSERT_TRUE(k.key.setValueString("Mine", "yes"));
        // The computer's folder is still a plain file at this point, so a write sent there could
        // not have succeeded.
        EXPECT_EQ(valueOnDisk(folders.userFile(kDomain), "Mine"), PropertyValue::makeString("yes"));
    }
}

TEST_F(KeyTest, DeletingAWholeDomainRemovesItsFile) {
    writeText(folders.userFile(kDomain), plistXml("<key>A</key><integer>1</integer>"));
    EXPECT_TRUE(DETAIL::DEFAULTS::deleteKeyValue(kDomain, "", DETAIL::DEFAULTS::eLevelUser));
    EXPECT_FALSE(std::filesystem::exists(folders.userFile(kDomain)));
    EXPECT_TRUE(DETAIL::DEFAULTS::deleteKeyValue(kDomain, "", DETAIL::DEFAULTS::eLevelUser));  // nothing to do
    // The file is gone here as well, yet the answer is false: level 3 is refused instead of being
    // taken as nothing to do.
    EXPECT_FALSE(DETAIL::DEFAULTS::deleteKeyValue(kDomain, "A", static_cast<DETAIL::DEFAULTS::eLevel>(3)));
}

TEST_F(KeyTest, UnusableKeysReportFalse) {
    OpenKey k;
    std::string s;
    // The key has its data but was never opened, so reading and writing both report false.
    EXPECT_FALSE(k.key.getValueString("A", s));
    EXPECT_FALSE(k.key.setValueString("A", "b"));
    // Joined to the user's folder, this name would lead one level up, to escape.plist beside it,
    // which is the place checked next.
    EXPECT_FALSE(k.key.open("../escape", 15));
    EXPECT_FALSE(std::filesystem::exists(folders.temp / "escape.plist"));
    Key never;  // no data created
    EXPECT_FALSE(never.open(kDomain, 15));
    EXPECT_FALSE(never.valid());
}

// --- feature flags -----------------------------------------------------------------------------

namespace {

// Adds a clean set of switches to the temporary folders of KeyTest. The switch state is static,
// and init reads the file only while s_initState is 0, so it is reset before and after each test.
class FeaturesTest : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        Features::s_initState = 0;
        Features::s_toggles.clear();
    }
    void TearDown() override {
        Features::s_initState = 0;
        Features::s_toggles.clear();
        Features::s_additionalLookup = nullptr;
        KeyTest::TearDown();
    }
    void writeFeatures(const std::string& entries) {
        // The domain name is derived from the same product name that the tests pass to init,
        // otherwise init would look for another file. Each call replaces the whole file.
        writeText(folders.userFile(makePreferenceDomainName("Mirel EQ")), plistXml(entries));
    }
};

}  // namespace

TEST_F(FeaturesTest, AreOffBeforeInitAndOnOnlyForNonZeroIntegers) {
    EXPECT_FALSE(Features::isOn(0));
    writeFeatures("<key>alpha</key><string>1</string><key>beta</key><integer>5</integer>");
    // In the list form the position is the switch number: alpha is 0 and beta is 1.
    Features::init("Mirel EQ", std::vector<std::string>{"alpha", "beta"});
    // A string "1" does not turn a switch on, although it looks like a set value.
    EXPECT_FALSE(Features::isOn(0));
    EXPECT_TRUE(Features::isOn(1));
    // Numbers past the end and negative ones answer off instead of failing.
    EXPECT_FALSE(Features::isOn(2));
    EXPECT_FALSE(Features::isOn(-1));

    // Read once: a second init and later file changes change nothing.
    writeFeatures("<key>alpha</key><integer>1</integer>");
    // The file now has alpha on and no beta, so a second read would flip both answers.
    Features::init("Mirel EQ", std::vector<std::string>{"alpha", "beta"});
    EXPECT_FALSE(Features::isOn(0));
    EXPECT_TRUE(Features::isOn(1));
}

TEST_F(FeaturesTest, StringsRealsBooleansAndZeroLeaveASwitchOff) {
    writeFeatures("<key>s</key><string>1</string><key>r</key><real>1.0</real><key>b</key><true/>"
                  "<key>z</key><integer>0</integer><key>big</key><integer>4294967296</integer>"
                  "<key>on</key><integer>-3</integer>");
    // Only position 5, "on", ends up on, since a negative integer is non-zero too. "big" is 2 to
    // the power of 32, whose low 32 bits are all zero. The boolean stays off here, although
    // getValueBool would accept it.
    Features::init("Mirel EQ", std::vector<std::string>{"s", "r", "b", "z", "big", "on", "missing"});
    for (int n = 0; n < 7; ++n) EXPECT_EQ(Features::isOn(n), n == 5) << n;
}

TEST_F(FeaturesTest, MapFormChecksTheSwitchNumbers) {
    writeFeatures("<key>zero</key><integer>1</integer><key>one</key><integer>1</integer>");
    Features::init("Mirel EQ", std::unordered_map<int, std::string>{{1024, "zero"}});
    // A refused map leaves the state at 0, so a later init is still allowed to read.
    EXPECT_EQ(Features::s_initState, 0);
    // One bad number refuses the whole map: switch 1 is valid and set in the file, but stays off.
    Features::init("Mirel EQ", std::unordered_map<int, std::string>{{-1, "zero"}, {1, "one"}});
    EXPECT_EQ(Features::s_initState, 0);
    EXPECT_FALSE(Features::isOn(1));
    Features::init("Mirel EQ", std::unordered_map<int, std::string>{{0, "zero"}, {1, "one"}});
    EXPECT_TRUE(Features::isOn(0));
    EXPECT_TRUE(Features::isOn(1));
}

TEST_F(FeaturesTest, MissingOrCorruptDomainLeavesEverySwitchOff) {
    Features::init("Mirel EQ", std::vector<std::string>{"a"});
    EXPECT_FALSE(Features::isOn(0));
    // Without this reset the next init would return before it reached the broken file.
    Features::s_initState = 0;
    // The text breaks off inside the integer, so the file cannot be parsed. The problem is
    // reported on stderr and the switches stay off.
    writeText(folders.userFile(makePreferenceDomainName("Mirel EQ")), "<plist><dict><key>a</key><integer>1");
    testing::internal::CaptureStderr();
    Features::init("Mirel EQ", std::vector<std::string>{"a"});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a property list"), std::string::npos);
    EXPECT_FALSE(Features::isOn(0));
    // The additional lookup can turn switches on.
    Features::s_additionalLookup = [](int n) { return n == 7; };
    // Number 7 was not in the list given to init, and the lookup was installed after it, so the
    // lookup is asked at the time of the call.
    EXPECT_TRUE(Features::isOn(7));
}
