#include "ChunkItemBase_SOUND.h"

#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND::DETAIL {

static_assert(eItemIDBinaryChunkItem == 104 && eItemIDPresetChunkItem == 109);

template <class TChunk, uint32_t kItemID>
void ChunkItemBase<TChunk, kItemID>::exportProperties(Properties& props) const
{
    if (isLoaded())
        props.append("binary-chunk-size", m_pChunk->getSize());
}

template <class TChunk, uint32_t kItemID>
void ChunkItemBase<TChunk, kItemID>::importProperties(const Properties&)
{
}

template <class TChunk, uint32_t kItemID>
ResultType ChunkItemBase<TChunk, kItemID>::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(kItemID);
    stream.writeU32(1);
    const ResultType base = Item::writeItem(stream, ctx);
    if (!base)
        return base;
    stream.writeU32(1);
    if (!m_pChunk->write(stream, &ctx))
        return ResultType::eFailed;
    stream.writeU32(0);  // chunk tag
    return ResultType::eOk;
}

template <class TChunk, uint32_t kItemID>
ResultType ChunkItemBase<TChunk, kItemID>::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    ResultType result = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!result)
        return result;
    ReadContext::ExtentScope frame(ctx, stream, frameEnd);
    result = Item::readItem(stream, ctx);
    if (!result)
        return result;
    if (ctx.getRemainingBytes(stream) < 4)
        return ResultType::eFailed;
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    if (!m_pChunk->read(stream, &ctx))
        return ResultType::eFailed;
    if (ctx.getRemainingBytes(stream) < 4)
        return ResultType::eFailed;
    return stream.readU32() == 0 ? ResultType::eOk : ResultType::eTrailerMismatch;
}

template class ChunkItemBase<BinaryChunk, 104>;
template class ChunkItemBase<PresetChunk, 109>;

}  // namespace ZT::SOUND::DETAIL
