/*
 * Creates empty files and reports sizes for file names, going to the file system for plain files
 * and to a container when the name has a subpath. Creation accepts an object that already exists
 * and otherwise needs an existing parent folder. A size of 0 can mean an empty file or a failure,
 * so callers can't tell the two apart.
 */
#include "FileManager_GP.h"

#include <sys/stat.h>

#include <cstdint>

#include "Application_GP.h"
#include "FileContainerStorage_GP.h"
#include "FileContainer_GP.h"
#include "FileName_GP.h"
#include "FileTypeManager_GP.h"

namespace ZT::GP {

bool FileManager::createFile(const FileName& name) {
    if (name.getMode() != FileName::eFile || !name.getType()) return false;

    ZT::MACOS::FSRef existing;
    uint8_t isDirectory = 0;
    if (name.getFSRef(existing, false, isDirectory)) {
        if (isDirectory != 0 || name.getSubpath().empty()) return true;
        // A subpath names an item of a container: there when the container holds it. Otherwise
        // the creation below fails, as the file exists and is never replaced.
        if (FileContainer::isContainerFileContent(name, name.getSubpath())) return true;
    }

    std::string posix = name.getSystemPath(false, true);
    // A trailing slash would make the search below return the object itself as its own parent.
    if (!posix.empty() && posix.back() == '/') posix.pop_back();
    const auto slash = posix.rfind('/');
    if (slash == std::string::npos) return false;
    ZT::MACOS::FSRef parent;
    bool parentIsDirectory = false;
    // For "/a" the slash is at 0 and the substring would be empty, so the root is named outright.
    // For "/a/b" the parent is "/a".
    if (!ZT::MACOS::FSPathMakeRef(slash == 0 ? std::string("/") : posix.substr(0, slash), parent, &parentIsDirectory) ||
        !parentIsDirectory)
        return false;

    const auto& magics = name.getType()->getMacMagics();
    const FileTypeMacMagic fileType = magics.empty() ? 0 : magics.front();
    return ZT::MACOS::FSCreateFileUnicode(parent, name.getName() + name.getExtension(), fileType,
                                          Application::getSignature(), nullptr);
}

int64_t FileManager::getFileSize(const FileName& name) {
    if (name.getMode() == FileName::eFile && !name.getSubpath().empty()) {
        // The size the container records for the item the subpath reaches.
        FileContainerStorage container;
        if (!container.open(name, IStorage::eRead, false, INT64_MAX)) return 0;
        const FileContainerParser* item = container.getOpenItem();
        // The length comes from the deepest item the subpath resolved, or is 0 when it resolved
        // none.
        return item ? static_cast<int64_t>(item->getItem().range.length) : 0;
    }
    const std::string posix = name.getSystemPath(false, true);
    struct stat st{};
    if (posix.empty() || ::stat(posix.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace ZT::GP
