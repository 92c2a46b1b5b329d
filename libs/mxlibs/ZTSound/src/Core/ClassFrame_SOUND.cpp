/*
 * Frames one class's data in a stream, so that each class adds just its own fields. A writing
 * class constructs ClassFrameWriter, calls writeItemFrame or writeCarriedFrame for the base part,
 * then writes its fields while the object lives. Reading mirrors this with readItemFrame or
 * readCarriedFrame. Both go through readHead first, because it sets the frame end that readWString
 * and getEnd depend on.
 */
#include "ClassFrame_SOUND.h"

#include "CarriedFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Item_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND::DETAIL {

using ZT::GP::Stream;

// The order of the members matters: m_size is declared first, so its placeholder is in the stream
// before the domain id.
ClassFrameWriter::ClassFrameWriter(Stream& stream, uint32_t itemID) : m_size(stream), m_stream(stream)
{
    m_stream.writeU32(kDomainZTSD);
    m_stream.writeU32(itemID);
    m_stream.writeU32(1);  // frame version
}

void ClassFrameWriter::writeDataVersion()
{
    m_stream.writeU32(1);
}

ResultType ClassFrameWriter::writeItemFrame(const Item& item, WriteContext& ctx)
{
    // The qualified call runs Item's own version even when the item's class has its own writeItem,
    // which would otherwise be entered again.
    const ResultType base = item.Item::writeItem(m_stream, ctx);
    if (!base)
        return base;
    writeDataVersion();
    return ResultType::eOk;
}

void ClassFrameWriter::writeCarriedFrame(const CarriedFrame& base)
{
    base.write(m_stream);
    writeDataVersion();
}

ClassFrameReader::ClassFrameReader(Stream& stream, ReadContext& ctx) : m_stream(stream), m_ctx(ctx) {}

ResultType ClassFrameReader::readHead()
{
    uint64_t frameSize = 0;
    const ResultType result = Item::readFrameHead(m_stream, m_ctx, frameSize, m_iEnd);
    if (!result)
        return result;
    m_extent.emplace(m_ctx, m_stream, m_iEnd);
    return ResultType::eOk;
}

ResultType ClassFrameReader::readDataVersion(uint64_t minDataBytes)
{
    // minDataBytes includes the four bytes of the version itself.
    if (m_ctx.getRemainingBytes(m_stream) < minDataBytes)
        return ResultType::eFailed;
    return m_stream.readU32() == 1 ? ResultType::eOk : ResultType::eBadFormatVersion;
}

ResultType ClassFrameReader::readItemFrame(Item& item, uint64_t minDataBytes)
{
    ResultType result = readHead();
    if (!result)
        return result;
    result = item.Item::readItem(m_stream, m_ctx);
    if (!result)
        return result;
    return readDataVersion(minDataBytes);
}

ResultType ClassFrameReader::readCarriedFrame(Item& item, CarriedFrame& base, uint64_t minDataBytes)
{
    ResultType result = readHead();
    if (!result)
        return result;
    result = base.read(m_stream, m_ctx);
    if (!result)
        return result;
    // Item::readItem, which clears this flag, does not run on this path.
    item.setNotLoaded(false);
    return readDataVersion(minDataBytes);
}

bool ClassFrameReader::readWString(std::string& text)
{
    std::string read = m_stream.readWString();
    // A string may be read without a stream error and still end in the bytes of the enclosing
    // frame, hence the position check.
    if (!isStreamGood(m_stream) || getStreamPos(m_stream) > m_iEnd)
        return false;
    text = std::move(read);
    return true;
}

}  // namespace ZT::SOUND::DETAIL
