#pragma once
// Read-only view of a resource of the plug-in bundle, found through the platform resource
// manager or, failing that, in the library's compiled-resource table. The bytes are not
// copied: an inner memory storage looks at the detached, locked resource (or the table).
#include <cstddef>
#include <cstdint>

#include "IStorage_GP.h"
#include "MemoryStorage_GP.h"
#include "ResourceManager_LINUX.h"

namespace ZT::GP {

class ResourceStorage : public IStorage {
public:
    ResourceStorage() = default;
    ~ResourceStorage() override;

    // bundle is a ZT::MACOS::Bundle* (null: no bundle lookup). type: four-character code,
    // first character most significant. Falls back to initWithCompiledResource.
    bool init(void* bundle, uint32_t id, const char* type);
    bool initWithCompiledResource(uint32_t id, const char* type);

    size_t read(void* dst, size_t n) override;
    size_t write(const void* src, size_t n) override;
    int64_t getPos64() const override;
    void seek64(int64_t offset, eSeekMode mode) override;

private:
    void release();
    void openInner(const void* data, size_t size);

    MemoryStorage* m_pInner = nullptr;
    ZT::MACOS::Handle m_hResource = nullptr;  // null for a compiled resource
};

}  // namespace ZT::GP
