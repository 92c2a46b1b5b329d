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

// The absolute entries of a colon-separated list, in order; others are ignored (as XDG requires).
std::vector<std::string> absoluteEntries(const char* list) {
    std::vector<std::string> entries;
    if (!list) return entries;
    const std::string text(list);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        if (end > start && text[start] == '/') entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The user-domain folder: the XDG variable when set, else home + the fallback.
std::string userFolder(const char* xdgVariable, const char* homeRelative) {
    std::string dir = absoluteEnv(xdgVariable);
    if (!dir.empty()) return dir;
    const std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/" + homeRelative;
}

// The computer-wide folders, most important first: our own override alone, else every entry of
// the XDG list, else the XDG default list.
std::vector<std::string> systemFolders(const char* overrideVariable, const char* xdgList, const char* fallback) {
    std::string dir = absoluteEnv(overrideVariable);
    if (!dir.empty()) return {dir};
    std::vector<std::string> dirs = absoluteEntries(std::getenv(xdgList));
    return dirs.empty() ? absoluteEntries(fallback) : dirs;
}

struct FolderMapping {
    eSearchPathDirectory directory;
    const char* userVariable;      // XDG variable of the user domain; null: no user folder
    const char* userFallback;      // below home
    const char* systemOverride;    // null: no computer-wide folder
    const char* systemList;
    const char* systemFallback;    // colon-separated, as the XDG list
};

// The one table of standard folders.
const FolderMapping kFolders[] = {
    {eNSDocumentDirectory, "XDG_DOCUMENTS_DIR", "Documents", nullptr, nullptr, nullptr},
    {eNSMusicDirectory, "XDG_MUSIC_DIR", "Music", nullptr, nullptr, nullptr},
    {eNSPicturesDirectory, "XDG_PICTURES_DIR", "Pictures", nullptr, nullptr, nullptr},
    {eNSApplicationSupportDirectory, "XDG_DATA_HOME", ".local/share", "ZT_SYSTEM_DATA_DIR", "XDG_DATA_DIRS",
     "/usr/local/share:/usr/share"},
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
        // Linux makes no difference between the local and system domains: both are the XDG list.
        if ((domainMask & (eNSLocalDomainMask | eNSSystemDomainMask)) && m.systemOverride)
            for (std::string& dir : systemFolders(m.systemOverride, m.systemList, m.systemFallback))
                folders.push_back(std::move(dir));
    }
    return folders;
}

}  // namespace ZT::MACOS
