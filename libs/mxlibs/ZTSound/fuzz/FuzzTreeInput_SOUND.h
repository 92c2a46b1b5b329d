#pragma once
// One untrusted input through the sound container, shared by the fuzz program and by the test
// that replays its corpus. The bytes are loaded as a repository from memory (every item type
// this build knows, generic items for the rest) in every filter mode and with a depth limit,
// the preset accessors run on what was loaded, deferred frames are applied, and the same bytes
// are read once more as a tree under a plain item. Whatever reads cleanly must write back to
// bytes that read again and write identically. Returns false when such an invariant breaks;
// memory faults are left to the sanitizers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AuthoringApplicationInfo_SOUND.h"
#include "IStorage_GP.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Item_SOUND.h"
#include "MemoryStorage_GP.h"
#include "MemoryStream_GP.h"
#include "ReadContext_SOUND.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND::FUZZ {

class BufferReader {
public:
    BufferReader(const uint8_t* data, size_t size)
        : m_pData(new uint8_t[size == 0 ? 1 : size]), m_stream(&m_storage)
    {
        if (size != 0)
            std::memcpy(m_pData.get(), data, size);
        m_storage.init(ZT::GP::IStorage::eRead, m_pData.get(), size);
    }
    ZT::GP::Stream& stream() { return m_stream; }

private:
    std::unique_ptr<uint8_t[]> m_pData;  // exactly sized: reads beyond it are sanitizer reports
    ZT::GP::MemoryStorage m_storage;
    ZT::GP::Stream m_stream;
};

inline bool saveRepository(const Repository& repo, std::vector<uint8_t>& out)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(4096), size_t(4096));
    WriteContext ctx;
    const ResultType r = repo.save(ms, ctx);
    out.assign(ms.getData(), ms.getData() + ms.getDataLength());
    return bool(r) && ctx.m_uDepth == 0;
}

inline bool writeTree(const Item& item, std::vector<uint8_t>& out)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(4096), size_t(4096));
    WriteContext ctx;
    const ResultType r = item.write(ms, ctx);
    out.assign(ms.getData(), ms.getData() + ms.getDataLength());
    return bool(r) && ctx.m_uDepth == 0;
}

// Every preset accessor on every item of the tree; none may fail hard on what was read.
inline void touchPresets(Repository& repo, Item& item, int depth = 0)
{
    const HPreset preset{HItem(&item)};
    if (preset.isValid()) {
        uint64_t seen = 0;
        repo.exportPresetChunk(
            preset,
            [&seen](ZT::GP::Stream& s, unsigned long long size) {
                uint8_t buffer[64];
                seen = size;
                return s.getStorage()->read(buffer, size < sizeof buffer ? size_t(size) : sizeof buffer) != 0;
            },
            true);
        if (SoundInfo2* info = repo.getPresetSoundInfo(preset))
            repo.setPresetSoundInfo(preset, SoundInfo2(*info));
        repo.getControllerGroups(preset);
        repo.getAuthoringApplication(preset);
        repo.isPresetZTFactoryContent(preset);
    }
    if (depth < 8)
        for (uint32_t i = 0; i < item.getNumChildItems(); ++i)
            touchPresets(repo, *item.getChildItemAtPos(i), depth + 1);
}

inline bool exerciseTreeReader(const uint8_t* data, size_t size)
{
    ItemFactory* saved = ItemFactory::getInstance();
    ItemFactory::setInstance(RepositoryFactory::getInstance());
    AuthoringApplicationInfo& app = AuthoringApplicationInfo::getInstance();
    const uint32_t savedId = app.getAuthoringAppID();
    const ZT::GP::VersionNumber savedVersion = app.getAuthoringAppVersion();
    app.set(19, ZT::GP::VersionNumber{1, 4, 1, 0, true});  // application items of id 19 are ours
    bool ok = true;

    // Everything read at once; a clean load must survive a save and a second load unchanged.
    {
        BufferReader in(data, size);
        Repository repo;
        ReadContext ctx;
        const ResultType r = repo.load(in.stream(), ctx);
        ok = ok && ctx.m_uDepth == 0 && ctx.m_pCurrentHeader == nullptr;
        if (r.getCode() == ResultType::eOk) {
            std::vector<uint8_t> first, second;
            ok = ok && saveRepository(repo, first);
            BufferReader again(first.data(), first.size());
            Repository copy;
            ok = ok && copy.load(again.stream()).getCode() == ResultType::eOk;
            ok = ok && saveRepository(copy, second) && first == second;
        }
        touchPresets(repo, *repo.getRootHandle().getItem());
    }
    // Every frame deferred, then applied from the same stream.
    {
        BufferReader in(data, size);
        Repository repo;
        ReadContext ctx;
        ctx.m_uFilterMode = ReadContext::eDeferUnlisted;
        if (repo.load(in.stream(), ctx)) {
            ctx.m_uFilterMode = ReadContext::eReadAll;
            ctx.m_uMaxDepth = 3;
            repo.applyDeferredRead(repo.getRootHandle(), in.stream(), ctx, 0xFFFFFFFF);
            ok = ok && ctx.m_uMaxDepth == 3 && ctx.m_uDepth == 0;
            touchPresets(repo, *repo.getRootHandle().getItem());
        }
    }
    // Presets deferred, children below the second level skipped.
    {
        BufferReader in(data, size);
        Repository repo;
        ReadContext ctx;
        ctx.m_uFilterMode = ReadContext::eDeferListed;
        ctx.m_collClasses = {{eItemIDPreset, kDomainZTSD}};
        ctx.m_uMaxDepth = 2;
        repo.load(in.stream(), ctx);
        ok = ok && ctx.m_uDepth == 0;
        touchPresets(repo, *repo.getRootHandle().getItem());
    }
    // The same bytes as an item of any class under a plain item, so that every item type is
    // reached as the outermost item too.
    {
        BufferReader in(data, size);
        Item root;
        ReadContext ctx;
        if (root.read(in.stream(), ctx).getCode() == ResultType::eOk) {
            std::vector<uint8_t> first, second;
            ok = ok && writeTree(root, first);
            BufferReader again(first.data(), first.size());
            Item copy;
            ReadContext ctx2;
            ok = ok && copy.read(again.stream(), ctx2).getCode() == ResultType::eOk;
            ok = ok && writeTree(copy, second) && first == second;
        }
    }

    app.set(savedId, savedVersion);
    ItemFactory::setInstance(saved);
    return ok;
}

}  // namespace ZT::SOUND::FUZZ
