// A whole file replaced at once: the new content or the old, never a mix, no temporary file
// left, and the waits for the disk that were asked for, the file's data before the rename and
// the folder after it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "AtomicFile_LINUX.h"
#include "DiskSyncs.h"
#include "HardLinks.h"
#include "PlannedRandom.h"

using namespace ZT::MACOS;
namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "zt-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = fs::canonical(templ);
        disk_syncs::takeBelow(m_dir.string());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator())); }
    fs::path m_dir;
};

ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(AtomicFile, ReplacesTheFileAndWaitsForTheDiskOnlyAsAsked) {
    const struct {
        unsigned waits;
        std::vector<bool> syncs;  // in order: true for the folder
    } cases[] = {{eNoSync, {}}, {eSyncFile, {false}}, {eSyncFolder, {true}}, {eDurable, {false, true}}};
    const fs::path file = m_dir / "a.plist";
    for (const auto& c : cases) {
        std::ofstream(file) << "old";
        const ino_t before = inodeOf(file);
        disk_syncs::takeBelow(m_dir.string());
        const std::string data("new\0data", 8);
        ASSERT_TRUE(writeFileAtomically(file.string(), data, c.waits)) << c.waits;
        const std::vector<disk_syncs::Sync> syncs = disk_syncs::takeBelow(m_dir.string());
        EXPECT_EQ(read(file), data);
        EXPECT_NE(inodeOf(file), before) << "replaced, not rewritten in place";
        EXPECT_EQ(entries(), 1u) << "no temporary file left";
        ASSERT_EQ(syncs.size(), c.syncs.size()) << c.waits;
        for (size_t i = 0; i < syncs.size(); ++i) {
            EXPECT_EQ(syncs[i].folder, c.syncs[i]) << c.waits;
            // The data is synced under the temporary name, before the rename.
            EXPECT_EQ(syncs[i].path.rfind(syncs[i].folder ? m_dir.string() : file.string() + ".tmp.", 0), 0u)
                << syncs[i].path;
            if (syncs[i].folder) {
                EXPECT_EQ(syncs[i].path, m_dir.string());
            }
        }
    }
}

TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    // A folder where the file belongs: the rename fails.
    fs::create_directories(m_dir / "taken");
    EXPECT_FALSE(writeFileAtomically((m_dir / "taken").string(), "x", eDurable));
    EXPECT_TRUE(fs::is_directory(m_dir / "taken"));
    EXPECT_EQ(entries(), 1u);
    // A folder that does not exist: nothing is made.
    EXPECT_FALSE(writeFileAtomically((m_dir / "missing/a.json").string(), "x", eNoSync));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_TRUE(disk_syncs::takeBelow((m_dir / "missing").string()).empty());
}

// Where the file system has hard links and where it has none (the rename that replaces nothing).
TEST_F(AtomicFile, WithoutReplacingAnExistingFileStaysAndTheCallSaysSo) {
    for (const bool hardLinks : {true, false}) {
        std::optional<hard_links::Refused> none;
        if (!hardLinks) none.emplace();
        const int refusalsBefore = hard_links::refusals();
        const fs::path file = m_dir / ("kept." + std::to_string(hardLinks));
        EXPECT_TRUE(writeFileAtomically(file.string(), "first", eNoSync | eNoReplace)) << hardLinks;
        EXPECT_EQ(read(file), "first");
        errno = 0;
        EXPECT_FALSE(writeFileAtomically(file.string(), "second", eNoSync | eNoReplace)) << hardLinks;
        EXPECT_EQ(errno, EEXIST) << hardLinks;
        EXPECT_EQ(read(file), "first");
        EXPECT_EQ(hard_links::refusals() - refusalsBefore, hardLinks ? 0 : 2);
        fs::remove(file);
        EXPECT_EQ(entries(), 0u) << "no temporary file left";
    }
}

// Links and files that another program put at the names of a writer's temporary files (known
// here, as they are to nobody else): nothing is written through a link, and the writer tries
// other names, up to eight.
TEST_F(AtomicFile, AWriteNeverGoesThroughALinkPlantedAtATemporaryName) {
    const fs::path outside = m_dir.string() + "-outside";
    fs::create_directories(outside);
    const fs::path victim = outside / "victim";
    std::ofstream(victim) << "victim";
    const fs::path file = m_dir / "a.json";
    const auto temporary = [&](uint64_t n) {
        return fs::path(file.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(n));
    };
    const struct {
        int links, files;  // taken names, the first ones the writer draws
        bool written;
    } cases[] = {{1, 0, true}, {4, 3, true}, {0, 7, true}, {8, 0, false}, {4, 4, false}};
    for (const unsigned waits : {unsigned(eNoSync), eNoSync | eNoReplace}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.links) + " links, " + std::to_string(c.files) + " files, waits " +
                         std::to_string(waits));
            std::deque<uint64_t> numbers;
            for (uint64_t n = 0; n < 9; ++n) numbers.push_back(1000 + n);
            for (int n = 0; n < c.links; ++n) fs::create_symlink(victim, temporary(1000 + n));
            for (int n = c.links; n < c.links + c.files; ++n) std::ofstream(temporary(1000 + n)) << "planted";
            {
                planned_random::Plan plan(numbers);
                errno = 0;
                EXPECT_EQ(writeFileAtomically(file.string(), "new", waits), c.written);
                if (!c.written) {
                    EXPECT_EQ(errno, EEXIST);
                }
                EXPECT_EQ(plan.left(), c.written ? 8u - size_t(c.links + c.files) : 1u);
            }
            EXPECT_EQ(read(victim), "victim");
            EXPECT_EQ(fs::exists(file), c.written);
            if (c.written) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
                EXPECT_EQ(read(file), "new");
            }
            for (int n = c.links; n < c.links + c.files; ++n) EXPECT_EQ(read(temporary(1000 + n)), "planted");
            EXPECT_EQ(entries(), size_t(c.links + c.files) + (c.written ? 1 : 0)) << "no temporary file left";
            for (const auto& e : fs::directory_iterator(m_dir)) fs::remove(e.path());
        }
    }
    fs::remove_all(outside);
}

// Only the folder's sync fails: the new file is in place, and the call says it is written.
TEST_F(AtomicFile, AFailedFolderSyncAfterTheRenameStillCountsAsWritten) {
    const fs::path file = m_dir / "a.plist";
    std::ofstream(file) << "old";
    disk_syncs::failFolders() = true;
    const bool written = writeFileAtomically(file.string(), "new", eDurable);
    disk_syncs::failFolders() = false;
    EXPECT_TRUE(written);
    EXPECT_EQ(read(file), "new");
    const std::vector<disk_syncs::Sync> syncs = disk_syncs::takeBelow(m_dir.string());
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_TRUE(syncs[1].folder);
}
