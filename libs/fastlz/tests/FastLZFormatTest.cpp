/*
 * Tests the FastLZ block codec from both ends. Hand-written blocks pin down what the decoder
 * accepts and refuses, and exact expected bytes pin down the compressor's output for short and
 * repetitive input. Round trips over seeded random data then join the two, checking the size
 * limits and the farthest match distances of each level. Buffers are mostly sized to the exact
 * bound or result.
 */
#include "FastLZTestData.h"
#include "fastlz.h"

#include <gtest/gtest.h>

#include <string>

using namespace fastlz_test;

namespace
{
// One row of the decoder table: a block, the output room offered, and the bytes that must come
// out.
struct DecodeCase
{
    const char* what;
    Bytes block;
    int capacity;
    Bytes expected;  // empty: the block must be refused (0)
};

Bytes repeat(std::uint8_t value, std::size_t count)
{
    // Parentheses matter here: braces could be taken as a list of two bytes.
    return Bytes(count, value);
}

Bytes concat(Bytes a, const Bytes& b)
{
    // `a` is a by-value copy, so callers can go on using the sequence they passed in.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A block of literal runs only, at `level`, for `raw`.
Bytes literalBlock(const Bytes& raw, int level)
{
    Bytes out;
    for (std::size_t at = 0; at < raw.size(); at += 32)
    {
        // Only the last run may be shorter than 32: 70 bytes give runs of 32, 32 and 6, with
        // control bytes 31, 31 and 5.
        const std::size_t run = std::min<std::size_t>(32, raw.size() - at);
        out.push_back(std::uint8_t(run - 1));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + run));
    }
    // Only the first control byte carries the level, 0x20 for level 2. `raw` must not be empty, or
    // out[0] would not exist.
    out[0] |= std::uint8_t((level - 1) << 5);
    return out;
}
}  // namespace

TEST(FastLZFormat, DecodesHandWrittenBlocksAndRefusesMalformedOnes)
{
    const Bytes abc = {'a', 'b', 'c'};
    // 8,192 is the shortest distance the far form can express. In 3F FF 00 00 the offset 0 means
    // 8191 + 0 + 1 = 8192, exactly the start of this output; offset 1 reaches one byte before it.
    const Bytes far = randomBytes(8192, 5);
    // To read a row, take 01 a b C0 01: two literals, then C0 has 6 in its top bits, giving length
    // 6 - 1 + 3 = 8, and the byte 01 gives distance 2, so 10 bytes in all. A top value of 7 adds
    // length bytes: E0 FF 05 at level 2 is 6 + 255 + 5 + 3 = 269.
    const DecodeCase cases[] = {
        {"level-1 literal run", {0x02, 'a', 'b', 'c'}, 3, abc},
        {"level-2 literal run", {0x22, 'a', 'b', 'c'}, 3, abc},
        {"first control byte is a literal run whatever its low bits", {0x01, 'x', 'y'}, 8, {'x', 'y'}},
        {"short match repeats the last byte", {0x00, 'a', 0x20, 0x00}, 4, repeat('a', 4)},
        {"short match of eight at distance two", {0x01, 'a', 'b', 0xC0, 0x01}, 10,
         {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}},
        {"level-1 long match: 9 + extra byte", {0x00, 'z', 0xE0, 0x05, 0x00}, 15, repeat('z', 15)},
        {"level-1 longest match: 264 bytes", {0x00, 'z', 0xE0, 0xFF, 0x00}, 265, repeat('z', 265)},
        {"level-2 long match: extra bytes add up while 255", {0x20, 'q', 0xE0, 0xFF, 0x05, 0x00}, 270,
         repeat('q', 270)},
        {"level-2 far match 8192 back", concat(literalBlock(far, 2), {0x3F, 0xFF, 0x00, 0x00}), 8195,
         concat(far, {far[0], far[1], far[2]})},
        {"level-2 far match one byte further than the output", concat(literalBlock(far, 2), {0x3F, 0xFF, 0x00, 0x01}),
         8195, {}},
        {"level marker 3", {0x40, 'a'}, 8, {}},
        {"level marker 7", {0xE0, 'a'}, 8, {}},
        {"literal run longer than the input left", {0x05, 'a', 'b'}, 8, {}},
        {"literal run longer than the output room", {0x02, 'a', 'b', 'c'}, 2, {}},
        {"match reaching before the output start", {0x00, 'a', 0x20, 0x01}, 8, {}},
        {"match longer than the output room", {0x00, 'a', 0x20, 0x00}, 3, {}},
        {"level-1 long match without its length byte", {0x00, 'a', 0xE0}, 300, {}},
        {"level-1 match without its distance byte", {0x00, 'a', 0x20}, 8, {}},
        {"level-1 long match without its distance byte", {0x00, 'a', 0xE0, 0x01}, 300, {}},
        {"level-2 length bytes cut after a 255", {0x20, 'a', 0xE0, 0xFF}, 1000, {}},
        {"level-2 match without its distance byte", {0x20, 'a', 0x20}, 8, {}},
        {"level-2 far match cut inside its offset", {0x20, 'a', 0x3F, 0xFF, 0x00}, 100000, {}},
        {"level-2 far match cut before its offset", {0x20, 'a', 0x3F, 0xFF}, 100000, {}},
        {"far escape read as level 1 is a near match too far back", {0x00, 'a', 0x3F, 0xFF}, 100000, {}},
        {"zero output room", {0x00, 'a'}, 0, {}},
        {"empty block", {}, 8, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Own allocations, sized exactly, so that any access outside them is reported.
        const Bytes input = c.block;
        Bytes out(std::size_t(c.capacity));
        // An empty block or zero room is passed as null, which the decoder refuses before it reads
        // the level byte.
        const int n = fastlz_decompress(input.empty() ? nullptr : input.data(), int(input.size()),
                                        out.empty() ? nullptr : out.data(), c.capacity);
        // This has to be an ASSERT: a wrong count must stop the test before the comparison below.
        // Refused blocks expect 0, and their comparison covers no bytes.
        ASSERT_EQ(n, int(c.expected.size()));
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), out.begin()));
    }
}

