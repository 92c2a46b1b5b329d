#include "FileManager_LINUX.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "FileStreams_LINUX.h"

namespace ZT::MACOS {

namespace {

constexpr const char* kFinderInfoAttribute = "user.zt.finderinfo";  // type, creator: big-endian
constexpr std::uint32_t kUnknownCode = 0x3F3F3F3F;                   // '????'

void putBigEndian(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint32_t getBigEndian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

bool FSPathMakeRef(const std::string& posixPath, FSRef& ref, bool* isDirectory) {
    struct stat st{};
    if (posixPath.empty() || ::stat(posixPath.c_str(), &st) != 0) return false;
    ref.path = posixPath;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo& info) {
    struct stat st{};
    if (::stat(ref.path.c_str(), &st) != 0) return false;
    info = FSCatalogInfo();
    info.isDirectory = S_ISDIR(st.st_mode);
    unsigned char codes[8];
    if (::getxattr(ref.path.c_str(), kFinderInfoAttribute, codes, sizeof codes) == sizeof codes) {
        info.fileType = getBigEndian(codes);
        info.fileCreator = getBigEndian(codes + 4);
    }
    return true;
}

bool FSIsAliasFile(const FSRef& ref) {
    struct stat st{};
    return ::lstat(ref.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FSResolveAliasFile(FSRef& ref) {
    char* resolved = ::realpath(ref.path.c_str(), nullptr);
    if (!resolved) return false;
    ref.path = resolved;
    std::free(resolved);
    return true;
}

bool FSCreateFileUnicode(const FSRef& parentFolder, const std::string& name, std::uint32_t fileType,
                         std::uint32_t fileCreator, FSRef* newRef) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    std::string path = parentFolder.path;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (fileType != 0 || fileCreator != 0) {
        unsigned char codes[8];
        putBigEndian(codes, fileType);
        putBigEndian(codes + 4, fileCreator);
        (void)::fsetxattr(fd, kFinderInfoAttribute, codes, sizeof codes, 0);  // refusal is not a failure
    }
    ::close(fd);
    if (newRef) newRef->path = path;
    return true;
}

bool getPackageInfoInDirectory(const std::string& posixPath, std::uint32_t& packageType,
                               std::uint32_t& packageCreator) {
    struct stat st{};
    if (::stat((posixPath + "/Contents").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    packageType = kUnknownCode;
    packageCreator = kUnknownCode;
    InputFileStream in(posixPath + "/Contents/PkgInfo");
    unsigned char codes[8];
    if (in.read(reinterpret_cast<char*>(codes), sizeof codes)) {
        packageType = getBigEndian(codes);
        packageCreator = getBigEndian(codes + 4);
    }
    return true;
}

bool isVolumeRoot(const std::string& posixPath) {
    if (posixPath.empty()) return false;
    std::string dir = posixPath;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat self{};
    struct stat parent{};
    if (::stat(dir.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    if (::stat((dir + "/..").c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace ZT::MACOS
