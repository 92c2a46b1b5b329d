#pragma once
// The id-keyed, use-counted resource table behind the picture, font and font-data managers.
// A table resource (type getResourceType(), stored as: U32 version 3, S32 count, then per entry
// U32 id and the entry's record) declares entries and their attributes; resources are loaded on
// their first allocResource and freed when the last user releases them. Entries stay until
// deInit. Main thread only; no lock.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "ResourceEntry_TGK.h"
#include "ResourceManagerStatic_TGK.h"

namespace ZT::TGK::DETAIL {

template <class Entry>
class ResourceManagerBase : public ResourceManagerStatic {
public:
    using Resource = typename Entry::Resource;

    ResourceManagerBase() = default;
    ResourceManagerBase(const ResourceManagerBase&) = delete;
    ResourceManagerBase& operator=(const ResourceManagerBase&) = delete;
    // Frees every entry and resource. Derived tables whose resources refer back to them run
    // their own deInit first.
    virtual ~ResourceManagerBase() = default;

    // Table 0: an empty, initialised table (true). Otherwise the table resource is read;
    // a missing resource leaves the table uninitialised (false).
    virtual bool init(unsigned tableId)
    {
        if (tableId == 0) {
            m_bInitialized = true;
            return true;
        }
        std::unique_ptr<GP::Stream> stream = openResource(tableId, getResourceType());
        if (!stream) {
            m_bInitialized = false;
            return false;
        }
        m_bInitialized = read(*stream);
        return m_bInitialized;
    }

    // Reads another table resource into this one: new ids get entries, known ids get their
    // record read again over the old attributes.
    virtual bool addResources(unsigned tableId)
    {
        if (tableId == 0 || !m_bInitialized)
            return false;
        std::unique_ptr<GP::Stream> stream = openResource(tableId, getResourceType());
        return stream && read(*stream);
    }

    virtual void deInit()
    {
        if (!m_bInitialized)
            return;
        m_entries.clear();
        m_bInitialized = false;
    }

    // The resource of id, loaded on first use; null when it cannot be loaded (the entry stays
    // with its use count unchanged). The flag is handed to the loader, which ignores it.
    virtual Resource* allocResource(unsigned id, bool flag)
    {
        Entry& entry = findOrCreateEntry(id);
        entry.incUseCount();
        if (Resource* loaded = entry.getResource())
            return loaded;
        std::unique_ptr<Resource> resource = createAndInitResource(entry, id, flag);
        if (!resource) {
            entry.decUseCount();
            return nullptr;
        }
        Resource* p = resource.get();
        entry.setResource(std::move(resource));
        return p;
    }

    // True when the resource is no longer held (also for an unknown id); false while other
    // users remain. The entry and its attributes stay.
    virtual bool releaseResource(unsigned id)
    {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            return true;
        Entry& entry = *it->second;
        if (entry.getUseCount() > 0) {
            entry.decUseCount();
            if (entry.getUseCount() > 0)
                return false;
        }
        entry.setResource(nullptr);
        return true;
    }

    // A version below 3 is an empty table. The count is bounded by the bytes left; a table
    // that promises more entries than it holds fails after reading those it has.
    virtual bool read(GP::Stream& stream)
    {
        const uint32_t version = stream.readU32();
        if (!isStreamGood(stream))
            return false;
        if (version < kTableVersion)
            return true;
        const int32_t count = stream.readS32();
        if (!isStreamGood(stream))
            return false;
        if (count <= 0)
            return true;
        int64_t entries = count;
        bool truncated = false;
        const int64_t left = bytesLeft(stream);
        if (left >= 0 && entries > left / kMinEntryBytes) {
            entries = left / kMinEntryBytes;
            truncated = true;
        }
        for (int64_t i = 0; i < entries; ++i) {
            const uint32_t id = stream.readU32();
            if (!isStreamGood(stream))
                return false;
            if (!findOrCreateEntry(id).read(stream))
                return false;
        }
        return !truncated;
    }

    virtual bool write(GP::Stream& stream) const
    {
        stream.writeU32(kTableVersion);
        stream.writeS32(static_cast<int32_t>(std::min<size_t>(m_entries.size(), INT32_MAX)));
        for (const auto& [id, entry] : m_entries) {
            stream.writeU32(id);
            if (!entry->write(stream))
                return false;
        }
        return isStreamGood(stream);
    }

    virtual std::unique_ptr<Entry> createNewResourceEntry() const { return std::make_unique<Entry>(); }
    virtual std::unique_ptr<Resource> createAndInitResource(Entry& entry, unsigned id, bool flag) const
    {
        (void)entry;
        (void)id;
        (void)flag;
        return std::make_unique<Resource>();
    }
    virtual const char* getResourceType() const = 0;

    bool isInitialized() const { return m_bInitialized; }
    size_t getEntryCount() const { return m_entries.size(); }
    // Null when id has no entry.
    const Entry* getEntry(unsigned id) const
    {
        auto it = m_entries.find(id);
        return it == m_entries.end() ? nullptr : it->second.get();
    }
    Entry* getEntry(unsigned id)
    {
        auto it = m_entries.find(id);
        return it == m_entries.end() ? nullptr : it->second.get();
    }

    const std::map<uint32_t, std::unique_ptr<Entry>>& getEntries() const { return m_entries; }

protected:
    // An id and the smallest entry record (one U32).
    static constexpr int64_t kMinEntryBytes = 8;

    Entry& findOrCreateEntry(unsigned id)
    {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            it = m_entries.emplace(id, createNewResourceEntry()).first;
        return *it->second;
    }

    bool m_bInitialized = false;
    std::map<uint32_t, std::unique_ptr<Entry>> m_entries;
};

}  // namespace ZT::TGK::DETAIL
