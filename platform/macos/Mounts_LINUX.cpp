/*
 * Reads the kernel's mount table into entries and turns the difference between two readings into
 * mount and unmount callbacks. Mounts::current() feeds both direct callers and MountWatcher: it
 * returns the injected table if one is set, else it parses the system's table and adds UUID and
 * optical flag where the source is a path that resolves. MountWatcher::start() records the present
 * mount points, then a thread sleeps in poll() and compares again after each signal. stop() wakes
 * that thread through an eventfd, joins it and then closes the eventfd. A check holds m_checkMutex
 * and takes s_injectMutex inside it, so never nest them the other way.
 */
#include "Mounts_LINUX.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "FileStreams_LINUX.h"

namespace ZT::MACOS {

namespace {

std::mutex s_injectMutex;
// Guarded by s_injectMutex. An injected empty table still counts as injected and means that
// nothing is mounted; only a disengaged optional sends current() to the system.
std::optional<std::vector<MountEntry>> s_injected;

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The first digit stops at 3 so that the value fits one byte: \040 gives 0*64 + 4*8 + 0 =
        // 32, a space, and \377 gives 255. A backslash without three such digits after it is
        // copied as it stands.
        if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
            s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The views point into the caller's text, which must outlive them. Runs of spaces produce no empty
// fields.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> f;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            f.push_back(line.substr(start, i - start));
    }
    return f;
}

std::string readFile(const char* path)
{
    // Streamed to the end rather than read by size, because files under /proc report a size of 0.
    InputFileStream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Device path (resolved) -> UUID text, from the udev links.
std::map<std::string, std::string> uuidsByDevice()
{
    std::map<std::string, std::string> m;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/dev/disk/by-uuid", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        // Links are resolved so that the keys compare equal to the canonical device paths in
        // current(). A dangling link is skipped, and when two links lead to one device the first
        // one found stays.
        const auto target = std::filesystem::canonical(it->path(), ec2);
        if (!ec2)
            m.emplace(target.string(), it->path().filename().string());
    }
    return m;
}

// SCSI peripheral type 5 is a CD/DVD drive; a partition is judged by its whole disk.
bool isOpticalDevice(const std::string& source)
{
    const size_t slash = source.rfind('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    std::error_code ec;
    // The class entry is a link into the device tree, where a partition's directory lies inside
    // that of its disk: sda1 resolves to a path ending in sda/sda1, so the parent is the disk.
    std::filesystem::path dev = std::filesystem::canonical(std::filesystem::path("/sys/class/block") / name, ec);
    if (ec)
        return false;
    if (std::filesystem::exists(dev / "partition", ec))
        dev = dev.parent_path();
    std::string type = readFile((dev / "device" / "type").c_str());
    // sysfs ends the value with a newline, which would defeat the comparison below.
    while (!type.empty() && (type.back() == '\n' || type.back() == ' '))
        type.pop_back();
    return type == "5";
}

}  // namespace

std::vector<MountEntry> Mounts::parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::vector<std::string_view> f = splitFields(text.substr(pos, eol - pos));
        pos = eol + 1;
        // id parent major:minor root mount-point options [optional...] - type source super-options
        auto sep = std::find(f.begin(), f.end(), std::string_view("-"));
        // Six fixed fields must stand before the separator, and the separator, type and source
        // must follow. In "36 35 98:0 / /mnt rw - ext4 /dev/sda1 rw" the separator has index 6
        // with four fields from it to the end, so f[4] is /mnt and sep[1] is ext4. Optional fields
        // only move the separator to the right.
        if (f.size() < 6 || sep == f.end() || sep - f.begin() < 6 || f.end() - sep < 3)
            continue;
        MountEntry e;
        e.mountPoint = unescape(f[4]);
        e.fsType = unescape(sep[1]);
        e.source = unescape(sep[2]);
        if (e.mountPoint.empty() || e.mountPoint[0] != '/')
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<MountEntry> Mounts::current()
{
    {
        std::lock_guard<std::mutex> lock(s_injectMutex);
        // An injected table is returned as it was given, with no UUID or optical lookup.
        if (s_injected)
            return *s_injected;
    }
    std::vector<MountEntry> table = parseMountInfo(readFile("/proc/self/mountinfo"));
    const auto uuids = uuidsByDevice();
    for (MountEntry& e : table) {
        // File systems without a device, such as proc or tmpfs, give a plain name here and keep an
        // empty UUID.
        if (e.source.empty() || e.source[0] != '/')
            continue;
        std::error_code ec;
        const auto dev = std::filesystem::canonical(e.source, ec);
        if (ec)
            continue;
        auto it = uuids.find(dev.string());
        if (it != uuids.end())
            e.uuid = it->second;
        e.optical = isOpticalDevice(dev.string());
    }
    return table;
}

void Mounts::inject(std::vector<MountEntry> table)
{
    std::lock_guard<std::mutex> lock(s_injectMutex);
    s_injected = std::move(table);
}

