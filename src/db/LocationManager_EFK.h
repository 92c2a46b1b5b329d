#pragma once
// The two folders in which presets are searched: the factory preset folder (the maker's folder
// in the system's application data, then the system product name) and the user preset folder
// (the maker's folder in the user's documents, or the shared user-content folder, then the
// product name). Set once by the framework's start-up on the main thread, read afterwards.
#include <filesystem>
#include <string>

namespace ZT::EFK::DB {

class LocationManager {
public:
    // Always true.
    static bool init(const std::string& userDirName, const std::string& factoryDirName,
                     bool useSharedUserPresetLocation);

    // True when something exists at `out`; file-system errors count as absence.
    static bool getFactoryPresetLocation(std::filesystem::path& out);
    // With `create`, a missing folder is made, with any missing folders above it.
    // True when `out` is a folder afterwards.
    static bool getUserPresetLocation(std::filesystem::path& out, bool create);

    static inline std::string s_aUserDirName;
    static inline std::string s_aFactoryDirName;
    static inline bool s_useSharedUserPresetLocation = false;
};

}  // namespace ZT::EFK::DB
