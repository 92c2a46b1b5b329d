/*
 * Holds a file name as HFS text with ':' separators and keeps its volume, directory, name,
 * extension, mode and type in step with that text. Constructors, setters and the stream reader put
 * the new text in m_path and then run init, which rebuilds the parts. init asks the file system
 * first and splits by syntax when the object isn't found, so the same text can yield different
 * modes as the disk changes. Paths for the system and for streams are converted through URLs, and
 * a failed conversion gives an empty string.
 */
#include "FileName_GP.h"

#include "CFString_GP.h"
#include "CFURL_LINUX.h"
#include "FileTypeManager_GP.h"
#include "IStorage_GP.h"
#include "Stream_GP.h"
#include "StringEncoding_GP.h"
#include "URI_GP.h"

namespace ZT::GP {

namespace {

using namespace ZT::MACOS;
using zt::corefoundation::detail::ScopedCFTypeRef;

constexpr uint32_t kRecordVersion = 3;
constexpr int8_t kStyleHFS = 2;

const FileTypeDescr* stdType(FileTypeManager::eStdFileType t) {
    return FileTypeManager::getStdType(t);
}

// The caller owns the returned reference and must release it. Null stands for empty text as well
// as for a failed conversion.
CFURLRef makeUrl(const std::string& text, eCFURLPathStyle style, bool isDirectory) {
    if (text.empty()) return nullptr;
    // Strict: a path that is not valid UTF-8 forms no URL rather than a different path.
    ScopedCFTypeRef<CFStringRef> s(CFStringObject::createWithBytes(text.data(), text.size(), eCFEncodingUTF8));
    return s.get() ? CFURLObject::createWithFileSystemPath(s.get(), style, isDirectory) : nullptr;
}

std::string urlText(const std::string& hfs, bool isDirectory) {
    ScopedCFTypeRef<CFURLRef> url(makeUrl(hfs, eCFURLHFSPathStyle, isDirectory));
    return url.get() ? zt::corefoundation::utf8String(url.get()->getString()) : std::string();
}

// The end state counts as readable because a record may be the last thing in its storage.
bool storageReadable(const Stream& stream) {
    const IStorage* st = stream.getStorage();
    return st && (st->getState() == IStorage::eOpen || st->getState() == IStorage::eAtEnd);
}

// Splits a path by its syntax alone; the result is the mode the parts describe.
FileName::eMode splitPath(const std::string& pathIn, FileName::eMode hint, std::string& volume,
                          std::string& directory, std::string& name, std::string& extension) {
    volume.clear();
    directory.clear();
    name.clear();
    extension.clear();
    std::string path = pathIn;
    const char sep = FileName::DIR_SEPARATOR;
    if (!path.empty() && path.front() == sep && path.back() == sep) {
        directory = path;  // a relative directory
    } else {
        // Text without a separator is taken for a plain name unless the hint says volume.
        // "Disk:a:b.txt" gives volume "Disk", directory ":a:", name "b" and extension ".txt",
        // while "b.txt" alone gives just a name and an extension.
        const bool hasVolume = !(path.find(sep) == std::string::npos && hint != FileName::eVolume);
        if (!path.empty() && path.back() == sep) {
            if (hasVolume) {
                const auto p = path.find(sep);
                volume = path.substr(0, p);
                path.erase(0, p);
            }
            directory = path;
        } else {
            if (hasVolume) {
                const auto p = path.find(sep);
                volume = path.substr(0, p);
                path = p == std::string::npos ? std::string() : path.substr(p);
            }
            const auto last = path.rfind(sep);
            if (last != std::string::npos) {
                directory = path.substr(0, last + 1);
                path.erase(0, last + 1);
            }
            name = path;
        }
    }
    if (!directory.empty() && directory.back() != sep) directory.push_back(sep);
    const auto dot = name.rfind('.');
    // The extension keeps its dot and starts at the last one: "a.tar.gz" becomes "a.tar" and
    // ".gz". A leading dot doesn't count, so ".profile" has no extension.
    if (dot != std::string::npos && dot != 0) {
        extension = name.substr(dot);
        name.resize(dot);
    }
    // The most specific part decides the mode. "Disk:" therefore comes out as a directory, since
    // its separator is stored as the directory ":".
    if (!name.empty()) return FileName::eFile;
    if (!directory.empty()) return FileName::eDirectory;
    if (!volume.empty()) return FileName::eVolume;
    return FileName::eEmpty;
}

}  // namespace

FileName::FileName(const std::string& hfsPath) : m_path(hfsPath) {
    init();
}

FileName::FileName(const std::filesystem::path& posixPath) {
    const std::string& posix = posixPath.native();
    m_path = POSIX2HFSPath(posix);
    // The conversion is asked for a non-directory, so the folder mark of a trailing slash is put
    // back here if it was lost.
    if (!m_path.empty() && !posix.empty() && posix.back() == '/' && m_path.back() != DIR_SEPARATOR)
        m_path.push_back(DIR_SEPARATOR);
    init();
}

void FileName::clear() {
    m_path.clear();
    m_volume.clear();
    m_directory.clear();
    m_name.clear();
    m_extension.clear();
    m_subpath.clear();
    m_pType = nullptr;
    m_mode = eEmpty;
}

bool FileName::setType(const FileTypeDescr* type) {
    // Compares descriptors by address, not by content.
    const bool changed = type != m_pType;
    m_pType = type;
    return changed;
}

void FileName::normalize(std::string& text, eMode mode) {
    if ((mode == eDirectory || mode == eVolume) && !text.empty() && text.back() != DIR_SEPARATOR)
        text.push_back(DIR_SEPARATOR);
}

void FileName::stripSubpath(std::string& path, std::string& subpath) {
    const auto last = path.rfind(DIR_SEPARATOR);
    // The search starts after the last separator, so a '<' in a folder name stays in the path.
    // "Disk:a:b.c<x" splits into "Disk:a:b.c" and "<x". Without a match subpath is left as it was,
    // so callers pass it in empty.
    const auto lt = path.find('<', last == std::string::npos ? 0 : last + 1);
    if (lt == std::string::npos) return;
    subpath = path.substr(lt);
    path.resize(lt);
}

// The HFS text that names the object to the URL conversion: a bare volume name gets its ':'.
std::string FileName::urlPathText() const {
    if (m_mode == eVolume && m_path.find(DIR_SEPARATOR) == std::string::npos) return m_path + DIR_SEPARATOR;
    return m_path;
}

// Rebuilds the parts from m_path, using the current m_mode as a hint and m_pType as the type to
// keep if nothing better is found. Callers must therefore set both before the call. The subpath is
// cleared and taken again from the text.
void FileName::init() {
    if (m_path.empty()) {
        m_mode = eEmpty;
        m_volume.clear();
        m_directory.clear();
        m_name.clear();
        m_extension.clear();
        m_subpath.clear();
        return;
    }
    m_volume.clear();
    m_name.clear();
    m_extension.clear();
    m_subpath.clear();
    m_directory = std::string(1, DIR_SEPARATOR);

    // Only a bare name can be a volume: mount points deeper in the tree stay folders of the
    // volume that holds them, so a volume name never contains ':'.
    if (m_path.find(DIR_SEPARATOR) == std::string::npos) {
        const std::string posix = DETAIL::hfsToPosixPath(m_path + DIR_SEPARATOR, true);
        if (!posix.empty() && isVolumeRoot(posix)) {
            // A mode set earlier is kept, so setPath with just a volume name stays a directory.
            // The return comes before the subpath is split off, which leaves a '<' in a volume
            // name intact.
            if (m_mode == eEmpty) m_mode = eVolume;
            m_volume = m_path;
            m_pType = stdType(FileTypeManager::eVolume);
            return;
        }
    }

    stripSubpath(m_path, m_subpath);
    const FileTypeDescr* typeBefore = m_pType;
    bool resolved = false;
    // Names without a volume are never looked up: their meaning would depend on the process's
    // working folder.
    if (!m_path.empty() && m_path.front() != DIR_SEPARATOR && m_path.find(DIR_SEPARATOR) != std::string::npos) {
        FSRef ref;
        if (FSPathMakeRef(DETAIL::hfsToPosixPath(m_path, m_mode == eDirectory), ref, nullptr)) {
            initFromFSRef(ref);
            resolved = true;
        }
    }
    if (!resolved) m_mode = splitPath(m_path, m_mode, m_volume, m_directory, m_name, m_extension);

    // Volumes and directories carry no subpath; it is kept for files alone.
    if (m_mode == eVolume) {
        m_subpath.clear();
        m_pType = stdType(FileTypeManager::eVolume);
    } else if (m_mode == eDirectory) {
        m_subpath.clear();
        m_pType = stdType(FileTypeManager::eDirectory);
    } else if (m_mode == eFile && !resolved) {
        m_pType = typeBefore;
    }
}

void FileName::initFromFSRef(const FSRef& ref) {
    FSCatalogInfo info;
    if (!FSGetCatalogInfo(ref, info)) return;
    bool isPackage = false;
    uint32_t packageType = 0;
    uint32_t packageCreator = 0;
    if (info.isDirectory) {
        // Trailing separators go first, or the last component of "Disk:a.b:" would be empty and
        // its dot missed.
        std::string trimmed = m_path;
        while (!trimmed.empty() && trimmed.back() == DIR_SEPARATOR) trimmed.pop_back();
        const auto last = trimmed.rfind(DIR_SEPARATOR);
        const std::string lastComponent = last == std::string::npos ? trimmed : trimmed.substr(last + 1);
        // A folder counts as a package, and so as a file, when its own name has a dot and package
        // information is found in it. The dot is tested first, which spares other folders the
        // lookup.
        isPackage = lastComponent.find('.') != std::string::npos &&
                    getPackageInfoInDirectory(ref.path, packageType, packageCreator);
    }
    if (info.isDirectory && !isPackage) {
        m_mode = eDirectory;
        if (m_path.back() != DIR_SEPARATOR) m_path.push_back(DIR_SEPARATOR);
        // "Disk:a:" splits at the first separator into volume "Disk" and directory ":a:".
        const auto first = m_path.find(DIR_SEPARATOR);
        m_volume = m_path.substr(0, first);
        m_directory = m_path.substr(first);
        m_name.clear();
        m_extension.clear();
        m_pType = stdType(FileTypeManager::eDirectory);
        return;
    }
    while (m_path.size() > 1 && m_path.back() == DIR_SEPARATOR) m_path.pop_back();
    // With the separators trimmed, just a volume name is left, so there is no file name to split
    // off.
    if (m_path.find(DIR_SEPARATOR) == std::string::npos) {
        m_mode = eDirectory;
        m_volume = m_path;
        m_directory = std::string(1, DIR_SEPARATOR);
        m_pType = stdType(FileTypeManager::eDirectory);
        return;
    }
    m_mode = eFile;
    const auto first = m_path.find(DIR_SEPARATOR);
    const auto last = m_path.rfind(DIR_SEPARATOR);
    m_volume = m_path.substr(0, first);
    // The directory keeps the separators at both ends. In "Disk:a:b.txt" they lie at 4 and 6,
    // giving ":a:"; in "Disk:b.txt" both are at 4, giving ":".
    m_directory = m_path.substr(first, last + 1 - first);
    m_name = m_path.substr(last + 1);
    m_extension.clear();
    const auto dot = m_name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
        m_extension = m_name.substr(dot);
        m_name.resize(dot);
    }
    // An extension replaces a type set before; a file without one keeps that type. The Finder
    // code, or the package's own code, is consulted when this leaves no type or the unknown one.
    if (!m_extension.empty()) m_pType = FileTypeManager::getUniqueTypeForExtension(m_extension.substr(1));
    if (!m_pType || m_pType == stdType(FileTypeManager::eUnknown))
        m_pType = FileTypeManager::getUniqueTypeForMacMagic(isPackage ? packageType : info.fileType);
}

