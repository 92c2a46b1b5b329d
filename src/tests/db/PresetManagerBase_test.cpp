// The preset manager's own operations over the process-wide database: the current list, loading
// by number and by entry, stepping, deleting (only user preset files inside the user folder)
// and saving under a checked new name. The file formats are the subclasses'; a small manager
// stands in for them here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "CompTestSupport.h"
#include "LocationManager_EFK.h"
#include "PresetDatabaseTestSupport.h"
#include "PresetManager_EFK.h"

namespace ZT::EFK::DB::TEST {
namespace {

namespace fs = std::filesystem;

// Loads any existing file and saves a one-byte file; records what it was asked.
class FakeManager : public PresetManager {
public:
    using PresetManager::PresetManager;
    using PresetManager::load;
    using PresetManager::save;
    bool load(ZT::GP::MemoryStream&) override { return false; }
    bool save(ZT::GP::MemoryStream&) override { return false; }
    bool load(const std::string& path) override {
        loads.push_back(path);
        if (!fs::exists(path)) return false;
        m_sCurrentFile = path;
        return true;
    }
    bool save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) override {
        saves.push_back(path);
        writeBytes(path, "x");
        if (!addToDatabase) return true;
        Preset p;
        p.factory = false;
        p.none = false;
        p.name = fs::path(path).stem().string();
        p.path = path;
        out.push_back(p);
        PresetDatabase::getDatabase().addPresets(out);
        return true;
    }
    bool copyCurrentPresetToPresetCache() override { return true; }
    bool onPresetCacheChanged() override {
        ++slotChanges;
        return true;
    }
    void sendControllerPagesToHost() override { ++pages; }
    // What a host chunk's preset record may name.
    void takeCurrentPreset(const Preset& p) { m_currentPreset = p; }

    std::vector<std::string> loads, saves;
    int slotChanges = 0, pages = 0;
};

// The process-wide database pointed at a temporary tree; whatever a test adds is removed again.
class PresetManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tree.libOk());
        PresetDatabase::getDatabase().setLocations(
            [this](fs::path& out) {
                out = m_tree.factory;
                return fs::exists(out);
            },
            [this](fs::path& out, bool create) {
                out = m_tree.user;
                std::error_code ec;
                if (create) fs::create_directory(out, ec);
                return fs::exists(out);
            });
        fs::create_directories(m_tree.factory);
        fs::create_directories(m_tree.user);
    }
    void TearDown() override {
        PresetDatabase& db = PresetDatabase::getDatabase();
        while (!db.getFactoryPresets().empty()) db.removePreset(db.getFactoryPresets().front());
        while (!db.getUserPresets().empty()) db.removePreset(db.getUserPresets().front());
        db.setLocations(&LocationManager::getFactoryPresetLocation, &LocationManager::getUserPresetLocation);
    }

    Preset addFile(const fs::path& path, bool factory) {
        writeBytes(path, "x");
        Preset p;
        p.factory = factory;
        p.none = false;
        p.name = path.stem().string();
        p.path = path;
        PresetDatabase::getDatabase().addPresets({p});
        return p;
    }

    PresetTree m_tree;
    ZT::EFK::TEST::GainComponent m_component;
    FakeManager m_mgr{m_component};
};

TEST_F(PresetManagerTest, CurrentListFollowsTheCurrentPreset) {
    EXPECT_TRUE(m_mgr.getCurrentPresets().empty());
    addFile(m_tree.user / "U0.ztfx", false);
    addFile(m_tree.user / "U1.ztfx", false);
    // No current preset and no factory presets: program numbers address user presets.
    EXPECT_EQ(&m_mgr.getCurrentPresets(), &PresetDatabase::getDatabase().getUserPresets());
    EXPECT_EQ(m_mgr.getPresetName(1), "U1");
    EXPECT_EQ(m_mgr.getPresetName(2), "");

    addFile(m_tree.factory / "F0.ztfx", true);
    EXPECT_EQ(&m_mgr.getCurrentPresets(), &PresetDatabase::getDatabase().getFactoryPresets());
    EXPECT_FALSE(m_mgr.load(1u));  // the factory list has only number 0
    ASSERT_TRUE(m_mgr.load(0u));
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "F0");
    // A user preset current: the user list.
    ASSERT_TRUE(m_mgr.nextPreset());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "U0");
    EXPECT_EQ(&m_mgr.getCurrentPresets(), &PresetDatabase::getDatabase().getUserPresets());
}