void Mounts::resetInjection()
{
    std::lock_guard<std::mutex> lock(s_injectMutex);
    s_injected.reset();
}

bool Mounts::capacity(const std::string& mountPoint, uint64_t& totalBytes, uint64_t& availableBytes)
{
    struct statvfs st {};
    if (mountPoint.empty() || statvfs(mountPoint.c_str(), &st) != 0)
        return false;
    // f_blocks and f_bavail count units of f_frsize, so 1000 blocks of 4096 give 4096000 bytes.
    // The outputs are written only on success.
    totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    availableBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return true;
}

MountWatcher::~MountWatcher()
{
    // Destroying a std::thread that is still joinable would end the process.
    stop();
}

bool MountWatcher::start(Callback callback)
{
    if (m_bRunning)
        return false;
    {
        // The starting point is stored before the thread exists, so its first check has something
        // to compare with and does not report the mounts already there.
        std::lock_guard<std::mutex> lock(m_checkMutex);
        m_callback = std::move(callback);
        m_lastMountPoints.clear();
        for (const MountEntry& e : Mounts::current())
            m_lastMountPoints.push_back(e.mountPoint);
    }
    m_bRunning = true;
    const int mountFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (mountFd < 0 || stopFd < 0) {
        // No change signal: check() driven by the caller still works.
        if (mountFd >= 0)
            ::close(mountFd);
        if (stopFd >= 0)
            ::close(stopFd);
        return true;
    }
    m_iStopFd = stopFd;
    try {
        // The thread owns mountFd and closes it when run() ends; stopFd stays with the object,
        // because stop() has to write to it.
        m_thread = std::thread([this, mountFd, stopFd] { run(mountFd, stopFd); });
    } catch (...) {
        // No thread to be had: as without a change signal, check() driven by the caller works.
        ::close(mountFd);
        ::close(stopFd);
        m_iStopFd = -1;
    }
    return true;
}

void MountWatcher::stop()
{
    // Joined before m_checkMutex is taken: the thread may be inside check() waiting for that
    // mutex, and holding it here would deadlock.
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // An eventfd takes exactly eight bytes; the nonzero count makes it readable and ends the
        // poll in run().
        [[maybe_unused]] ssize_t n = ::write(m_iStopFd, &one, sizeof(one));
        m_thread.join();
    }
    if (m_iStopFd >= 0) {
        ::close(m_iStopFd);
        m_iStopFd = -1;
    }
    std::lock_guard<std::mutex> lock(m_checkMutex);
    m_callback = nullptr;
    m_bRunning = false;
}

void MountWatcher::run(int mountFd, int stopFd)
{
    char buf[4096];
    for (;;) {
        // The mount table signals a change as an exceptional condition. POLLIN is not requested
        // for it, since the file is readable at any time and poll() would return at once. POLLERR
        // is reported without being asked for.
        pollfd fds[2] = {{mountFd, POLLPRI, 0}, {stopFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        // The stop signal is looked at first, so a change that arrives together with it is not
        // reported.
        if (r < 0 || (fds[1].revents & POLLIN) != 0)
            break;
        if ((fds[0].revents & (POLLPRI | POLLERR)) != 0) {
            // Reading the file to its end re-arms the change signal.
            ::lseek(mountFd, 0, SEEK_SET);
            while (::read(mountFd, buf, sizeof(buf)) > 0) {
            }
            checkGuarded();
        }
    }
    ::close(mountFd);
}

bool MountWatcher::checkGuarded() noexcept
{
    try {
        check();
        return true;
    } catch (...) {
        // This thread runs in every host process: a failed check (a throwing listener, no
        // memory) is dropped here; the next change is checked afresh.
        return false;
    }
}

void MountWatcher::check()
{
    // Held while the callbacks run, so a callback must not call check() itself: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(m_checkMutex);
    std::vector<std::string> now;
    for (const MountEntry& e : Mounts::current())
        now.push_back(e.mountPoint);
    std::vector<std::string> before = m_lastMountPoints;
    // The new state is stored before any callback runs. If one throws, the changes of this check
    // that were not yet reported are not reported later.
    m_lastMountPoints = now;
    if (!m_callback)
        return;
    // Unmounts first (in the old order), then mounts (in mount order); a mount point listed
    // several times counts as often as it is listed.
    std::vector<std::string> rest = now;
    // Each match uses up one listing. With /a, /b, /b before and /b, /c now, this loop reports /a
    // and one /b as gone, and the next loop reports /c as new.
    for (const std::string& p : before) {
        auto it = std::find(rest.begin(), rest.end(), p);
        if (it != rest.end())
            rest.erase(it);
        else
            m_callback(false, p);
    }
    std::vector<std::string> old = before;
    for (const std::string& p : now) {
        auto it = std::find(old.begin(), old.end(), p);
        if (it != old.end())
            old.erase(it);
        else
            m_callback(true, p);
    }
}

}  // namespace ZT::MACOS
