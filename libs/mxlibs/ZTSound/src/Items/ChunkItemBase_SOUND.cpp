/*
 * Saves and loads an item that owns one chunk: the frame helper handles the head and Item's part,
 * the chunk handles its payload, and a zero tag closes the record. Reading follows the same order
 * as writing. The template bodies live here and are instantiated at the end, so a further chunk
 * and id pair needs its own line there.
 */
#include "ChunkItemBase_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND::DETAIL {

// The header and the instantiations spell these ids as literals; a changed enum value stops the
// build here.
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
    ClassFrameWriter frame(stream, kItemID);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    if (!m_pChunk->write(stream, &ctx))
        return ResultType::eFailed;
    stream.writeU32(0);  // chunk tag
    return ResultType::eOk;
}

template <class TChunk, uint32_t kItemID>
ResultType ChunkItemBase<TChunk, kItemID>::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readItemFrame(*this, 4);
    if (!result)
        return result;
    if (!m_pChunk->read(stream, &ctx))
        return ResultType::eFailed;
    // Fewer than four bytes left is reported as eFailed, not as a tag mismatch.
    if (ctx.getRemainingBytes(stream) < 4)
        return ResultType::eFailed;
    return stream.readU32() == 0 ? ResultType::eOk : ResultType::eTrailerMismatch;
}

template class ChunkItemBase<BinaryChunk, 104>;
template class ChunkItemBase<PresetChunk, 109>;

}  // namespace ZT::SOUND::DETAIL
