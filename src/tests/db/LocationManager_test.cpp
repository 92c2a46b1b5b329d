// Preset locations under redirected standard folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "LocationManager_EFK.h"

using ZT::EFK::DB::LocationManager;
namespace fs = std::filesystem;

namespace {

class LocationManagerTest : public testing::Test {
protected:
    static constexpr const char* kVariables[] = {"HOME", "XDG_DOCUMENTS_DIR", "ZT_SYSTEM_DATA_DIR"};

    void SetUp() override {
        for (const char* v : kVariables) {
            const char* value = std::getenv(v);
            m_saved.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
        }
        m_root = fs::temp_directory_path() / ("efk-locations-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home");
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (m_root / "docs").c_str(), 1);
        ::setenv("ZT_SYSTEM_DATA_DIR", (m_root / "system").c_str(), 1);
        LocationManager::init("Mirel EQ", "Mirel EQ Factory", false);
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        LocationManager::init("", "", false);
        fs::remove_all(m_root);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    fs::path m_root;
};

TEST_F(LocationManagerTest, FactoryLocationIsTheSystemMakerFolderAndTheFactoryName) {
    fs::path out;
    EXPECT_FALSE(LocationManager::getFactoryPresetLocation(out));
    EXPECT_EQ(out, m_root / "system" / "Velmora Audioworks" / "Mirel EQ Factory");
    fs::create_directories(out);
    EXPECT_TRUE(LocationManager::getFactoryPresetLocation(out));
}

TEST_F(LocationManagerTest, UserLocationIsCreatedWithEveryMissingFolderAbove) {
    fs::path out;
    // A fresh account: not even the documents folder exists. Without `create` nothing is made.
    EXPECT_FALSE(LocationManager::getUserPresetLocation(out, false));
    EXPECT_EQ(out, m_root / "docs" / "Velmora Audioworks" / "Mirel EQ");
    EXPECT_FALSE(fs::exists(m_root / "docs"));
    EXPECT_TRUE(LocationManager::getUserPresetLocation(out, true));
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(LocationManager::getUserPresetLocation(out, false));
}

TEST_F(LocationManagerTest, AFileInPlaceOfTheUserFolderOrAboveItIsNoLocation) {
    fs::path out;
    fs::create_directories(m_root / "docs");
    { std::ofstream(m_root / "docs" / "Velmora Audioworks") << "x"; }
    EXPECT_FALSE(LocationManager::getUserPresetLocation(out, true));
    fs::remove(m_root / "docs" / "Velmora Audioworks");
    fs::create_directories(m_root / "docs" / "Velmora Audioworks");
    { std::ofstream(m_root / "docs" / "Velmora Audioworks" / "Mirel EQ") << "x"; }
    EXPECT_FALSE(LocationManager::getUserPresetLocation(out, true));
}

TEST_F(LocationManagerTest, SharedFlagPutsUserPresetsBelowTheUserContentFolder) {
    LocationManager::init("Mirel EQ", "Mirel EQ Factory", true);
    fs::path out;
    fs::create_directories(m_root / "docs" / "Velmora Audioworks" / "User Content");
    EXPECT_TRUE(LocationManager::getUserPresetLocation(out, true));
    EXPECT_EQ(out, m_root / "docs" / "Velmora Audioworks" / "User Content" / "Mirel EQ");
}

TEST_F(LocationManagerTest, AFileInPlaceOfTheFolderCountsAsPresent) {
    fs::path out;
    fs::create_directories(m_root / "system" / "Velmora Audioworks");
    { std::ofstream(m_root / "system" / "Velmora Audioworks" / "Mirel EQ Factory") << "x"; }
    EXPECT_TRUE(LocationManager::getFactoryPresetLocation(out));
}

}  // namespace
