#pragma once
// Writes a u64 size placeholder and, when the scope ends, patches it with the number of bytes
// from the placeholder to the stream position (the size counts itself). Frames are patched
// even when writing their contents failed; the size then covers what was written.
#include <cstdint>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class ItemUuid;
class WriteContext;

class StreamSizePatcher {
public:
    explicit StreamSizePatcher(ZT::GP::Stream& stream);
    StreamSizePatcher(const StreamSizePatcher&) = delete;
    StreamSizePatcher& operator=(const StreamSizePatcher&) = delete;
    ~StreamSizePatcher();

    int64_t getStartPos() const { return m_iStartPos; }

private:
    ZT::GP::Stream& m_stream;
    int64_t m_iStartPos;
};

// Writes the 40-byte item header with size 0 and patches the item size when it ends.
class ItemHeaderWriter : public StreamSizePatcher {
public:
    ItemHeaderWriter(ZT::GP::Stream& stream, const ItemUuid& uuid, WriteContext* ctx);
};

}  // namespace ZT::SOUND
