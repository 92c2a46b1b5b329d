// The two compositing rules, for colours and for copied pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PictureTestSupport.h"
#include "PixelBlend_UIA.h"

using namespace ZT::UIA;
using namespace ZT::UIA::TEST;

TEST(PictureCompositing, ColourRulesTable)
{
    // In the two half-over-opaque cases both rules give 112 (0x70) for each channel; for red,
    // 28672 >> 8 and 28767 / 255 both round down to 112. What tells them apart is the alpha byte:
    // 0x00707070 for legacy, 0xFF707070 for exact.
    struct Case {
        const char* name;
        bool legacy;
        uint32_t pixel;
        uint32_t colour;
        uint32_t expected;
    };
    // 0x80 over an opaque pixel: legacy (c * 128 + d * 128) >> 8 with alpha byte 0; exact
    // floor((c * 128 + d * 127 + 127) / 255) with alpha 255.
    const Case cases[] = {
        {"legacy: half over opaque", true, 0xFF204060, 0x80C0A080,
         ((0xC0u * 128 + 0x20 * 128) >> 8) << 16 | ((0xA0u * 128 + 0x40 * 128) >> 8) << 8 | ((0x80u * 128 + 0x60 * 128) >> 8)},
        {"exact: half over opaque", false, 0xFF204060, 0x80C0A080,
         0xFF000000u | ((0xC0u * 128 + 0x20 * 127 + 127) / 255) << 16 | ((0xA0u * 128 + 0x40 * 127 + 127) / 255) << 8 |
             ((0x80u * 128 + 0x60 * 127 + 127) / 255)},
        {"legacy: opaque replaces", true, 0x12345678, 0xFFABCDEF, 0xFFABCDEF},
        {"exact: opaque replaces", false, 0x12345678, 0xFFABCDEF, 0xFFABCDEF},
        {"legacy: alpha 0 leaves the pixel", true, 0x00345678, 0x00FFFFFF, 0x00345678},
        {"exact: alpha 0 over alpha 0 gives 0", false, 0x00345678, 0x00FFFFFF, 0x00000000},
        {"exact: alpha 0 over visible pixel leaves it", false, 0x40345678, 0x00FFFFFF, 0x40345678},
        {"exact: half over transparent takes the colour", false, 0x00000000, 0x80C0A080, 0x80C0A080},
        {"legacy: weights a and 256 - a", true, 0xFF000000, 0x01FFFFFF, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        ASSERT_TRUE(p.setSize(1, 1, false));
        p.setUseLegacyAlphaCompositing(c.legacy);
        // Has to store the word unblended, alpha byte included, or the table's starting pixels
        // would not be the ones under test.
        p.clear(c.pixel);
        p.setPixelUC(0, 0, c.colour);
        EXPECT_EQ(p.getData()[0], c.expected);
    }
}

TEST(PictureCompositing, FillsAndLinesSkipAlphaZeroInBothRules)
{
    for (bool legacy : {false, true}) {
        Picture p;
        ASSERT_TRUE(p.setSize(4, 4, false));
        p.setUseLegacyAlphaCompositing(legacy);
        // Invisible but not zero, so a call that blended would show. Under the exact rule
        // setPixelUC turns such a pixel into 0 for a colour of alpha 0, whereas fills and lines
        // leave it alone.
        p.clear(0x00112233);
        p.fillArea(0, 0, 4, 4, 0x00FFFFFF);
        p.fillAreaUC(0, 0, 4, 4, 0x00FFFFFF);
        p.drawLine(0, 0, 3, 3, 0x00FFFFFF);
        p.drawLineH(0, 1, 4, 0x00FFFFFF);
        p.drawLineV(1, 0, 4, 0x00FFFFFF);
        p.drawRectangle(0, 0, 4, 4, 0x00FFFFFF);
        EXPECT_TRUE(pixelsNotEqual(p, 0x00112233).empty()) << legacy;
    }
}

// The multiply-and-shift division of the exact rule against true division, over every pair of
// alphas and a grid of channel values (the channel is folded differently into each byte).
TEST(PictureCompositing, ExactRuleMatchesTheFormulaOverAllAlphas)
{
    // The two ends of the range and its middle, where rounding and carries between bytes are most
    // likely to go wrong.
    const uint32_t values[] = {0, 1, 127, 128, 254, 255};
    int mismatches = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t da = 0; da < 256; ++da)
            for (uint32_t c : values)
                for (uint32_t d : values) {
                    // The three channels get different values from one number, so a swapped or
                    // leaking channel does not cancel out.
                    const uint32_t src = a << 24 | c << 16 | (255 - c) << 8 | (c ^ 0x55);
                    const uint32_t dst = da << 24 | d << 16 | (255 - d) << 8 | (d ^ 0xAA);
                    // The counter goes up on each mismatch, but only the first four, shared by all
                    // three rules, are printed. Otherwise a broken rule could flood the output
                    // from more than two million pairs.
                    if (DETAIL::blendExact(src, dst) != refExact(src, dst) && ++mismatches < 5)
                        ADD_FAILURE() << std::hex << src << " over " << dst;
                    if (DETAIL::blendLegacyColour(src, dst) != refLegacyColour(src, dst) && ++mismatches < 5)
                        ADD_FAILURE() << "legacy colour " << std::hex << src << " over " << dst;
                    if (DETAIL::blendLegacyCopy(src, dst) != refLegacyCopy(src, dst) && ++mismatches < 5)
                        ADD_FAILURE() << "legacy copy " << std::hex << src << " over " << dst;
                }
    // Still fails the test for mismatches that were counted but not printed.
    EXPECT_EQ(mismatches, 0);
}