void FileName::setPath(const std::string& directory, eWithVolume withVolume) {
    if (m_mode == eEmpty || m_mode == eVolume) m_mode = eDirectory;
    std::string text = directory;
    normalize(text, eDirectory);
    if (withVolume == eDirectoryOnly) text = m_volume + text;
    // The name and extension are read before init clears them, so a file moves to the new
    // directory under its old name. With volume "Disk" and name "b.txt", directory-only ":x" gives
    // "Disk:x:b.txt".
    m_path = text + m_name + m_extension;
    m_subpath.clear();
    init();
}

void FileName::setName(const std::string& name, eWithExtension withExtension) {
    std::string path = m_volume + m_directory + name;
    if (withExtension == eKeepExtension) path += m_extension;
    // The folder or volume type is dropped here because init would otherwise keep it for a new
    // file that isn't on disk yet.
    if (m_mode == eDirectory || m_mode == eVolume) m_pType = nullptr;
    m_mode = eFile;
    m_path = path;
    m_subpath.clear();
    init();
}

std::string FileName::getSystemPath(bool resolve, bool /*fileSystemRepresentation*/) const {
    if (m_path.empty()) return std::string();
    if (resolve) {
        FSRef ref;
        // When the object doesn't exist or its alias can't be resolved, control falls through to
        // the plain conversion, so a path is still returned for a file yet to be created.
        uint8_t isDirectory = 0;
        if (getFSRef(ref, true, isDirectory)) return ref.path;
    }
    return DETAIL::hfsToPosixPath(urlPathText(), m_mode != eFile);
}

