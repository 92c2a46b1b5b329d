/*
 * Compares a path's last extension, stripped of its dot, with a file type's list: "a.b.txt" is
 * tested as "txt", while ".txt" counts as having none.
 */
#include "Toolbox_EFK.h"

#include "FileTypeManager_GP.h"

namespace ZT::EFK {

bool Toolbox::hasValidExtension(const ZT::GP::FileTypeDescr* type, const std::filesystem::path& path) {
    if (type == nullptr) return false;
    const std::string ext = path.extension().string();
    if (ext.size() < 2) return false;  // none, or a bare dot
    const std::string bare = ext.substr(1);
    for (const std::string& e : type->getExtensions())
        if (e == bare) return true;
    return false;
}

}  // namespace ZT::EFK
