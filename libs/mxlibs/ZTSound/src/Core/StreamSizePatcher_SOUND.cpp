#include "StreamSizePatcher_SOUND.h"

#include "IStorage_GP.h"
#include "ItemHeader_SOUND.h"
#include "ItemUuid_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::IStorage;

StreamSizePatcher::StreamSizePatcher(ZT::GP::Stream& stream)
    : m_stream(stream), m_iStartPos(stream.getStorage()->getPos64())
{
    stream.writeU64(0);
}

StreamSizePatcher::~StreamSizePatcher()
{
    IStorage* storage = m_stream.getStorage();
    const int64_t end = storage->getPos64();
    if (m_iStartPos < 0 || end < m_iStartPos)
        return;
    const int64_t length = end - m_iStartPos;
    // Relative seeks: a storage that failed stays in its error state, so the failure is not
    // hidden by the patch.
    storage->seek64(-length, IStorage::eSeekCurrent);
    m_stream.writeU64(uint64_t(length));
    storage->seek64(length - 8, IStorage::eSeekCurrent);
}

ItemHeaderWriter::ItemHeaderWriter(ZT::GP::Stream& stream, const ItemUuid& uuid, WriteContext*)
    : StreamSizePatcher(stream)
{
    stream.writeU32(1);
    stream.writeU32(kItemHeaderMagic);
    stream.writeU32(1);
    stream.writeU32(0);
    uuid.write(stream);
}

}  // namespace ZT::SOUND
