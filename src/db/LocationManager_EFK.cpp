/*
 * Works out the preset folders from two directory names and a flag that init stores in static
 * members, so init has to run before either look-up. The factory look-up builds candidates from
 * the system data folders, puts each to the caller's check, then the bundle's folder, and falls
 * back to the first candidate. The user look-up joins one base folder with the user name and can
 * create the result.
 */
#include "LocationManager_EFK.h"

#include <system_error>
#include <vector>

#include "CurrentDSOHandle_GP.h"
#include "Filesystem_FS.h"
#include "PresetDatabase_EFK.h"

namespace ZT::EFK::DB {

namespace {

namespace fs = std::filesystem;

bool existsQuietly(const fs::path& p) {
    // The error_code overload keeps fs::exists from throwing; a path whose status cannot be read
    // counts as missing.
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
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
    return findFactoryPresetLocation(out, getBundleFactoryPresetLocation(), [](const fs::path& folder) {
        return PresetDatabase::getDatabase().holdsFactoryPresets(folder);
    });
}

bool LocationManager::findFactoryPresetLocation(std::filesystem::path& out, const std::filesystem::path& bundlePresets,
                                               const FactoryFolderCheck& holdsFactoryPresets) {
    std::vector<fs::path> system;
    try {
        for (const fs::path& dir : zt::filesystem::system_data_dirs())
            system.push_back(dir / zt::filesystem::kMakerFolderName / s_aFactoryDirName);
    } catch (const std::exception&) {
        // Candidates gathered before the exception go as well, so only the bundle's folder is left
        // to try.
        system.clear();
    }
    // A folder holding only leftovers, junk or another product's presets is passed over: it
    // would hide the presets of the folders after it and list none of its own.
    for (const fs::path& folder : system) {
        if (holdsFactoryPresets && holdsFactoryPresets(folder)) {
            out = folder;
            return true;
        }
    }
    if (!bundlePresets.empty() && holdsFactoryPresets && holdsFactoryPresets(bundlePresets)) {
        out = bundlePresets;
        return true;
    }
    // Nothing passed the check. With system folders A and B, out becomes A and the result tells
    // whether A exists; with no system folder, out stays as it was.
    if (system.empty()) return false;
    out = system.front();
    return existsQuietly(out);
}

const std::filesystem::path& LocationManager::getBundleFactoryPresetLocation() {
    static const std::filesystem::path s_folder = [] {
        ZT::MACOS::Bundle* bundle = ZT::GP::resolveCurrentDSOHandle();
        if (!bundle) return std::filesystem::path();
        std::filesystem::path folder = std::filesystem::path(bundle->resourcesPath()) / "Presets";
        // folder holds its own copy of the path, so the bundle can be released before returning.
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
        // The error is not looked at, because the is_directory test below decides the result
        // either way.
        std::filesystem::create_directories(out, ec);
    }
    // Presets are written into it: a file of that name is no folder.
    std::error_code ec;
    return std::filesystem::is_directory(out, ec);
}

}  // namespace ZT::EFK::DB
