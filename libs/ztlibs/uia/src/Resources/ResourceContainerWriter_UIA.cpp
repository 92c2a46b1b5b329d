/*
 * Collects resource records in memory and serialises them in the layout that ResourceContainer
 * maps. Adding a record copies its data, so the caller's buffer may go away at once. The stream
 * form of writing alone produces the layout; the byte vector is made by running it over a memory
 * stream, and the file by saving that vector.
 */
#include "ResourceContainerWriter_UIA.h"

#include <system_error>

#include "FileStreams_LINUX.h"
#include "MemoryStream_GP.h"
#include "ResourceContainer_UIA.h"
#include "ResourceMap_UIA.h"
#include "Stream_GP.h"

namespace ZT::UIA {

bool ResourceContainerWriter::addResource(uint32_t type, uint32_t id, const void* data, size_t size)
{
    // Keeps the cast to the 32-bit size field in write from truncating.
    if (size > UINT32_MAX || (data == nullptr && size != 0))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_records.push_back(Record{type, id, size ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>()});
    return true;
}

bool ResourceContainerWriter::addResource(const char* type, uint32_t id, const std::vector<uint8_t>& data)
{
    return addResource(resourceTypeCode(type), id, data.data(), data.size());
}

bool ResourceContainerWriter::write(GP::Stream& stream) const
{
    GP::IStorage* storage = stream.getStorage();
    if (storage == nullptr)
        return false;
    size_t expected = ResourceContainer::s_kHeaderSize;
    // The magic and the resource data go straight to the storage as bytes; only the U32 fields
    // pass through the stream and its byte order.
    size_t written = storage->write(ResourceContainer::s_kMagic, sizeof ResourceContainer::s_kMagic);
    // Written through the stream: a swapping stream turns the mark into "rsrc".
    stream.writeU32(ResourceContainer::s_kByteOrderMark);
    stream.writeU32(ResourceContainer::s_kVersion);
    // The two U32 fields are counted without a result to check, so a failure there has to show in
    // the storage state tested at the end.
    written += 8;
    for (const Record& r : m_records) {
        stream.writeU32(r.type);
        stream.writeU32(r.id);
        stream.writeU32(static_cast<uint32_t>(r.data.size()));
        written += ResourceContainer::s_kRecordHeaderSize;
        if (!r.data.empty())
            written += storage->write(r.data.data(), r.data.size());
        // One record of 5 bytes gives 24 + 12 + 5 = 41.
        expected += ResourceContainer::s_kRecordHeaderSize + r.data.size();
    }
    const auto state = storage->getState();
    return written == expected && (state == GP::IStorage::eOpen || state == GP::IStorage::eAtEnd);
}

std::vector<uint8_t> ResourceContainerWriter::toBytes(GP::Endian::eByteOrder byteOrder) const
{
    GP::MemoryStream stream;
    stream.m_storage.init(GP::IStorage::eReadWrite, size_t{0x10000}, size_t{0x10000});
    stream.setByteOrder(byteOrder);
    if (!write(stream))
        return {};
    const uint8_t* data = stream.getData();
    return std::vector<uint8_t>(data, data + stream.getDataLength());
}

bool ResourceContainerWriter::writeFile(const std::filesystem::path& path, GP::Endian::eByteOrder byteOrder) const
{
    const std::vector<uint8_t> bytes = toBytes(byteOrder);
    // Even without records a successful write yields the 24 header bytes, so empty means failure.
    if (bytes.empty())
        return false;
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        MACOS::OutputFileStream out(temp);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so that an error while flushing the last bytes still counts as a
        // failure.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace ZT::UIA
