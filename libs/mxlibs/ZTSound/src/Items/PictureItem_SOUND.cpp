/*
 * Puts the complete record of its base chunk item inside a frame of its own and adds the picture
 * type and file name behind it. Reading follows the same nesting: own head, base record, then own
 * data version and fields.
 */
#include "PictureItem_SOUND.h"

#include <fmt/format.h>

#include "ClassFrame_SOUND.h"
#include "IStorage_GP.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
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
    // Formatted as a signed number, so a stored 0xFFFFFFFF is exported as -1.
    props.append("picture-type", fmt::format("{}", int32_t(m_uPictureType)));
    props.append("filename", m_fileName.getPath());
    BinaryChunkItem::exportProperties(props);
}

ResultType PictureItem::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDPictureItem);
    const ResultType base = BinaryChunkItem::writeItem(stream, ctx);
    if (!base)
        return base;
    frame.writeDataVersion();
    stream.writeU32(m_uPictureType);
    m_fileName.write(stream);
    return ResultType::eOk;
}

ResultType PictureItem::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // Only the head is read here, because the base record stands between it and this class's data
    // version.
    ResultType result = frame.readHead();
    if (!result)
        return result;
    result = BinaryChunkItem::readItem(stream, ctx);
    if (!result)
        return result;
    result = frame.readDataVersion(8);
    if (!result)
        return result;
    // The cast takes any stored number, so types without a name in the enum are kept and written
    // back.
    m_uPictureType = PictureType(stream.readU32());
    m_fileName.read(stream);
    // The file name reader stops where its record ends, or where damage stops it; the frame
    // says where the item goes on.
    if (!DETAIL::isStreamGood(stream) || DETAIL::getStreamPos(stream) != frame.getEnd()) {
        stream.getStorage()->seek64(frame.getEnd(), ZT::GP::IStorage::eSeekStart);
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
