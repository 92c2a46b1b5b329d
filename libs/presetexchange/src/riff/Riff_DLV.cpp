/*
 * Writes and reads RIFF forms made of versioned chunks. write() puts out headers with a zero size,
 * runs the payload callbacks, and has endChunk() seek back to fill in the real sizes, the form's
 * own last. read() narrows the stream's exception mask and hands over to walk(), which checks a
 * chunk's sizes before its handler runs. Callbacks work directly on the caller's stream, so walk()
 * seeks to the next chunk itself afterwards.
 */
#include "Riff_DLV.h"

#include <exception>
#include <iostream>
#include <limits>

namespace riff {

namespace {

constexpr uint32_t kRiffTag = makeTag('R', 'I', 'F', 'F');
constexpr int64_t kHeaderSize = 8;        // tag + size
constexpr uint32_t kVersionSize = 4;

void putU32(std::ostream& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.write(bytes, 4);
}

// Unsigned bytes matter: a signed char of 0x80 or above would be sign-extended into the higher
// bytes.
uint32_t getU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Restores the caller's exception mask however read() is left.
class ExceptionMaskGuard {
public:
    ExceptionMaskGuard(std::istream& in, std::ios::iostate mask) : m_in(in), m_saved(in.exceptions()) {
        // exceptions() throws at once if the stream already holds a masked bit, which is why
        // read() turns away a bad stream before it builds the guard.
        in.exceptions(mask);
    }
    ~ExceptionMaskGuard() {
        try {
            m_in.exceptions(m_saved);
        } catch (...) {
            // The caller's own mask throws for the state the walk left; the result says it.
        }
    }
    ExceptionMaskGuard(const ExceptionMaskGuard&) = delete;
    ExceptionMaskGuard& operator=(const ExceptionMaskGuard&) = delete;

private:
    std::istream& m_in;
    std::ios::iostate m_saved;
};

int64_t position(std::istream& in) {
    return static_cast<int64_t>(in.tellg());
}

// The stream's length without moving it; -1 when it cannot be told.
int64_t streamLength(std::istream& in) {
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (!in)
        return -1;
    return static_cast<int64_t>(end);
}

uint32_t walk(std::istream& in, uint32_t formType, const Handlers& handlers) {
    unsigned char header[8] = {};
    in.read(reinterpret_cast<char*>(header), 8);
    if (in.gcount() != 8 || getU32(header) != kRiffTag)
        return eNotRiff;
    const int64_t afterHeader = position(in);
    if (afterHeader < 0)
        return eStreamFailure;
    // The size field counts from the byte after itself, form type included: a header at 0 with
    // size 40 gives end 48. The 64-bit sum cannot wrap as a u32 would.
    const int64_t end = afterHeader + getU32(header + 4);
    const int64_t available = streamLength(in);
    if (available < 0)
        return eStreamFailure;

    unsigned char form[4] = {};
    in.read(reinterpret_cast<char*>(form), 4);
    if (in.gcount() != 4 || getU32(form) != formType)
        return eWrongForm;

    int64_t chunkPos = position(in);
    bool refused = false;
    while (in.rdstate() == std::ios::goodbit && chunkPos != end) {
        unsigned char chunk[12] = {};
        in.read(reinterpret_cast<char*>(chunk), 12);
        // A cut-off header leaves chunkPos short of `end`, which the final test turns into
        // eBadSizes.
        if (in.gcount() != 12)
            break;
        const uint32_t tag = getU32(chunk);
        const uint32_t size = getU32(chunk + 4);
        const uint32_t version = getU32(chunk + 8);
        const int64_t payloadStart = chunkPos + 12;
        // A size below the version field has no payload length; a payload past the form or
        // past the bytes the stream holds would make handlers size buffers from a lie.
        if (size < kVersionSize) {
            refused = true;
            break;
        }
        const uint32_t payloadLength = size - kVersionSize;
        // For size 7 the payload has 3 bytes and `next` lies 4 past its start, because an odd size
        // is followed by a pad byte.
        const int64_t next = payloadStart + payloadLength + (size & 1);
        if (next > end || payloadStart + payloadLength > available) {
            refused = true;
            break;
        }
        const auto it = handlers.find(tag);
        // Calling an empty std::function would throw, so it counts as no handler.
        if (it != handlers.end() && it->second) {
            try {
                it->second(in, payloadLength, version);
            } catch (const std::exception& e) {
                std::cerr << "Caught std::exception: " << e.what() << std::endl;
            } catch (...) {
                std::cerr << "Caught unknown exception" << std::endl;
            }
        }
        // The absolute seek makes it irrelevant how much the handler read. It also clears eofbit,
        // but a failbit left by a handler ends the loop.
        in.seekg(next, std::ios::beg);
        chunkPos = next;
    }
    if (refused || chunkPos != end || end > available)
        return eBadSizes;
    return eOk;
}

}  // namespace

int64_t endChunk(std::ostream& out, int64_t chunkStart) {
    const int64_t end = out ? static_cast<int64_t>(out.tellp()) : -1;
    out.seekp(chunkStart, std::ios::beg);
    out.seekp(4, std::ios::cur);
    // A chunk at 12 with a 3-byte payload ends at 27: 27 - 12 - 8 = 7, odd, so one pad byte
    // follows.
    const int64_t size = end - chunkStart - kHeaderSize;
    // Once failbit is set, the write and seeks below do nothing, so no truncated size reaches the
    // stream.
    if (size < 0 || size > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        out.setstate(std::ios::failbit);
    putU32(out, static_cast<uint32_t>(size));
    out.seekp(end, std::ios::beg);
    if (size & 1)
        out.put('\0');
    return size;
}

void write(std::ostream& out, uint32_t formType, const std::vector<Writer>& writers) {
    const int64_t formStart = out ? static_cast<int64_t>(out.tellp()) : -1;
    putU32(out, kRiffTag);
    putU32(out, 0);
    putU32(out, formType);
    for (const Writer& w : writers) {
        const int64_t chunkStart = out ? static_cast<int64_t>(out.tellp()) : -1;
        putU32(out, w.tag);
        putU32(out, 0);
        putU32(out, w.version);
        if (w.payload)
            w.payload(out);
        endChunk(out, chunkStart);
    }
    endChunk(out, formStart);
}

uint32_t read(std::istream& in, uint32_t formType, const Handlers& handlers) {
    if (in.bad())
        return eStreamFailure;
    try {
        // Only badbit may throw during the walk; short reads are recognised by gcount(), even if
        // the caller's mask would throw for them.
        ExceptionMaskGuard guard(in, std::ios::badbit);
        return walk(in, formType, handlers);
    } catch (const std::ios_base::failure&) {
        if (in.bad())
            return eStreamFailure;
        throw;
    }
}

}  // namespace riff
