#pragma once
// Bundles under test read and write the user's folders: point them all below a temporary root
// (created here, removed by the caller), and the system data folder at the build tree's, where
// the build installed the factory presets.
#include <stdlib.h>

#include <filesystem>

namespace ZT::TOOLS::TEST {

inline void useUserFoldersBelow(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "home");
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (root / "home/Documents").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    ::setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
}

}  // namespace ZT::TOOLS::TEST
