#include "EncryptionItem_SOUND.h"

#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

EncryptionItem::EncryptionItem()
{
    m_bUseCompression = false;
}

EncryptionItem::EncryptionItem(const EncryptionItem& other) : SubtreeItem(other), m_uOpaqueFlag(other.m_uOpaqueFlag) {}

EncryptionItem::~EncryptionItem() = default;

uint32_t EncryptionItem::getItemID() const
{
    return eItemIDEncryptionItem;
}

std::unique_ptr<Item> EncryptionItem::clone() const
{
    auto copy = std::make_unique<EncryptionItem>(*this);
    copy->m_bUseCompression = false;
    return copy;
}

bool EncryptionItem::setUseCompression(bool use)
{
    m_bUseCompression = use;
    return use ? hideSubtree() : showSubtree();
}

bool EncryptionItem::decompressOnRead(const ReadContext&) const
{
    return false;
}

Item* EncryptionItem::findChunkItem(uint32_t itemID) const
{
    const Item* holder = getNumChildItems() != 0 ? static_cast<const Item*>(this) : m_pHidden.get();
    Item* chunk = holder->getChildItemAtPos(0);
    return chunk != nullptr && chunk->isDerivedFrom(itemID, kDomainZTSD) ? chunk : nullptr;
}

ResultType EncryptionItem::writeItem(Stream& stream, WriteContext& ctx) const
{
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(eItemIDEncryptionItem);
    stream.writeU32(1);
    bool wroteKept = false;
    const ResultType result = writeSubtreeFrame(stream, ctx, wroteKept);
    if (!result)
        return result;
    stream.writeU32(1);
    // Bytes packed here are plain FastLZ: they carry flag 0 so that a reader decodes them
    // again. Kept bytes go back with the flag they came with.
    stream.writeU8(m_bUseCompression && !wroteKept ? 0 : m_uOpaqueFlag);
    return ResultType::eOk;
}

ResultType EncryptionItem::readItem(Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    ResultType result = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!result)
        return result;
    ReadContext::ExtentScope frame(ctx, stream, frameEnd);
    bool wasCompressed = false;
    result = readSubtreeFrame(stream, ctx, wasCompressed);
    if (!result)
        return result;
    if (ctx.getRemainingBytes(stream) < 5)
        return ResultType::eFailed;
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    m_uOpaqueFlag = stream.readU8();
    if (wasCompressed && m_uOpaqueFlag == 0) {
        result = decompressInputStream(ctx);
        if (!result)
            return result;
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
