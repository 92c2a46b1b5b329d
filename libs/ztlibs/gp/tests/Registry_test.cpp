/*
 * Drives the registry through typed writes, reads and removals, then compares what the reads
 * return with what the property list files hold. Each fixture test runs between an init and a
 * deInit of the static Registry; the tests write through the backend object and read mostly
 * through the static get calls. Ordinary writes stay in memory until a flush or the shut-down, so
 * a check on disk must follow one of these, while a privileged write is on disk at once. A test
 * that plants a file by hand starts the registry again to get a fresh backend. The last tests skip
 * the registry and call the preference domain functions directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Authentication_GP.h"
#include "CFRegistryImpl_GP.h"
#include "PreferencesTestSupport.h"
#include "Registry_GP.h"

using namespace ZT::GP;
using ZT::MACOS::PropertyValue;
using prefs_test::plistXml;
using prefs_test::valueOnDisk;
using prefs_test::writeText;

namespace {

// Start-up with two non-empty names ends in this domain, spaces included; with an empty second
// name the first text is the domain as it stands.
const std::string kDomain = "com.velmoraaudioworks.Mirel EQ FX";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::init("Mirel EQ FX", "Mirel EQ FX"); }
    void TearDown() override { Registry::deInit(); }
    // Dereferences the current backend, so it needs a started registry: after a deInit inside a
    // test, call init before using it again. Don't keep the reference across a new init, which
    // replaces the object.
    DETAIL::IRegistryImpl& impl() { return *Registry::s_pImpl; }

    // Fixture members are built before SetUp and destroyed after TearDown, so the folders are
    // there for the whole life of the registry, including the flush that deInit does.
    prefs_test::PrefsFolders folders;
};

}  // namespace

TEST_F(RegistryTest, WritesReachTheUserFileAtFlushAndReadBack) {
    ASSERT_TRUE(impl().set("Name", std::string("Grüße"), Registry::eSetUser));
    ASSERT_TRUE(impl().set("Count", -7, Registry::eSetUser));
    ASSERT_TRUE(impl().set("Mask", 4294967295u, Registry::eSetUser));
    // 0.1 has no exact binary form, so this value shows whether storing it loses bits.
    ASSERT_TRUE(impl().set("Gain", 0.1f, Registry::eSetUser));
    ASSERT_TRUE(impl().set("Languages", std::vector<std::string>{"de", "en"}, Registry::eSetUser));
    EXPECT_FALSE(std::filesystem::exists(folders.userFile(kDomain)));  // nothing before the flush

    // A shut-down flushes; a new start-up reads the file again.
    Registry::deInit();
    ASSERT_TRUE(std::filesystem::exists(folders.userFile(kDomain)));
    EXPECT_EQ(valueOnDisk(folders.userFile(kDomain), "Count"), PropertyValue::makeInteger(-7));
    Registry::init("Mirel EQ FX", "Mirel EQ FX");

    std::string s;
    EXPECT_TRUE(Registry::get("Name", "x", s, Registry::eUser));
    EXPECT_EQ(s, "Grüße");
    int i = 0;
    EXPECT_TRUE(Registry::get("Count", 3, i, Registry::eUserThenSystem));
    EXPECT_EQ(i, -7);
    // The unsigned maximum is the int -1.
    EXPECT_TRUE(Registry::get("Mask", 0, i, Registry::eUser));
    EXPECT_EQ(i, -1);
    unsigned u = 0;
    EXPECT_TRUE(impl().get("Mask", 5u, u, Registry::eUser));
    EXPECT_EQ(u, 4294967295u);
    // A float reads back bit-exactly, and as its bit pattern through the int read.
    float f = 0;
    EXPECT_TRUE(impl().get("Gain", 1.0f, f, Registry::eUser));
    // The four bytes are 0x3dcccccd, the float nearest to 0.1, in the memory order of a
    // little-endian machine.
    EXPECT_EQ(std::memcmp(&f, "\xcd\xcc\xcc\x3d", 4), 0);
    EXPECT_TRUE(Registry::get("Gain", 0, i, Registry::eUser));
    EXPECT_EQ(i, 0x3dcccccd);
    // The old element must be gone after the read: get replaces the content of the list and does
    // not append to it.
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(Registry::get("Languages", list, Registry::eUser));
    EXPECT_EQ(list, (std::vector<std::string>{"de", "en"}));
}

TEST_F(RegistryTest, ReadsTheScopesTheModeNames) {
    // SetUp has already started the registry when this file is planted; the init below supplies
    // the backend that reads it.
    writeText(folders.systemFile(kDomain),
              plistXml("<key>Shared</key><integer>12</integer><key>Text</key><string>sys</string>"));
    Registry::init("Mirel EQ FX", "Mirel EQ FX");  // a second start-up replaces the backend
    int i = 0;
    // The user mode does not fall through to the system scope. A failed read returns false and
    // still assigns the default, here 99, so callers can use the output either way.
    EXPECT_FALSE(Registry::get("Shared", 99, i, Registry::eUser));
    EXPECT_EQ(i, 99);
    EXPECT_TRUE(Registry::get("Shared", 99, i, Registry::eSystem));
    EXPECT_EQ(i, 12);
    // Cleared so that the 12 below has to come from this read and not from the one before.
    i = 0;
    EXPECT_TRUE(Registry::get("Shared", 99, i, Registry::eUserThenSystem));
    EXPECT_EQ(i, 12);
    // With a mode value of 3 nothing is found, although the system scope holds the key.
    EXPECT_FALSE(Registry::get("Shared", 99, i, static_cast<Registry::eGetMode>(3)));

    std::string s;
    EXPECT_FALSE(Registry::get("Missing", "fallback", s, Registry::eUserThenSystem));
    EXPECT_EQ(s, "fallback");
    // A string is no integer and an integer no string.
    EXPECT_FALSE(Registry::get("Text", 5, i, Registry::eSystem));
    // A value of the wrong kind counts as not found, so the default 5 arrives.
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(Registry::get("Shared", "d", s, Registry::eSystem));

    // The user scope wins over the system scope.
    impl().set("Shared", 1, Registry::eSetUser);
    // No flush has happened since the write: reads see values that are not yet in the file.
    EXPECT_TRUE(Registry::get("Shared", 0, i, Registry::eUserThenSystem));
    EXPECT_EQ(i, 1);
}

TEST_F(RegistryTest, ListsDropNonStringsAndAnEmptyListRemovesTheKey) {
    writeText(folders.userFile(kDomain),
              plistXml("<key>Mixed</key><array><string>a</string><integer>1</integer><string>b</string></array>"
                       "<key>Empty</key><array/>"));
    Registry::init("Mirel EQ FX", "Mirel EQ FX");
    std::vector<std::string> list;
    // The integer between the two strings is skipped without failing the read, and the strings
    // keep their order.
    EXPECT_TRUE(Registry::get("Mixed", list, Registry::eUser));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    // An empty array is a value that exists, so the read succeeds and clears the two elements left
    // in the list.
    EXPECT_TRUE(Registry::get("Empty", list, Registry::eUser));
    EXPECT_TRUE(list.empty());

    // Writing an empty list removes the key instead of storing an empty array. The removal shows
    // in reads at once and reaches the file with the flush.
    impl().set("Mixed", std::vector<std::string>{}, Registry::eSetUser);
    EXPECT_FALSE(Registry::get("Mixed", list, Registry::eUser));
    ASSERT_TRUE(impl().flush());
    EXPECT_FALSE(valueOnDisk(folders.userFile(kDomain), "Mixed").has_value());
    // The planted empty array survives the same flush, because only a written empty list removes a
    // key.
    EXPECT_TRUE(valueOnDisk(folders.userFile(kDomain), "Empty").has_value());
}

TEST_F(RegistryTest, RemovesSingleKeysAndWholeDomains) {
    impl().set("A", 1, Registry::eSetUser);
    impl().set("B", 2, Registry::eSetUser);
    impl().set("C", 3, Registry::eSetSystem);
    // Flushed first, so that the removals below have to take keys out of files and not just out of
    // memory.
    ASSERT_TRUE(impl().flush());
    int i = 0;
    EXPECT_TRUE(impl().remove("A", Registry::eSetUser));
    EXPECT_TRUE(impl().removeSubKey("B", Registry::eSetUser));
    EXPECT_FALSE(Registry::get("A", 0, i, Registry::eUser));
    EXPECT_FALSE(Registry::get("B", 0, i, Registry::eUser));
    // Both removals named the user scope, so the system value is still there.
    EXPECT_TRUE(Registry::get("C", 0, i, Registry::eSystem));

    EXPECT_TRUE(impl().removeAll(Registry::eSetSystem));
    EXPECT_FALSE(Registry::get("C", 0, i, Registry::eSystem));
    ASSERT_TRUE(impl().flush());
    EXPECT_FALSE(valueOnDisk(folders.systemFile(kDomain), "C").has_value());
    EXPECT_FALSE(valueOnDisk(folders.userFile(kDomain), "A").has_value());
    // Nothing left to list.
    EXPECT_FALSE(impl().removeAll(Registry::eSetSystem));
}

TEST_F(RegistryTest, PrivilegedWriteReachesTheComputerFileAtOnceOrChangesNothing) {
    ASSERT_TRUE(impl().set("Licensed", std::string("yes"), Registry::eSetSystemPrivileged));
    // Read straight from the file with no flush in between.
    EXPECT_EQ(valueOnDisk(folders.systemFile(kDomain), "Licensed"), PropertyValue::makeString("yes"));

    // A computer-wide folder that cannot hold files: the write fails and leaves no trace.
    std::filesystem::remove_all(folders.systemDir());
    // With a plain file at the folder's path, creating anything below it fails even for root,
    // which permission bits alone would not ensure.
    writeText(folders.systemDir(), "not a folder");
    Registry::init("Mirel EQ FX", "Mirel EQ FX");
    EXPECT_FALSE(impl().set("Seats", 4, Registry::eSetSystemPrivileged));
    int i = 0;
    // The failed write must not linger in memory either: the read finds nothing and hands back the
    // default -1.
    EXPECT_FALSE(Registry::get("Seats", -1, i, Registry::eSystem));
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(impl().needElevation() == !Authentication::s_bProcessElevated);
}

TEST_F(RegistryTest, EmptyNameUsesTheRawTextAsTheDomain) {
    Registry::init("org.example.raw", "");
    // The same key gets 1 in the user scope and 2 in the system scope; both values survive because
    // each scope has its own file.
    impl().set("K", 1, Registry::eSetUser);
    impl().set("K", 2, Registry::eSetSystem);
    ASSERT_TRUE(impl().flush());
    EXPECT_EQ(valueOnDisk(folders.userFile("org.example.raw"), "K"), PropertyValue::makeInteger(1));
    EXPECT_EQ(valueOnDisk(folders.systemFile("org.example.raw"), "K"), PropertyValue::makeInteger(2));
}

TEST(RegistryUnbound, ReadsGiveDefaultsAndShutDownIsHarmless) {
    // This test has no fixture, so no init has run for it. The first call drops whatever is still
    // bound, the second runs with nothing bound.
    Registry::deInit();
    Registry::deInit();
    EXPECT_FALSE(Registry::isInitialized());
    std::string s;
    int i = 0;
    std::vector<std::string> list{"x"};
    EXPECT_FALSE(Registry::get("K", "d", s, Registry::eUser));
    EXPECT_EQ(s, "d");
    EXPECT_FALSE(Registry::get("K", 4, i, Registry::eUser));
    EXPECT_EQ(i, 4);
    // The list read takes no default; on failure it empties the list, so the "x" must not survive.
    EXPECT_FALSE(Registry::get("K", list, Registry::eUser));
    EXPECT_TRUE(list.empty());
}

TEST(PreferenceDomains, CorruptOrTruncatedFilesAreReportedAndReadAsEmpty) {
    prefs_test::PrefsFolders folders;
    const std::string full = plistXml("<key>K</key><integer>1</integer>");
    // Four kinds of damage: plain garbage, XML cut in the middle, a binary header with nothing
    // usable behind it, and well-formed XML whose top level is an array where a dictionary is
    // needed.
    const std::string cases[] = {"garbage \x01\x02", full.substr(0, full.size() / 2), "bplist00\x01\x02\x03",
                                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"};
    int n = 0;
    for (const std::string& text : cases) {
        // Each text gets its own domain, corrupt.0 to corrupt.3, so values loaded for one case
        // can't answer for another.
        const std::string domain = "corrupt." + std::to_string(n++);
        writeText(folders.userFile(domain), text);
        // The capture must surround the first read of the domain, since that read loads the file
        // and reports the damage.
        testing::internal::CaptureStderr();
        const auto v = ZT::MACOS::Preferences::copyValue(domain, "K", ZT::MACOS::Preferences::eCurrentUserAnyHost);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(v.has_value()) << domain;
        EXPECT_NE(err.find("not a property list"), std::string::npos) << domain;

        // A later write keeps the unreadable original beside the new file.
        const PropertyValue one = PropertyValue::makeInteger(1);
        ZT::MACOS::Preferences::setValue(domain, "New", &one, ZT::MACOS::Preferences::eCurrentUserAnyHost);
        // Googletest allows one stderr capture at a time, so the earlier one has to be finished
        // before this starts. The text caught here is dropped.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ZT::MACOS::Preferences::synchronize(domain, ZT::MACOS::Preferences::eCurrentUserAnyHost));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(valueOnDisk(folders.userFile(domain), "New"), one);
        EXPECT_EQ(prefs_test::readText(folders.userFile(domain).string() + ".corrupt"), text);
    }
}

TEST(PreferenceDomains, KeepValuesOfUnmodelledKindsAndChangesFromOtherWriters) {
    prefs_test::PrefsFolders folders;
    const std::string domain = "keep.kinds";
    writeText(folders.userFile(domain),
              plistXml("<key>Blob</key><data>AAEC</data><key>Nested</key><dict><key>x</key><true/></dict>"));
    const auto scope = ZT::MACOS::Preferences::eCurrentUserAnyHost;
    // Reading one key also loads the domain, which sets the stage for the outside change below.
    // Binary data has no kind of its own in PropertyValue and comes back as eOther.
    EXPECT_EQ(ZT::MACOS::Preferences::copyValue(domain, "Blob", scope)->type, PropertyValue::eOther);
    // Another program adds a value after we loaded the domain; our write merges with it.
    writeText(folders.userFile(domain),
              plistXml("<key>Blob</key><data>AAEC</data><key>Nested</key><dict><key>x</key><true/></dict>"
                       "<key>Other</key><string>theirs</string>"));
    const PropertyValue mine = PropertyValue::makeString("mine");
    ZT::MACOS::Preferences::setValue(domain, "Mine", &mine, scope);
    ASSERT_TRUE(ZT::MACOS::Preferences::synchronize(domain, scope));
    const std::string text = prefs_test::readText(folders.userFile(domain));
    // The raw text is searched because PropertyValue can't express the content of these kinds; the
    // nested dictionary must come through with its key and its boolean.
    EXPECT_NE(text.find("<data>"), std::string::npos);
    EXPECT_NE(text.find("<key>x</key>"), std::string::npos);
    EXPECT_NE(text.find("<true/>"), std::string::npos);
    EXPECT_EQ(valueOnDisk(folders.userFile(domain), "Other"), PropertyValue::makeString("theirs"));
    EXPECT_EQ(valueOnDisk(folders.userFile(domain), "Mine"), mine);
    // No temporary file is left behind.
    int files = 0;
    // The boolean adds 1 for a regular file and 0 for anything else, so the sum counts files only.
    for (const auto& e : std::filesystem::directory_iterator(folders.userDir())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(PreferenceDomains, RefuseDomainNamesThatLeaveTheFolder) {
    prefs_test::PrefsFolders folders;
    // The domain becomes a file name, so an empty name, the two dot names and names with a slash
    // give an empty path. A dot inside a name is fine, as the check after the loop shows.
    for (const char* bad : {"", ".", "..", "../escape", "a/b"})
        EXPECT_EQ(ZT::MACOS::Preferences::domainFilePath(bad, ZT::MACOS::Preferences::eCurrentUserAnyHost), "") << bad;
    EXPECT_EQ(ZT::MACOS::Preferences::domainFilePath("a.b", ZT::MACOS::Preferences::eCurrentUserAnyHost),
              folders.userFile("a.b").string());
}
