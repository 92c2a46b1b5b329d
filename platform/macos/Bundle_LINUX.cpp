/*
 * Finds a bundle's folders from the path of its module and looks up files in them. The paths are
 * worked out once, in the constructor; the lookups then ask the file system on each call.
 */
#include "Bundle_LINUX.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace ZT::MACOS {

namespace fs = std::filesystem;

Bundle* Bundle::createForAddress(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    return createForModulePath(info.dli_fname);
}

Bundle* Bundle::createForModulePath(const std::string& modulePath)
{
    std::error_code ec;
    // Resolves links, so the folders are those around the real file, and fails when the file does
    // not exist.
    fs::path p = fs::canonical(fs::path(modulePath), ec);
    if (ec)
        return nullptr;
    return new Bundle(p.string());
}

Bundle::Bundle(std::string modulePath) : m_modulePath(std::move(modulePath))
{
    const fs::path module(m_modulePath);
    const fs::path archFolder = module.parent_path();
    const fs::path contents = archFolder.parent_path();
    // /p/N.ext/Contents/x86_64-linux/N.so gives the bundle /p/N.ext; /p/test gives /p.
    if (contents.filename() == "Contents") {
        m_bundlePath = contents.parent_path().string();
        m_resourcesPath = (contents / "Resources").string();
        m_helpersPath = (contents / "Helpers").string();
    } else {
        m_bundlePath = archFolder.string();
        m_resourcesPath = (archFolder / "Resources").string();
        m_helpersPath = (archFolder / "Helpers").string();
    }
}

void Bundle::retain()
{
    // Relaxed is enough: the caller already holds a reference, so the count cannot reach zero
    // meanwhile.
    m_iRefCount.fetch_add(1, std::memory_order_relaxed);
}

void Bundle::release()
{
    // Acquire and release order make the other threads' last uses happen before the delete.
    if (m_iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::string Bundle::findResource(const std::string& name, const std::string& type,
                                 const std::string& subFolder) const
{
    fs::path p(m_resourcesPath);
    if (!subFolder.empty())
        p /= subFolder;
    p /= type.empty() ? name : name + "." + type;
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? p.string() : std::string();
}

std::string Bundle::findHelper(const std::string& name) const
{
    const fs::path p = fs::path(m_helpersPath) / name;
    std::error_code ec;
    return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0 ? p.string() : std::string();
}

}  // namespace ZT::MACOS
