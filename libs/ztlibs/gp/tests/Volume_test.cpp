/*
 * Exercises the volume list and the mount notifications against a mount table that the tests
 * supply themselves. A test injects a table, initialises the managers, injects a changed table and
 * polls; the difference reaches the listeners as mount or unmount events, and the list follows.
 * The managers, the listener registrations, the injected table and HOME are shared by the whole
 * process, so the fixture resets them around each test. Injection has to come before
 * initialisation, because that is when the first table is read. One test reads the real system
 * table instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DeviceNotification_GP.h"
#include "Mounts_LINUX.h"
#include "VolumeManager_GP.h"

using namespace ZT::GP;
using ZT::MACOS::MountEntry;
using ZT::MACOS::Mounts;
using ZT::MACOS::MountWatcher;

namespace {

// Keeps the events in order of arrival, so a test can check both how many came and what they said.
struct Recorder : DeviceNotificationListener {
    void onVolumeChanged(eState state, const std::string& path) override { events.emplace_back(state, path); }
    std::vector<std::pair<eState, std::string>> events;
};

// Each test runs with an injected mount table and HOME in a temporary folder named "alice".
class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        m_tmp = std::filesystem::temp_directory_path() / ("zt_volumes_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_tmp / "alice");
        // A real folder, because the space of a volume can be read only from a path that exists.
        std::filesystem::create_directories(m_tmp / "stick");
        const char* home = std::getenv("HOME");
        m_hadHome = home != nullptr;
        // Copied into a string, since the pointer from getenv may no longer hold the old value
        // once setenv has run.
        m_home = home ? home : "";
        setenv("HOME", (m_tmp / "alice").c_str(), 1);
        // Both managers start down, so each test can inject its table before bringing them up.
        VolumeManager::deInit();
        DeviceNotification::deInit();
    }
    void TearDown() override
    {
        VolumeManager::deInit();
        DeviceNotification::deInit();
        // One test registers this listener twice, hence two removals. The recorder dies with the
        // fixture, so no registration may outlast it.
        DeviceNotification::removeListener(&m_rec);
        DeviceNotification::removeListener(&m_rec);
        Mounts::resetInjection();
        if (m_hadHome)
            setenv("HOME", m_home.c_str(), 1);
        std::filesystem::remove_all(m_tmp);
    }

    // The columns are mount point, file system, source, UUID and a flag that marks optical media
    // even with an ordinary file system, as for DVDRAM. Rows without a UUID are expected to be
    // left out, and so are three rows that have one: /Network/Servers, /automount/home and the
    // autofs mount /auto.
    static std::vector<MountEntry> baseTable()
    {
        return {
            {"/", "ext4", "/dev/sda2", "11111111-aaaa", false},
            {"/proc", "proc", "proc", "", false},
            {"/run", "tmpfs", "tmpfs", "", false},
            {"/boot/efi", "vfat", "/dev/sda1", "ABCD-1234", false},
            {"/Network/Servers", "nfs", "srv:/x", "net-uuid-1", false},
            {"/automount/home", "nfs", "srv:/y", "net-uuid-2", false},
            {"/auto", "autofs", "systemd-1", "auto-uuid", false},
            {"/media/alice/NOUUID", "ext4", "/dev/sdc1", "", false},
            {"/srv/share", "nfs4", "srv:/share", "net-uuid-3", false},
            {"/media/alice/DISC", "iso9660", "/dev/sr0", "2019-01-01-00-00-00-00", true},
            {"/media/alice/DVDRAM", "ext4", "/dev/sr1", "dvd-uuid", true},
            {"/media/alice/Audio", "cddafs", "/dev/sr2", "cd-uuid", false},
        };
    }

    // Walks the indices until the first refusal and checks that the count agrees. The result is a
    // copy, so it can be compared with the list after later changes.
    static std::vector<VolumeInfo> list()
    {
        std::vector<VolumeInfo> v;
        VolumeInfo info;
        for (uint32_t i = 0; VolumeManager::getVolumeInfo(i, info); ++i)
            v.push_back(info);
        EXPECT_EQ(v.size(), VolumeManager::getNumVolumes());
        return v;
    }

    std::filesystem::path m_tmp;
    std::string m_home;
    bool m_hadHome = false;
    Recorder m_rec;
};

// Leaves the capacity out, because that is looked up when asked for and is not part of the entry.
bool sameInfo(const VolumeInfo& a, const VolumeInfo& b)
{
    return a.name == b.name && a.identifier == b.identifier && a.kind == b.kind;
}

}  // namespace

TEST(Mounts, ParsesMountInfoWithOptionalFieldsAndEscapes)
{
    const char* text =
        "36 35 98:0 / / rw,noatime master:1 - ext4 /dev/sda2 rw,errors=continue\n"
        "37 36 8:17 / /media/alice/My\\040Disk rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "garbage line\n"
        "38 36 0:40 / /srv/share rw - nfs4 server:/export\\134x rw\n"
        "39 36 0:41 / relative rw - tmpfs tmpfs rw\n";
    // The optional fields before the lone dash vary in number: one, two and none in the three good
    // lines. Octal escapes are decoded, \040 to a blank and \134 to a backslash. The garbage line
    // and the relative mount point are dropped, so five lines give three entries.
    const auto t = Mounts::parseMountInfo(text);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].mountPoint, "/");
    EXPECT_EQ(t[0].fsType, "ext4");
    EXPECT_EQ(t[0].source, "/dev/sda2");
    EXPECT_EQ(t[1].mountPoint, "/media/alice/My Disk");
    EXPECT_EQ(t[1].fsType, "vfat");
    EXPECT_EQ(t[2].source, "server:/export\\x");
    // This format carries no UUID, so the parser leaves the field empty.
    EXPECT_TRUE(t[2].uuid.empty());
}

TEST(Mounts, WatcherThreadsCheckKeepsWhatAListenerThrows)
{
    std::vector<MountEntry> table(1);
    table[0].mountPoint = "/";
    // Injected before the start, so this table is what the watcher compares with later.
    Mounts::inject(table);
    MountWatcher watcher;
    int calls = 0;
    ASSERT_TRUE(watcher.start([&calls](bool, const std::string&) {
        ++calls;
        throw std::runtime_error("listener failed");
    }));
    table.resize(2);
    table[1].mountPoint = "/media/stick";
    Mounts::inject(table);
    EXPECT_FALSE(watcher.checkGuarded());  // the thread's check: the throw ends there
    EXPECT_EQ(calls, 1);
    // The changed table became the new basis although the listener threw; otherwise the same mount
    // would be reported again.
    EXPECT_TRUE(watcher.checkGuarded());  // nothing changed since: nothing to report
    EXPECT_TRUE(watcher.isRunning());
    // The callback refers to the local counter, which is destroyed before the watcher, so the
    // watcher is stopped first.
    watcher.stop();
    Mounts::resetInjection();
}

TEST(Mounts, TheSystemTableListsTheRootFileSystem)
{
    bool root = false;
    // Works on the real table because no injection is active; the tests that inject one undo it at
    // their end.
    for (const auto& e : Mounts::current())
        root = root || e.mountPoint == "/";
    EXPECT_TRUE(root);
}

TEST_F(VolumeTest, ListHoldsHomeAndKnownKindsInMountOrder)
{
    Mounts::inject(baseTable());
    ASSERT_TRUE(VolumeManager::init());
    const auto v = list();
    // The home folder comes first with a fixed identifier, the rest in table order. A name is the
    // last part of the mount point, with "Root" for "/". The cddafs row becomes an audio CD
    // without the optical flag.
    const std::vector<VolumeInfo> expected = {
        {"alice", "4e231f2a-ffb3-4b62-a859-69efdedd66c1", VolumeInfo::eHomeFolder},
        {"Root", "11111111-aaaa", VolumeInfo::eLocalDisk},
        {"efi", "ABCD-1234", VolumeInfo::eLocalDisk},
        {"share", "net-uuid-3", VolumeInfo::eNetworkVolume},
        {"DISC", "2019-01-01-00-00-00-00", VolumeInfo::eOpticalDisc},
        {"DVDRAM", "dvd-uuid", VolumeInfo::eOpticalDisc},
        {"Audio", "cd-uuid", VolumeInfo::eAudioCD},
    };
    ASSERT_EQ(v.size(), expected.size());
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_TRUE(sameInfo(v[i], expected[i])) << i << ": " << v[i].name << " " << v[i].kind;

    VolumeInfo out{"kept", "kept", 5};
    // The count is the first index out of range; a refused call must leave the caller's object as
    // it was.
    EXPECT_FALSE(VolumeManager::getVolumeInfo(VolumeManager::getNumVolumes(), out));
    EXPECT_TRUE(sameInfo(out, VolumeInfo{"kept", "kept", 5}));
}

TEST_F(VolumeTest, CapacityComesFromTheVolumeWithTheSameIdentifier)
{
    auto table = baseTable();
    table.push_back({(m_tmp / "stick").string(), "exfat", "/dev/sdd1", "stick-uuid", false});
    Mounts::inject(table);
    ASSERT_TRUE(VolumeManager::init());
    const auto v = list();
    // The stick was appended to the table, so it is last in the list as well.
    ASSERT_EQ(v.back().name, "stick");
    EXPECT_GT(v.back().getTotalSpaceInBytes(), 0u);
    EXPECT_LE(v.back().getFreeSpaceInBytes(), v.back().getTotalSpaceInBytes());
    // This getter counts in units of 1024 bytes, hence the shift by 10.
    EXPECT_EQ(v.back().getTotalSpace(), v.back().getTotalSpaceInBytes() >> 10);

    ASSERT_EQ(v.front().kind, VolumeInfo::eHomeFolder);
    // No mount carries the identifier of the home folder, so its capacity is 0.
    EXPECT_EQ(v.front().getTotalSpaceInBytes(), 0u);
    EXPECT_EQ(v.front().getFreeSpaceInBytes(), 0u);

    Mounts::inject(baseTable());  // the stick is gone
    // The copy taken earlier now gives 0: the capacity is searched in the current table by
    // identifier at each call, and nothing has to be polled or initialised again.
    EXPECT_EQ(v.back().getTotalSpaceInBytes(), 0u);
    EXPECT_EQ(v.back().getFreeSpace(), 0u);
}

TEST_F(VolumeTest, ListenersAreToldOfMountAndUnmountAndTheListFollows)
{
    Mounts::inject(baseTable());
    DeviceNotification::addListener(&m_rec);  // before init: no effect
    ASSERT_TRUE(DeviceNotification::init());
    ASSERT_TRUE(VolumeManager::init());
    DeviceNotification::addListener(&m_rec);
    const size_t before = list().size();

    auto table = baseTable();
    const std::string stick = (m_tmp / "stick").string();
    table.push_back({stick, "ext4", "/dev/sdd1", "stick-uuid", false});
    Mounts::inject(table);
    // Compares the tables and delivers before it returns, so the event can be checked at once.
    // That there is just one also shows that the registration made before init did not count.
    DeviceNotification::pollOS();
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_EQ(m_rec.events[0], std::make_pair(DeviceNotificationListener::eMounted, stick));
    auto v = list();
    ASSERT_EQ(v.size(), before + 1);
    EXPECT_TRUE(sameInfo(v.back(), VolumeInfo{"stick", "stick-uuid", VolumeInfo::eLocalDisk}));

    Mounts::inject(baseTable());
    // Back to the first table: the missing row is reported as an unmount with the same path, and
    // its entry leaves the list.
    DeviceNotification::pollOS();
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[1], std::make_pair(DeviceNotificationListener::eUnmounted, stick));
    EXPECT_EQ(list().size(), before);

    // Nothing changed: no event.
    DeviceNotification::pollOS();
    EXPECT_EQ(m_rec.events.size(), 2u);
}

TEST_F(VolumeTest, ListenerAddedTwiceIsCalledTwiceAndMayAddListenersWhileCalled)
{
    Mounts::inject(baseTable());
    ASSERT_TRUE(DeviceNotification::init());
    DeviceNotification::addListener(&m_rec);
    DeviceNotification::addListener(&m_rec);
    struct Adder : DeviceNotificationListener {
        Recorder* late = nullptr;
        void onVolumeChanged(eState, const std::string&) override
        {
            if (late != nullptr)
                DeviceNotification::addListener(std::exchange(late, nullptr));
        }
    } adder;
    Recorder late;
    adder.late = &late;
    DeviceNotification::addListener(&adder);
    // Delivered directly, without a change in the table. The loop over the listeners has to cope
    // with a list that grows while it runs.
    DeviceNotification::onVolumeChanged(DeviceNotificationListener::eMounted, "/x");
    EXPECT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(late.events.size(), 1u);  // added during the delivery, called in it
    // Both listeners are locals of this test and must be taken out before they are destroyed; the
    // fixture removes the other one.
    DeviceNotification::removeListener(&adder);
    DeviceNotification::removeListener(&late);
}

TEST_F(VolumeTest, UnmountOfAnUnlistedPathAndMountWithoutUuidChangeNothing)
{
    Mounts::inject(baseTable());
    ASSERT_TRUE(DeviceNotification::init());
    ASSERT_TRUE(VolumeManager::init());
    const size_t before = list().size();
    auto table = baseTable();
    // Without a UUID the new mount gets no entry, though the table did change.
    table.push_back({"/media/alice/Blank", "ext4", "/dev/sde1", "", false});
    Mounts::inject(table);
    DeviceNotification::pollOS();
    EXPECT_EQ(list().size(), before);
    DeviceNotification::onVolumeChanged(DeviceNotificationListener::eUnmounted, "/never/mounted");
    EXPECT_EQ(list().size(), before);
}

TEST_F(VolumeTest, FailingHomeFolderDuringAMountKeepsTheListAndStaysInside)
{
    Mounts::inject(baseTable());
    ASSERT_TRUE(DeviceNotification::init());
    ASSERT_TRUE(VolumeManager::init());
    const auto before = list();
    // One path component of 2000 characters is beyond the usual Linux limit of 255, so looking up
    // the home folder fails with an error instead of just finding nothing.
    setenv("HOME", std::string(2000, 'h').c_str(), 1);
    auto table = baseTable();
    table.push_back({(m_tmp / "stick").string(), "ext4", "/dev/sdd1", "stick-uuid", false});
    Mounts::inject(table);
    // The rebuild of the list fails in here, but the exception must not come out of the poll. The
    // old list stays whole, without the stick.
    DeviceNotification::pollOS();
    EXPECT_EQ(list().size(), before.size());
    // And at start-up the failure reaches the caller.
    VolumeManager::deInit();
    EXPECT_THROW(VolumeManager::init(), std::filesystem::filesystem_error);
    // A failed start must not leave the manager marked as initialised.
    EXPECT_FALSE(VolumeManager::isInitialized());
}
