#include "PictureItem_SOUND.h"

#include <fmt/format.h>

#include "IStorage_GP.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

PictureItem::~PictureItem() = default;

uint32_t PictureItem::getItemID() const
{
    return eItemIDPictureItem;
}

std::unique_ptr<Item> PictureItem::clone() const
{
    return std::make_unique<PictureItem>(*this);
}

void PictureItem::exportProperties(Properties& props) const
{
    props.append("picture-type", fmt::format("{}", int32_t(m_uPictureType)));
    props.append("filename", m_fileName.getPath());
    BinaryChunkItem::exportProperties(props);
}

ResultType PictureItem::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(eItemIDPictureItem);
    stream.writeU32(1);
    const ResultType base = BinaryChunkItem::writeItem(stream, ctx);
    if (!base)
        return base;
    stream.writeU32(1);
    stream.writeU32(m_uPictureType);
    m_fileName.write(stream);
    return ResultType::eOk;
}

ResultType PictureItem::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    ResultType result = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!result)
        return result;
    ReadContext::ExtentScope frame(ctx, stream, frameEnd);
    result = BinaryChunkItem::readItem(stream, ctx);
    if (!result)
        return result;
    if (ctx.getRemainingBytes(stream) < 8)
        return ResultType::eFailed;
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    m_uPictureType = PictureType(stream.readU32());
    m_fileName.read(stream);
    // The file name reader stops where its record ends, or where damage stops it; the frame
    // says where the item goes on.
    if (!DETAIL::isStreamGood(stream) || DETAIL::getStreamPos(stream) != frameEnd) {
        stream.getStorage()->seek64(frameEnd, ZT::GP::IStorage::eSeekStart);
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
