#pragma once
// Opens a font file on disk (a system font) as a sized font outside the tables, reading it
// through FreeType stream callbacks over a file stream instead of loading it whole.
#include <memory>
#include <string>

#include "SizedFontData_TGK.h"

namespace ZT::TGK::DETAIL {

// A system font: its name and the path of its file.
struct SystemFontHandle {
    std::string name;
    std::string path;
    bool isSet() const { return !name.empty() || !path.empty(); }
};

class SystemFontDataManager {
public:
    // Null when the file cannot be opened, FreeType is not running (no font data manager) or
    // FreeType refuses the face, its Unicode map or the size.
    static std::unique_ptr<SizedFontData> create(const SystemFontHandle& handle, int pixelSize);
};

}  // namespace ZT::TGK::DETAIL
