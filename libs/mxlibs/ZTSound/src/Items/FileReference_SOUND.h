#pragma once
// A reference to something outside the container: u32 1, u32 kind, wide-string first text,
// wide-string second text, then an opaque block kept as read and written back unchanged. The
// block has no length of its own: it runs to an end the holder knows (the end of the class
// frame of an external file reference).
#include <cstdint>
#include <string>
#include <vector>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class FileReference {
public:
    // Opaque blocks longer than this are refused before any buffer is set up for them.
    static constexpr uint64_t kMaxOpaqueSize = 16u << 20;

    // "{kind},{opaque block as lower-case hex},{first},{second}"; always true.
    bool get(std::string& text) const;
    // False when the marker is not 1 (nothing more read), a text or the block runs past `end`,
    // or the block is larger than kMaxOpaqueSize.
    bool read(ZT::GP::Stream& stream, int64_t end);
    // False when the stream refused the bytes.
    bool write(ZT::GP::Stream& stream) const;

    uint32_t m_uKind = 0;
    std::vector<uint8_t> m_aOpaque;  // empty in a new reference
    std::string m_strFirst;
    std::string m_strSecond;
};

}  // namespace ZT::SOUND
