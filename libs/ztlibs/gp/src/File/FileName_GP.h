#pragma once
// A reference to a file, a directory or a volume, kept as an HFS-style path (volume first,
// ':' after each folder), split into its parts, with its registered file type and an optional
// subpath naming an item inside a file container. Parsing consults the file system, so the
// same text can parse differently once the object exists. A plain value used by one thread at
// a time; its type pointer stays valid while the file-type registry is initialised.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FileManager_LINUX.h"

namespace ZT::GP {

class FileTypeDescr;
class Stream;

class FileName {
public:
    enum eMode : int32_t {
        eEmpty = 0,
        eFile = 1,
        eDirectory = 2,
        eVolume = 3,
    };
    // Whether the text given to setPath begins with the volume.
    enum eWithVolume : int32_t {
        eDirectoryOnly = 0,
        eVolumeFirst = 1,
    };
    // Whether the text given to setName carries its own extension.
    enum eWithExtension : int32_t {
        eKeepExtension = 0,
        eOwnExtension = 1,
    };

    static constexpr char DIR_SEPARATOR = ':';
    // The longest URL text (with subpath and terminator) a record may hold.
    static constexpr std::size_t kMaxRecordText = 4095;

    FileName() = default;
    // An HFS-style path, possibly followed by a subpath ('<'...).
    FileName(const std::string& hfsPath);
    FileName(const char* hfsPath) : FileName(std::string(hfsPath ? hfsPath : "")) {}
    // A POSIX path; a trailing '/' makes it a directory. A path that is not valid UTF-8 gives
    // an empty name.
    FileName(const std::filesystem::path& posixPath);

    // Mode 0 or 3 becomes 2. The text is a directory part (':Users:me:'), or with eVolumeFirst
    // begins with the volume. Drops the subpath; parses.
    void setPath(const std::string& directory, eWithVolume withVolume);
    // Mode becomes 1 (a directory's or volume's type is dropped). Drops the subpath; parses.
    void setName(const std::string& name, eWithExtension withExtension);
    void clear();
    // True when the type differs from the previous one.
    bool setType(const FileTypeDescr* type);

    const std::string& getPath() const { return m_path; }
    const std::string& getVolume() const { return m_volume; }
    const std::string& getDirectory() const { return m_directory; }
    const std::string& getName() const { return m_name; }
    const std::string& getExtension() const { return m_extension; }
    const std::string& getSubpath() const { return m_subpath; }
    const FileTypeDescr* getType() const { return m_pType; }
    eMode getMode() const { return m_mode; }

    // The POSIX path (without the subpath); empty when it cannot be formed. With resolve, an
    // existing object's path has every symbolic link followed. Linux keeps names as they are,
    // so the file-system representation is the UTF-8 text itself.
    std::string getSystemPath(bool resolve, bool fileSystemRepresentation) const;
    std::string getFilesystemPath() const { return getSystemPath(true, true); }
    // The reference of an existing object; false when nothing is there (or, with
    // resolveAliases, when a link leads nowhere).
    bool getFSRef(ZT::MACOS::FSRef& ref, bool resolveAliases, uint8_t& isDirectory) const;

    // The HFS-style path of a POSIX path; empty when it is not valid UTF-8.
    static std::string POSIX2HFSPath(const std::string& posixPath);
    static std::string POSIX2HFSPath(const char* posixPath);
    static bool isCaseSensitive() { return false; }

    // The version 3 record: u32 3, s8 2, s8 mode, the file URL text, the subpath (files only),
    // a 0 byte. A name whose text would not fit the record's limit is written as an empty name.
    void write(Stream& stream) const;
    // Reads a record of version 1, 2 or 3. A record that is truncated, too long or unreadable
    // leaves the name empty.
    void read(Stream& stream);

private:
    void init();
    static void stripSubpath(std::string& path, std::string& subpath);
    static void normalize(std::string& text, eMode mode);
    void initFromFSRef(const ZT::MACOS::FSRef& ref);
    std::string urlPathText() const;

    std::string m_path;
    std::string m_volume;
    std::string m_directory;
    std::string m_name;
    std::string m_extension;
    std::string m_subpath;
    const FileTypeDescr* m_pType = nullptr;
    eMode m_mode = eEmpty;
};

namespace DETAIL {

// The text of a version 3 record, read byte by byte up to its 0 byte. False when the stream
// ends (or has no storage) first, or when no 0 byte comes within kMaxRecordText bytes; the
// rest of such a record stays unread.
bool readFileNameRecordText(Stream& stream, std::string& text);

// The strings of a version 1 or 2 record, converted to UTF-8 with the separators turned to
// ':' as the path style asks. False when the stream ends inside them.
struct LegacyFileNameParts {
    std::string volume;
    std::string directory;
    std::string name;
    std::string extension;
};
bool readLegacyFileNameParts(Stream& stream, uint32_t version, int8_t style, int8_t mode,
                             LegacyFileNameParts& parts);

// The POSIX path of an HFS-style path (a name without ':' is relative); empty when it cannot
// be formed.
std::string hfsToPosixPath(const std::string& hfsPath, bool isDirectory);


}  // namespace DETAIL

}  // namespace ZT::GP
