/*
 * Turns each folder question into one platform search and hands back the answer as a path.
 * platformFolders runs the search and throws on an empty answer, platformFolder takes its first
 * entry, and the public functions differ in the directory and domain they pass. The functions
 * ending in zt_dir and user_presets_dir append fixed names to those results, so a failed search
 * reaches their callers as the same exception.
 */
#include <system_error>

#include "Filesystem_FS.h"
#include "StandardFolders_LINUX.h"

namespace zt::filesystem {

// Both pointers are const, so they get external linkage only from the extern declarations in the
// included header.
const char* const kMakerFolderName = "Velmora Audioworks";
const char* const kUserPresetsFolderName = "User Content";

namespace {

constexpr std::size_t kHomeBufferSize = 1024;

std::vector<path> platformFolders(ZT::MACOS::eSearchPathDirectory directory, unsigned domainMask) {
    const auto folders = ZT::MACOS::searchPathForDirectoriesInDomains(directory, domainMask);
    if (folders.empty())
        throw std::filesystem::filesystem_error("Error retrieving directory", std::error_code(0, std::system_category()));
    return std::vector<path>(folders.begin(), folders.end());
}

path platformFolder(ZT::MACOS::eSearchPathDirectory directory, unsigned domainMask) {
    // front() needs at least one element, which the throw in platformFolders guarantees.
    return platformFolders(directory, domainMask).front();
}

}  // namespace

path home_dir() {
    const std::string home = ZT::MACOS::homeDirectory();
    // The longest home path accepted is 1023 bytes; one of 1024 is refused like an empty one.
    if (home.empty() || home.size() >= kHomeBufferSize)
        throw std::filesystem::filesystem_error("Home folder cannot be inferred",
                                                std::error_code(0, std::system_category()));
    return path(home);
}

path user_data_dir() {
    return platformFolder(ZT::MACOS::eNSApplicationSupportDirectory, ZT::MACOS::eNSUserDomainMask);
}

path system_data_dir() {
    return platformFolder(ZT::MACOS::eNSApplicationSupportDirectory, ZT::MACOS::eNSSystemDomainMask);
}

std::vector<path> system_data_dirs() {
    return platformFolders(ZT::MACOS::eNSApplicationSupportDirectory, ZT::MACOS::eNSSystemDomainMask);
}

path user_documents_dir() {
    return platformFolder(ZT::MACOS::eNSDocumentDirectory, ZT::MACOS::eNSUserDomainMask);
}

path user_music_dir() {
    return platformFolder(ZT::MACOS::eNSMusicDirectory, ZT::MACOS::eNSUserDomainMask);
}

path user_pictures_dir() {
    return platformFolder(ZT::MACOS::eNSPicturesDirectory, ZT::MACOS::eNSUserDomainMask);
}

path system_data_zt_dir() {
    return system_data_dir() / kMakerFolderName;
}

path user_documents_zt_dir() {
    return user_documents_dir() / kMakerFolderName;
}

path user_presets_dir() {
    return user_documents_zt_dir() / kUserPresetsFolderName;
}

const std::string& to_utf8_string(const path& p) {
    // The reference points into p, so it must not outlive the path passed in.
    return p.native();
}

path from_utf8_string(const std::string& text) {
    return path(text);
}

}  // namespace zt::filesystem
