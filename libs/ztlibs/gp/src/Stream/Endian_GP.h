#pragma once
#include <cstdint>

namespace ZT::GP {

struct Endian {
    // Byte order of a stream. 1 keeps multi-byte values as the processor holds them
    // (little-endian); any other value reverses them, 2 being the value used for big-endian.
    enum eByteOrder : int32_t {
        eLittleEndian = 1,
        eBigEndian = 2,
    };
};

}  // namespace ZT::GP
