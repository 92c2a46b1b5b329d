#include "StandardFolders_LINUX.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace ZT::MACOS {

namespace {

// An environment variable counts only when it holds an absolute path (as XDG requires).
std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string firstOfList(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::string();
    const std::string list(v);
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start && list[start] == '/') return list.substr(start, end - start);
        start = end + 1;
    }
    return std::string();
}

// The user-domain folder: the XDG variable when set, else home + the fallback.
std::string userFolder(const char* xdgVariable, const char* homeRelative) {
    std::string dir = absoluteEnv(xdgVariable);
    if (!dir.empty()) return dir;
    const std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/" + homeRelative;
}

// The computer-wide folder: our own override, else the first XDG list entry, else the default.
std::string systemFolder(const char* overrideVariable, const char* xdgList, const char* fallback) {
    std::string dir = absoluteEnv(overrideVariable);
    if (dir.empty()) dir = firstOfList(xdgList);
    return dir.empty() ? std::string(fallback) : dir;
}

struct FolderMapping {
    eSearchPathDirectory directory;
    const char* userVariable;      // XDG variable of the user domain; null: no user folder
    const char* userFallback;      // below home
    const char* systemOverride;    // null: no computer-wide folder
    const char* systemList;
    const char* systemFallback;
};

// The one table of standard folders.
const FolderMapping kFolders[] = {
    {eNSDocumentDirectory, "XDG_DOCUMENTS_DIR", "Documents", nullptr, nullptr, nullptr},
    {eNSMusicDirectory, "XDG_MUSIC_DIR", "Music", nullptr, nullptr, nullptr},
    {eNSPicturesDirectory, "XDG_PICTURES_DIR", "Pictures", nullptr, nullptr, nullptr},
    {eNSApplicationSupportDirectory, "XDG_DATA_HOME", ".local/share", "ZT_SYSTEM_DATA_DIR", "XDG_DATA_DIRS",
     "/usr/local/share"},
    {eLibraryPreferencesDirectory, "XDG_CONFIG_HOME", ".config", "ZT_SYSTEM_CONFIG_DIR", "XDG_CONFIG_DIRS",
     "/etc/xdg"},
};

}  // namespace

std::string homeDirectory() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    struct passwd pw{};
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return result->pw_dir;
    return std::string();
}

std::vector<std::string> searchPathForDirectoriesInDomains(eSearchPathDirectory directory, unsigned domainMask) {
    std::vector<std::string> folders;
    for (const FolderMapping& m : kFolders) {
        if (m.directory != directory) continue;
        if ((domainMask & eNSUserDomainMask) && m.userVariable) {
            std::string dir = userFolder(m.userVariable, m.userFallback);
            if (!dir.empty()) folders.push_back(std::move(dir));
        }
        // Linux has one computer-wide location; the local and system domains share it.
        if ((domainMask & (eNSLocalDomainMask | eNSSystemDomainMask)) && m.systemOverride)
            folders.push_back(systemFolder(m.systemOverride, m.systemList, m.systemFallback));
    }
    return folders;
}

}  // namespace ZT::MACOS
