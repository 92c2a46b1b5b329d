#pragma once
// The multi-part file container's byte layout and the test whether a file is one. All
// integers are little-endian; names are UTF-16LE ended by a zero unit.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZT::GP {

class FileName;

namespace FileContainer {

inline constexpr char kMetaMagic[16] = {'/', '\\', ' ', 'Z', 'T', ' ', 'F', 'C', ' ', 'M', 'T', 'D', ' ', ' ', '/', '\\'};
inline constexpr char kTocMagic[16] = {'/', '\\', ' ', 'Z', 'T', ' ', 'F', 'C', ' ', 'T', 'O', 'C', ' ', ' ', '/', '\\'};
// The root parser's name: no item.
inline constexpr const char* INVALID_ENTRY = "/\\/\\";
inline constexpr uint32_t kAnyVersion = 0xFFFFFFFFu;

inline constexpr size_t kMetaHeaderSize = 256;
inline constexpr size_t kSmallRecordSize = 160;
inline constexpr size_t kLargeRecordSize = 640;  // when the first header's kind is 1

// Meta header block field offsets.
inline constexpr size_t kMetaNameOffset = 66;  // type 1: UTF-16 name, 66 bytes
inline constexpr size_t kMetaNameBytes = 66;
inline constexpr size_t kMetaTypeOffset = 132;
inline constexpr size_t kMetaValueOffset = 136;  // type 2: carried unchanged
inline constexpr size_t kMetaPartCountOffset = 144;  // type 2
inline constexpr size_t kMetaPayloadOffset = 148;  // other types: payload length after the block

enum eMetaType : uint32_t { eNameBlock = 1, ePartInfoBlock = 2 };

struct tMetaHeader {
    std::array<uint8_t, kMetaHeaderSize> bytes{};

    bool hasMagic() const;
    uint32_t u32(size_t offset) const;
    uint32_t type() const { return u32(kMetaTypeOffset); }
    uint32_t payloadLength() const { return u32(kMetaPayloadOffset); }
};

uint32_t readU32(const uint8_t* p);
uint64_t readU64(const uint8_t* p);
void writeU32(uint8_t* p, uint32_t v);
// UTF-16LE units up to the first zero unit (or n bytes) as UTF-8; invalid sequences dropped.
std::string utf16leToUtf8(const uint8_t* p, size_t n);
// A valid table header: 0 at 4, eight 0xF0 at 8, the table magic at 32. `record` holds at least
// 160 bytes.
bool isTocHeader(const uint8_t* record);

// Whether the file starts with meta header blocks or a table header; with a list, the meta
// header blocks found are appended.
bool isContainerFile(const std::filesystem::path& path, std::vector<tMetaHeader>* metaHeaders);
// Whether the name opens as a container for reading and the subpath names an item in it.
bool isContainerFileContent(const FileName& name, const std::string& subpath);

}  // namespace FileContainer

// Where an item's data lies.
struct FileContentRange {
    uint32_t part = 0;
    uint64_t bytesInPart = 0;
    uint64_t offsetInPart = 0;
    uint32_t furtherPart = 0;
    uint64_t offsetInFurtherPart = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
};

}  // namespace ZT::GP
