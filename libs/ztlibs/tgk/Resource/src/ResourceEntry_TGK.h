#pragma once
// One entry of a resource table: the loaded resource (null while not loaded) and the number of
// users holding it. The entry's stored record is one U32, written as 0 and ignored on reading.
// Main thread only.
#include <cstdint>
#include <memory>

#include "IStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::TGK::DETAIL {

// States 1 (open) and 2 (at end) count as a successful transfer.
inline bool isStreamGood(const GP::Stream& stream)
{
    const GP::IStorage* storage = stream.getStorage();
    return storage != nullptr &&
           (storage->getState() == GP::IStorage::eOpen || storage->getState() == GP::IStorage::eAtEnd);
}

template <class T>
class ResourceEntry {
public:
    using Resource = T;

    ResourceEntry() = default;
    ResourceEntry(const ResourceEntry&) = delete;
    ResourceEntry& operator=(const ResourceEntry&) = delete;
    virtual ~ResourceEntry() = default;

    virtual void setResource(std::unique_ptr<T> resource) { m_pResource = std::move(resource); }
    virtual bool read(GP::Stream& stream)
    {
        (void)stream.readU32();
        return isStreamGood(stream);
    }
    virtual bool write(GP::Stream& stream) const
    {
        stream.writeU32(0);
        return isStreamGood(stream);
    }

    T* getResource() const { return m_pResource.get(); }
    int32_t getUseCount() const { return m_iUseCount; }
    void incUseCount() { ++m_iUseCount; }
    void decUseCount() { --m_iUseCount; }

protected:
    std::unique_ptr<T> m_pResource;
    int32_t m_iUseCount = 0;
};

}  // namespace ZT::TGK::DETAIL
