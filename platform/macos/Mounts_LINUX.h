#pragma once
// Stand-in for the system's list of mounted volumes and its mount and unmount notifications:
// the mount table comes from /proc/self/mountinfo (tests may inject one), UUIDs from
// /dev/disk/by-uuid, the optical-medium test from /sys/class/block and capacities from statvfs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ZT::MACOS {

struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;  // the mounted-from name, e.g. /dev/sda1
    std::string uuid;    // file-system UUID text; empty when the system gives none
    bool optical = false;  // the whole medium is a CD or DVD
};

class Mounts {
public:
    // Lines that do not have the mountinfo layout are skipped; octal escapes are decoded.
    // UUID and optical flag are left empty.
    static std::vector<MountEntry> parseMountInfo(std::string_view text);
    // The injected table when there is one, else the system's (in mount order).
    static std::vector<MountEntry> current();
    // Tests: the table current() answers until resetInjection().
    static void inject(std::vector<MountEntry> table);
    static void resetInjection();
    // statvfs of the mount point: total bytes and bytes available to the user; false on failure.
    static bool capacity(const std::string& mountPoint, uint64_t& totalBytes, uint64_t& availableBytes);
};

// Reports mount points that appeared (mounted true) or disappeared since the last check. A
// thread waits for the kernel's change signal on /proc/self/mountinfo and checks; check() may
// also be driven directly. Callbacks run on the thread that checks, one check at a time.
class MountWatcher {
public:
    using Callback = std::function<void(bool mounted, const std::string& mountPoint)>;

    MountWatcher() = default;
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Takes the current table as the starting point. False (and nothing runs) when already started.
    bool start(Callback callback);
    // Ends the thread; must not be called from a callback.
    void stop();
    void check();
    // check() as the watcher thread runs it: whatever it throws stays here (false).
    bool checkGuarded() noexcept;
    bool isRunning() const { return m_bRunning; }

private:
    void run(int mountFd, int stopFd);

    std::mutex m_checkMutex;
    std::vector<std::string> m_lastMountPoints;
    Callback m_callback;
    std::thread m_thread;
    int m_iStopFd = -1;
    std::atomic<bool> m_bRunning{false};
};

}  // namespace ZT::MACOS
