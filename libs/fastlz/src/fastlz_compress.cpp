#include "fastlz.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int kHashLog = 13;
constexpr std::uint32_t kHashSize = 1u << kHashLog;
constexpr std::uint32_t kHashMask = kHashSize - 1;

constexpr std::uint32_t kMaxCopy = 32;       // literals per run instruction
constexpr std::uint32_t kMaxLen = 264;       // longest level-1 match
constexpr std::uint32_t kL1MaxDistance = 8192;
constexpr std::uint32_t kL2NearDistance = 8191;  // biased distances from here on are far
constexpr std::uint32_t kL2MaxDistance = 65535 + kL2NearDistance - 1;

// The level selected automatically switches at this input size.
constexpr int kLevel2Threshold = 65536;

inline std::uint32_t readU16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}

// Hash of the three bytes at p; p[0..2] must be readable.
inline std::uint32_t hash3(const std::uint8_t* p)
{
    std::uint32_t v = readU16(p);
    v ^= readU16(p + 1) ^ (v >> (16 - kHashLog));
    return v & kHashMask;
}

// `length` is the match length - 2 and `distance` the distance - 1, as both are stored.
std::uint8_t* emitMatchL1(std::uint32_t length, std::uint32_t distance, std::uint8_t* op)
{
    const auto distHi = std::uint8_t(distance >> 8);
    const auto distLo = std::uint8_t(distance & 255);
    // The match search stops before a match outgrows one instruction (length <= 261).
    if (length < 7)
    {
        *op++ = std::uint8_t((length << 5) + distHi);
        *op++ = distLo;
    }
    else
    {
        *op++ = std::uint8_t((7 << 5) + distHi);
        *op++ = std::uint8_t(length - 7);
        *op++ = distLo;
    }
    return op;
}

std::uint8_t* emitLengthL2(std::uint32_t length, std::uint8_t* op)
{
    for (length -= 7; length >= 255; length -= 255)
        *op++ = 255;
    *op++ = std::uint8_t(length);
    return op;
}

std::uint8_t* emitMatchL2(std::uint32_t length, std::uint32_t distance, std::uint8_t* op)
{
    if (distance < kL2NearDistance)
    {
        const auto distHi = std::uint8_t(distance >> 8);
        if (length < 7)
        {
            *op++ = std::uint8_t((length << 5) + distHi);
        }
        else
        {
            *op++ = std::uint8_t((7 << 5) + distHi);
            op = emitLengthL2(length, op);
        }
        *op++ = std::uint8_t(distance & 255);
        return op;
    }
    // Far match: the near-offset escape 31/255, then a 16-bit big-endian offset.
    distance -= kL2NearDistance;
    if (length < 7)
    {
        *op++ = std::uint8_t((length << 5) + 31);
    }
    else
    {
        *op++ = std::uint8_t((7 << 5) + 31);
        op = emitLengthL2(length, op);
    }
    *op++ = 255;
    *op++ = std::uint8_t(distance >> 8);
    *op++ = std::uint8_t(distance & 255);
    return op;
}

