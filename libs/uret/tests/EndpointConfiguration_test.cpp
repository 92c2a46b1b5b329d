/*
 * Checks how the endpoint configuration is read, stored and looked up, together with the opt-in
 * status, the machine identifier and the registry flags. A configuration exists in two text forms:
 * the file form with "name = value" lines, read by net::operator>>, and the short stored form
 * "version address", read and written by the operators in cfg::reg. updateIfNewer puts a record
 * into the stored form, and loadTrackingServiceEndpointConfiguration reads it back. Settings and
 * cached configuration are shared by the whole process, so the fixture sets them before each of
 * its tests and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "EndpointConfiguration_URET.h"
#include "Registry2Key_GP.h"
#include "Settings_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;
using namespace zt::uret::cfg;
namespace stored = zt::uret::cfg::reg;
namespace flags = zt::uret::reg;

namespace {

struct ConfigFixture : ::testing::Test {
    // The member home is built before this body runs and destroyed after the destructor's body, so
    // both resets happen while the temporary home exists.
    ConfigFixture() {
        Settings s = defaultSettings();
        s.allowedTrackingHosts = {"track.example", "127.0.0.1"};
        setSettings(s);
        resetConfiguration("UretTestApp");
    }
    ~ConfigFixture() override {
        setSettings(defaultSettings());
        resetConfiguration(Configuration::sharedRegistryKey);
    }
    // Goes through updateIfNewer, so the text only lands if no higher version is stored already.
    // Tests that store twice therefore remove the preferences file in between.
    void store(const std::string& text) {
        std::string t = text;
        TrackingServiceEndpointConfiguration c;
        stored::operator>>(t, c);
        updateIfNewer(c);
    }
    uret_test::TempHome home;
};

// Starts from an empty record with version 0, so a refused text shows up as exactly these values.
// The operator is called by its qualified name because cfg::reg has another one for the same
// record type.
TrackingServiceEndpointConfiguration parse(const std::string& text) {
    TrackingServiceEndpointConfiguration c{"", "", 0};
    std::istringstream in(text);
    net::operator>>(in, c);
    return c;
}

}  // namespace

TEST_F(ConfigFixture, WithoutStoredConfigurationTheDefaultRecordHolds) {
    const auto c = loadTrackingServiceEndpointConfiguration();
    EXPECT_EQ(c.trackingServiceURL, "nothing");
    EXPECT_EQ(c.token, "9c3e51a07d4f8b26e0a9c7d35b1f4e82");
    EXPECT_EQ(c.version, 0u);
    EXPECT_EQ(defaultConfiguration.trackingServiceURL, "nothing");
}

TEST(UretConfigStoredForm, WritesVersionSpaceUrlAndReadsItBack) {
    std::string out = "x";
    // The writer appends to the string, hence the "x" that must survive, and it leaves the token
    // out.
    stored::operator<<(out, TrackingServiceEndpointConfiguration{"https://a/b", "secret", 3});
    EXPECT_EQ(out, "x3 https://a/b");
    const struct {
        const char* text;
        unsigned version;
        const char* url;
    } cases[] = {
        {"7 https://a/b", 7, "https://a/b"},
        {"9 ", 9, "keep"},
        {"no number", 0, "keep"},
        {"12   https://x  trailing", 12, "https://x"},
    };
    for (const auto& c : cases) {
        std::string in = c.text;
        // The preset values show what the reader touches: "9 " replaces 5 by 9 but keeps the
        // address, "no number" sets the version to 0, and the token stays in every case. In the
        // last row the address ends at the next blank.
        TrackingServiceEndpointConfiguration r{"keep", "tok", 5};
        stored::operator>>(in, r);
        EXPECT_EQ(r.version, c.version) << c.text;
        EXPECT_EQ(r.trackingServiceURL, c.url) << c.text;
        EXPECT_EQ(r.token, "tok");
    }
}

// One fault discards the whole text, including valid lines before it: "Version = 4" followed by an
// unknown name still gives version 0. 4294967296 is 2^32, one more than 32 bits can hold.
TEST_F(ConfigFixture, ParsesTheConfigurationFileAndRefusesAnyFaultInIt) {
    const struct {
        const char* text;
        unsigned version;
        const char* url;
    } cases[] = {
        {"TrackingServiceURL = https://track.example/t\nVersion = 4\n", 4, "https://track.example/t"},
        {"# comment\n\nVersion=9\n", 9, ""},
        {"Version = 4\nOther = 1\n", 0, ""},                                   // unknown name
        {"Version = 4\nVersion = 5\n", 0, ""},                                 // repeated name
        {"Version = four\n", 0, ""},                                           // bad value
        {"Version = -1\n", 0, ""},                                             // no unsigned number
        {"Version = 4294967296\n", 0, ""},                                     // beyond 32 bits
        {"[Section]\nVersion = 4\n", 0, ""},                                   // "Section.Version" is unknown
        {"TrackingServiceURL = http://track.example/t\nVersion = 4\n", 0, ""},  // not https
        {"TrackingServiceURL = https://evil.example/t\nVersion = 4\n", 0, ""},  // host not allowed
        {"TrackingServiceURL = nothing\n", 0, ""},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.text);
        EXPECT_EQ(r.version, c.version) << c.text;
        EXPECT_EQ(r.trackingServiceURL, c.url) << c.text;
    }
}

// With version 7 stored, offers of 0 and 6 leave address A in place, while an offer of 7 replaces
// it by B. An equal version has to win, so that an address can change without a new number.
TEST_F(ConfigFixture, UpdateIfNewerReplacesOnlyWithAnEqualOrHigherVersion) {
    const struct {
        unsigned version;
        const char* expectedStored;
    } cases[] = {{0, "7 https://track.example/A"}, {6, "7 https://track.example/A"}, {7, "7 https://track.example/B"}};
    for (const auto& c : cases) {
        store("7 https://track.example/A");
        updateIfNewer({"https://track.example/B", "tok", c.version});
        EXPECT_EQ(flags::getRegistryString(stateRegistryName("UretTestApp"), "uret-configuration"), c.expectedStored) << c.version;
        // Gives the next case, and the "Version" check after the loop, a domain with nothing
        // stored.
        std::filesystem::remove(home.prefsFile(stateRegistryName("UretTestApp")));
    }
    // "Version" alone: stored with an empty address, which loads as the default address.
    TrackingServiceEndpointConfiguration v9{"", "", 0};
    std::istringstream in("Version = 9\n");
    net::operator>>(in, v9);
    updateIfNewer(v9);
    EXPECT_EQ(flags::getRegistryString(stateRegistryName("UretTestApp"), "uret-configuration"), "9 ");
    const auto loaded = loadTrackingServiceEndpointConfiguration();
    EXPECT_EQ(loaded.version, 9u);
    EXPECT_EQ(loaded.trackingServiceURL, "nothing");
}

TEST_F(ConfigFixture, AStoredAddressThatIsNotAllowedIsNotUsed) {
    // The fixture allows this host, so it is the http scheme that rules the address out; the same
    // host with https is accepted below.
    store("3 http://127.0.0.1/plain");
    EXPECT_EQ(loadTrackingServiceEndpointConfiguration().trackingServiceURL, "nothing");
    std::filesystem::remove(home.prefsFile(stateRegistryName("UretTestApp")));
    store("3 https://127.0.0.1/t");
    EXPECT_EQ(loadTrackingServiceEndpointConfiguration().trackingServiceURL, "https://127.0.0.1/t");
}

// A value in the application's domain decides even against the shared one: 0 with a shared 1 is
// opted out. Without it the shared value counts, where any number but 1, such as 7, means opted
// out. Undecided needs both to be missing.
TEST_F(ConfigFixture, OptInStatusPrefersTheApplicationDomainAndIsReadOnce) {
    const struct {
        int app;     // -1: missing
        int shared;  // -1: missing
        int status;
    } cases[] = {{-1, -1, eUndecided}, {-1, 1, eOptedIn}, {0, 1, eOptedOut}, {1, 0, eOptedIn}, {-1, 7, eOptedOut}};
    for (const auto& c : cases) {
        // The previous case ends by writing an application flag, which would otherwise stand in
        // for a missing one here.
        std::filesystem::remove(home.prefsFile("UretTestApp"));
        std::filesystem::remove(home.prefsFile("Shared"));
        if (c.app >= 0) flags::setRegistryFlag("UretTestApp", "uret-allow-transfer", c.app == 1);
        if (c.shared == 7) {
            // setRegistryFlag takes a bool and cannot produce a 7, so the property list is written
            // by hand.
            uret_test::writeText(home.prefsFile("Shared"),
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>uret-allow-transfer</key><integer>7</integer></dict></plist>\n");
        } else if (c.shared >= 0) {
            flags::setRegistryFlag("Shared", "uret-allow-transfer", c.shared == 1);
        }
        // Drops the status cached by the previous case; without it the new files would not be
        // looked at.
        resetConfiguration("UretTestApp");
        EXPECT_EQ(getOptInStatus(), c.status) << c.app << " " << c.shared;
        // Cached: a later change on disk is not seen until the next reset.
        flags::setRegistryFlag("UretTestApp", "uret-allow-transfer", c.status != eOptedIn);
        // The flag just written is the opposite of the expected status, so a second read of the
        // disk would show.
        EXPECT_EQ(getOptInStatus(), c.status);
    }
}

TEST_F(ConfigFixture, AcquireUUIDKeepsOneIdentifierInTheSharedDomain) {
    EXPECT_FALSE(std::filesystem::exists(home.prefsFile("Shared")));
    const std::string first = acquireUUID("uret-machine-id");
    // The text form of a UUID: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(acquireUUID("uret-machine-id"), first);
    EXPECT_EQ(flags::getRegistryString("Shared", "uret-machine-id"), first);

    // Found only in the application's domain: copied into the shared one.
    std::filesystem::remove(home.prefsFile("Shared"));
    {
        // The block ends the key's lifetime before acquireUUID looks for the value.
        ZT::GP::Registry2::tKey k;
        k.createData();
        ASSERT_TRUE(k.open("com.velmoraaudioworks.UretTestApp", 15));
        k.setValueString("uret-machine-id", std::string("app-only-id"));
    }
    EXPECT_EQ(acquireUUID("uret-machine-id"), "app-only-id");
    EXPECT_EQ(flags::getRegistryString("Shared", "uret-machine-id"), "app-only-id");

    // A shared domain that cannot be written: no identifier.
    std::filesystem::remove(home.prefsFile("Shared"));
    // A folder in the file's place makes the write fail for the super-user too, whom permissions
    // would not stop. The new name has no value in the application's domain either, so nothing can
    // be found and an identifier that could not be kept is not handed out.
    std::filesystem::create_directories(home.prefsFile("Shared"));  // a folder where the file belongs
    EXPECT_EQ(acquireUUID("uret-other-id"), "");
}

// The return value says whether a number was found, the out parameter whether it was 1. A missing
// value or a string, even "1", is reported as not found.
TEST_F(ConfigFixture, RegistryFlagsReadOnlyNumbers) {
    bool out = true;
    EXPECT_FALSE(flags::getRegistryFlag("UretTestApp", "uret-init", out));
    flags::setRegistryFlag("UretTestApp", "uret-init", false);
    EXPECT_TRUE(flags::getRegistryFlag("UretTestApp", "uret-init", out));
    EXPECT_FALSE(out);
    uret_test::writeText(home.prefsFile("UretTestApp"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                         "<key>uret-init</key><string>1</string><key>n</key><integer>2</integer></dict></plist>\n");
    // Set to true again so that an out parameter left alone can be told from one set to false.
    out = true;
    EXPECT_FALSE(flags::getRegistryFlag("UretTestApp", "uret-init", out));
    EXPECT_TRUE(out);
    EXPECT_TRUE(flags::getRegistryFlag("UretTestApp", "n", out));
    EXPECT_FALSE(out);  // only 1 is true
}

TEST_F(ConfigFixture, TokenOverrideReplacesTheProjectToken) {
    // The override lasts for the process: it is tried in a child.
    const pid_t pid = ::fork();
    // The child answers through its exit status, since an expectation failing there would not
    // reach the parent's results. It leaves with _exit, which skips the fixture's destructor and
    // the exit handlers it inherited from the parent.
    if (pid == 0) {
        const bool before = loadTrackingServiceEndpointConfiguration().token == "9c3e51a07d4f8b26e0a9c7d35b1f4e82";
        overrideTrackingServiceToken("0123456789abcdef0123456789abcdef");
        const bool after = loadTrackingServiceEndpointConfiguration().token == "0123456789abcdef0123456789abcdef";
        ::_exit(before && after ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WIFEXITED comes first because a child ended by a signal has no exit status to compare.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
