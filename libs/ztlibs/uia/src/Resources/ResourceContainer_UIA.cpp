/*
 * Maps a container file read-only and walks its records, registering each as a view into the
 * mapping, without copying any data. Opening comes first; the member mapResources then hands the
 * mapped bytes to the static one, which does the parsing and works on any memory block.
 */
#include "ResourceContainer_UIA.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "CurrentDSOHandle_GP.h"
#include "DebugTrace_GP.h"
#include "MemoryStorage_GP.h"
#include "ResourceMap_UIA.h"
#include "Stream_GP.h"

namespace ZT::UIA {

namespace {

constexpr const char* kTraceGroup = "+UIA::ResourceContainer";

void traceMapFailure(const std::filesystem::path& path, int error)
{
    // The path as the path type's stream output writes it: quoted, '&' escaping '"' and '&'.
    std::ostringstream text;
    text << "::mmap on '" << std::quoted(path.string(), '"', '&') << "' failed with errno = " << error;
    GP::DebugTrace::printLine(kTraceGroup, text.str());
}

}  // namespace

ResourceContainer::~ResourceContainer()
{
    if (m_pBase != nullptr)
        ::munmap(const_cast<void*>(m_pBase), m_iLength);
}

bool ResourceContainer::openRead(const char* name)
{
    if (name == nullptr)
        return false;
    MACOS::Bundle* bundle = GP::getCurrentDSOHandle();
    if (bundle == nullptr)
        return false;
    const std::string path = bundle->findResource(name, "zrc");
    if (path.empty())
        return false;
    return openRead(std::filesystem::path(path));
}

bool ResourceContainer::openRead(const std::filesystem::path& path)
{
    // A container opens once: a second mapping would overwrite the pointer and length the
    // destructor needs for unmapping the first.
    if (isOpen())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    // An empty file cannot be mapped either (EINVAL): it is traced like any failed mapping.
    const size_t length = static_cast<size_t>(st.st_size);
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved before close, which may change errno. The descriptor is not needed afterwards, as a
    // mapping outlives it.
    const int error = errno;
    ::close(fd);
    if (base == MAP_FAILED) {
        traceMapFailure(path, error);
        return false;
    }
    m_pBase = base;
    m_iLength = length;
    return true;
}

bool ResourceContainer::mapResources(ResourceMap& map) const
{
    return isOpen() && mapResources(m_pBase, m_iLength, map);
}

bool ResourceContainer::mapResources(const void* data, size_t size, ResourceMap& map)
{
    if (data == nullptr || size < s_kHeaderSize)
        return false;
    const auto* base = static_cast<const uint8_t*>(data);
    if (std::memcmp(base, s_kMagic, sizeof s_kMagic) != 0)
        return false;
    GP::MemoryStorage storage;
    storage.init(GP::IStorage::eRead, const_cast<uint8_t*>(base), size);  // never written
    GP::Stream stream(&storage);
    // The magic was compared directly, so the stream starts behind it, at offset 16.
    storage.seek64(sizeof s_kMagic, GP::IStorage::eSeekStart);
    const uint32_t mark = stream.readU32();
    if (mark == 0x63727372)
        stream.setByteOrder(GP::Endian::eBigEndian);  // the mark read swapped: the rest is too
    else if (mark != s_kByteOrderMark)
        return false;
    if (stream.readU32() != s_kVersion)
        return false;
    // From here pos never exceeds size, so size - pos cannot wrap. With 41 bytes and one record of
    // 5: 17 bytes remain at 24, enough for the record header; pos becomes 36, the length 5 just
    // fits, and pos 41 ends the loop. A file of 24 bytes has no records and succeeds.
    size_t pos = s_kHeaderSize;
    while (pos < size) {
        // Both checks come before anything is registered: a view past the mapping is never
        // handed out.
        if (size - pos < s_kRecordHeaderSize)
            return false;
        const uint32_t type = stream.readU32();
        const uint32_t id = stream.readU32();
        const uint32_t length = stream.readU32();
        pos += s_kRecordHeaderSize;
        if (length > size - pos)
            return false;
        // The result is ignored on purpose: a duplicate pair keeps its first view and is no error.
        map.addResource(type, id, base + pos, length);
        pos += length;
        // The stream has read only the record header, so it must be moved over the data to the
        // next one.
        storage.seek64(static_cast<int64_t>(pos), GP::IStorage::eSeekStart);
    }
    return true;
}

}  // namespace ZT::UIA
