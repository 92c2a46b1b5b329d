/*
 * Tells whether a stream is usable, where it stands and where it ends; a missing storage or
 * negative position counts as position 0.
 */
#include "StreamEnd_SOUND.h"

#include "IStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::SOUND::DETAIL {

using ZT::GP::IStorage;

bool isStreamGood(const ZT::GP::Stream& stream)
{
    const IStorage* storage = stream.getStorage();
    // A storage at its end still counts as good, since reading the last byte is no failure.
    return storage != nullptr && (storage->getState() == IStorage::eOpen || storage->getState() == IStorage::eAtEnd);
}

int64_t getStreamPos(const ZT::GP::Stream& stream)
{
    const IStorage* storage = stream.getStorage();
    const int64_t pos = storage != nullptr ? storage->getPos64() : -1;
    return pos < 0 ? 0 : pos;
}

int64_t getStreamEnd(ZT::GP::Stream& stream)
{
    const int64_t pos = getStreamPos(stream);
    // Seeking would take a storage out of its error state and hide the failure.
    if (!isStreamGood(stream))
        return pos;
    IStorage* storage = stream.getStorage();
    storage->seek64(0, IStorage::eSeekEnd);
    const int64_t end = storage->getPos64();
    storage->seek64(pos, IStorage::eSeekStart);
    // Clamped so that a failed end query, such as -1, leaves zero bytes remaining.
    return end < pos ? pos : end;
}

}  // namespace ZT::SOUND::DETAIL
