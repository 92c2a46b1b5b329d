/*
 * Tells whether a file is a container from its leading bytes, and decodes little-endian integers
 * and UTF-16LE names. The test first looks for meta header blocks and falls back to a table header
 * at offset 0. Checking a subpath goes further: it opens the container and lets the storage class
 * resolve the item. The integer readers and the table header test take bare pointers without a
 * length, so the caller must supply enough bytes.
 */
#include "FileContainer_GP.h"

#include <cstring>

#include "FileContainerStorage_GP.h"
#include "FileStorage_GP.h"
#include "Utf_GP.h"

namespace ZT::GP::FileContainer {

uint32_t readU32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign
    // bit of an int. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t readU64(const uint8_t* p)
{
    return uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32;
}

void writeU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool tMetaHeader::hasMagic() const
{
    return std::memcmp(bytes.data(), kMetaMagic, sizeof(kMetaMagic)) == 0;
}

uint32_t tMetaHeader::u32(size_t offset) const
{
    return readU32(bytes.data() + offset);
}

std::string utf16leToUtf8(const uint8_t* p, size_t n)
{
    std::string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        char32_t u = char32_t(p[i]) | char32_t(p[i + 1]) << 8;
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 < n) {
                const char32_t lo = char32_t(p[i + 2]) | char32_t(p[i + 3]) << 8;
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // Units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                    // step of 2 below, with the loop's own, moves past all four bytes of the pair.
                    DETAIL::appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                }
            }
            continue;  // an unpaired surrogate is dropped
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            continue;
        DETAIL::appendUtf8(out, u);
    }
    return out;
}

bool isTocHeader(const uint8_t* r)
{
    if (readU32(r + 4) != 0)
        return false;
    for (int i = 8; i < 16; ++i)
        if (r[i] != 0xF0)
            return false;
    return std::memcmp(r + 32, kTocMagic, sizeof(kTocMagic)) == 0;
}

bool isContainerFile(const std::filesystem::path& path, std::vector<tMetaHeader>* metaHeaders)
{
    FileStorage fs;
    if (!fs.open(path, IStorage::eRead, IStorage::eNoLock))
        return false;
    if (fs.getState() != IStorage::eOpen && fs.getState() != IStorage::eAtEnd)
        return false;
    const int64_t fileSize = fs.getSize();
    tMetaHeader block;
    size_t got = fs.read(block.bytes.data(), kMetaHeaderSize);
    if (metaHeaders == nullptr) {
        if (got == kMetaHeaderSize && block.hasMagic())
            return true;
    } else {
        bool appended = false;
        int64_t pos = static_cast<int64_t>(got);
        // pos tracks the end of what was read. A first block with a payload of 100 ends at 256, so
        // the next block is sought at 356. A short read or a missing magic ends the walk.
        while (got == kMetaHeaderSize && block.hasMagic()) {
            metaHeaders->push_back(block);
            appended = true;
            // A payload that runs past the file ends the blocks (nothing more can be read).
            const int64_t payload = block.type() == ePartInfoBlock ? 0 : block.payloadLength();
            if (pos + payload > fileSize)
                return true;
            fs.seek64(pos + payload, IStorage::eSeekStart);
            if (fs.getState() != IStorage::eOpen && fs.getState() != IStorage::eAtEnd)
                return false;
            pos += payload;
            got = fs.read(block.bytes.data(), kMetaHeaderSize);
            pos += static_cast<int64_t>(got);
        }
        if (appended)
            return true;
    }
    // No meta header block: a table header at the start?
    uint8_t rec[kLargeRecordSize];
    fs.seek64(0, IStorage::eSeekStart);
    if (fs.read(rec, kSmallRecordSize) != kSmallRecordSize)
        return false;
    // A record of kind 1 must be present in full, all 640 bytes, although the header test looks at
    // the first 48 bytes alone.
    if (readU32(rec) == 1 && fs.read(rec + kSmallRecordSize, kLargeRecordSize - kSmallRecordSize) !=
                                 kLargeRecordSize - kSmallRecordSize)
        return false;
    return isTocHeader(rec);
}

bool isContainerFileContent(const FileName& name, const std::string& subpath)
{
    FileContainerStorage c;
    return c.open(name, IStorage::eRead, false, INT64_MAX) && c.openContentFromSubpath(subpath, kAnyVersion);
}

}  // namespace ZT::GP::FileContainer
