#pragma once
// Points HOME, XDG_CONFIG_HOME and the computer-wide preferences folder at a temporary folder
// for the life of the fixture, and writes property-list files by hand.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "FilesTestSupport.h"
#include "Preferences_LINUX.h"

namespace prefs_test {

class EnvOverride {
public:
    void set(const char* name, const std::string& value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvOverride() {
        for (const auto& [name, value] : m_saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

struct PrefsFolders {
    PrefsFolders() {
        env.set("HOME", (temp / "home").string());
        env.set("XDG_CONFIG_HOME", userDir().string());
        env.set("ZT_SYSTEM_CONFIG_DIR", systemDir().string());
        std::filesystem::create_directories(temp / "home");
    }
    std::filesystem::path userDir() const { return temp / "config"; }
    std::filesystem::path systemDir() const { return temp / "system"; }
    std::filesystem::path userFile(const std::string& domain) const { return userDir() / (domain + ".plist"); }
    std::filesystem::path systemFile(const std::string& domain) const { return systemDir() / (domain + ".plist"); }

    files_test::TempFolder temp;
    EnvOverride env;
};

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An XML property list of a dictionary whose entries are given as ready XML ("<key>a</key><integer>1</integer>").
inline std::string plistXml(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           entries + "</dict></plist>\n";
}

// The value stored in the file under the key, read straight from disk.
inline std::optional<ZT::MACOS::PropertyValue> valueOnDisk(const std::filesystem::path& file, const std::string& key) {
    bool exists = false;
    std::vector<std::pair<std::string, ZT::MACOS::PropertyValue>> entries;
    if (!ZT::MACOS::readPropertyListDictionary(file.string(), exists, entries)) return std::nullopt;
    for (const auto& [k, v] : entries)
        if (k == key) return v;
    return std::nullopt;
}

}  // namespace prefs_test
