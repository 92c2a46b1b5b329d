#pragma once
// Bundles under test read and write the user's folders: point them all below a temporary root
// (created here, removed by the caller), and the system data folder at the build tree's, where
// the build installed the factory presets.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ZT::TOOLS::TEST {

inline void useUserFoldersBelow(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "home");
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (root / "home/Documents").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    ::setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
}

// A root named for the suite and this process below the temporary folder, with the user's
// folders in it and their documents folder made.
inline std::filesystem::path makeTemporaryUserRoot(const std::string& prefix) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    useUserFoldersBelow(root);
    std::filesystem::create_directories(root / "home/Documents");
    return root;
}

inline void removeTemporaryRoot(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace ZT::TOOLS::TEST
