#pragma once
// One untrusted input through the item-tree reader, shared by the fuzz program and by the test
// that replays its corpus. Reads the bytes in every filter mode and with a depth limit, applies
// deferred frames, and checks that whatever reads cleanly writes back to bytes that read again
// and write identically. Returns false when such an invariant breaks; memory faults are left
// to the sanitizers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "IStorage_GP.h"
#include "ItemFactory_SOUND.h"
#include "ItemFrameStack_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Item_SOUND.h"
#include "MemoryStorage_GP.h"
#include "MemoryStream_GP.h"
#include "PayloadFuzzItems_SOUND.h"
#include "ReadContext_SOUND.h"
#include "SoundInfoItem_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND::FUZZ {

// A class with a frame of its own around Item's and one u32 field, as item id 101.
class FieldItem : public Item {
public:
    uint32_t getItemID() const override { return eItemIDPreset; }
    std::unique_ptr<Item> clone() const override { return std::make_unique<FieldItem>(*this); }
    ResultType writeItem(ZT::GP::Stream& s, WriteContext& ctx) const override
    {
        StreamSizePatcher frame(s);
        s.writeU32(kDomainZTSD);
        s.writeU32(eItemIDPreset);
        s.writeU32(1);
        const ResultType r = Item::writeItem(s, ctx);
        if (!r)
            return r;
        s.writeU32(1);
        s.writeU32(m_uValue);
        return ResultType::eOk;
    }
    ResultType readItem(ZT::GP::Stream& s, ReadContext& ctx) override
    {
        uint64_t size = 0;
        int64_t end = 0;
        ResultType r = readFrameHead(s, ctx, size, end);
        if (!r)
            return r;
        r = Item::readItem(s, ctx);
        if (!r)
            return r;
        if (s.readU32() != 1)
            return ResultType::eBadFormatVersion;
        m_uValue = s.readU32();
        return ResultType::eOk;
    }
    uint32_t m_uValue = 0;
};

// Items, FieldItems, sound-info items, and a plain Item for any other class so that look-ahead runs.
class FuzzFactory : public ItemFactory {
public:
    std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID) override
    {
        if (domainID == kDomainZTSD && itemID == eItemIDPreset)
            return std::make_unique<FieldItem>();
        if (auto payload = createPayloadItem(itemID, domainID))
            return payload;
        if (domainID == kDomainZTSD && itemID == eItemIDSoundInfoItem)
            return std::make_unique<SoundInfoItem>();
        return ItemFactory::createItem(itemID, domainID);
    }
    std::unique_ptr<Item> createGenericItem(const ItemFrameStack& frames) override
    {
        // Unknown classes with an odd number of frames have no stand-in: exercises result 11.
        if (frames.size() % 2 == 1)
            return nullptr;
        return std::make_unique<Item>();
    }
};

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

inline bool writeTree(const Item& item, std::vector<uint8_t>& out)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(4096), size_t(4096));
    WriteContext ctx;
    const ResultType r = item.write(ms, ctx);
    out.assign(ms.getData(), ms.getData() + ms.getDataLength());
    return bool(r) && ctx.m_uDepth == 0;
}

inline bool exerciseTreeReader(const uint8_t* data, size_t size)
{
    FuzzFactory factory;
    ItemFactory* saved = ItemFactory::getInstance();
    ItemFactory::setInstance(&factory);
    bool ok = true;

    // Everything read at once; a clean read must survive a write and a second read unchanged.
    {
        BufferReader in(data, size);
        Item root;
        ReadContext ctx;
        const ResultType r = root.read(in.stream(), ctx);
        ok = ok && ctx.m_uDepth == 0 && ctx.m_pCurrentHeader == nullptr;
        if (r.getCode() == ResultType::eOk) {
            std::vector<uint8_t> first, second;
            ok = ok && writeTree(root, first);
            BufferReader again(first.data(), first.size());
            Item copy;
            ReadContext ctx2;
            ok = ok && copy.read(again.stream(), ctx2).getCode() == ResultType::eOk;
            ok = ok && writeTree(copy, second) && first == second;
        }
    }
    // Every frame deferred, then applied from the same stream.
    {
        BufferReader in(data, size);
        Item root;
        ReadContext ctx;
        ctx.m_uFilterMode = ReadContext::eDeferUnlisted;
        if (root.read(in.stream(), ctx)) {
            ctx.m_uFilterMode = ReadContext::eReadAll;
            ctx.m_uMaxDepth = 3;
            root.applyDeferredRead(in.stream(), ctx, 0xFFFFFFFF);
            ok = ok && ctx.m_uMaxDepth == 3 && ctx.m_uDepth == 0;
        }
    }
    // Presets deferred, children below the second level skipped.
    {
        BufferReader in(data, size);
        Item root;
        ReadContext ctx;
        ctx.m_uFilterMode = ReadContext::eDeferListed;
        ctx.m_collClasses = {{eItemIDPreset, kDomainZTSD}};
        ctx.m_uMaxDepth = 2;
        root.read(in.stream(), ctx);
        ok = ok && ctx.m_uDepth == 0;
    }

    ItemFactory::setInstance(saved);
    return ok;
}

}  // namespace ZT::SOUND::FUZZ
