#pragma once
// A stream over a memory storage of its own. The storage stays closed until the owner calls
// one of its init forms; owners reuse the stream by m_storage.deInit() and init again.
#include <cstdint>

#include "MemoryStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::GP {

template <class StreamT>
class MemoryStreamBase : public StreamT {
public:
    MemoryStreamBase() : StreamT(&m_storage) {}
    ~MemoryStreamBase() override = default;  // the storage frees an own buffer

    // The buffer, and the length of what was written (the position, not the capacity).
    uint8_t* getData() const { return m_storage.getData(); }
    int64_t getDataLength() const { return m_storage.isOpen() ? m_storage.getPos64() : 0; }

    MemoryStorage m_storage;
};

class MemoryStream : public MemoryStreamBase<Stream> {
public:
    MemoryStream() = default;
    ~MemoryStream() override;
};

}  // namespace ZT::GP
