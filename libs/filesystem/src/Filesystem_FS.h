#pragma once
// Standard folders, the maker's folders below them, path text and bundle versions. Paths hold
// UTF-8 POSIX text. The folder functions ask the platform anew on every call, create nothing
// and throw std::filesystem::filesystem_error when a folder cannot be told. The whole-file
// locks of this namespace live in the general-purpose library (FileLock_GP.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileLock_GP.h"

namespace zt::filesystem {

using path = std::filesystem::path;

extern const char* const kMakerFolderName;        // "Velmora Audioworks"
extern const char* const kUserPresetsFolderName;  // "User Content"

path home_dir();
path user_data_dir();
path system_data_dir();
// Every computer-wide data folder, most important first; system_data_dir() is the first.
std::vector<path> system_data_dirs();
path user_documents_dir();
path user_music_dir();
path user_pictures_dir();
path system_data_zt_dir();
path user_documents_zt_dir();
path user_presets_dir();

// The path's own text (UTF-8 here), and a path of UTF-8 text unchanged.
const std::string& to_utf8_string(const path& p);
path from_utf8_string(const std::string& text);

// The version of the bundle at the path, packed a << 24 | b << 16 | c << 8 | d (each mod
// 256), from the bundle version text of its information list, else its short version text;
// 0 when neither holds a digit or the path is no bundle.
uint32_t file_version(const path& bundlePath);

// The string under key in the bundle's Contents/Info.plist (a property list in any of the
// forms the property-list library reads). False when there is no list, no such key, or the
// value is not a string.
bool bundle_info_string(const path& bundlePath, const char* key, std::string& value);

// Packs a version text: skips to the first digit (none: 0), then reads up to four numbers
// separated by '.'.
uint32_t parse_version_text(const std::string& text);

}  // namespace zt::filesystem
