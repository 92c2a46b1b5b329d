#pragma once
// Small framework utilities shared by the preset database and the tools.
#include <filesystem>

namespace ZT::GP {
class FileTypeDescr;
}

namespace ZT::EFK {

class Toolbox {
public:
    // True when the path's last extension, without its dot and compared byte for byte
    // (case-sensitive), is one of the file type's extensions. No extension, or a null type,
    // gives false.
    static bool hasValidExtension(const ZT::GP::FileTypeDescr* type, const std::filesystem::path& path);
};

}  // namespace ZT::EFK
