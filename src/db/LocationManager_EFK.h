#pragma once
// The two folders in which presets are searched: the factory preset folder (the maker's folder
// in one of the system's application data folders, then the system product name) and the user
// preset folder (the maker's folder in the user's documents, or the shared user-content folder,
// then the product name). Set once by the framework's start-up on the main thread, read
// afterwards. A bundle carries its own factory presets in Contents/Resources/Presets; they are
// read when no system folder holds presets, so a bundle copied alone into a host's folder still
// has them.
#include <filesystem>
#include <string>

namespace ZT::EFK::DB {

class LocationManager {
public:
    // Always true.
    static bool init(const std::string& userDirName, const std::string& factoryDirName,
                     bool useSharedUserPresetLocation);

    // The first system folder that holds a preset file (one with the preset extension, at any
    // depth, not hidden), looked for below every system data folder in order; else the Presets
    // folder of the bundle that holds this code when it holds one; else the first system folder.
    // True when something exists at `out`; file-system errors count as absence. Nothing is ever
    // written to the bundle.
    static bool getFactoryPresetLocation(std::filesystem::path& out);
    // As above with the bundle's Presets folder given (empty: no bundle).
    static bool findFactoryPresetLocation(std::filesystem::path& out, const std::filesystem::path& bundlePresets);
    // Contents/Resources/Presets of the loaded bundle that holds this code; empty when the module
    // cannot be found. Found once from the module's own path, never from the working directory.
    static const std::filesystem::path& getBundleFactoryPresetLocation();
    // With `create`, a missing folder is made, with any missing folders above it.
    // True when `out` is a folder afterwards.
    static bool getUserPresetLocation(std::filesystem::path& out, bool create);

    static inline std::string s_aUserDirName;
    static inline std::string s_aFactoryDirName;
    static inline bool s_useSharedUserPresetLocation = false;
};

}  // namespace ZT::EFK::DB
