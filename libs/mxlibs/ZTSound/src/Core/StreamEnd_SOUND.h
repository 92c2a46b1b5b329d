#pragma once
#include <cstdint>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND::DETAIL {

// The position of the end of the stream's data, found by seeking there and back; the position
// itself when the storage is not open and in range (so nothing counts as remaining).
int64_t getStreamEnd(ZT::GP::Stream& stream);
// The stream position; 0 when the storage is closed.
int64_t getStreamPos(const ZT::GP::Stream& stream);
// True when the storage is open and not in its error state.
bool isStreamGood(const ZT::GP::Stream& stream);

}  // namespace ZT::SOUND::DETAIL
