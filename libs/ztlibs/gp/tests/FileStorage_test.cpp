/*
 * Runs file opening, reading, writing, locking, creation and sizing against real files in a
 * temporary folder. The fixture rebuilds the global type registry before each test and keeps the
 * folder's HFS form, so one file can be reached by its file system path or by a colon-separated
 * name. The two routes differ: a name can carry a file type, which creating a file needs, and an
 * item inside a container. Results are checked together with the storage state, because a storage
 * in eError refuses reads until an absolute seek or a new open clears it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Application_GP.h"
#include "ContainerWriter.h"
#include "FileManager_GP.h"
#include "FileStorage_GP.h"
#include "FileTypeManager_GP.h"
#include "FilesTestSupport.h"

using namespace ZT::GP;
using files_test::TempFolder;

namespace {

class FileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is global and a second init registers nothing, so whatever another test
        // left in it has to go first.
        FileTypeManager::deInit();
        FileTypeManager::init();
        // Kept without a trailing colon; callers add ":" and the rest of the name.
        m_hfsTmp = FileName::POSIX2HFSPath(m_tmp.path().string());
    }
    void TearDown() override { FileTypeManager::deInit(); }

    // Byte i holds i modulo 256, so a value read back tells its offset. The stream closes on
    // return, which puts the data on disk before a test opens the file.
    void writeFile(const std::string& name, size_t n) {
        std::ofstream out(m_tmp / name, std::ios::binary);
        for (size_t i = 0; i < n; ++i) out.put(char(i));
    }
    // The type is set by hand and does not depend on the extension. The name may also hold a
    // subfolder ("missing:new.wav") or a container item ("bank.wav<a").
    FileName typedName(const std::string& name) {
        FileName n(m_hfsTmp + ":" + name);
        n.setType(FileTypeManager::getStdType(FileTypeManager::eWav));
        return n;
    }

    TempFolder m_tmp;
    std::string m_hfsTmp;
};

}  // namespace

TEST_F(FileStorageTest, ReadingUpToAndPastTheEnd) {
    writeFile("forty.bin", 40);
    FileStorage s;
    EXPECT_EQ(s.getPos64(), -1);
    ASSERT_TRUE(s.open(m_tmp / "forty.bin", IStorage::eRead, IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    EXPECT_EQ(s.getSize(), 40);
    EXPECT_EQ(s.getFileName().getName(), "forty");

    uint8_t buf[100];
    // Asking for exactly what is left is a full read, so the state stays eOpen. Only a request for
    // more than that, even one byte, ends in eError.
    EXPECT_EQ(s.read(buf, 40), 40u);
    EXPECT_EQ(s.getState(), IStorage::eOpen);  // the end was not run into yet
    EXPECT_EQ(buf[39], 39);
    EXPECT_EQ(s.read(buf, 1), 0u);
    EXPECT_EQ(s.getState(), IStorage::eError);
    EXPECT_EQ(s.read(buf, 1), 0u);  // refused in the error state
    s.seek64(0, IStorage::eSeekCurrent);  // ignored in the error state
    EXPECT_EQ(s.getState(), IStorage::eError);
    // A seek from the start does not depend on the current position, so it is accepted in eError
    // and makes the storage usable again.
    s.seek64(0, IStorage::eSeekStart);
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    // A short read still delivers its bytes: 40 of the 100 are returned although the state becomes
    // eError. The count must be used before the state is judged.
    EXPECT_EQ(s.read(buf, 100), 40u);
    EXPECT_EQ(s.getState(), IStorage::eError);
    // Recovers from eError as a seek from the start does: 40 - 4 = 36.
    s.seek64(-4, IStorage::eSeekEnd);
    EXPECT_EQ(s.getPos64(), 36);
    // A target before the start of the file is an error and is not clamped to 0.
    s.seek64(-100, IStorage::eSeekStart);
    EXPECT_EQ(s.getState(), IStorage::eError);
    s.close();
    EXPECT_EQ(s.getState(), IStorage::eClosed);
    EXPECT_EQ(s.getPos64(), -1);
    EXPECT_EQ(s.getFileName().getMode(), FileName::eEmpty);
}

TEST_F(FileStorageTest, FailedWriteReportsNothingWritten) {
    writeFile("ro.bin", 8);
    FileStorage s;
    ASSERT_TRUE(s.open(m_tmp / "ro.bin", IStorage::eRead, IStorage::eNoLock));
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.write(data, 4), 0u);
    EXPECT_EQ(s.getState(), IStorage::eError);
    EXPECT_EQ(s.write(data, 4), 0u);
}

// These refusals leave the storage eClosed. An open that is attempted on a file and fails leaves
// eError instead, as the missing and locked files in the next tests show.
TEST_F(FileStorageTest, RefusesFoldersAndBadAccessWithoutChangingState) {
    std::filesystem::create_directory(m_tmp / "folder");
    FileStorage s;
    EXPECT_FALSE(s.open(m_tmp / "folder", IStorage::eRead, IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eClosed);
    EXPECT_FALSE(s.open(FileName(m_hfsTmp + ":folder:"), IStorage::eRead, IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eClosed);
    EXPECT_FALSE(s.open(m_tmp / "x.bin", IStorage::eAccessMode(7), IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eClosed);
    // Writing a name needs a file type.
    EXPECT_FALSE(s.open(FileName(m_hfsTmp + ":new.bin"), IStorage::eWrite, IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eClosed);
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "new.bin"));
}

TEST_F(FileStorageTest, ReadWriteCreatesOnlyForTypedNames) {
    FileStorage s;
    // A plain path carries no file type, so eReadWrite does not create the missing file. The same
    // storage can be opened again straight from eError.
    EXPECT_FALSE(s.open(m_tmp / "take.wav", IStorage::eReadWrite, IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eError);

    const FileName name = typedName("take.wav");
    ASSERT_TRUE(s.open(name, IStorage::eReadWrite, IStorage::eNoLock));
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    // The canonical form is compared because the temporary folder may be reached through a
    // symbolic link. It also needs the file to exist, which shows that open created it.
    EXPECT_EQ(s.getPath(), std::filesystem::canonical(m_tmp / "take.wav"));
    const uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(s.write(data, 3), 3u);
    s.close();

    ASSERT_TRUE(s.open(name, IStorage::eRead, IStorage::eNoLock));
    EXPECT_EQ(s.getSize(), 3);
    uint8_t back[3] = {};
    EXPECT_EQ(s.read(back, 3), 3u);
    EXPECT_EQ(back[2], 9);
    s.close();

    ASSERT_TRUE(s.open(name, IStorage::eWrite, IStorage::eNoLock));  // empties the file
    EXPECT_EQ(s.getSize(), 0);
}

// The exclusive lock holds between storages of one process, whether the file is opened by path or
// by name.
TEST_F(FileStorageTest, SecondLockedOpenFailsOrWaits) {
    writeFile("shared.bin", 4);
    FileStorage first;
    ASSERT_TRUE(first.open(m_tmp / "shared.bin", IStorage::eRead, IStorage::eLockExclusiveWait));

    FileStorage second;
    EXPECT_FALSE(second.open(m_tmp / "shared.bin", IStorage::eRead, IStorage::eLockExclusiveNoWait));
    EXPECT_EQ(second.getState(), IStorage::eError);
    FileStorage byName;
    EXPECT_FALSE(byName.open(FileName(m_hfsTmp + ":shared.bin"), IStorage::eRead, IStorage::eLockExclusiveNoWait));
    EXPECT_EQ(byName.getState(), IStorage::eError);

    // Atomic because the waiting thread stores it while this thread reads it.
    std::atomic<bool> opened{false};
    std::thread waiter([&] { opened = second.open(m_tmp / "shared.bin", IStorage::eRead, IStorage::eLockExclusiveWait); });
    // Gives the waiter time to reach the blocking open. A slow start cannot fail the next check,
    // since the flag is false then as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened.load());
    // Has to come before join: the waiter returns only once this lock is gone, so the other order
    // would hang.
    first.close();
    waiter.join();
    EXPECT_TRUE(opened.load());
    // byName does not wait, so the lock that the waiter obtained must be released first.
    second.close();
    EXPECT_TRUE(byName.open(FileName(m_hfsTmp + ":shared.bin"), IStorage::eRead, IStorage::eLockExclusiveNoWait));
}

TEST_F(FileStorageTest, CreateFileRules) {
    std::filesystem::create_directory(m_tmp / "dir");
    writeFile("existing.wav", 5);
    EXPECT_FALSE(FileManager::createFile(FileName(m_hfsTmp + ":untyped.bin")));
    EXPECT_FALSE(FileManager::createFile(FileName(m_hfsTmp + ":dir:")));
    // An existing file counts as success and keeps its contents, here its 5 bytes.
    EXPECT_TRUE(FileManager::createFile(typedName("existing.wav")));
    EXPECT_EQ(std::filesystem::file_size(m_tmp / "existing.wav"), 5u);
    // Missing parent folders are not created.
    EXPECT_FALSE(FileManager::createFile(typedName("missing:new.wav")));
    EXPECT_FALSE(FileManager::createFile(typedName("existing.wav<item>")));

    Application::setSignature(makeMacMagic('Z', 't', '$', '8'));
    // Without an extension, only a stored type code can lead back to the type.
    FileName noExtension(m_hfsTmp + ":Take");
    noExtension.setType(FileTypeManager::getStdType(FileTypeManager::eAiff));
    ASSERT_TRUE(FileManager::createFile(noExtension));
    EXPECT_EQ(std::filesystem::file_size(m_tmp / "Take"), 0u);
    // Where the file system keeps the type code, the name now finds its type by it.
    const FileTypeDescr* found = FileName(m_hfsTmp + ":Take").getType();
    EXPECT_TRUE(found == FileTypeManager::getStdType(FileTypeManager::eAiff) ||
                found == FileTypeManager::getStdType(FileTypeManager::eUnknown));
}

TEST_F(FileStorageTest, FileSizes) {
    writeFile("seven.bin", 7);
    EXPECT_EQ(FileManager::getFileSize(FileName(m_hfsTmp + ":seven.bin")), 7);
    // A missing file measures 0, the same as an empty one, so the size alone does not tell whether
    // a file exists.
    EXPECT_EQ(FileManager::getFileSize(FileName(m_hfsTmp + ":missing.bin")), 0);
}

TEST_F(FileStorageTest, ItemsInsideAContainerAreThereAndMeasuredByTheContainer) {
    // Two segments in a row: the first holds "a" (index 7, version 1) and "b" (index 3), the
    // second a newer "a" of 8 bytes. Size 8 instead of 10 for "a" therefore proves that the later
    // version was measured.
    const std::string bank =
        ztest::segment(ztest::Segment{{{"a", 7, 1, "alpha-data"}, {"b", 3, 1, "bravo"}}, true}, 0) +
        ztest::segment(ztest::Segment{{{"a", 7, 2, "alpha-v2"}}}, 0);
    ztest::writeFile(m_tmp / "bank.wav", bank);
    writeFile("plain.wav", 12);
    const struct {
        const char* name;
        bool created;
        int64_t size;
    } cases[] = {
        {"bank.wav<a", true, 8},      // the newest version
        {"bank.wav<b", true, 5},
        {"bank.wav<<3>", true, 5},    // by index
        {"bank.wav<<7>", true, 8},
        {"bank.wav<zz", false, 0},    // no such item: the existing file is not replaced
        {"bank.wav<<9>", false, 0},
        {"bank.wav<a<b", false, 0},   // only the first segment of a subpath resolves
        {"plain.wav<a", false, 0},    // not a container
        {"missing.wav<a", true, 0},   // no file yet: the empty file is made, holding no item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Creation comes before measuring, because the missing.wav case makes its file here and
        // the size is then taken from that empty file.
        EXPECT_EQ(FileManager::createFile(typedName(c.name)), c.created);
        EXPECT_EQ(FileManager::getFileSize(FileName(m_hfsTmp + ":" + c.name)), c.size);
    }
    // A byte comparison, since asking to create items must leave the container untouched, whether
    // the answer was true or false.
    EXPECT_EQ(ztest::readFileBytes(m_tmp / "bank.wav"), bank);
    EXPECT_EQ(std::filesystem::file_size(m_tmp / "plain.wav"), 12u);
    EXPECT_EQ(std::filesystem::file_size(m_tmp / "missing.wav"), 0u);
}
