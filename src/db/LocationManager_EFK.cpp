#include "LocationManager_EFK.h"

#include <system_error>

#include "Filesystem_FS.h"

namespace ZT::EFK::DB {

namespace {

bool existsQuietly(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec) && !ec;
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
    try {
        out = zt::filesystem::system_data_zt_dir() / s_aFactoryDirName;
    } catch (const std::exception&) {
        return false;
    }
    return existsQuietly(out);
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