bool FileName::getFSRef(FSRef& ref, bool resolveAliases, uint8_t& isDirectory) const {
    // Must ask for the unresolved path: passing true would call back into this method without end.
    const std::string posix = getSystemPath(false, true);
    if (posix.empty()) return false;
    bool dir = false;
    if (!FSPathMakeRef(posix, ref, &dir)) return false;
    isDirectory = dir ? 1 : 0;
    return resolveAliases ? FSResolveAliasFile(ref) : true;
}

std::string FileName::POSIX2HFSPath(const std::string& posixPath) {
    ScopedCFTypeRef<CFURLRef> url(makeUrl(posixPath, eCFURLPOSIXPathStyle, false));
    if (!url.get()) return std::string();
    URI uri(url.get());
    std::string hfs;
    return uri.getFileNameString(hfs) ? hfs : std::string();
}

std::string FileName::POSIX2HFSPath(const char* posixPath) {
    return POSIX2HFSPath(std::string(posixPath ? posixPath : ""));
}

void FileName::write(Stream& stream) const {
    std::string text;
    if (!m_path.empty()) {
        text = urlText(urlPathText(), m_mode == eDirectory);
        if (!text.empty() && m_mode == eFile) text += m_subpath;
    }
    // A text the reader would cut off is not written: the record would read back as a
    // different path and leave its tail in the stream.
    const bool fits = text.size() < kMaxRecordText;
    stream.writeU32(kRecordVersion);
    stream.writeS8(kStyleHFS);
    stream.writeS8(static_cast<int8_t>(fits ? m_mode : eEmpty));
    if (fits && !text.empty()) stream.writeRaw(text.data(), text.size());
    stream.writeU8(0);
}

