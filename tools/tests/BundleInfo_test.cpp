// Each bundle's information list as the build writes it, and what hosts are told from it: the
// vendor version through the entry point and the module's version text.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Filesystem_FS.h"
#include "PluginHost_TOOLS.h"

using ZT::TOOLS::PluginHost;
namespace fs = std::filesystem;

TEST(BundleInfo, EveryBundleCarriesItsIdentifierAndVersionsAndHostsAreToldThatVersion) {
    const struct {
        const char* bundle;
        const char* identifier;
    } cases[] = {{"MirelEQ", "com.velmoraaudioworks.MirelEQ"},
                 {"MirelBusComp", "com.velmoraaudioworks.MirelBusComp"}};
    // Every read below is an ASSERT, so a key that cannot be read ends the whole test and the
    // remaining bundles are not tried; a wrong value is an EXPECT and lets the loop go on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const fs::path bundle = fs::path(ZT_BUNDLE_DIR) / (std::string(c.bundle) + ".vst");
        std::string identifier, version, shortVersion, executable;
        ASSERT_TRUE(zt::filesystem::bundle_info_string(bundle, "CFBundleIdentifier", identifier));
        ASSERT_TRUE(zt::filesystem::bundle_info_string(bundle, "CFBundleVersion", version));
        ASSERT_TRUE(zt::filesystem::bundle_info_string(bundle, "CFBundleShortVersionString", shortVersion));
        ASSERT_TRUE(zt::filesystem::bundle_info_string(bundle, "CFBundleExecutable", executable));
        EXPECT_EQ(identifier, c.identifier);
        EXPECT_EQ(version, "1.4.1.81");
        EXPECT_EQ(shortVersion, "1.4.1");
        EXPECT_EQ(executable, c.bundle);

        PluginHost host;
        std::string error;
        ASSERT_TRUE(host.load(bundle.string(), error)) << error;
        AEffect* e = host.createInstance();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0.f), 0x01040151);
        host.closeInstance(e);
    }
}

namespace {

// A copy of the test bundle whose information list the test writes; loaded from the copy, the
// module reads its own list there.
class BundleCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; a leftover under a reused id is cleared first.
        m_root = fs::temp_directory_path() / ("zt_bundleinfo_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        const fs::path source = fs::path(ZT_BUNDLE_DIR) / "MirelEQTest.vst";
        fs::create_directories(m_root);
        fs::copy(source, m_root / "MirelEQTest.vst", fs::copy_options::recursive);
        // Without the built list, a test sees only what it writes itself through writeInfo.
        fs::remove(m_root / "MirelEQTest.vst/Contents/Info.plist");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(m_root, ec);
    }
    // Replaces the whole list, since the stream truncates the file. The stream is a temporary, so
    // the file is closed before the next load reads it. Entries go in unescaped and must be
    // well-formed XML.
    void writeInfo(const std::string& entries) {
        std::ofstream(m_root / "MirelEQTest.vst/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << entries
            << "</dict></plist>\n";
    }
    // The module's version text and vendor version, from a fresh load of the copy.
    std::string versionInfo(bool& ok, VstIntPtr& vendorVersion) {
        PluginHost host;
        std::string error;
        EXPECT_TRUE(host.load((m_root / "MirelEQTest.vst").string(), error)) << error;
        auto probe = reinterpret_cast<bool (*)(char*, uint32_t)>(host.findSymbol("ZTTestVersionInfo"));
        // This return leaves ok and vendorVersion as the caller had them.
        if (!probe) return "no probe";
        char text[64] = {};
        ok = probe(text, sizeof text);
        AEffect* e = host.createInstance();
        // -1 marks a missing instance, apart from the 0 expected when there is no list.
        vendorVersion = e ? e->dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0.f) : -1;
        if (e) host.closeInstance(e);
        return text;
    }

    fs::path m_root;
};

}  // namespace

TEST_F(BundleCopy, VersionTextIsTheShortVersionUpToACommaElseTheBundleVersionElseUnknown) {
    bool ok = false;
    VstIntPtr vendor = 0;
    // The two keys differ so that each result shows its source: the text is cut at the comma,
    // while the trailing 07 of the number can only come from CFBundleVersion.
    writeInfo("<key>CFBundleShortVersionString</key><string>2.5.1, beta</string>"
              "<key>CFBundleVersion</key><string>2.5.1.7</string>");
    EXPECT_EQ(versionInfo(ok, vendor), "2.5.1");
    EXPECT_TRUE(ok);
    EXPECT_EQ(vendor, 0x02050107);

    // A short version that is not a string is passed over for CFBundleVersion. Its absent fourth
    // part counts as zero: 3.0.2 gives 03 00 02 00.
    writeInfo("<key>CFBundleShortVersionString</key><integer>3</integer>"
              "<key>CFBundleVersion</key><string>3.0.2</string>");
    EXPECT_EQ(versionInfo(ok, vendor), "3.0.2");
    EXPECT_TRUE(ok);
    EXPECT_EQ(vendor, 0x03000200);

    fs::remove(m_root / "MirelEQTest.vst/Contents/Info.plist");
    EXPECT_EQ(versionInfo(ok, vendor), "?.??.???");
    EXPECT_FALSE(ok);
    EXPECT_EQ(vendor, 0);
}
