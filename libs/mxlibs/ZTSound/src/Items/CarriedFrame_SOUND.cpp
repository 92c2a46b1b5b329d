#include "CarriedFrame_SOUND.h"

#include <cstring>

#include "IStorage_GP.h"
#include "ItemHeader_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND::DETAIL {

namespace {

void putLE(std::vector<uint8_t>& out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

CarriedFrame::CarriedFrame()
{
    m_aBytes.reserve(48);
    putLE(m_aBytes, 48, 8);
    putLE(m_aBytes, kDomainZTSD, 4);
    putLE(m_aBytes, eItemIDCarriedBase, 4);
    putLE(m_aBytes, 1, 4);
    putLE(m_aBytes, kMinFrameSize, 8);  // Item's frame
    putLE(m_aBytes, kDomainZTSD, 4);
    putLE(m_aBytes, eItemIDItem, 4);
    putLE(m_aBytes, 1, 4);
    putLE(m_aBytes, 1, 4);
    putLE(m_aBytes, 1, 4);  // data version of the carried class
}

ResultType CarriedFrame::read(ZT::GP::Stream& stream, ReadContext& ctx)
{
    const uint64_t available = ctx.getRemainingBytes(stream);
    if (available < kFrameHeadSize)
        return ResultType::eFailed;
    const int64_t start = getStreamPos(stream);
    const uint64_t size = stream.readU64();
    // It encloses at least Item's frame; the check against the bytes left comes before the
    // buffer is sized, so damaged sizes allocate nothing.
    if (size < kFrameHeadSize + kMinFrameSize || size > available)
        return ResultType::eFailed;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.getStorage()->seek64(start, ZT::GP::IStorage::eSeekStart);
    if (stream.getStorage()->read(bytes.data(), bytes.size()) != bytes.size() || !isStreamGood(stream))
        return ResultType::eFailed;
    m_aBytes = std::move(bytes);
    return ResultType::eOk;
}

void CarriedFrame::write(ZT::GP::Stream& stream) const
{
    stream.writeRaw(m_aBytes.data(), m_aBytes.size());
}

}  // namespace ZT::SOUND::DETAIL
