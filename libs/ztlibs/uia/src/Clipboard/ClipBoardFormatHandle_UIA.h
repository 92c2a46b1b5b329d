#pragma once
// The pasteboard type of a clipboard format, and the flavour of a pasteboard type. Main thread.
#include <cstdint>
#include <string>

namespace ZT::UIA {

// What a pasteboard type is to this layer.
enum eClipBoardFlavor : uint32_t {
    kFlavorOther = 0,
    kFlavorText = 1,      // the UTF-16 plain-text type
    kFlavorFileList = 2,  // the file-URL type
    kFlavorOwn = 3,       // a type that begins with the standard prefix
};

class ClipBoardFormatHandle {
public:
    static const char* const s_StdFormatPrefix;    // "velmora-audioworks."
    static const char* const s_StdTextFormat;      // stands for the UTF-16 plain-text type
    static const char* const s_StdFileListFormat;  // stands for the file-URL type

    // The two standard names give their system types; any other name is its own type.
    explicit ClipBoardFormatHandle(const std::string& name);
    const std::string& getType() const { return m_type; }

private:
    std::string m_type;
};

uint32_t flavorFromFormatType(const std::string& type);
uint32_t flavorFromFormatHandle(const ClipBoardFormatHandle& handle);

}  // namespace ZT::UIA
