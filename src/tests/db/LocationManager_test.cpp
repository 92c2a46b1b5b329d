// Preset locations under redirected standard folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "LocationManager_EFK.h"
#include "PresetDatabaseTestSupport.h"

using ZT::EFK::DB::LocationManager;
namespace fs = std::filesystem;

namespace {

// Points the standard folders into a private temporary tree, so the tests neither see nor touch
// the real presets of the account running them. The environment and the location manager's names
// are process-wide, which is why TearDown has to put both back.
class LocationManagerTest : public testing::Test {
protected:
    // The variables saved before each test and restored after it. A test that changes another one
    // has to add it here, or the change leaks into later tests.
    static constexpr const char* kVariables[] = {"HOME", "XDG_DOCUMENTS_DIR", "ZT_SYSTEM_DATA_DIR", "XDG_DATA_DIRS"};

    void SetUp() override {
        for (const char* v : kVariables) {
            const char* value = std::getenv(v);
            // The value is copied into a string because a later setenv may invalidate the pointer
            // getenv returned. An empty optional records that the variable was not set, which
            // differs from being set to an empty string.
            m_saved.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The process id keeps test processes running at the same time apart, and the removal
        // clears what an aborted run with the same id may have left.
        m_root = fs::temp_directory_path() / ("efk-locations-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        // Only the home folder is made. The documents and system folders stay missing, and several
        // tests rely on starting from that.
        fs::create_directories(m_root / "home");
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (m_root / "docs").c_str(), 1);
        ::setenv("ZT_SYSTEM_DATA_DIR", (m_root / "system").c_str(), 1);
        ::unsetenv("XDG_DATA_DIRS");
        // The first name is used for the user preset folder and the second for the factory preset
        // folder. The last argument is the shared flag, which one test turns on by calling init
        // again.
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

// What a factory folder is left holding. The product's factory order is INIT, Vocal and
// Drums/Kick; "a preset" is one of this product's, as the factory scan lists it.
enum class Content {
    // Not even the folder exists, which matters for the result: with no usable presets anywhere, a
    // missing system folder gives false and an empty one gives true.
    Missing,
    Empty,
    Preset,
    PresetInListedSubfolder,
    // The junk takes the place of INIT, the first name in the order, so a check that gave up at
    // the first file that fails to load would miss the good preset after it.
    JunkThenPreset,
    PresetInUnlistedSubfolder,
    UnlistedPreset,
    ForeignPreset,
    JunkPreset,
    EmptyPreset,
    HiddenFile,
    EmptySubfolder,
    StrayFile,
    HiddenPreset,
    PresetInHiddenFolder,
};

// Entries are paths below the factory folder without the extension, so "Drums/Kick" stands for
// Drums/Kick.ztfx. A preset whose path is not listed does not count, however valid the file is.
const std::vector<std::string> kFactoryOrder = {"INIT", "Vocal", "Drums/Kick"};

// Adds the chosen content and leaves existing files alone, so calls can be stacked on one folder.
// Callers that need a fresh start remove the folder first.
void fill(const fs::path& folder, Content content) {
    using namespace ZT::EFK::DB::TEST;
    if (content == Content::Missing) return;
    fs::create_directories(folder);
    // The name stored inside the file is always "stored", which never matches the file name. That
    // makes a rewrite of the file during the search detectable, and shows which of the two names a
    // scan uses.
    auto preset = [&](const fs::path& file, uint32_t appId = kAppId) { writeZTSFile(folder / file, "stored", appId); };
    auto write = [&](const fs::path& file, const std::string& bytes) { writeBytes(folder / file, bytes); };
    switch (content) {
    case Content::Preset: preset("Vocal.ztfx"); break;
    case Content::PresetInListedSubfolder: preset("Drums/Kick.ztfx"); break;
    case Content::JunkThenPreset:
        write("INIT.ztfx", std::string(300, '\x5a'));
        preset("Vocal.ztfx");
        break;
    case Content::PresetInUnlistedSubfolder: preset("sub/Kick.ztfx"); break;
    case Content::UnlistedPreset: preset("Mix Glue.ztfx"); break;
    // Same file name and format as the good preset, with only the application id changed, so a
    // refusal can come from nothing but the id.
    case Content::ForeignPreset: preset("Vocal.ztfx", kAppId - 2); break;
    case Content::JunkPreset: write("Vocal.ztfx", std::string(300, '\x5a')); break;
    case Content::EmptyPreset: write("Vocal.ztfx", ""); break;
    case Content::HiddenFile: write(".directory", "x"); break;
    case Content::EmptySubfolder: fs::create_directories(folder / "Drums"); break;
    case Content::StrayFile: write("README.txt", "x"); break;
    case Content::HiddenPreset: preset(".Vocal.ztfx"); break;
    case Content::PresetInHiddenFolder: preset(".trash/Vocal.ztfx"); break;
    // Missing has already returned above and Empty needs nothing more than the folder. Both are
    // listed so that the switch names every value without a default, which lets compilers warn
    // when a new one is forgotten.
    case Content::Missing:
    case Content::Empty: break;
    }
}

TEST_F(LocationManagerTest, FactoryLocationIsTheSystemMakerFolderAndTheFactoryName) {
    fs::path out;
    EXPECT_FALSE(LocationManager::getFactoryPresetLocation(out));
    // The path is filled in even when the result is false, so a caller can still name the folder
    // it expected.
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
    // The folder made by the previous call is now found without the create flag.
    EXPECT_TRUE(LocationManager::getUserPresetLocation(out, false));
}

TEST_F(LocationManagerTest, AFileInPlaceOfTheUserFolderOrAboveItIsNoLocation) {
    fs::path out;
    // First a file takes the place of the maker folder, so the folders below it cannot be made.
    // Then the maker folder is real and a file takes the place of the product folder itself. Both
    // have to fail even with creation allowed.
    fs::create_directories(m_root / "docs");
    { std::ofstream(m_root / "docs" / "Velmora Audioworks") << "x"; }
    EXPECT_FALSE(LocationManager::getUserPresetLocation(out, true));
    fs::remove(m_root / "docs" / "Velmora Audioworks");
    fs::create_directories(m_root / "docs" / "Velmora Audioworks");
    { std::ofstream(m_root / "docs" / "Velmora Audioworks" / "Mirel EQ") << "x"; }
    EXPECT_FALSE(LocationManager::getUserPresetLocation(out, true));
}

TEST_F(LocationManagerTest, SharedFlagPutsUserPresetsBelowTheUserContentFolder) {
    // Replaces the names and the flag set in SetUp. TearDown resets them, so the shared setting
    // does not reach the next test.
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
    // The factory lookup asks only whether something exists at the path, unlike the user lookup,
    // which refuses a file in place of its folder.
    EXPECT_TRUE(LocationManager::getFactoryPresetLocation(out));
}

// Which folder the factory presets are read from: the system folder while a preset the product
// lists loads from it, else the bundle's own Presets folder when one loads from it, else the
// system folder as before.
TEST_F(LocationManagerTest, BundlePresetsServeWhenTheSystemFolderHoldsNoneOfTheProduct) {
    ASSERT_TRUE(m_framework.libOk());
    ASSERT_TRUE(m_framework.db.init(kFactoryOrder, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ",
                                    ZT::EFK::DB::TEST::kAppId, ZT::EFK::DB::PresetDatabase::ePresetFormatZTS));
    // The location manager knows nothing about presets. It is handed this check and asks it about
    // each candidate folder, so the database decides what counts as a preset of the product.
    const auto check = [this](const fs::path& folder) { return m_framework.db.holdsFactoryPresets(folder); };
    const fs::path system = m_root / "system" / "Velmora Audioworks" / "Mirel EQ Factory";
    const fs::path bundle = m_root / "Mirel EQ.vst" / "Contents" / "Resources" / "Presets";
    // The found value tells whether the returned folder exists, not whether it holds presets. With
    // an empty system folder and a junk bundle the result is true with the system folder, while
    // with both missing the same path comes back with false.
    struct Case {
        const char* what;
        Content system, bundle;
        bool found;
        fs::path expected;
    };
    const Case cases[] = {
        {"both hold presets: the system folder wins", Content::Preset, Content::Preset, true, system},
        {"system only", Content::Preset, Content::Missing, true, system},
        {"system presets in a sub-folder the order names", Content::PresetInListedSubfolder, Content::Preset, true,
         system},
        {"one junk file before a preset", Content::JunkThenPreset, Content::Preset, true, system},
        {"system missing", Content::Missing, Content::Preset, true, bundle},
        {"system folder left empty", Content::Empty, Content::Preset, true, bundle},
        {"a preset in a sub-folder the order does not name", Content::PresetInUnlistedSubfolder, Content::Preset, true,
         bundle},
        {"a preset the order does not name", Content::UnlistedPreset, Content::Preset, true, bundle},
        {"another product's preset", Content::ForeignPreset, Content::Preset, true, bundle},
        {"a junk preset file", Content::JunkPreset, Content::Preset, true, bundle},
        {"an empty preset file", Content::EmptyPreset, Content::Preset, true, bundle},
        {"system folder with a hidden file only", Content::HiddenFile, Content::Preset, true, bundle},
        {"system folder with an empty sub-folder only", Content::EmptySubfolder, Content::Preset, true, bundle},
        {"system folder with a stray file only", Content::StrayFile, Content::Preset, true, bundle},
        {"system folder with a hidden preset only", Content::HiddenPreset, Content::Preset, true, bundle},
        {"system presets in a hidden folder only", Content::PresetInHiddenFolder, Content::Preset, true, bundle},
        {"bundle presets in a sub-folder the order names", Content::StrayFile, Content::PresetInListedSubfolder, true,
         bundle},
        {"a junk bundle is no fallback", Content::Empty, Content::JunkPreset, true, system},
        {"empty bundle folder: the empty system folder stays", Content::Empty, Content::Empty, true, system},
        {"neither", Content::Missing, Content::Missing, false, system},
        {"an empty bundle folder is no fallback", Content::Missing, Content::Empty, false, system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are removed before each case, because fill only adds files and a preset left
        // from the previous case could decide the next one.
        fs::remove_all(m_root / "system");
        fs::remove_all(m_root / "Mirel EQ.vst");
        fill(system, c.system);
        fill(bundle, c.bundle);
        // Taken before the search and compared after it. The comparison matters in the cases that
        // put a Vocal.ztfx into the system folder; in the others the file is absent both times.
        const auto before = ZT::EFK::DB::TEST::readBytes(system / "Vocal.ztfx");
        fs::path out;
        EXPECT_EQ(LocationManager::findFactoryPresetLocation(out, bundle, check), c.found);
        EXPECT_EQ(out, c.expected);
        // Looking is reading: a preset whose stored name differs from its file's is not re-saved.
        EXPECT_EQ(ZT::EFK::DB::TEST::readBytes(system / "Vocal.ztfx"), before);
    }
    // The loaded module of this test is no bundle: its Presets folder lies beside the executable.
    const fs::path own = LocationManager::getBundleFactoryPresetLocation();
    EXPECT_EQ(own.filename(), "Presets");
    // Going up twice from Presets reaches the executable's directory, so exactly one folder lies
    // between them. The canonical path resolves the /proc link to the real file, which ties this
    // check to Linux.
    EXPECT_EQ(own.parent_path().parent_path(), fs::canonical("/proc/self/exe").parent_path());
}

// A database with its own order picks the folder by that order, and its scan lists what made the
// folder win; a database that has no reader yet counts no folder.
TEST_F(LocationManagerTest, TheDatabasePicksTheFolderItsScanListsFrom) {
    ASSERT_TRUE(m_framework.libOk());
    ::unsetenv("ZT_SYSTEM_DATA_DIR");
    const fs::path a = m_root / "a", b = m_root / "b";
    ::setenv("XDG_DATA_DIRS", (a.string() + ":" + b.string()).c_str(), 1);
    auto product = [](const fs::path& dir) { return dir / "Velmora Audioworks" / "Mirel EQ Factory"; };
    // The first folder gets a preset in a sub-folder the order does not name and one with another
    // application id. Neither counts, so the search has to move on to the second folder.
    fill(product(a), Content::PresetInUnlistedSubfolder);
    fill(product(a), Content::ForeignPreset);
    fill(product(b), Content::PresetInListedSubfolder);

    ZT::EFK::DB::PresetDatabase db;
    // The folder does hold a listed preset, but before init the database has no means to read it
    // and answers false.
    EXPECT_FALSE(db.holdsFactoryPresets(product(b)));
    ASSERT_TRUE(db.init(kFactoryOrder, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ", ZT::EFK::DB::TEST::kAppId,
                        ZT::EFK::DB::PresetDatabase::ePresetFormatZTS));
    // The returned list belongs to the database, so it is read with the database's mutex held.
    std::lock_guard<std::recursive_mutex> lock(db.getMutex());
    ASSERT_EQ(db.getFactoryPresets().size(), 1u);
    // A single entry from the second folder shows that the scan uses the folder the search chose
    // and does not merge the two. Its name is the file's stem, Kick, and not the name stored
    // inside the file.
    EXPECT_EQ(db.getFactoryPresets()[0].path, product(b) / "Drums" / "Kick.ztfx");
    EXPECT_EQ(db.getFactoryPresets()[0].name, "Kick");
}

// Without the override every entry of XDG_DATA_DIRS is looked through, in order, for presets.
TEST_F(LocationManagerTest, EveryXdgDataFolderIsLookedThroughInOrder) {
    ASSERT_TRUE(m_framework.libOk());
    ASSERT_TRUE(m_framework.db.init(kFactoryOrder, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ",
                                    ZT::EFK::DB::TEST::kAppId, ZT::EFK::DB::PresetDatabase::ePresetFormatZTS));
    const auto check = [this](const fs::path& folder) { return m_framework.db.holdsFactoryPresets(folder); };
    ::unsetenv("ZT_SYSTEM_DATA_DIR");
    // The list set below also has a relative entry between the first and second folders. None of
    // the expected results is that entry.
    const fs::path a = m_root / "a", b = m_root / "b", c = m_root / "c";
    ::setenv("XDG_DATA_DIRS", (a.string() + ":relative:" + b.string() + ":" + c.string()).c_str(), 1);
    auto product = [](const fs::path& dir) { return dir / "Velmora Audioworks" / "Mirel EQ Factory"; };
    const fs::path bundle = m_root / "Mirel EQ.vst" / "Contents" / "Resources" / "Presets";
    fill(bundle, Content::Preset);
    // The first folder exists but has only junk, so with nothing in the other two the bundle is
    // chosen.
    fill(product(a), Content::JunkPreset);
    fs::path out;
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle, check));
    EXPECT_EQ(out, bundle);
    // Filling the last folder is enough to beat the bundle, which is used only when no folder in
    // the list holds presets.
    fill(product(c), Content::Preset);
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle, check));
    EXPECT_EQ(out, product(c));
    // The second folder now wins over the third, although both hold presets, because the list is
    // searched from the front.
    fill(product(b), Content::PresetInListedSubfolder);
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle, check));
    EXPECT_EQ(out, product(b));
    // None holds presets and the bundle has none: the first folder is named, as before.
    for (const fs::path& dir : {b, c}) fs::remove_all(dir);
    fs::remove_all(bundle);
    // The result is true because the first folder still exists with its junk file, although no
    // usable preset is left anywhere.
    EXPECT_TRUE(LocationManager::findFactoryPresetLocation(out, bundle, check));
    EXPECT_EQ(out, product(a));
}

}  // namespace