// Greedy single-probe parse. Positions are indices into `in`; `copy` counts the literals of the
// open run, whose control byte sits at out[op - copy - 1] and is patched when the run closes.
int compressBlock(bool level2, const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    if (n < 4)
    {
        // Too short to search: one literal run, written as a level-1 block at either level.
        if (n == 0)
            return 0;
        out[0] = std::uint8_t(n - 1);
        for (std::size_t i = 0; i < n; ++i)
            out[1 + i] = in[i];
        return int(n + 1);
    }

    const std::size_t bound = n - 2;  // match extension stops here
    const std::size_t limit = n < 12 ? 0 : n - 12;  // no match starts at or after this
    const std::uint32_t maxDistance = level2 ? kL2MaxDistance : kL1MaxDistance;

    // Slots start at position 0, so an unused slot still proposes a (checked) candidate.
    std::uint32_t table[kHashSize] = {};

    std::uint8_t* op = out;
    *op++ = kMaxCopy - 1;
    *op++ = in[0];
    *op++ = in[1];
    std::size_t ip = 2;
    std::uint32_t copy = 2;

    while (ip < limit)
    {
        const std::size_t anchor = ip;
        const std::uint32_t h = hash3(in + anchor);
        const std::size_t candidate = table[h];
        table[h] = std::uint32_t(anchor);
        std::uint32_t distance = std::uint32_t(anchor - candidate);
        std::size_t length = 3;
        bool found = distance != 0 && distance < maxDistance && in[candidate] == in[anchor]
                     && in[candidate + 1] == in[anchor + 1] && in[candidate + 2] == in[anchor + 2];
        if (found && level2 && distance >= kL2NearDistance)
        {
            // A far match costs four bytes, so it must cover at least five.
            found = in[candidate + 3] == in[anchor + 3] && in[candidate + 4] == in[anchor + 4];
            length = 5;
        }

        if (!found)
        {
            *op++ = in[anchor];
            ip = anchor + 1;
            if (++copy == kMaxCopy)
            {
                copy = 0;
                *op++ = kMaxCopy - 1;
            }
            continue;
        }

        // Extend the match. `ip` ends one past the first differing byte. Level 1 stops one
        // byte short of its longest instruction and probes again from there.
        const std::size_t stop = level2 ? bound : std::min(bound, anchor + kMaxLen);
        ip = anchor + length;
        std::size_t ref = candidate + length;
        --distance;
        if (distance == 0)
        {
            const std::uint8_t x = in[ip - 1];
            while (ip < stop)
            {
                if (in[ref++] != x)
                    break;
                ++ip;
            }
        }
        else
        {
            // The first eight steps may pass `bound`: a match starts before n - 12 and has
            // covered at most five bytes, so they stay inside the input.
            bool differs = false;
            for (int i = 0; i < 8 && !differs; ++i)
                differs = in[ref++] != in[ip++];
            while (!differs && ip < stop)
                differs = in[ref++] != in[ip++];
        }

        // Close the open literal run, or drop its unused control byte.
        if (copy != 0)
            *(op - copy - 1) = std::uint8_t(copy - 1);
        else
            --op;
        copy = 0;

        ip -= 3;
        const auto biasedLength = std::uint32_t(ip - anchor);
        op = level2 ? emitMatchL2(biasedLength, distance, op) : emitMatchL1(biasedLength, distance, op);

        // Index the two positions at the match end; near the input end their hash would read
        // past it and no later probe happens there anyway.
        for (int i = 0; i < 2; ++i, ++ip)
        {
            if (ip + 2 < n)
                table[hash3(in + ip)] = std::uint32_t(ip);
        }

        *op++ = kMaxCopy - 1;
    }

    while (ip < n)
    {
        *op++ = in[ip++];
        if (++copy == kMaxCopy)
        {
            copy = 0;
            *op++ = kMaxCopy - 1;
        }
    }
    if (copy != 0)
        *(op - copy - 1) = std::uint8_t(copy - 1);
    else
        --op;

    if (level2)
        out[0] |= 1 << 5;
    return int(op - out);
}
}  // namespace

int fastlz_compress(const void* input, int length, void* output)
{
    return fastlz_compress_level(length < kLevel2Threshold ? 1 : 2, input, length, output);
}

int fastlz_compress_level(int level, const void* input, int length, void* output)
{
    if ((level != 1 && level != 2) || length <= 0 || input == nullptr || output == nullptr)
        return 0;
    return compressBlock(level == 2, static_cast<const std::uint8_t*>(input), std::size_t(length),
                         static_cast<std::uint8_t*>(output));
}

std::size_t fastlz_compress_bound(std::size_t length)
{
    // Literal runs add one byte per 32, and no match instruction is longer than what it covers
    // plus the run control byte that follows it, so 5 % (and 66 for short inputs) is enough.
    const std::size_t bound = length + (length + 19) / 20;
    return bound < 66 ? 66 : bound;
}
