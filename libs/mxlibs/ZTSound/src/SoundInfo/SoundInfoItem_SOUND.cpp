#include "SoundInfoItem_SOUND.h"

#include "IStorage_GP.h"
#include "ReadContext_SOUND.h"
#include "SoundInfo_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

std::unique_ptr<Item> SoundInfoItem::clone() const
{
    return std::make_unique<SoundInfoItem>(*this);
}

void SoundInfoItem::exportProperties(Properties& props) const
{
    if (isLoaded())
        m_soundInfo.exportProperties(props);
}

void SoundInfoItem::importProperties(const Properties& props)
{
    m_soundInfo.importProperties(props);
}

ResultType SoundInfoItem::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(eItemIDSoundInfoItem);
    stream.writeU32(1);
    const ResultType base = Item::writeItem(stream, ctx);
    if (!base)
        return base;
    stream.writeU32(1);
    return m_soundInfo.write(stream, ctx);
}

ResultType SoundInfoItem::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    ResultType result = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!result)
        return result;
    ReadContext::ExtentScope frame(ctx, stream, frameEnd);
    result = Item::readItem(stream, ctx);  // clears the not-loaded flag
    if (!result)
        return result;
    if (ctx.getRemainingBytes(stream) < 4)
        return ResultType::eException;  // the record ends before its data version
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    SoundInfo stored;
    result = stored.read(stream, ctx);
    if (result.getCode() >= 2)
        return result;
    stored.convertTo(m_soundInfo);
    // Bytes a later layout may add after the record are passed over.
    stream.getStorage()->seek64(frameEnd, ZT::GP::IStorage::eSeekStart);
    return result;
}

}  // namespace ZT::SOUND