void FileName::read(Stream& stream) {
    clear();
    const uint32_t version = stream.readU32();
    const int8_t style = stream.readS8();
    const int8_t mode = stream.readS8();
    // Checked after all three header fields, so values from a failed read are not acted on.
    if (!storageReadable(stream)) return;
    if (version <= 2 && mode == eEmpty) return;

    if (version >= kRecordVersion) {
        std::string text;
        // The text is read before the mode is tested, because an empty record of this version
        // still has its closing zero to consume. Older empty records end at the header and
        // returned above.
        if (!DETAIL::readFileNameRecordText(stream, text) || mode == eEmpty) return;
        std::string subpath;
        // The subpath is cut off before the rest is parsed as a URL, since the writer appended it
        // to the URL text as it stands.
        stripSubpath(text, subpath);
        ScopedCFTypeRef<CFStringRef> s(CFStringObject::createWithBytes(text.data(), text.size(), eCFEncodingUTF8));
        if (!s.get()) return;
        ScopedCFTypeRef<CFURLRef> url(CFURLObject::createWithString(s.get()));
        if (!url.get()) return;
        URI uri(url.get());
        std::string path;
        if (!uri.getFileNameString(path) || path.empty()) return;
        if (mode == eDirectory || mode == eVolume) normalize(path, eDirectory);
        m_path = path;
        m_mode = eEmpty;
        init();
        // Must follow init, which clears the subpath.
        m_subpath = subpath;
        return;
    }

    if (mode < eFile || mode > eVolume) return;  // no strings follow: nothing names an object
    DETAIL::LegacyFileNameParts parts;
    if (!DETAIL::readLegacyFileNameParts(stream, version, style, mode, parts)) return;
    // The old parts are replayed through the setters: "Disk", ":a:", "b" and ".txt" become
    // "Disk:a:" and then "Disk:a:b.txt". setPath takes the volume from m_volume, so that has to be
    // set first.
    m_mode = eVolume;
    m_path = m_volume = parts.volume;
    if (!parts.directory.empty()) setPath(parts.directory, eDirectoryOnly);
    if (!parts.name.empty()) {
        if (!parts.extension.empty())
            setName(parts.name + parts.extension, eOwnExtension);
        else
            setName(parts.name, eKeepExtension);
    }
    // The setters run init themselves; a record with just a volume needs it called here.
    if (parts.directory.empty() && parts.name.empty()) init();
}

