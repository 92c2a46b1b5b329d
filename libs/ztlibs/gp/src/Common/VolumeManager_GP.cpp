/*
 * Keeps a process-wide list of the volumes a user can reach: the home folder first, then the
 * mounts whose file-system type is recognised. init fills the list through rescanInternal and then
 * registers the notification helper, which checks each event against the current mount table and
 * passes it to onVolumeChange. A mount rebuilds the list and an unmount takes one entry out.
 * Volumes and their mount paths sit in two vectors with matching indices, guarded by
 * volumeInfoMutex. Capacity is not part of the list; it is looked up by identifier in the mount
 * table when asked for.
 */
#include "VolumeManager_GP.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CFURL_LINUX.h"
#include "Mounts_LINUX.h"

namespace ZT::GP {

// Held for each read or change of s_collVolumeInfos and s_collMountPaths, so that a reader cannot
// see one updated without the other.
std::recursive_mutex volumeInfoMutex;
DeviceNotificationHelper VolumeManager::s_aDeviceNotificationHelper;

namespace {

constexpr size_t kMaxHomePath = 1024;

// The home folder as given by HOME (tests redirect it), else the password database.
std::filesystem::path homeFolder()
{
    // An empty HOME counts as unset. getenv and getpwuid both return memory they own, so the text
    // is copied into the path on return. The length limit applies to either source: 1023
    // characters pass, 1024 throw.
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || std::strlen(home) >= kMaxHomePath)
        throw std::filesystem::filesystem_error("Home folder cannot be inferred",
                                                std::make_error_code(std::errc::invalid_argument));
    return std::filesystem::path(home);
}

// Kinds by file-system type; 0: not listed. Local types are judged optical by their medium.
int32_t kindOf(const ZT::MACOS::MountEntry& e)
{
    // Types are compared as whole strings. An ext4 mount gives eLocalDisk, or eOpticalDisc when
    // its medium is optical; tmpfs is in none of the lists, gives 0, and rescanInternal then
    // leaves it out.
    static const char* const kLocal[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "hfs", "hfsplus",
                                         "ufs", "vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "apfs"};
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afpfs"};
    static const char* const kOptical[] = {"iso9660", "udf"};
    for (const char* t : kLocal)
        if (e.fsType == t)
            return e.optical ? VolumeInfo::eOpticalDisc : VolumeInfo::eLocalDisk;
    for (const char* t : kNetwork)
        if (e.fsType == t)
            return VolumeInfo::eNetworkVolume;
    for (const char* t : kOptical)
        if (e.fsType == t)
            return VolumeInfo::eOpticalDisc;
    if (e.fsType == "cddafs")
        return VolumeInfo::eAudioCD;
    return 0;
}

bool startsWith(const std::string& s, const char* prefix)
{
    // With a start position of 0, rfind can match at index 0 only, so the rest of the string is
    // not searched.
    return s.rfind(prefix, 0) == 0;
}

// The display name: the root file system takes the name its file paths use; any other volume
// the last component of its mount point.
std::string displayName(const std::string& mountPoint)
{
    if (mountPoint == "/")
        return ZT::MACOS::rootVolumeName();
    // Trailing slashes go first, or the last component would be empty: "/media/disk/" becomes
    // "/media/disk" and gives "disk". Without any slash, npos + 1 wraps to 0 and the whole text is
    // returned.
    std::string p = mountPoint;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p.substr(p.rfind('/') + 1);
}

// Name and identifier of a listed mount; false when either is unknown.
bool describe(const ZT::MACOS::MountEntry& e, std::string& name, std::string& identifier)
{
    std::string n = displayName(e.mountPoint);
    if (n.empty() || e.uuid.empty())
        return false;
    // The outputs are written after both checks have passed, so a false result leaves the caller's
    // strings as they were.
    name = std::move(n);
    identifier = e.uuid;
    return true;
}

// Finds the volume by UUID rather than by path, so a VolumeInfo copied out earlier still works
// after the volume is mounted elsewhere. The first mount with that UUID decides the result.
bool capacityOf(const std::string& identifier, uint64_t& total, uint64_t& available)
{
    if (identifier.empty())
        return false;
    for (const auto& e : ZT::MACOS::Mounts::current())
        if (e.uuid == identifier)
            return ZT::MACOS::Mounts::capacity(e.mountPoint, total, available);
    return false;
}

}  // namespace

uint64_t VolumeInfo::getTotalSpaceInBytes() const
{
    uint64_t total = 0, available = 0;
    if (kind == eHomeFolder || !capacityOf(identifier, total, available))
        return 0;
    return total;
}

uint64_t VolumeInfo::getFreeSpaceInBytes() const
{
    uint64_t total = 0, available = 0;
    if (kind == eHomeFolder || !capacityOf(identifier, total, available))
        return 0;
    return available;
}

void DeviceNotificationHelper::onVolumeChanged(eState state, const std::string& mountPath)
{
    // Nothing may escape into the watcher: a failing home-folder look-up keeps the old list.
    try {
        std::string name, identifier;
        // The event is compared with the mount table as it is now. A mount whose path is already
        // gone, or an unmount whose path is in use again, is dropped because state and table
        // disagree.
        const bool found = VolumeManager::findVolumeWithURL(mountPath, name, identifier);
        if (state == eMounted && found)
            VolumeManager::onVolumeChange(eVolumeMounted, VolumeInfo{name, identifier, 0}, mountPath);
        else if (state == eUnmounted && !found)
            VolumeManager::onVolumeChange(eVolumeUnmounted, VolumeInfo{}, mountPath);
    } catch (...) {
    }
}

bool VolumeManager::init()
{
    {
        std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
        // Set before the scan and taken back if the scan throws, so a failed start leaves the
        // manager uninitialised. The exception goes on to the caller and no listener is
        // registered.
        s_bInit = true;
        try {
            rescanInternal();
        } catch (...) {
            s_bInit = false;
            throw;
        }
    }
    // Outside volumeInfoMutex: deliveries take the listener mutex first, then this one.
    DeviceNotification::addListener(&s_aDeviceNotificationHelper);
    return true;
}

void VolumeManager::deInit()
{
    if (!s_bInit)
        return;
    // The listener is removed before volumeInfoMutex is taken, which keeps the lock order
    // described in init. A change that still arrives after the lists are cleared finds s_bInit
    // false and does nothing.
    if (DeviceNotification::isInitialized())
        DeviceNotification::removeListener(&s_aDeviceNotificationHelper);
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    s_collVolumeInfos.clear();
    s_collMountPaths.clear();
    s_bInit = false;
}

void VolumeManager::rescanInternal()
{
    // The new lists are built in locals and moved into place at the end. If homeFolder or the
    // mount query throws, the old lists remain intact.
    std::vector<VolumeInfo> infos;
    std::vector<std::string> paths;
    const std::filesystem::path home = homeFolder();
    std::error_code ec;
    // The error_code overload makes an unreadable or missing home folder a plain false, so it is
    // left out of the list instead of stopping the scan.
    if (std::filesystem::is_directory(home, ec)) {
        infos.push_back({home.filename().string(), kHomeFolderIdentifier, VolumeInfo::eHomeFolder});
        paths.push_back(home.string());
    }
    const auto table = ZT::MACOS::Mounts::current();
    for (const auto& e : table) {
        if (startsWith(e.mountPoint, "/Network") || startsWith(e.mountPoint, "/automount"))
            continue;
        const int32_t kind = kindOf(e);
        if (kind == 0)
            continue;
        std::string name, identifier;
        if (!describe(e, name, identifier))
            continue;
        infos.push_back({name, identifier, kind});
        paths.push_back(e.mountPoint);
    }
    s_collVolumeInfos = std::move(infos);
    s_collMountPaths = std::move(paths);
}

void VolumeManager::onVolumeChange(eVolumeChange change, const VolumeInfo&, const std::string& mountPath)
{
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    if (!s_bInit)
        return;
    if (change == eVolumeMounted) {
        rescanInternal();
        return;
    }
    // The kind test matters when a volume is mounted right at the home folder: both entries then
    // have the same path, and the home entry comes first. The two erase calls must use the same
    // index, or every later entry would be paired with the wrong path.
    for (size_t i = 0; i < s_collMountPaths.size(); ++i)
        if (s_collMountPaths[i] == mountPath && s_collVolumeInfos[i].kind != VolumeInfo::eHomeFolder) {
            s_collMountPaths.erase(s_collMountPaths.begin() + static_cast<std::ptrdiff_t>(i));
            s_collVolumeInfos.erase(s_collVolumeInfos.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool VolumeManager::findVolumeWithURL(const std::string& mountPath, std::string& name, std::string& identifier)
{
    // The last mount at a path is the one that is visible there.
    const auto table = ZT::MACOS::Mounts::current();
    // The search stops at this mount even when it has no name or UUID; it does not fall back to an
    // earlier mount hidden beneath it.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->mountPoint == mountPath)
            return describe(*it, name, identifier);
    return false;
}

uint32_t VolumeManager::getNumVolumes()
{
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    return static_cast<uint32_t>(s_collVolumeInfos.size());
}

bool VolumeManager::getVolumeInfo(uint32_t index, VolumeInfo& out)
{
    std::lock_guard<std::recursive_mutex> lock(volumeInfoMutex);
    if (index >= s_collVolumeInfos.size())
        return false;
    // Copied while the lock is held, so the caller can go on using the entry after the list
    // changes.
    out = s_collVolumeInfos[index];
    return true;
}

}  // namespace ZT::GP
