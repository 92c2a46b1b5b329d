/*
 * Saves and restores the metadata record inside a class frame. The record lives in memory as a
 * SoundInfo2, but reading goes through a temporary SoundInfo, which holds the flat stored layout
 * and is converted at the end. readItem takes the layers in stream order: class head, Item's
 * frame, data version, stored layout. An error in one of them returns before the conversion, so
 * the earlier record survives.
 */
#include "SoundInfoItem_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "IStorage_GP.h"
#include "ReadContext_SOUND.h"
#include "SoundInfo_SOUND.h"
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
    DETAIL::ClassFrameWriter frame(stream, eItemIDSoundInfoItem);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    return m_soundInfo.write(stream, ctx);
}

ResultType SoundInfoItem::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readHead();
    if (!result)
        return result;
    result = Item::readItem(stream, ctx);  // clears the not-loaded flag
    if (!result)
        return result;
    if (ctx.getRemainingBytes(stream) < 4)
        return ResultType::eException;  // the record ends before its data version
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    SoundInfo stored;
    result = stored.read(stream, ctx);
    // A code of 1 does not stop the read: the record is still converted and the code is handed on.
    if (result.getCode() >= 2)
        return result;
    stored.convertTo(m_soundInfo);
    // Bytes a later layout may add after the record are passed over.
    stream.getStorage()->seek64(frame.getEnd(), ZT::GP::IStorage::eSeekStart);
    return result;
}

}  // namespace ZT::SOUND
