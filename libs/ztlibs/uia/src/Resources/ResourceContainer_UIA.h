#pragma once
// One resource container file ("<Name>.zrc") being opened:
//   16 bytes  "#ZT#RsrcContnr#" and a NUL
//   U32       byte-order mark 0x72737263 in the writer's byte order
//   U32       version 1
//   records   U32 type, U32 id, U32 size, then size bytes, unaligned, up to the end of the file
// The mapping lives as long as the container object; a map that registered views of it keeps
// the container alive while it or a stream over one of its views needs it (ResourceMap_UIA.h).
// Main thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace ZT::UIA {

class ResourceMap;

class ResourceContainer {
public:
    static constexpr char s_kMagic[16] = "#ZT#RsrcContnr#";
    static constexpr uint32_t s_kByteOrderMark = 0x72737263;
    static constexpr uint32_t s_kVersion = 1;
    static constexpr size_t s_kHeaderSize = 24;
    static constexpr size_t s_kRecordHeaderSize = 12;

    ResourceContainer() = default;
    ResourceContainer(const ResourceContainer&) = delete;
    ResourceContainer& operator=(const ResourceContainer&) = delete;
    ~ResourceContainer();  // removes the mapping

    // "<name>.zrc" in the resources of the bundle holding this code; false when there is none.
    bool openRead(const char* name);
    // Maps the whole file read-only. False when it cannot be opened or mapped (an empty file
    // included); a failed mapping is traced in the always-enabled group "+UIA::ResourceContainer".
    bool openRead(const std::filesystem::path& path);
    bool isOpen() const { return m_pBase != nullptr; }

    // Adds the records of the open container to the map (first registration wins). False for
    // a closed container, a wrong magic, mark or version, or a record whose header or data
    // runs past the end (that record is not added; the ones before it stay).
    bool mapResources(ResourceMap& map) const;
    // The same over bytes the caller keeps alive as long as the map's views are used.
    static bool mapResources(const void* data, size_t size, ResourceMap& map);

private:
    const void* m_pBase = nullptr;
    size_t m_iLength = 0;
};

}  // namespace ZT::UIA