namespace DETAIL {

bool readFileNameRecordText(Stream& stream, std::string& text) {
    text.clear();
    IStorage* st = stream.getStorage();
    while (text.size() < FileName::kMaxRecordText) {
        if (!storageReadable(stream)) return false;
        unsigned char b = 0;
        // Reads byte by byte so that nothing behind the zero is taken from the stream. Hitting the
        // limit without a zero is a failure.
        if (st->read(&b, 1) != 1) return false;
        if (b == 0) return true;
        text.push_back(static_cast<char>(b));
    }
    return false;
}

bool readLegacyFileNameParts(Stream& stream, uint32_t version, int8_t style, int8_t mode,
                             LegacyFileNameParts& parts) {
    parts = LegacyFileNameParts();
    // The mode fixes how many strings follow in the stream: 1 for a volume, 2 for a directory, 4
    // for a file.
    const int count = mode == FileName::eVolume ? 1 : mode == FileName::eDirectory ? 2 : mode == FileName::eFile ? 4 : 0;
    std::string* fields[4] = {&parts.volume, &parts.directory, &parts.name, &parts.extension};
    const int effectiveStyle = version < 2 && style == 3 ? 2 : style;
    const int encoding = effectiveStyle == 1 ? StringEncoding::eWindowsLatin1 : StringEncoding::eSystem;
    for (int i = 0; i < count; ++i) {
        const std::string raw = stream.readString();
        // Tested after every string, so a record cut short fails as a whole instead of giving
        // partial names.
        if (!storageReadable(stream)) return false;
        *fields[i] = StringEncoding(CharSequence<char>(raw), encoding);
    }
    if (effectiveStyle == 3) {
        for (auto& c : parts.directory)
            if (c == '/') c = FileName::DIR_SEPARATOR;
    } else if (effectiveStyle == 1) {
        // Style 1 has its stored volume replaced by this fixed name, and its directory "\a\"
        // becomes ":a:".
        if (count > 0) parts.volume = "aPCVolume";
        for (auto& c : parts.directory)
            if (c == '\\') c = FileName::DIR_SEPARATOR;
    }
    return true;
}

// Converts by way of a URL and gives an empty string when either step fails. isDirectory is passed
// on to the URL; the disk isn't asked here.
std::string hfsToPosixPath(const std::string& hfsPath, bool isDirectory) {
    ScopedCFTypeRef<CFURLRef> url(makeUrl(hfsPath, eCFURLHFSPathStyle, isDirectory));
    if (!url.get()) return std::string();
    ScopedCFTypeRef<CFStringRef> posix(url.get()->copyFileSystemPath(eCFURLPOSIXPathStyle));
    return posix.get() ? zt::corefoundation::utf8String(posix.get()) : std::string();
}

}  // namespace DETAIL

}  // namespace ZT::GP
