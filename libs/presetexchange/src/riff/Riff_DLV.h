#pragma once
// RIFF chunk files: a "RIFF" form header, then tagged chunks, each with a u32 version in front
// of its payload. All integers little-endian; a tag is the little-endian u32 of its four
// characters (first character in the lowest byte). Chunk size = 4 + payload length (the
// version is counted, the pad byte after an odd size is not).
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <vector>

namespace riff {

constexpr uint32_t makeTag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

struct Writer {
    uint32_t tag = 0;
    uint32_t version = 0;
    std::function<void(std::ostream&)> payload;  // may be empty
};

// Called with the stream at the payload start; may read any part of the payload.
using Handler = std::function<void(std::istream&, uint32_t payloadLength, uint32_t version)>;
using Handlers = std::map<uint32_t, Handler>;

enum eReadResult : uint32_t {
    eOk = 0,
    eStreamFailure = 1,
    eNotRiff = 2,
    eWrongForm = 3,
    eBadSizes = 4,
};

// Writes the whole form; sizes are patched in place, so the stream must be seekable. A part
// whose size does not fit the u32 field fails the stream.
void write(std::ostream& out, uint32_t formType, const std::vector<Writer>& writers);

// Patches the size of the chunk (or form) whose header begins at `chunkStart` to the current
// end, pads an odd size with one zero byte, returns the size.
int64_t endChunk(std::ostream& out, int64_t chunkStart);

// Walks the chunks, calling the handler registered for each tag; other chunks are skipped.
// eBadSizes when the walk does not end exactly at the form's end, which includes a chunk
// whose size is below 4 or whose payload or pad byte lies past the form's end or the
// stream's end: such a chunk is never handed to a handler. A handler's exception is printed
// on stderr and the walk goes on. The stream's exception mask is restored on every way out.
uint32_t read(std::istream& in, uint32_t formType, const Handlers& handlers);

}  // namespace riff
