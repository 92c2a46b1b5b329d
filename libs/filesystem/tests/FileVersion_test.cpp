/*
 * Checks version packing on plain texts first, then the whole way from an information list on disk
 * to the packed number. The fixture makes a fresh temporary folder with an empty bundle inside,
 * and writeInfo fills in the list that file_version then reads.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "Filesystem_FS.h"

namespace fsz = zt::filesystem;

TEST(FileVersion, PacksVersionTexts) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // "300.1" shows the wrap to one byte, 300 - 256 = 44 = 0x2C; "v4.0b7" stops at the b, and a
    // fifth number is ignored.
    const Case cases[] = {{"2.1.3", 0x02010300}, {"rev10", 0x0A000000}, {"1.2.3.4", 0x01020304},
                          {"300.1", 0x2C010000}, {"build", 0},          {"", 0},
                          {"1.", 0x01000000},    {"1.2.3.4.5", 0x01020304}, {"v4.0b7", 0x04000000}};
    for (const Case& c : cases) EXPECT_EQ(fsz::parse_version_text(c.text), c.expected) << c.text;
}

namespace {

class BundleVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "zt-version-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer,
        // and m_dir is taken only afterwards.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = templ;
        std::filesystem::create_directories(m_dir / "Mirel.vst" / "Contents");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Each call replaces the previous list, and the temporary stream closes at the end of the
    // statement, so the text is on disk before the next read.
    void writeInfo(const std::string& entries) {
        std::ofstream(m_dir / "Mirel.vst" / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict>"
            << entries << "</dict></plist>\n";
    }

    std::filesystem::path m_dir;
};

}  // namespace

TEST_F(BundleVersionTest, ReadsBundleVersionThenShortVersion) {
    const auto bundle = m_dir / "Mirel.vst";
    EXPECT_EQ(fsz::file_version(bundle), 0u);  // no information list
    writeInfo("<key>CFBundleVersion</key><string>2.1.3</string>"
              "<key>CFBundleShortVersionString</key><string>9.9</string>");
    EXPECT_EQ(fsz::file_version(bundle), 0x02010300u);
    writeInfo("<key>CFBundleVersion</key><string>build</string>"
              "<key>CFBundleShortVersionString</key><string>1.4</string>");
    // "build" has no digit and packs to 0, which sends the lookup on to the short version.
    EXPECT_EQ(fsz::file_version(bundle), 0x01040000u);
    writeInfo("<key>CFBundleVersion</key><integer>5</integer>");
    // An integer node is not a string, and there is no short version to fall back on.
    EXPECT_EQ(fsz::file_version(bundle), 0u);
    std::ofstream(m_dir / "Mirel.vst" / "Contents" / "Info.plist") << "not a property list";
    EXPECT_EQ(fsz::file_version(bundle), 0u);
    EXPECT_EQ(fsz::file_version(m_dir / "missing"), 0u);
}
