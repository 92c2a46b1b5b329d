#include "BinaryChunk_SOUND.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ContextListener_SOUND.h"
#include "IStorage_GP.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND {

using ZT::GP::IStorage;
using ZT::GP::Stream;

namespace {

// Writes the u64 placeholder of a payload written by someone else; the caller notes `start`.
int64_t beginPayload(Stream& stream)
{
    const int64_t start = DETAIL::getStreamPos(stream);
    stream.writeU64(0);
    return start;
}

// Patches the placeholder at `start` with the bytes written behind it and returns to the end.
// False when the writer left the stream failed or moved it before its own start: the size
// would not describe the bytes that follow.
bool endPayload(Stream& stream, int64_t start)
{
    if (!DETAIL::isStreamGood(stream))
        return false;
    const int64_t end = DETAIL::getStreamPos(stream);
    if (end < start + 8)
        return false;
    IStorage* storage = stream.getStorage();
    storage->seek64(start, IStorage::eSeekStart);
    stream.writeU64(uint64_t(end - start - 8));
    storage->seek64(end, IStorage::eSeekStart);
    return DETAIL::isStreamGood(stream);
}

uint64_t remainingBytes(Stream& stream, ReadContext* ctx)
{
    if (ctx != nullptr)
        return ctx->getRemainingBytes(stream);
    const int64_t pos = DETAIL::getStreamPos(stream);
    return uint64_t(DETAIL::getStreamEnd(stream) - pos);
}

}  // namespace

BinaryChunk::BinaryChunk() = default;

BinaryChunk::BinaryChunk(const BinaryChunk& other) : m_uSize(other.m_uSize)
{
    // A closed storage or one holding fewer bytes than the size has nothing to copy; the size
    // is kept and written as 0 (see write).
    if (other.hasPayload() && other.m_uSize <= other.m_uHeld && openStorage(other.m_uSize, 0.1f)) {
        if (m_uSize != 0)
            std::memcpy(m_stream.getData(), other.m_stream.getData(), size_t(m_uSize));
        m_uHeld = m_uSize;
    }
}

BinaryChunk::~BinaryChunk() = default;

void BinaryChunk::closeStorage()
{
    m_stream.m_storage.deInit();
    m_uHeld = 0;
}

bool BinaryChunk::openStorage(uint64_t size, float growFactor)
{
    closeStorage();
    try {
        m_stream.m_storage.init(IStorage::eReadWrite, size_t(std::max<uint64_t>(size, 1)), growFactor);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_stream.setByteOrder(ZT::GP::Endian::eLittleEndian);
    return true;
}

bool BinaryChunk::setWriteDelegate(const ChunkWriteDelegate& delegate, bool deferred)
{
    closeStorage();
    if (deferred) {
        m_delegate = delegate;
        return true;
    }
    // A snapshot taken now replaces any delegate still waiting, which would overwrite it.
    m_delegate.clear();
    if (!openStorage(1024, 1.0f))
        return false;
    if (delegate.empty())
        return false;
    if (!delegate(m_stream) || !DETAIL::isStreamGood(m_stream))
        return false;
    m_uSize = uint64_t(DETAIL::getStreamPos(m_stream));
    m_uHeld = m_uSize;
    return true;
}

bool BinaryChunk::write(Stream& stream, WriteContext* ctx) const
{
    stream.writeU32(1);
    if (ctx != nullptr && ctx->m_pContextListener != nullptr && ctx->m_pContextListener->takesChunkPayload()) {
        const int64_t start = beginPayload(stream);
        const bool ok = ctx->m_pContextListener->writeChunkPayload(stream);
        return endPayload(stream, start) && ok;
    }
    if (m_bPayloadElsewhere && m_delegate.empty())
        return false;
    if (!m_delegate.empty()) {
        const int64_t start = beginPayload(stream);
        const bool ok = m_delegate(stream);
        const bool consistent = endPayload(stream, start);
        if (ok && consistent)
            m_delegate.clear();  // a kept delegate serves one successful write
        return ok && consistent;
    }
    // Only bytes the storage really holds are written: after a failed immediate delegate or a
    // deferred one that ran, the size no longer describes a buffer.
    const uint64_t size = getPayloadSize();
    stream.writeU64(size);
    if (size != 0)
        stream.writeRaw(m_stream.getData(), size_t(size));
    return true;
}

bool BinaryChunk::read(Stream& stream, ReadContext* ctx)
{
    if (stream.readU32() != 1)
        return false;
    const uint64_t size = stream.readU64();
    const uint64_t remaining = remainingBytes(stream, ctx);
    if (size > remaining || !DETAIL::isStreamGood(stream))
        return false;
    if (ctx != nullptr && ctx->m_pContextListener != nullptr && ctx->m_pContextListener->takesChunkPayload()) {
        m_bPayloadElsewhere = true;
        const int64_t start = DETAIL::getStreamPos(stream);
        const bool ok = ctx->m_pContextListener->readChunkPayload(stream, size);
        // Reading goes on behind the payload: a listener that took more or fewer bytes would
        // leave the stream inside or past it.
        return ok && DETAIL::getStreamPos(stream) == start + int64_t(size);
    }
    closeStorage();
    m_uSize = 0;
    if (size == 0)
        return true;
    if (size > kMaxPayloadSize || !openStorage(size, 0.1f))
        return false;
    if (stream.getStorage()->read(m_stream.getData(), size_t(size)) != size) {
        closeStorage();
        return false;
    }
    m_uSize = size;
    m_uHeld = size;
    return true;
}

}  // namespace ZT::SOUND
