// Preset locations under redirected standard folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "LocationManager_EFK.h"
#include "PresetDatabaseTestSupport.h"

using ZT::EFK::DB::LocationManager;
namespace fs = std::filesystem;

namespace {

class LocationManagerTest : public testing::Test {
protected:
    static constexpr const char* kVariables[] = {"HOME", "XDG_DOCUMENTS_DIR", "ZT_SYSTEM_DATA_DIR", "XDG_DATA_DIRS"};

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
        ::unsetenv("XDG_DATA_DIRS");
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

    // The framework started: it knows the preset extension.
    ZT::EFK::DB::TEST::PresetTree m_framework;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    fs::path m_root;
};

// What a factory folder is left holding.
enum class Content {
    Missing,
    Empty,
    Preset,
    PresetInSubfolder,
    HiddenFile,
    EmptySubfolder,
    StrayFile,
    HiddenPreset,
    PresetInHiddenFolder,
};

void fill(const fs::path& folder, Content content) {
    if (content == Content::Missing) return;
    fs::create_directories(folder);
    auto write = [&](const fs::path& file) {
        fs::create_directories((folder / file).parent_path());
        std::ofstream(folder / file) << "x";
    };
    switch (content) {
    case Content::Preset: write("Vocal.ztfx"); break;
    case Content::PresetInSubfolder: write("Drums/Kick.ztfx"); break;
    case Content::HiddenFile: write(".directory"); break;
    case Content::EmptySubfolder: fs::create_directories(folder / "Drums"); break;
    case Content::StrayFile: write("README.txt"); break;
    case Content::HiddenPreset: write(".Vocal.ztfx"); break;
    case Content::PresetInHiddenFolder: write(".trash/Vocal.ztfx"); break;
    case Content::Missing:
    case Content::Empty: break;
    }
}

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

// Which folder the factory presets are read from: the system folder while it holds a preset file,
// else the bundle's own Presets folder when it holds one, else the system folder as before.
TEST_F(LocationManagerTest, BundlePresetsServeWhenTheSystemFolderHoldsNone) {
    const fs::path system = m_root / "system" / "Velmora Audioworks" / "Mirel EQ Factory";
    const fs::path bundle = m_root / "Mirel EQ.vst" / "Contents" / "Resources" / "Presets";
    struct Case {
        const char* what;
        Content system, bundle;
        bool found;
        fs::path expected;
    };
    const Case cases[] = {
        {"both hold presets: the system folder wins", Content::Preset, Content::Preset, true, system},
        {"system only", Content::Preset, Content::Missing, true, system},
        {"system presets in a sub-folder", Content::PresetInSubfolder, Content::Preset, true, system},
        {"system missing", Content::Missing, Content::Preset, true, bundle},
        {"system folder left empty", Content::Empty, Content::Preset, true, bundle},
        {"system folder with a hidden file only", Content::HiddenFile, Content::Preset, true, bundle},
        {"system folder with an empty sub-folder only", Content::EmptySubfolder, Content::Preset, true, bundle},
        {"system folder with a stray file only", Content::StrayFile, Content::Preset, true, bundle},
        {"system folder with a hidden preset only", Content::HiddenPreset, Content::Preset, true, bundle},
        {"system presets in a hidden folder only", Content::PresetInHiddenFolder, Content::Preset, true, bundle},
        {"bundle presets in a sub-folder", Content::StrayFile, Content::PresetInSubfolder, true, bundle},
        {"empty bundle folder: the empty system folder stays", Content::Empty, Content::Empty, true, system},
        {"neither", Content::Missing, Content::Missing, false, system},
        {"an empty bundle folder is no fallback", Content::Missing, Content::Empty, false, system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root / "system");
        fs::remove_all(m_root / "Mirel EQ.vst");
        fill(system, c.system);
        fill(bundle, c.bundle);
        fs::path out;
        EXPECT_EQ(LocationManager::findFactoryPresetLocation(out, bundle), c.found);
        EXPECT_EQ(out, c.expected);
    }
    // The loaded module of this test is no bundle: its Presets folder lies beside the executable.
    const fs::path own = LocationManager::getBundleFactoryPresetLocation();
    EXPECT_EQ(own.filename(), "Presets");
    EXPECT_EQ(own.parent_path().parent_path(), fs::canonical("/proc/self/exe").parent_path());
}

// Without the override every entry of XDG_DATA_DIRS is looked through, in order, for presets.
TEST_F(LocationManagerTest, EveryXdgDataFolderIsLookedThroughInOrder) {
    ::unsetenv("ZT_SYSTEM_DATA_DIR");
    const fs::path a = m_root / "a", b = m_root / "b", c = m_root / "c";
    ::setenv("XDG_DATA_DIRS", (a.string() + ":relative:" + b.string() + ":" + c.string()).c_str(), 1);
    auto product = [](const fs::path& dir) { return dir / "Velmora Audioworks" / "Mirel EQ Factory"; };
    const fs::path bundle = m_root / "Mirel EQ.vst" / "Contents" / "Resources" / "Presets";
    fill(bundle, Content::Preset);
    fill(product(a), Content::StrayFile);
    fs::path out;
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle));
    EXPECT_EQ(out, bundle);
    fill(product(c), Content::Preset);
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle));
    EXPECT_EQ(out, product(c));
    fill(product(b), Content::PresetInSubfolder);
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle));
    EXPECT_EQ(out, product(b));
    // None holds presets and the bundle has none: the first folder is named, as before.
    for (const fs::path& dir : {b, c}) fs::remove_all(dir);
    fs::remove_all(bundle);
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle));
    EXPECT_EQ(out, product(a));
}

}  // namespace