TEST(FastLZFormat, ShortInputsAreOneLiteralRun)
{
    // Below four bytes there is nothing to search; both levels write a level-1 block.
    for (int level : {1, 2})
    {
        Bytes out(fastlz_compress_bound(3));
        ASSERT_EQ(fastlz_compress_level(level, "abc", 3, out.data()), 4);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x02, 'a', 'b', 'c'}));
    }
    Bytes out(66);
    EXPECT_EQ(fastlz_compress_level(1, "", 0, out.data()), 0);
}

TEST(FastLZFormat, EncodesRunsAndMarksTheLevel)
{
    const Bytes zeros = repeat(0, 64);
    Bytes out(fastlz_compress_bound(zeros.size()));
    // Two literals, one 59-byte match two back (the fresh hash slot points at the start), three
    // literals the search leaves at the end.
    int n = fastlz_compress_level(1, zeros.data(), 64, out.data());
    // The match is E0 32 01: 0x32 is 50, and 50 + 9 = 59 bytes; 01 is distance 2 less one.
    // Together 2 + 59 + 3 = 64.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0x01, 0, 0, 0xE0, 0x32, 0x01, 0x02, 0, 0, 0}));
    n = fastlz_compress_level(2, zeros.data(), 64, out.data());
    // Level 2 codes a near match this short the same way, so only the level bit in the first byte
    // differs.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0x21, 0, 0, 0xE0, 0x32, 0x01, 0x02, 0, 0, 0}));
}

TEST(FastLZFormat, RefusesUnknownLevelsAndBadArguments)
{
    const Bytes raw = randomBytes(100, 3);
    // The fill pattern lets the comparison below show that the refused compress calls wrote
    // nothing.
    Bytes out(fastlz_compress_bound(raw.size()), 0xAA);
    EXPECT_EQ(fastlz_compress_level(0, raw.data(), 100, out.data()), 0);
    EXPECT_EQ(fastlz_compress_level(3, raw.data(), 100, out.data()), 0);
    EXPECT_EQ(fastlz_compress_level(1, raw.data(), -1, out.data()), 0);
    EXPECT_EQ(out, Bytes(out.size(), 0xAA));
    EXPECT_EQ(fastlz_decompress(raw.data(), -5, out.data(), 100), 0);
    EXPECT_EQ(fastlz_decompress(raw.data(), 100, out.data(), -1), 0);
}

