#pragma once
// Builds resource container files (the layout ResourceContainer reads) for tools and tests.
// Records are written in the order they were added, duplicates included, with the header
// fields in the byte order of the target stream; resource data is written as given.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Endian_GP.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::UIA {

class ResourceContainerWriter {
public:
    // False (nothing added) for data above the U32 size field or a null pointer with a size.
    bool addResource(uint32_t type, uint32_t id, const void* data, size_t size);
    // type: four characters, first one most significant ("XTGA").
    bool addResource(const char* type, uint32_t id, const std::vector<uint8_t>& data);

    // Header and records in the stream's byte order. True when the storage took every byte.
    bool write(GP::Stream& stream) const;
    std::vector<uint8_t> toBytes(GP::Endian::eByteOrder byteOrder) const;
    // Written beside the target and renamed over it, so a reader never sees half a file.
    bool writeFile(const std::filesystem::path& path, GP::Endian::eByteOrder byteOrder) const;

    size_t getRecordCount() const { return m_records.size(); }

private:
    struct Record {
        uint32_t type;
        uint32_t id;
        std::vector<uint8_t> data;
    };
    std::vector<Record> m_records;
};

}  // namespace ZT::UIA
