/*
 * Checks the folder functions against a controlled environment and the path text conversions on
 * their own. The fixture saves and clears the variables, then sets a fake home; each test adds the
 * variables it needs and compares the resulting paths. Because the folder functions look at the
 * environment on each call, a test can change a variable midway and see the new answer at once.
 * The paths are only compared as text, so the fake tree need not exist on disk.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Filesystem_FS.h"

namespace fsz = zt::filesystem;

namespace {

// Points HOME and the XDG and system-folder variables at a fake tree; restores them after.
class DirectoriesTest : public ::testing::Test {
protected:
    static constexpr const char* kVariables[] = {"HOME",          "XDG_DOCUMENTS_DIR",  "XDG_MUSIC_DIR",
                                                 "XDG_PICTURES_DIR", "XDG_DATA_HOME",     "XDG_DATA_DIRS",
                                                 "XDG_CONFIG_HOME", "ZT_SYSTEM_DATA_DIR"};
    void SetUp() override {
        for (const char* v : kVariables) {
            const char* value = std::getenv(v);
            // The value is copied because the pointer from getenv may not outlive the unsetenv
            // that follows. An empty optional records "was not set", which differs from set to an
            // empty string.
            m_saved[v] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(v);
        }
        ::setenv("HOME", "/fake/home", 1);
    }
    // Variables that were unset before the test are removed again, so nothing a test sets leaks
    // into later ones.
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Variable name to its value before the test, filled by SetUp and read by TearDown.
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace

TEST_F(DirectoriesTest, UserFoldersFollowHomeAndXdgVariables) {
    EXPECT_EQ(fsz::home_dir(), "/fake/home");
    EXPECT_EQ(fsz::user_documents_dir(), "/fake/home/Documents");
    EXPECT_EQ(fsz::user_music_dir(), "/fake/home/Music");
    EXPECT_EQ(fsz::user_pictures_dir(), "/fake/home/Pictures");
    EXPECT_EQ(fsz::user_data_dir(), "/fake/home/.local/share");

    ::setenv("XDG_DOCUMENTS_DIR", "/fake/docs", 1);
    ::setenv("XDG_DATA_HOME", "/fake/data", 1);
    ::setenv("XDG_MUSIC_DIR", "relative/music", 1);  // not absolute: ignored
    EXPECT_EQ(fsz::user_documents_dir(), "/fake/docs");
    EXPECT_EQ(fsz::user_data_dir(), "/fake/data");
    EXPECT_EQ(fsz::user_music_dir(), "/fake/home/Music");
}

TEST_F(DirectoriesTest, MakerFoldersAppendTheirNames) {
    ::setenv("XDG_DOCUMENTS_DIR", "/fake/docs", 1);
    ::setenv("ZT_SYSTEM_DATA_DIR", "/fake/system", 1);
    EXPECT_EQ(fsz::user_documents_zt_dir(), "/fake/docs/Velmora Audioworks");
    EXPECT_EQ(fsz::user_presets_dir(), "/fake/docs/Velmora Audioworks/User Content");
    EXPECT_EQ(fsz::system_data_dir(), "/fake/system");
    EXPECT_EQ(fsz::system_data_zt_dir(), "/fake/system/Velmora Audioworks");
}

// Every absolute entry of XDG_DATA_DIRS in order, else the XDG default list; the override alone.
TEST_F(DirectoriesTest, SystemDataFoldersAreEveryEntryOfXdgDataDirs) {
    using Dirs = std::vector<fsz::path>;
    ::setenv("XDG_DATA_DIRS", "relative:/opt/share::/usr/share:", 1);
    EXPECT_EQ(fsz::system_data_dir(), "/opt/share");
    // Of the five entries between the colons, the relative one and the two empty ones are dropped,
    // leaving two in their original order.
    EXPECT_EQ(fsz::system_data_dirs(), (Dirs{"/opt/share", "/usr/share"}));
    for (const char* unusable : {"", "relative:also/relative"}) {
        ::setenv("XDG_DATA_DIRS", unusable, 1);
        // A list with no usable entry counts as if the variable were unset.
        EXPECT_EQ(fsz::system_data_dirs(), (Dirs{"/usr/local/share", "/usr/share"})) << unusable;
    }
    ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(fsz::system_data_dir(), "/usr/local/share");
    EXPECT_EQ(fsz::system_data_dirs(), (Dirs{"/usr/local/share", "/usr/share"}));
    ::setenv("XDG_DATA_DIRS", "/opt/share", 1);
    ::setenv("ZT_SYSTEM_DATA_DIR", "/fake/system", 1);
    // The override replaces the list rather than joining it, even though XDG_DATA_DIRS holds a
    // valid entry.
    EXPECT_EQ(fsz::system_data_dirs(), Dirs{"/fake/system"});
}

// The home path here is 1101 bytes, a slash and 1100 letters, which is past the 1024-byte limit.
TEST_F(DirectoriesTest, HomeTooLongForItsBufferThrows) {
    ::setenv("HOME", ("/" + std::string(1100, 'h')).c_str(), 1);
    EXPECT_THROW(fsz::home_dir(), std::filesystem::filesystem_error);
}

TEST(PathText, KeepsUtf8Unchanged) {
    const std::string text = "/tmp/Caf\xC3\xA9 Presets";
    // The temporary path lives until the comparison is done, so the returned reference is still
    // valid here.
    EXPECT_EQ(fsz::to_utf8_string(fsz::from_utf8_string(text)), text);
}
