// TGA files: reading true-colour images (types 2 and 10 at 32, 24 and 16 bits) and writing
// uncompressed 32-bit ones.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "IStorage_GP.h"
#include "PictureFileLimits_UIA.h"
#include "Picture_UIA.h"
#include "Stream_GP.h"

namespace ZT::UIA {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeTrueColourRLE = 10;
constexpr uint8_t kDescriptorTopDown = 0x20;

uint16_t headerU16(const uint8_t* p, bool swapped)
{
    return swapped ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

bool readExactly(GP::IStorage& storage, void* dst, size_t n)
{
    return n == 0 || storage.read(dst, n) == n;
}

// Fills count pixels of pixelBytes each at dst from run-length packets. A packet that passes
// the end is cut there. False when a packet header or its pixels do not all arrive.
bool readRLE(GP::IStorage& storage, uint8_t* dst, size_t count, size_t pixelBytes)
{
    uint8_t pixel[4];
    size_t done = 0;
    while (done < count) {
        uint8_t header;
        if (!readExactly(storage, &header, 1))
            return false;
        const size_t n = std::min<size_t>((header & 0x7F) + 1u, count - done);
        uint8_t* out = dst + done * pixelBytes;
        if (header & 0x80) {
            if (!readExactly(storage, pixel, pixelBytes))
                return false;
            for (size_t i = 0; i < n; ++i)
                std::memcpy(out + i * pixelBytes, pixel, pixelBytes);
        } else if (!readExactly(storage, out, n * pixelBytes)) {
            return false;
        }
        done += n;
    }
    return true;
}

bool readPixels(GP::IStorage& storage, bool rle, uint8_t* dst, size_t count, size_t pixelBytes)
{
    return rle ? readRLE(storage, dst, count, pixelBytes) : readExactly(storage, dst, count * pixelBytes);
}

}  // namespace

bool Picture::readTGA(GP::Stream& stream, eOrientation, bool detectAlpha)
{
    GP::IStorage* storage = stream.getStorage();
    if (storage == nullptr)
        return false;
    uint8_t header[kHeaderBytes];
    if (!readExactly(*storage, header, kHeaderBytes))
        return false;
    const bool swapped = stream.getByteOrder() != GP::Endian::eLittleEndian;
    const uint8_t type = header[2];
    const int width = headerU16(header + 12, swapped);
    const int height = headerU16(header + 14, swapped);
    const uint8_t depth = header[16];
    if (type != kTypeTrueColour && type != kTypeTrueColourRLE)
        return false;
    if (depth != 32 && depth != 24 && depth != 16)
        return false;
    if (!DETAIL::isAcceptablePictureFileSize(uint64_t(width), uint64_t(height)))
        return false;
    if (!setSize(width, height, true))
        return false;
    if (detectAlpha)
        setAlphaChannel(false);

    const bool rle = type == kTypeTrueColourRLE;
    const size_t count = size_t(width) * size_t(height);
    auto* bytes = reinterpret_cast<uint8_t*>(m_pPixels);
    if (depth == 32) {
        if (!readPixels(*storage, rle, bytes, count, 4))
            return false;
        if (swapped)
            for (size_t i = 0; i < count; ++i)
                m_pPixels[i] = __builtin_bswap32(m_pPixels[i]);
        if (detectAlpha)
            setAlphaChannel(std::any_of(m_pPixels, m_pPixels + count, [](uint32_t p) { return (p >> 24) != 0xFF; }));
    } else if (depth == 24) {
        // B, G, R from a quarter of the way in, widened front to back: word i is written only
        // after its own bytes were read and never reaches the bytes of pixel i + 1.
        const uint8_t* src = bytes + count;
        if (!readPixels(*storage, rle, bytes + count, count, 3))
            return false;
        for (size_t i = 0; i < count; ++i, src += 3)
            m_pPixels[i] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
    } else {
        // 1-5-5-5 values in the upper half, widened front to back; value 0 is transparent.
        uint8_t* upper = bytes + 2 * count;
        if (!readPixels(*storage, rle, upper, count, 2))
            return false;
        bool anyTransparent = false;
        for (size_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, upper + 2 * i, 2);
            if (swapped)
                v = __builtin_bswap16(v);
            if (v == 0) {
                m_pPixels[i] = 0;
                anyTransparent = true;
                continue;
            }
            m_pPixels[i] = 0xFF000000u | uint32_t((v >> 10) & 0x1F) << 19 | uint32_t((v >> 5) & 0x1F) << 11 |
                           uint32_t(v & 0x1F) << 3;
        }
        if (detectAlpha && anyTransparent)
            setAlphaChannel(true);
    }

    if ((header[17] & kDescriptorTopDown) == 0) {
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(m_pPixels + size_t(y) * width, m_pPixels + size_t(y + 1) * width,
                             m_pPixels + size_t(height - 1 - y) * width);
    }
    return true;
}

int Picture::writeTGA(GP::Stream& stream, eOrientation) const
{
    GP::IStorage* storage = stream.getStorage();
    // The header holds 16-bit sizes, and the result is an int: anything larger is not written.
    const size_t rowBytes = size_t(m_iWidth) * 4;
    if (storage == nullptr || m_iWidth > 0xFFFF || m_iHeight > 0xFFFF ||
        kHeaderBytes + rowBytes * size_t(m_iHeight) > size_t(INT32_MAX))
        return 0;
    stream.writeU8(0);  // no image id
    stream.writeU8(0);  // no colour map
    stream.writeU8(kTypeTrueColour);
    stream.writeU16(0);
    stream.writeU16(0);
    stream.writeU8(0);
    stream.writeU16(0);  // x origin
    stream.writeU16(0);  // y origin
    stream.writeU16(uint16_t(m_iWidth));
    stream.writeU16(uint16_t(m_iHeight));
    stream.writeU8(32);
    stream.writeU8(0);  // bottom-up rows
    for (int y = m_iHeight - 1; y >= 0; --y)
        storage->write(m_pPixels + size_t(y) * m_iWidth, rowBytes);
    return int(kHeaderBytes + rowBytes * size_t(m_iHeight));
}

}  // namespace ZT::UIA
