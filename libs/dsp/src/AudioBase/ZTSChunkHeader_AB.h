#pragma once

#include <cstdint>

namespace ZT::GP {
class Stream;
}

namespace ZT::AB {

// The two-word header in front of a container-format preset chunk handed over by the host.
// The instrument accepts only version 1.
struct ZTSChunkHeader {
    std::uint32_t m_uFirst = 1;
    std::uint32_t m_uVersion = 0;

    ZTSChunkHeader() = default;

    // Reads both words in the stream's byte order. Returns false, leaving the header as it was,
    // when the stream has fewer than 8 bytes left or its storage is in the error state.
    bool read(ZT::GP::Stream& stream);
};

} // namespace ZT::AB