TEST_F(PresetManagerTest, LoadsByNumberAndKeepsTheCurrentEntryWhenReloaded) {
    addFile(m_tree.user / "U0.ztfx", false);
    addFile(m_tree.user / "U1.ztfx", false);
    EXPECT_FALSE(m_mgr.load(7u));
    EXPECT_TRUE(m_mgr.getCurrentPreset().none);
    ASSERT_TRUE(m_mgr.load(1u));
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "U1");
    EXPECT_EQ(m_mgr.getCurrentFile(), (m_tree.user / "U1.ztfx").string());

    Preset same = m_mgr.getCurrentPreset();
    same.index = 42;
    same.name = "renamed";
    ASSERT_TRUE(m_mgr.load(same));
    EXPECT_EQ(m_mgr.getCurrentPreset().index, 1u);  // equal entry: the current one stays
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "U1");
}

TEST_F(PresetManagerTest, StepsAroundTheRingAndFailsOnAnEmptyDatabase) {
    EXPECT_FALSE(m_mgr.nextPreset());
    EXPECT_FALSE(m_mgr.prevPreset());
    EXPECT_FALSE(m_mgr.loadFirstFactoryPreset());
    EXPECT_TRUE(m_mgr.loads.empty());

    addFile(m_tree.factory / "F0.ztfx", true);
    addFile(m_tree.user / "U0.ztfx", false);
    ASSERT_TRUE(m_mgr.nextPreset());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "F0");
    ASSERT_TRUE(m_mgr.nextPreset());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "U0");
    ASSERT_TRUE(m_mgr.nextPreset());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "F0");
    ASSERT_TRUE(m_mgr.prevPreset());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "U0");
    ASSERT_TRUE(m_mgr.loadFirstFactoryPreset());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "F0");
}

