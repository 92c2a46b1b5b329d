#include "LocationManager_EFK.h"

#include <system_error>

#include "CurrentDSOHandle_GP.h"
#include "Filesystem_FS.h"

namespace ZT::EFK::DB {

namespace {

bool existsQuietly(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec) && !ec;
}

// An empty folder is what an uninstaller leaves behind: it holds no presets.
bool holdsSomething(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec)) return existsQuietly(p);
    return std::filesystem::directory_iterator(p, ec) != std::filesystem::directory_iterator();
}

}  // namespace

bool LocationManager::init(const std::string& userDirName, const std::string& factoryDirName,
                           bool useSharedUserPresetLocation) {
    s_aUserDirName = userDirName;
    s_aFactoryDirName = factoryDirName;
    s_useSharedUserPresetLocation = useSharedUserPresetLocation;
    return true;
}

bool LocationManager::getFactoryPresetLocation(std::filesystem::path& out) {
    return findFactoryPresetLocation(out, getBundleFactoryPresetLocation());
}

bool LocationManager::findFactoryPresetLocation(std::filesystem::path& out,
                                               const std::filesystem::path& bundlePresets) {
    std::filesystem::path system;
    try {
        system = zt::filesystem::system_data_zt_dir() / s_aFactoryDirName;
    } catch (const std::exception&) {
        system.clear();
    }
    if (!system.empty() && holdsSomething(system)) {
        out = system;
        return true;
    }
    if (!bundlePresets.empty() && holdsSomething(bundlePresets)) {
        out = bundlePresets;
        return true;
    }
    if (system.empty()) return false;
    out = system;
    return existsQuietly(out);
}

const std::filesystem::path& LocationManager::getBundleFactoryPresetLocation() {
    static const std::filesystem::path s_folder = [] {
        ZT::MACOS::Bundle* bundle = ZT::GP::resolveCurrentDSOHandle();
        if (!bundle) return std::filesystem::path();
        std::filesystem::path folder = std::filesystem::path(bundle->resourcesPath()) / "Presets";
        bundle->release();
        return folder;
    }();
    return s_folder;
}

bool LocationManager::getUserPresetLocation(std::filesystem::path& out, bool create) {
    try {
        const std::filesystem::path base =
            s_useSharedUserPresetLocation ? zt::filesystem::user_presets_dir() : zt::filesystem::user_documents_zt_dir();
        out = base / s_aUserDirName;
    } catch (const std::exception&) {
        return false;
    }
    if (!existsQuietly(out) && create) {
        // On a fresh account the parent folders are missing too.
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
    }
    // Presets are written into it: a file of that name is no folder.
    std::error_code ec;
    return std::filesystem::is_directory(out, ec);
}

}  // namespace ZT::EFK::DB