TEST(PictureCompositing, CopyRulesTable)
{
    struct Case {
        const char* name;
        bool sourceAlpha;
        bool targetLegacy;
        bool sourceLegacy;
        uint32_t target;
        uint32_t source;
        uint32_t expected;
    };
    // Copying under the legacy rule differs from drawing a colour: the target's weight is 255 - a
    // instead of 256 - a, and the source's alpha byte is kept. In the half case red is (16 * 127 +
    // 171 * 128) >> 8 = 93, and the whole result is 0x805D768F. The legacy flag on the target
    // alone is enough to select this arithmetic.
    const Case cases[] = {
        {"no alpha flag: word copied, alpha byte too", false, false, false, 0xFF102030, 0x00ABCDEF, 0x00ABCDEF},
        {"no alpha flag, legacy: still copied", false, true, true, 0xFF102030, 0x40ABCDEF, 0x40ABCDEF},
        {"legacy target: alpha 0 leaves", true, true, false, 0xFF102030, 0x00ABCDEF, 0xFF102030},
        {"legacy source: alpha 255 copies", true, false, true, 0x00102030, 0xFFABCDEF, 0xFFABCDEF},
        {"legacy: source alpha byte, weights 255 - a and a", true, true, false, 0xFF102030, 0x80ABCDEF,
         0x80000000u | ((0x10u * 127 + 0xAB * 128) >> 8) << 16 | ((0x20u * 127 + 0xCD * 128) >> 8) << 8 |
             ((0x30u * 127 + 0xEF * 128) >> 8)},
        {"exact: alpha 0 over transparent gives 0", true, false, false, 0x00102030, 0x00ABCDEF, 0x00000000},
        {"exact: alpha 0 over visible leaves", true, false, false, 0x80102030, 0x00ABCDEF, 0x80102030},
        {"exact: half over opaque", true, false, false, 0xFF102030, 0x80ABCDEF, refExact(0x80ABCDEF, 0xFF102030)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture target, source;
        ASSERT_TRUE(target.setSize(2, 1, false));
        ASSERT_TRUE(source.setSize(1, 1, false));
        target.clear(c.target);
        source.clear(c.source);
        source.setAlphaChannel(c.sourceAlpha);
        target.setUseLegacyAlphaCompositing(c.targetLegacy);
        source.setUseLegacyAlphaCompositing(c.sourceLegacy);
        // Writes only the second pixel, so the first one can show that the copy did not touch its
        // neighbour.
        target.copyArea(1, 0, 1, 1, source, 0, 0);
        EXPECT_EQ(target.getData()[1], c.expected);
        EXPECT_EQ(target.getData()[0], c.target);
    }
}

// Rows blended at once agree with the pixel rule: opaque runs (the vector step), mixed runs and
// tails, with source alphas 0 and 255 among the others.
TEST(PictureCompositing, ExactRowsMatchThePixelRule)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 gen(7);
    std::uniform_int_distribution<uint32_t> word;
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 37, which covers the empty row and many different tails after the
        // vector step.
        const size_t n = size_t(round % 38);
        std::vector<uint32_t> src(n), dst(n);
        for (size_t i = 0; i < n; ++i) {
            // About a quarter of the sources get alpha 0, a quarter alpha 255, and the rest are
            // random.
            const uint32_t k = word(gen) % 4;
            src[i] = k == 0 ? word(gen) & 0x00FFFFFF : k == 1 ? word(gen) | 0xFF000000 : word(gen);
            // Two rounds in three have only opaque targets. In every third round about one pixel
            // in eight gets a random alpha, which breaks up the opaque runs.
            dst[i] = (round % 3 != 0 || word(gen) % 8 != 0) ? word(gen) | 0xFF000000 : word(gen);
        }
        std::vector<uint32_t> expected(n);
        // Must be computed before the row call, which blends into dst in place and so destroys the
        // input.
        for (size_t i = 0; i < n; ++i)
            expected[i] = refExact(src[i], dst[i]);
        DETAIL::blendExactRow(dst.data(), src.data(), n);
        ASSERT_EQ(dst, expected) << "round " << round;
    }
}
