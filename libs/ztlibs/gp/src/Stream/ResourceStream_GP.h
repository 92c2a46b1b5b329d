#pragma once
// A stream reading a bundle resource through a resource storage of its own. Readers of
// big-endian resource data set byte order 2 after init.
#include <cstdint>

#include "ResourceStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::GP {

class ResourceStream : public Stream {
public:
    ResourceStream() : Stream(&m_storage) {}
    ~ResourceStream() override;  // releases the resource through the storage

    // bundle is a ZT::MACOS::Bundle* (see ResourceStorage::init).
    bool init(void* bundle, uint32_t id, const char* type) { return m_storage.init(bundle, id, type); }

    ResourceStorage m_storage;
};

}  // namespace ZT::GP