// The number of the current preset comes from the entry that holds it, never from the number it
// carries: a chunk may name any number, and the list is renumbered under it.
TEST_F(PresetManagerTest, CurrentPresetNumberIsThatOfTheEntryHoldingIt) {
    uint32_t number = 99;
    EXPECT_FALSE(m_mgr.getCurrentPresetNumber(number));  // no preset
    addFile(m_tree.user / "U0.ztfx", false);
    addFile(m_tree.user / "U1.ztfx", false);
    addFile(m_tree.user / "U2.ztfx", false);
    const std::vector<Preset>& users = PresetDatabase::getDatabase().getUserPresets();
    ASSERT_EQ(users.size(), 3u);
    const Preset u2 = users[2];
    ASSERT_EQ(u2.name, "U2");

    const auto numberOf = [&](const Preset& current) -> int64_t {
        m_mgr.takeCurrentPreset(current);
        uint32_t n = 99;
        return m_mgr.getCurrentPresetNumber(n) ? int64_t(n) : -1;
    };
    Preset carried = u2;
    for (uint32_t stored : {2u, 0u, 1000u, 0xFFFFFFFFu, 0x80000000u}) {
        carried.index = stored;
        EXPECT_EQ(numberOf(carried), 2) << stored;
    }
    // Moved in the list: U1 goes, U2 becomes number 1.
    const Preset u1 = users[1];
    PresetDatabase::getDatabase().removePreset(u1);
    EXPECT_EQ(numberOf(carried), 1);

    const struct {
        const char* what;
        fs::path path;
        bool sameUuid;
        int64_t number;
    } cases[] = {
        {"the same file in another folder", m_tree.root / "elsewhere" / "U2.ztfx", true, 1},
        {"another file name", m_tree.user / "U2 copy.ztfx", true, -1},
        {"the same file, another preset in it", m_tree.user / "U2.ztfx", false, -1},
        {"a preset that left the list", u1.path, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Preset p = c.path == u1.path ? u1 : carried;
        p.path = c.path;
        if (!c.sameUuid) p.uuid = ZT::SOUND::ItemUuid();
        EXPECT_EQ(numberOf(p), c.number);
    }
    Preset none;
    none.path = u2.path;
    none.uuid = u2.uuid;
    EXPECT_EQ(numberOf(none), -1);  // stands for no preset, whatever it names

    // Entries without a uuid of their own (preset-exchange files) are told apart by path alone.
    Preset x0;
    x0.factory = false;
    x0.none = false;
    x0.name = "X";
    x0.path = m_tree.user / "X.vared";
    x0.uuid = ZT::SOUND::ItemUuid(0u);
    writeBytes(x0.path, "x");
    PresetDatabase::getDatabase().addPresets({x0});
    const int64_t listed = numberOf(x0);
    EXPECT_EQ(listed, 2);
    Preset moved = x0;
    moved.path = m_tree.root / "elsewhere" / "X.vared";
    EXPECT_EQ(numberOf(moved), -1);
}

// A factory preset written by another build carries another identity: the factory entry of its
// file holds it (where file names repeat, the one sharing the most folders). A user preset that
// no entry holds makes the factory list the current one, as for no preset at all.
TEST_F(PresetManagerTest, AnotherBuildsFactoryPresetAndAGoneUserPresetFindTheFactoryList) {
    PresetDatabase& db = PresetDatabase::getDatabase();
    for (const fs::path& file : {fs::path("F0.ztfx"), fs::path("Bass") / "Deep.ztfx", fs::path("Keys") / "Deep.ztfx"}) {
        writeBytes(m_tree.factory / file, "x");
        Preset p;
        p.none = false;
        p.name = file.stem().string();
        p.path = m_tree.factory / file;
        p.index = uint32_t(db.getFactoryPresets().size());  // as the factory scan numbers them
        db.addPresets({p});
    }
    addFile(m_tree.user / "U0.ztfx", false);
    const auto numberOf = [&](const Preset& current) -> int64_t {
        m_mgr.takeCurrentPreset(current);
        uint32_t n = 99;
        return m_mgr.getCurrentPresetNumber(n) ? int64_t(n) : -1;
    };
    const struct {
        const char* what;
        fs::path path;
        bool factory;
        int64_t number;
        bool factoryList;
    } cases[] = {
        {"a factory file of another build's folder", m_tree.root / "elsewhere" / "F0.ztfx", true, 0, true},
        {"its sub-folder tells two files of one name apart", m_tree.root / "elsewhere" / "Keys" / "Deep.ztfx", true, 2, true},
        {"a factory file of another name", m_tree.root / "elsewhere" / "F9.ztfx", true, -1, true},
        {"a user preset of a factory file's name", m_tree.root / "elsewhere" / "F0.ztfx", false, -1, true},
        {"a user preset whose file is not listed", m_tree.user / "U9.ztfx", false, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Preset p;  // another identity than every entry
        p.none = false;
        p.factory = c.factory;
        p.name = c.path.stem().string();
        p.path = c.path;
        EXPECT_EQ(numberOf(p), c.number);
        EXPECT_EQ(&m_mgr.getCurrentPresets(), c.factoryList ? &db.getFactoryPresets() : &db.getUserPresets());
    }
    // The listed user preset keeps the user list.
    EXPECT_EQ(numberOf(db.getUserPresets().front()), 0);
    EXPECT_EQ(&m_mgr.getCurrentPresets(), &db.getUserPresets());
}

// Next and Previous step from the entry that holds the current preset, the one its program
// number names: a preset whose files moved, or that another build wrote with other identities,
// steps to its neighbours; one no entry holds steps from the ends of the ring.
TEST_F(PresetManagerTest, StepsFromTheEntryThatHoldsTheCurrentPreset) {
    PresetDatabase& db = PresetDatabase::getDatabase();
    for (const char* name : {"F0", "F1", "F2"}) {
        writeBytes(m_tree.factory / (std::string(name) + ".ztfx"), "x");
        Preset p;
        p.none = false;
        p.name = name;
        p.path = m_tree.factory / (std::string(name) + ".ztfx");
        p.index = uint32_t(db.getFactoryPresets().size());
        db.addPresets({p});
    }
    for (const char* name : {"U0", "U1", "U2"}) addFile(m_tree.user / (std::string(name) + ".ztfx"), false);
    const Preset u1 = db.getUserPresets()[1];
    ASSERT_EQ(u1.name, "U1");
    const fs::path elsewhere = m_tree.root / "elsewhere";

    const struct {
        const char* what;
        fs::path path;
        bool factory;
        bool sameUuidAsU1;
        const char* next;
        const char* previous;
    } cases[] = {
        {"a factory preset in its folder", m_tree.factory / "F1.ztfx", true, false, "F2", "F0"},
        {"a factory preset of another build, elsewhere", elsewhere / "F1.ztfx", true, false, "F2", "F0"},
        {"the last factory preset of another build", elsewhere / "F2.ztfx", true, false, "U0", "F1"},
        {"a user preset in another home", elsewhere / "U1.ztfx", false, true, "U2", "U0"},
        {"a factory preset no file holds", elsewhere / "F9.ztfx", true, false, "F0", "U2"},
        {"a user preset no entry holds", elsewhere / "U9.ztfx", false, false, "F0", "U2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Preset p;
        if (c.sameUuidAsU1) p = u1;
        else if (c.path.parent_path() == m_tree.factory) p = db.getFactoryPresets()[1];
        p.none = false;
        p.factory = c.factory;
        p.name = c.path.stem().string();
        p.path = c.path;
        for (const bool forward : {true, false}) {
            m_mgr.takeCurrentPreset(p);
            ASSERT_TRUE(forward ? m_mgr.nextPreset() : m_mgr.prevPreset());
            EXPECT_EQ(m_mgr.getCurrentPreset().name, forward ? c.next : c.previous);
        }
    }
    // What the editor marks is what the host reads: the holding entry, or nothing.
    Preset moved = u1;
    moved.path = elsewhere / "U1.ztfx";
    m_mgr.takeCurrentPreset(moved);
    Preset held;
    ASSERT_TRUE(m_mgr.findCurrentPresetEntry(held));
    EXPECT_EQ(held.path, u1.path);
    moved.path = elsewhere / "U9.ztfx";
    m_mgr.takeCurrentPreset(moved);
    EXPECT_FALSE(m_mgr.findCurrentPresetEntry(held));
    EXPECT_EQ(held.path, u1.path);
}

TEST_F(PresetManagerTest, FileNameLookUpSearchesFactoryThenUserList) {
    const Preset f = addFile(m_tree.factory / "Same.ztfx", true);
    const Preset u = addFile(m_tree.user / "Mine.ztfx", false);
    m_mgr.setCurrentPresetWithFileName((m_tree.user / "Mine.ztfx").string());
    EXPECT_TRUE(m_mgr.getCurrentPreset() == u);
    m_mgr.setCurrentPresetWithFileName((m_tree.root / "unknown.ztfx").string());
    EXPECT_TRUE(m_mgr.getCurrentPreset() == u);
    m_mgr.setCurrentPresetWithFileName((m_tree.factory / "Same.ztfx").string());
    EXPECT_TRUE(m_mgr.getCurrentPreset() == f);
}

TEST_F(PresetManagerTest, DeletesAUserPresetFileAndItsEntry) {
    addFile(m_tree.user / "U0.ztfx", false);
    ASSERT_TRUE(m_mgr.load(0u));
    m_component.setModified(false);
    ASSERT_TRUE(m_mgr.deleteCurrentPreset());
    EXPECT_FALSE(fs::exists(m_tree.user / "U0.ztfx"));
    EXPECT_TRUE(PresetDatabase::getDatabase().getUserPresets().empty());
    EXPECT_TRUE(m_mgr.getCurrentPreset().none);
    EXPECT_TRUE(m_mgr.getPresetName().empty());
    EXPECT_TRUE(m_mgr.isNameChanged());
    EXPECT_TRUE(m_component.isModified());
    EXPECT_FALSE(m_mgr.deleteCurrentPreset());  // nothing current any more
}

TEST_F(PresetManagerTest, AnEntryWhoseFileIsGoneIsStillRemoved) {
    addFile(m_tree.user / "U0.ztfx", false);
    ASSERT_TRUE(m_mgr.load(0u));
    fs::remove(m_tree.user / "U0.ztfx");
    EXPECT_TRUE(m_mgr.deleteCurrentPreset());
    EXPECT_TRUE(PresetDatabase::getDatabase().getUserPresets().empty());
}

// Keeps the files of a folder from being removed while it lives: a read-only folder, or for root,
// whom permissions do not stop, an immutable one. ok is false where neither can be had.
class UndeletableFolder {
public:
    explicit UndeletableFolder(const fs::path& folder) : m_folder(folder) {
        if (::geteuid() != 0) {
            std::error_code ec;
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, ec);
            ok = !ec;
            m_bChmod = ok;
            return;
        }
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0) return;
        m_iFlags = flags;
        flags |= FS_IMMUTABLE_FL;
        ok = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~UndeletableFolder() {
        if (m_bChmod) fs::permissions(m_folder, fs::perms::owner_all);
        if (ok && m_fd >= 0) ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_iFlags);
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok = false;

private:
    fs::path m_folder;
    int m_fd = -1;
    int m_iFlags = 0;
    bool m_bChmod = false;
};

TEST_F(PresetManagerTest, AFileThatCannotBeRemovedIsNoDeletedPreset) {
    const Preset p = addFile(m_tree.user / "Kept.ztfx", false);
    ASSERT_TRUE(m_mgr.load(p));
    {
        UndeletableFolder folder(m_tree.user);
        if (!folder.ok) GTEST_SKIP() << "no way to keep a file from being removed here";
        EXPECT_FALSE(m_mgr.deleteCurrentPreset());
    }
    EXPECT_TRUE(fs::exists(p.path));
    EXPECT_EQ(PresetDatabase::getDatabase().getUserPresets().size(), 1u);
    EXPECT_TRUE(m_mgr.getCurrentPreset() == p);
    // Once it can go, it goes.
    EXPECT_TRUE(m_mgr.deleteCurrentPreset());
    EXPECT_FALSE(fs::exists(p.path));
}

TEST_F(PresetManagerTest, RefusesToDeleteFactoryPresetsAndFilesOutsideTheUserFolder) {
    const Preset f = addFile(m_tree.factory / "F0.ztfx", true);
    ASSERT_TRUE(m_mgr.load(f));
    EXPECT_FALSE(m_mgr.deleteCurrentPreset());
    EXPECT_TRUE(fs::exists(f.path));

    // A user entry (say restored from a host chunk) naming files elsewhere.
    const fs::path victims[] = {m_tree.root / "project" / "Song.ztfx", m_tree.user / ".." / "outside.ztfx",
                                m_tree.user / "notes.txt"};
    for (const fs::path& victim : victims) {
        const Preset p = addFile(victim, false);
        ASSERT_TRUE(m_mgr.load(p));
        EXPECT_FALSE(m_mgr.deleteCurrentPreset()) << victim;
        EXPECT_TRUE(fs::exists(victim)) << victim;
        EXPECT_FALSE(m_mgr.getCurrentPreset().none) << victim;
    }
    // A link inside the user folder to a file outside it.
    const fs::path target = m_tree.root / "project" / "Linked.ztfx";
    writeBytes(target, "x");
    fs::create_symlink(target, m_tree.user / "Link.ztfx");
    const Preset link = addFile(m_tree.user / "Link.ztfx", false);
    ASSERT_TRUE(m_mgr.load(link));
    EXPECT_FALSE(m_mgr.deleteCurrentPreset());
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(PresetManagerTest, SaveAsChecksTheNameAndMakesTheNewPresetCurrent) {
    std::string message;
    for (const char* bad : {"../escape", "a/b", "", "line\nbreak", "\xff"}) {
        EXPECT_FALSE(m_mgr.saveAs(bad, &message)) << bad;
        EXPECT_FALSE(message.empty());
    }
    EXPECT_TRUE(m_mgr.saves.empty());

    ASSERT_TRUE(m_mgr.saveAs("Bright Vocal", &message));
    ASSERT_EQ(m_mgr.saves.size(), 1u);
    EXPECT_EQ(m_mgr.saves[0], (m_tree.user / "Bright Vocal.ztfx").string());
    EXPECT_EQ(m_mgr.getCurrentPreset().name, "Bright Vocal");
    EXPECT_EQ(m_mgr.getCurrentFile(), m_mgr.saves[0]);
    EXPECT_EQ(PresetDatabase::getDatabase().getUserPresets().size(), 1u);
}

TEST_F(PresetManagerTest, ResaveNeedsAnExistingCurrentFile) {
    EXPECT_FALSE(m_mgr.save());
    addFile(m_tree.user / "U0.ztfx", false);
    ASSERT_TRUE(m_mgr.load(0u));
    m_component.setModified(true);
    ASSERT_TRUE(m_mgr.save());
    EXPECT_FALSE(m_component.isModified());
    fs::remove(m_tree.user / "U0.ztfx");
    EXPECT_FALSE(m_mgr.save());
}

TEST_F(PresetManagerTest, SlotSelectionAndControllerPages) {
    EXPECT_FALSE(m_mgr.selectA());
    EXPECT_TRUE(m_mgr.selectB());
    EXPECT_FALSE(m_mgr.selectB());
    EXPECT_EQ(m_mgr.getSelectedSlot(), 1u);
    EXPECT_EQ(m_mgr.slotChanges, 1);

    m_mgr.onTimer();
    EXPECT_EQ(m_mgr.pages, 0);
    m_mgr.requestControllerPages();
    m_mgr.onTimer();
    m_mgr.onTimer();
    EXPECT_EQ(m_mgr.pages, 1);
}

}  // namespace
}  // namespace ZT::EFK::DB::TEST
