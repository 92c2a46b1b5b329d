// PNG files of surfaces: what is written reads back pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "PngFile_LINUX.h"
#include "WindowSurface_LINUX.h"

using namespace ZT::WINSYS;

namespace {

// A surface with a padded stride and distinct pixels, alpha included.
SurfaceBuffer makeSurface()
{
    // A row takes 5 * 4 + 12 = 32 bytes, of which only 20 hold pixels, so code that assumed width
    // * 4 would go wrong from the second row on.
    SurfaceBuffer b(5, 3, 5 * 4 + 12, 0xEE);
    WindowSurface s = b.surface();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Each term stays within its own eight bits (at most 240, 200, 30 and 200), so none
            // spills into its neighbour. Pixel (2, 1) becomes 0x78640FC6. Column 0 has alpha 0 but
            // non-zero colour, which shows up any loss of colour under full transparency.
            const uint32_t v = (uint32_t(x * 60) << 24) | (uint32_t(y * 100) << 16) | (uint32_t(x * 7 + y) << 8) |
                               uint32_t(200 - x);
            std::memcpy(s.bytes + size_t(y) * s.stride + size_t(x) * 4, &v, 4);
        }
    return b;
}

}  // namespace

TEST(PngFile, RoundTripKeepsEveryPixelWithAlpha)
{
    SurfaceBuffer b = makeSurface();
    const WindowSurface s = b.surface();
    std::vector<uint8_t> data;
    ASSERT_TRUE(encodePNG(s.bytes, s.width, s.height, s.stride, true, data));
    // Has to stop the test on failure, because the next check takes the range up to begin() + 8.
    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    PngImage img;
    ASSERT_TRUE(decodePNG(data, img));
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 3);
    // Decoded pixels are packed without padding: the index uses the width 5, not the stride of the
    // source.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(img.pixels[size_t(y) * 5 + size_t(x)], b.pixel(x, y)) << x << "," << y;
}

TEST(PngFile, DroppingAlphaKeepsColoursAndReadsBackOpaque)
{
    SurfaceBuffer b = makeSurface();
    const WindowSurface s = b.surface();
    std::vector<uint8_t> data;
    ASSERT_TRUE(encodePNG(s.bytes, s.width, s.height, s.stride, false, data));
    PngImage img;
    ASSERT_TRUE(decodePNG(data, img));
    // Only the top byte may differ: 0x78640FC6 must come back as 0xFF640FC6, with the colours not
    // scaled by the old alpha.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(img.pixels[size_t(y) * 5 + size_t(x)], b.pixel(x, y) | 0xFF000000u);
}

TEST(PngFile, RefusesWhatCannotBeAnImage)
{
    uint8_t px[16] = {};
    std::vector<uint8_t> out;
    EXPECT_FALSE(encodePNG(nullptr, 1, 1, 4, true, out));
    EXPECT_FALSE(encodePNG(px, 0, 1, 4, true, out));
    EXPECT_FALSE(encodePNG(px, 2, 1, 7, true, out));  // stride shorter than a row
    EXPECT_FALSE(encodePNG(px, -1, 1, 4, true, out));
    EXPECT_TRUE(out.empty());

    PngImage img;
    EXPECT_FALSE(decodePNG({}, img));
    EXPECT_FALSE(decodePNG({1, 2, 3, 4, 5, 6, 7, 8, 9}, img));
    // Two rows of 8 bytes use exactly the 16 bytes of px.
    ASSERT_TRUE(encodePNG(px, 2, 2, 8, true, out));
    // The cuts leave the bare signature, a header chunk broken off in its data, and a file without
    // its 12-byte end chunk and the last byte before that.
    for (size_t cut : {size_t(8), size_t(20), out.size() - 13}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(decodePNG(std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(cut)), img));
    }
}

TEST(PngFile, WritesFilesThroughATemporaryName)
{
    char tmpl[] = "/tmp/zt_png_XXXXXX";
    // mkdtemp writes the final name into tmpl, so the array must be writable and dir can only be
    // built afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir(tmpl);
    SurfaceBuffer b = makeSurface();
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(writePNG(path, b.surface(), true));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    PngImage img;
    ASSERT_TRUE(readPNGFile(path, img));
    // Index 7 is 1 * 5 + 2, the pixel at x 2, y 1.
    EXPECT_EQ(img.pixels[7], b.pixel(2, 1));
    EXPECT_FALSE(writePNG((dir / "missing" / "x.png").string(), b.surface(), true));
    EXPECT_FALSE(readPNGFile((dir / "none.png").string(), img));
    std::filesystem::remove_all(dir);
}

TEST(WindowSurface, PaintableAreaIsTheClipCutToTheSurface)
{
    SurfaceBuffer b(10, 8);
    WindowSurface s = b.surface();
    EXPECT_EQ(s.paintableArea(), (SurfaceRect{0, 0, 10, 8}));
    s.clip = SurfaceRect{-3, 2, 40, 5};
    EXPECT_EQ(s.paintableArea(), (SurfaceRect{0, 2, 10, 5}));
    // The last two numbers are edges, not sizes: left and right are both 4, so nothing is left.
    s.clip = SurfaceRect{4, 4, 4, 9};
    EXPECT_EQ(s.paintableArea(), SurfaceRect{});
    // Puts back a full clip so that the short stride alone accounts for the empty result; 10
    // pixels need 40 bytes.
    s.clip = SurfaceRect{0, 0, 10, 8};
    s.stride = 39;  // shorter than a row: nothing is paintable
    EXPECT_EQ(s.paintableArea(), SurfaceRect{});
}
