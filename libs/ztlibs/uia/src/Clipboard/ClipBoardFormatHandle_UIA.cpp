/*
 * Translates between the layer's own format names and pasteboard types. The constructor swaps the
 * two standard names for their system types, and the flavour functions classify the resulting
 * type, not the name.
 */
#include "ClipBoardFormatHandle_UIA.h"

#include "Pasteboard_LINUX.h"

namespace ZT::UIA {

const char* const ClipBoardFormatHandle::s_StdFormatPrefix = "velmora-audioworks.";
const char* const ClipBoardFormatHandle::s_StdTextFormat = "velmora-audioworks.unicodetext";
const char* const ClipBoardFormatHandle::s_StdFileListFormat = "velmora-audioworks.filelist";

ClipBoardFormatHandle::ClipBoardFormatHandle(const std::string& name) {
    if (name == s_StdTextFormat)
        m_type = WINSYS::kPasteboardTypeUTF16Text;
    else if (name == s_StdFileListFormat)
        m_type = WINSYS::kPasteboardTypeFileURL;
    else
        m_type = name;
}

uint32_t flavorFromFormatType(const std::string& type) {
    if (type == WINSYS::kPasteboardTypeUTF16Text) return kFlavorText;
    if (type == WINSYS::kPasteboardTypeFileURL) return kFlavorFileList;
    // rfind from position 0 can match only at the start, so a type with the prefix further in
    // falls through to kFlavorOther.
    if (type.rfind(ClipBoardFormatHandle::s_StdFormatPrefix, 0) == 0) return kFlavorOwn;
    return kFlavorOther;
}

uint32_t flavorFromFormatHandle(const ClipBoardFormatHandle& handle) { return flavorFromFormatType(handle.getType()); }

}  // namespace ZT::UIA
