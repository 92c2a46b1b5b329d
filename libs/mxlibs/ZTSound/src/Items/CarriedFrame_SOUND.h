#pragma once
// The base frame (item id 106) of presets, modules and repository roots. This system does not
// interpret it: its bytes are kept as read, delimited by the frame's own size, and written back
// unchanged. A new item carries the smallest complete frame: head (u64 48, "ZTSD", 106, 1),
// Item's 24-byte frame, data version 1.
#include <cstdint>
#include <vector>

#include "ResultType_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {
class ReadContext;
}

namespace ZT::SOUND::DETAIL {

class CarriedFrame {
public:
    CarriedFrame();

    // 8 when the frame at the stream position is smaller than a head and a data version, or
    // reaches past the bytes the context leaves; the kept bytes are then unchanged.
    ResultType read(ZT::GP::Stream& stream, ReadContext& ctx);
    void write(ZT::GP::Stream& stream) const;

    const std::vector<uint8_t>& getBytes() const { return m_aBytes; }

private:
    std::vector<uint8_t> m_aBytes;  // the whole frame, head included
};

}  // namespace ZT::SOUND::DETAIL
