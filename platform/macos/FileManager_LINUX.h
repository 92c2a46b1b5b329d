#pragma once
// Stand-in for the Core Services file manager: references to existing file-system objects,
// their catalog information (kind and Finder type and creator codes), file creation, package
// information and the volume test. Finder codes have no Linux home: they are kept in an
// extended attribute where the file system takes one, and read as 0 where it holds none.
#include <cstdint>
#include <string>

namespace ZT::MACOS {

// A reference to an existing object: its POSIX path as given (symbolic links not resolved).
struct FSRef {
    std::string path;
};

struct FSCatalogInfo {
    bool isDirectory = false;
    std::uint32_t fileType = 0;     // Finder type code; 0 when none is stored
    std::uint32_t fileCreator = 0;  // Finder creator code; 0 when none is stored
};

// False when nothing exists at the path (links followed). isDirectory may be null.
bool FSPathMakeRef(const std::string& posixPath, FSRef& ref, bool* isDirectory);
bool FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo& info);
// Symbolic links play the part of aliases: true when the last component is one.
bool FSIsAliasFile(const FSRef& ref);
// Replaces the reference by the object it finally leads to (every link followed, absolute);
// false when that object does not exist.
bool FSResolveAliasFile(FSRef& ref);
// Creates the empty file `name` (UTF-8, one component) in the folder; false when it exists or
// cannot be made. The codes are stored when they are not 0 and the file system takes them;
// a refusal there does not fail the creation.
bool FSCreateFileUnicode(const FSRef& parentFolder, const std::string& name, std::uint32_t fileType,
                         std::uint32_t fileCreator, FSRef* newRef);

// A folder that opens as a bundle (it holds a Contents folder) is a package; its codes come
// from Contents/PkgInfo ('????' when absent).
bool getPackageInfoInDirectory(const std::string& posixPath, std::uint32_t& packageType,
                               std::uint32_t& packageCreator);

// Whether the path is the root of a mounted file system.
bool isVolumeRoot(const std::string& posixPath);

}  // namespace ZT::MACOS
