#pragma once
// One opaque block of bytes (the payload) inside an item frame, with the delegate that fills
// it. Stored as u32 1, u64 payload size, the payload.
//
// States: empty (storage closed), holding a payload (storage open, m_uHeld >= size), waiting
// for a deferred delegate, or payload elsewhere (handed to a read listener). Used by the
// thread that saves or loads the preset.
#include <cstdint>

#include <boost/function.hpp>

#include "MemoryStream_GP.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class ReadContext;
class WriteContext;

// Writes a payload to the stream it is given; true on success.
using ChunkWriteDelegate = boost::function1<bool, ZT::GP::Stream&>;
// Reads a payload from the stream it is given (positioned at the payload's first byte), with
// the payload's size; true on success.
using ChunkExportCallback = boost::function2<bool, ZT::GP::Stream&, unsigned long long>;

class BinaryChunk {
public:
    // Sizes above this are refused before any buffer is set up for them.
    static constexpr uint64_t kMaxPayloadSize = 1ull << 30;

    BinaryChunk();
    // Copies the payload (never the delegate or the payload-elsewhere flag).
    BinaryChunk(const BinaryChunk& other);
    BinaryChunk& operator=(const BinaryChunk&) = delete;
    virtual ~BinaryChunk();

    // Drops the payload. Deferred: keeps the delegate for the next successful write. Immediate:
    // runs it once into a fresh buffer (1,024 bytes, doubling) and keeps what it wrote; false
    // for an empty delegate, one that answers false or one that leaves its stream failed.
    bool setWriteDelegate(const ChunkWriteDelegate& delegate, bool deferred);

    // The stored layout. With a kept delegate the size is patched from the bytes it wrote;
    // a delegate or listener that answers true but leaves the stream failed or before its own
    // start fails the write, so no size disagrees with the bytes behind it.
    virtual bool write(ZT::GP::Stream& stream, WriteContext* ctx) const;
    // False for a marker other than 1, a size beyond the bytes left or a short payload.
    virtual bool read(ZT::GP::Stream& stream, ReadContext* ctx);

    uint64_t getSize() const { return m_uSize; }
    // The payload bytes the storage really holds: the size, or 0 when it no longer describes
    // the buffer (after a deferred delegate ran, or an immediate one failed).
    uint64_t getPayloadSize() const { return hasPayload() && m_uSize <= m_uHeld ? m_uSize : 0; }
    bool hasPayload() const { return m_stream.m_storage.isOpen(); }
    bool hasDelegate() const { return !m_delegate.empty(); }
    bool isPayloadElsewhere() const { return m_bPayloadElsewhere; }
    const uint8_t* getData() const { return m_stream.getData(); }
    ZT::GP::MemoryStream& getStream() const { return m_stream; }

private:
    void closeStorage();
    bool openStorage(uint64_t size, float growFactor);

    mutable ZT::GP::MemoryStream m_stream;
    uint64_t m_uSize = 0;
    mutable ChunkWriteDelegate m_delegate;  // a successful write consumes it
    bool m_bPayloadElsewhere = false;
    uint64_t m_uHeld = 0;  // payload bytes the storage really holds from its start
};

}  // namespace ZT::SOUND
