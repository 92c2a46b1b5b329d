#include "JsonFile_URET.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "AtomicFile_LINUX.h"
#include "DebugTrace_GP.h"
#include "FileLock_GP.h"
#include "FileStreams_LINUX.h"
#include "Json_URET.h"

namespace zt::uret {

web::json::value readJsonFromFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found)
        throw std::invalid_argument("file: " + path.string() + " does not exist.");
    ZT::MACOS::InputFileStream in(path);
    return readJson(in);
}

void writeJsonToFile(const std::filesystem::path& path, const web::json::value& value) {
    if (!path.has_root_directory()) throw std::invalid_argument(path.string() + " is not a valid filename.");
    writeJsonTextToFile(path, value.serialize());
}

void writeJsonTextToFile(const std::filesystem::path& path, const std::string& text) {
    if (!path.has_root_directory()) throw std::invalid_argument(path.string() + " is not a valid filename.");
    // Replaced atomically, not waited for on the disk: the cache is written as a host closes or
    // quits, which a busy disk must not hold up, and a write lost with the machine loses no
    // user's data.
    if (!ZT::MACOS::writeFileAtomically(path.string(), text, ZT::MACOS::eNoSync))
        throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
}

CacheFileLock::CacheFileLock(const std::filesystem::path& cacheFile, std::chrono::milliseconds wait) {
    std::filesystem::path lockPath = cacheFile;
    lockPath += ".lock";
    // Never through a link that another program put at the name. The folder is the plug-in's
    // own: the link goes, or no start would ever restore the cache again.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0 && errno == ELOOP && ::unlink(lockPath.c_str()) == 0) {
        ZT::GP::DebugTrace::printLine("+ZT.uret", "link at usage cache lock " + lockPath.string() + " removed");
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (m_fd < 0 && errno != ELOOP) m_fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (zt::filesystem::try_lock_file({nullptr, m_fd})) {
            m_bLocked = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

CacheFileLock::~CacheFileLock() {
    if (m_bLocked) zt::filesystem::unlock_file({nullptr, m_fd});
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace zt::uret
