#pragma once
// The two folders in which presets are searched: the factory preset folder (the maker's folder
// in one of the system's application data folders, then the system product name) and the user
// preset folder (the maker's folder in the user's documents, or the shared user-content folder,
// then the product name). Set once by the framework's start-up on the main thread, read
// afterwards. A bundle carries its own factory presets in Contents/Resources/Presets; they are
// read when no system folder holds presets of the product, so a bundle copied alone into a
// host's folder still has them.
#include <filesystem>
#include <functional>
#include <string>

namespace ZT::EFK::DB {

class LocationManager {
public:
    // Always true.
    static bool init(const std::string& userDirName, const std::string& factoryDirName,
                     bool useSharedUserPresetLocation);

    // True when a folder holds a factory preset the product lists (a file the factory scan reads
    // and that loads as a preset of this product).
    using FactoryFolderCheck = std::function<bool(const std::filesystem::path& folder)>;

    // The first system folder that holds factory presets of the product (by the process-wide
    // preset database's check), looked for below every system data folder in order; else the
    // Presets folder of the bundle that holds this code when it holds them; else the first
    // system folder. True when something exists at `out`; file-system errors count as absence.
    // Nothing is ever written to the bundle.
    static bool getFactoryPresetLocation(std::filesystem::path& out);
    // As above with the bundle's Presets folder (empty: no bundle) and the check given.
    static bool findFactoryPresetLocation(std::filesystem::path& out, const std::filesystem::path& bundlePresets,
                                          const FactoryFolderCheck& holdsFactoryPresets);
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
