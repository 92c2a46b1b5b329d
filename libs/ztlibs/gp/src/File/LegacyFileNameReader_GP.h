#pragma once
// Reads one file-name record (versions 1 to 3) into a POSIX path and a subpath, for code that
// needs only the path of the referenced file. A record that cannot be read gives an empty path.
#include <filesystem>
#include <string>

namespace ZT::GP {

class Stream;

class LegacyFileNameReader {
public:
    static constexpr char DIR_SEPARATOR = ':';
    static constexpr int FORMAT_NATIVE = 2;  // HFS-style records, taken over without conversion

    explicit LegacyFileNameReader(Stream& stream);

    const std::filesystem::path& getPath() const { return m_path; }
    const std::string& getSubpath() const { return m_subpath; }

private:
    static void stripSubpath(std::string& text, std::string& subpath);
    void setPathFromURI(const std::string& urlText);

    std::filesystem::path m_path;
    std::string m_subpath;
};

}  // namespace ZT::GP