TEST(FastLZFormat, BoundIsFivePercentAndAtLeast66)
{
    EXPECT_EQ(fastlz_compress_bound(0), 66u);
    // 62 + 4 = 66 is the last length at which the minimum still decides the result.
    EXPECT_EQ(fastlz_compress_bound(62), 66u);
    EXPECT_EQ(fastlz_compress_bound(63), 67u);  // 66.15 rounded up
    EXPECT_EQ(fastlz_compress_bound(1000), 1050u);
    // 5 % of 1001 is 50.05, which rounds up to 51.
    EXPECT_EQ(fastlz_compress_bound(1001), 1052u);
}

TEST(FastLZFormat, IncompressibleInputStaysWithinTheBound)
{
    // Random bytes are the worst case: one control byte for every 32 literals.
    for (std::size_t size = 1; size <= 400; ++size)
        for (int level : {1, 2})
        {
            const Bytes raw = randomBytes(size, std::uint32_t(size * 7 + unsigned(level)));
            Bytes packed(fastlz_compress_bound(size));  // exact: an overrun is reported
            const int n = fastlz_compress_level(level, raw.data(), int(size), packed.data());
            ASSERT_GT(n, 0);
            // Tighter than fastlz_compress_bound: one control byte per started group of 32, so 33
            // bytes may take at most 35.
            ASSERT_LE(std::size_t(n), size + (size + 31) / 32) << size;
            Bytes out(size);
            ASSERT_EQ(fastlz_decompress(packed.data(), n, out.data(), int(size)), int(size));
            ASSERT_EQ(out, raw) << size << " L" << level;
        }
}

TEST(FastLZFormat, MatchesAtTheDistanceLimitsRoundTrip)
{
    // 300 bytes, a gap of zeros (which leaves their hash slots alone), then the same 300 bytes
    // again or 300 others. Level 1 reaches 8,192 back; level 2 near matches 8,191, far matches
    // stop just under 73,725.
    const Bytes head = randomBytes(300, 11);
    const Bytes other = randomBytes(300, 12);
    // Keeps the repeated part clear of the input's last 12 bytes, where the compressor starts no
    // match.
    const Bytes tail = randomBytes(40, 13);
    // Checks the round trip and returns the packed size. It uses EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    auto packedSize = [](int level, const Bytes& raw) {
        Bytes packed(fastlz_compress_bound(raw.size()));
        // The level is given explicitly because fastlz_compress would choose level 2 for the
        // inputs over 65,535 bytes.
        const int n = fastlz_compress_level(level, raw.data(), int(raw.size()), packed.data());
        packed.resize(std::size_t(n));
        Bytes out(raw.size());
        EXPECT_EQ(fastlz_decompress(packed.data(), n, out.data(), int(out.size())), int(raw.size()));
        EXPECT_EQ(out, raw);
        return std::size_t(n);
    };
    for (std::size_t distance : {8190u, 8191u, 8192u, 8193u, 73724u, 73725u, 73726u})
        for (int level : {1, 2})
        {
            SCOPED_TRACE("distance " + std::to_string(distance) + " L" + std::to_string(level));
            // The zeros fill up to `distance`, so the second copy of head starts exactly that far
            // after the first: 8190 needs 7,890 of them.
            Bytes raw = concat(head, repeat(0, distance - head.size()));
            const std::size_t repeated = packedSize(level, concat(concat(raw, head), tail));
            const std::size_t fresh = packedSize(level, concat(concat(raw, other), tail));
            // Both limits are exclusive: 8,191 is the last distance level 1 finds, and 73,724 the
            // last for level 2.
            const bool reachable = level == 1 ? distance < 8192 : distance < 73725;
            // In reach, the 300 repeated bytes shrink to a few match instructions, hence the
            // margin of 250. Out of reach they cost as many literals as fresh random bytes, so
            // both sizes must agree.
            if (reachable)
                EXPECT_LT(repeated + 250, fresh);
            else
                EXPECT_EQ(repeated, fresh);
        }
}
