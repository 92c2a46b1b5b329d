// Picture files: PNG, JPEG and TGA reading into pictures, TGA writing, format detection, size
// limits, and damaged or cut files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CGImageProvider_UIA.h"
#include "FileTestSupport.h"
#include "PictureFixtures.h"
#include "Picture_UIA.h"

namespace ZT::UIA::TEST {
namespace {

using GP::Endian;
using Pixels = std::vector<uint32_t>;

// Copies the pixels in buffer order, row after row without gaps. Width and height are widened to
// size_t before they are multiplied, so a large picture cannot overflow int.
Pixels pixelsOf(const Picture& p)
{
    return Pixels(p.getData(), p.getData() + size_t(p.getWidth()) * size_t(p.getHeight()));
}

enum class eReader { Detect, PNG, JPG, TGA };

// Wraps the bytes in a new stream each time, so each call reads from the start, and passes the
// reader's result through. detectAlpha asks the reader to decide the picture's alpha flag from the
// file; order is the stream's byte order.
bool readWith(eReader r, Picture& p, const Bytes& file, bool detectAlpha,
              Endian::eByteOrder order = Endian::eLittleEndian)
{
    ReadStream s(file, order);
    const auto o = PictureProperties::eOrientation(0);
    switch (r) {
    case eReader::Detect: return p.readDetect(s, o, detectAlpha);
    case eReader::PNG: return p.readPNG(s, o, detectAlpha);
    case eReader::JPG: return p.readJPG(s, o, detectAlpha);
    case eReader::TGA: return p.readTGA(s, o, detectAlpha);
    }
    return false;
}

// Channels within tol of the expected word (JPEG is lossy), alpha exact.
::testing::AssertionResult near(const Pixels& got, const Pixels& want, int tol)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
    for (size_t i = 0; i < got.size(); ++i) {
        // The shift walks blue, green, red and then alpha at 24, where no tolerance applies.
        for (int shift = 0; shift < 32; shift += 8) {
            const int g = int(got[i] >> shift & 0xFF), w = int(want[i] >> shift & 0xFF);
            if (std::abs(g - w) > (shift == 24 ? 0 : tol))
                return ::testing::AssertionFailure()
                       << "pixel " << i << ": " << std::hex << got[i] << " != " << want[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- PNG ----

struct PngCase {
    const char* name;
    PngSpec spec;
    Pixels expected;
    // What hasAlphaChannel should say when detection is asked for. It is true only if the file's
    // type is scanned for alpha and some pixel is not opaque.
    bool alphaWithDetect;
};

// The order matters: other tests take pngCases()[2], the plain RGB file, by its index. Pictures
// are 2 x 2 where a case sets no size.
std::vector<PngCase> pngCases()
{
    std::vector<PngCase> cases;
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.samples = {0, 100, 200, 255};
        cases.push_back({"grey", s, {0xFF000000, 0xFF646464, 0xFFC8C8C8, 0xFFFFFFFF}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 2;
        s.samples = {0b00010000, 0b10110000};  // rows of two 2-bit samples: 0 1 / 2 3
        // A 2-bit sample v scales to v * 255 / 3, so 0, 1, 2 and 3 become 0x00, 0x55, 0xAA and
        // 0xFF. Each row starts on a new byte, which leaves the low four bits unused.
        cases.push_back({"grey 2-bit", s, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_RGB;
        s.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252};
        cases.push_back({"rgb", s, {0xFF010203, 0xFF040506, 0xFF070809, 0xFFFAFBFC}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_RGB;
        s.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3};
        s.hasTransparentColour = true;
        s.transparentColour.red = 1;
        s.transparentColour.green = 2;
        s.transparentColour.blue = 3;
        // The colour key makes pixels transparent, but RGB files are never scanned for alpha.
        cases.push_back({"rgb with colour key", s, {0x00010203, 0xFF040506, 0xFF070809, 0x00010203}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_RGB;
        s.bitDepth = 16;
        s.samples = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0,
                     0xFF, 0xFF, 0, 1, 0x80, 0, 1, 2, 3, 4, 5, 6};
        // Each 16-bit sample keeps its high byte only: 0x1234, 0x5678 and 0x9ABC become 0x12, 0x56
        // and 0x9A.
        cases.push_back({"rgb 16-bit stripped", s, {0xFF12569A, 0xFF000000, 0xFFFF0080, 0xFF010305}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{10, 20, 30}, {40, 50, 60}};
        s.samples = {0, 1, 1, 0};
        cases.push_back({"palette", s, {0xFF0A141E, 0xFF28323C, 0xFF28323C, 0xFF0A141E}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{10, 20, 30}, {40, 50, 60}};
        s.paletteAlpha = {0xFF, 0x80};
        s.samples = {0, 1, 1, 0};
        cases.push_back({"palette with alpha", s, {0xFF0A141E, 0x8028323C, 0x8028323C, 0xFF0A141E}, true});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        // Grey and alpha alternate. The pixel with alpha 0 keeps its grey 20 as 0x141414, so
        // colour is neither cleared nor premultiplied.
        s.samples = {10, 255, 20, 0, 30, 128, 40, 255};
        cases.push_back({"grey alpha", s, {0xFF0A0A0A, 0x00141414, 0x801E1E1E, 0xFF282828}, true});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        // The type carries alpha but each value is 255, so the scan finds nothing transparent and
        // the flag goes off.
        s.samples = {10, 255, 20, 255, 30, 255, 40, 255};
        cases.push_back({"grey alpha, all opaque", s, {0xFF0A0A0A, 0xFF141414, 0xFF1E1E1E, 0xFF282828}, false});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.samples = {1, 2, 3, 4, 5, 6, 7, 255, 9, 10, 11, 0, 13, 14, 15, 16};
        cases.push_back({"rgba", s, {0x04010203, 0xFF050607, 0x00090A0B, 0x100D0E0F}, true});
    }
    {
        PngSpec s;
        // 5 x 5 is the smallest picture in which each of the seven interlace passes has pixels, as
        // the second starts in column 4 and the third in row 4.
        s.width = 5;
        s.height = 5;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.interlaced = true;
        Pixels expected;
        // The largest sample is 24 * 10 = 240, so it fits a byte; multiplying by 0x010101 repeats
        // the grey in all three colour channels.
        for (uint8_t i = 0; i < 25; ++i) {
            s.samples.push_back(uint8_t(i * 10));
            expected.push_back(0xFF000000u | uint32_t(i * 10) * 0x010101u);
        }
        cases.push_back({"interlaced", s, expected, false});
    }
    return cases;
}

TEST(PictureFilePNG, DecodesEveryColourTypeAndScansAlphaOnlyWhereTheFileCanCarryIt)
{
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = makePng(c.spec);
        for (bool detect : {false, true}) {
            Picture p;
            p.setAlphaChannel(true);  // without detection the reader clears it
            ASSERT_TRUE(readWith(eReader::PNG, p, file, detect));
            EXPECT_EQ(p.getWidth(), int(c.spec.width));
            EXPECT_EQ(p.getHeight(), int(c.spec.height));
            EXPECT_TRUE(near(pixelsOf(p), c.expected, 0));
            // Without detection the flag must be off even for files with alpha, yet the pixels are
            // the same: their alpha bytes are stored either way.
            EXPECT_EQ(p.hasAlphaChannel(), detect && c.alphaWithDetect);
        }
    }
}

TEST(PictureFilePNG, RefusesABadChecksumOfAnImageChunk)
{
    const Bytes good = makePng(pngCases()[2].spec);
    // 8-byte signature, then IHDR: length, type, 13 bytes of data, CRC at 29..32.
    for (size_t at : {size_t(29), good.size() - 17}) {  // IHDR's CRC, the last IDAT byte
        Bytes bad = good;
        // One flipped bit is enough. Counted from the end, 12 bytes of IEND and 4 of the IDAT
        // checksum put the last data byte at size - 17.
        bad[at] ^= 0x01;
        Picture p;
        EXPECT_FALSE(readWith(eReader::PNG, p, bad, true)) << at;
    }
}

// ---- JPEG ----

struct JpegCase {
    const char* name;
    JpegSpec spec;
    uint32_t expected;  // the colour of every pixel
};

// One spec is carried from case to case and changed step by step, so the order of the assignments
// counts; assigning JpegSpec() starts afresh.
std::vector<JpegCase> jpegCases()
{
    std::vector<JpegCase> cases;
    JpegSpec s;
    s.input = JCS_GRAYSCALE;
    s.stored = JCS_GRAYSCALE;
    s.samples = {90};
    cases.push_back({"grey", s, 0xFF5A5A5A});
    s = JpegSpec();
    s.samples = {200, 100, 50};
    cases.push_back({"YCbCr", s, 0xFFC86432});
    s.stored = JCS_RGB;
    cases.push_back({"RGB", s, 0xFFC86432});
    s.progressive = true;
    cases.push_back({"RGB progressive", s, 0xFFC86432});
    s = JpegSpec();
    s.input = JCS_CMYK;
    s.stored = JCS_CMYK;
    s.samples = {0, 128, 255, 51};  // inks: R = 255 - 51, G = 127 * 204 / 255, B = 0
    cases.push_back({"CMYK", s, 0xFFCC6600});
    s.adobeMarker = true;
    s.samples = {255, 127, 0, 204};  // the same inks stored inverted
    cases.push_back({"CMYK inverted (Adobe marker)", s, 0xFFCC6600});
    // Keeps the inverted samples and the marker of the case before; only the stored colour space
    // changes.
    s.stored = JCS_YCCK;
    cases.push_back({"YCCK", s, 0xFFCC6600});
    return cases;
}

TEST(PictureFileJPG, DecodesGreyRgbYCbCrAndCmykToOpaquePixels)
{
    for (const JpegCase& c : jpegCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = makeJpeg(c.spec);
        for (bool detect : {false, true}) {
            Picture p;
            p.setAlphaChannel(true);
            ASSERT_TRUE(readWith(eReader::JPG, p, file, detect));
            EXPECT_EQ(p.getWidth(), 16);
            EXPECT_EQ(p.getHeight(), 16);
            EXPECT_TRUE(near(pixelsOf(p), Pixels(256, c.expected), 2));
            EXPECT_EQ(p.hasAlphaChannel(), !detect);  // cleared only when asked to detect
        }
    }
}

TEST(PictureFileJPG, AppliesACompleteEmbeddedProfileAndIgnoresBrokenChunkSequences)
{
    const Bytes linear = linearRgbProfile();
    const size_t n = linear.size();
    const size_t a = n / 3, b = 2 * n / 3;
    // 128 / 255 is about 0.502 as linear light, which the sRGB curve turns into about 0.735, or
    // 0xBC. A picture whose profile was ignored keeps the stored 0x80, so the two outcomes are
    // easy to tell apart.
    constexpr uint32_t kManaged = 0xFFBCBCBC;    // linear 128 in sRGB
    constexpr uint32_t kUnmanaged = 0xFF808080;
    struct Case {
        const char* name;
        J_COLOR_SPACE stored;
        std::vector<Bytes> app2;
        uint32_t expected;
    };
    // The last two arguments of iccChunk are the sequence number, counted from 1, and the total.
    // Order does not matter, but each number from 1 to the total must occur exactly once and the
    // totals must agree; if not, the profile is left out.
    const Case cases[] = {
        {"one chunk", JCS_RGB, {iccChunk(linear, 0, n, 1, 1)}, kManaged},
        {"three chunks out of order", JCS_RGB,
         {iccChunk(linear, b, n, 3, 3), iccChunk(linear, 0, a, 1, 3), iccChunk(linear, a, b, 2, 3)}, kManaged},
        {"other APP2 data between", JCS_RGB,
         {iccChunk(linear, 0, a, 1, 2), bytesOf("FPXR payload"), iccChunk(linear, a, n, 2, 2)}, kManaged},
        {"chunks 1 and 3 of 3", JCS_RGB, {iccChunk(linear, 0, a, 1, 3), iccChunk(linear, b, n, 3, 3)}, kUnmanaged},
        {"counts disagree", JCS_RGB, {iccChunk(linear, 0, a, 1, 2), iccChunk(linear, a, n, 2, 3)}, kUnmanaged},
        {"sequence 0", JCS_RGB, {iccChunk(linear, 0, n, 0, 1)}, kUnmanaged},
        {"sequence above count", JCS_RGB, {iccChunk(linear, 0, n, 2, 1)}, kUnmanaged},
        {"sequence twice", JCS_RGB, {iccChunk(linear, 0, n, 1, 1), iccChunk(linear, 0, n, 1, 1)}, kUnmanaged},
        {"header only, no profile bytes", JCS_RGB, {iccChunk(linear, 0, 0, 1, 1)}, kUnmanaged},
        {"YCbCr files ignore profiles", JCS_YCbCr, {iccChunk(linear, 0, n, 1, 1)}, kUnmanaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec s;
        s.stored = c.stored;
        s.samples = {128, 128, 128};
        s.app2 = c.app2;
        Picture p;
        // The read has to succeed in the broken cases too: a faulty chunk sequence costs the
        // colour conversion, not the picture.
        ASSERT_TRUE(readWith(eReader::JPG, p, makeJpeg(s), false));
        EXPECT_TRUE(near(pixelsOf(p), Pixels(256, c.expected), 2));
    }
}

TEST(PictureFileJPG, AppliesACmykProfileToPlainAndInvertedFiles)
{
    const Bytes profile = flatGreyCmykProfile();
    // The same sample bytes mean different inks with and without the marker, yet both files must
    // come out as the one grey 0x77. Without the profile the plain file would give 0xCC6600, as in
    // the table of JPEG cases.
    for (bool adobe : {false, true}) {
        SCOPED_TRACE(adobe);
        JpegSpec s;
        s.input = JCS_CMYK;
        s.stored = JCS_CMYK;
        s.adobeMarker = adobe;
        s.samples = {0, 128, 255, 51};
        s.app2 = {iccChunk(profile, 0, profile.size(), 1, 1)};
        Picture p;
        ASSERT_TRUE(readWith(eReader::JPG, p, makeJpeg(s), false));
        EXPECT_TRUE(near(pixelsOf(p), Pixels(256, 0xFF777777), 3));
    }
}

// A complete chunk sequence whose profile cannot be used fails the whole read, unlike a broken
// sequence, which is ignored. The second profile is for grey, which does not fit an RGB file.
TEST(PictureFileJPG, RefusesAProfileItCannotReadOrOfTheWrongColourSpace)
{
    Bytes garbage(300, 0x5A);
    for (const Bytes& profile : {garbage, greyProfile()}) {
        JpegSpec s;
        s.stored = JCS_RGB;
        s.samples = {128, 128, 128};
        s.app2 = {iccChunk(profile, 0, profile.size(), 1, 1)};
        Picture p;
        EXPECT_FALSE(readWith(eReader::JPG, p, makeJpeg(s), false));
    }
}

// ---- TGA ----

struct TgaCase {
    const char* name;
    Bytes file;
    Endian::eByteOrder order;
    int width, height;
    Pixels expected;
    bool alphaWithDetect;
};

// tgaHeader takes the image type, width, height, depth and descriptor. Type 2 is uncompressed and
// type 10 run-length coded true colour; descriptor bit 0x20 puts the top row first.
std::vector<TgaCase> tgaCases()
{
    const Bytes px32 = {1, 2, 3, 0xFF, 4, 5, 6, 0x80, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF};
    // A pixel is a little-endian word, so the bytes 1, 2, 3, 0xFF are blue, green, red and alpha
    // and read as 0xFF030201.
    const Pixels top32 = {0xFF030201, 0x80060504, 0xFF090807, 0xFF0C0B0A};
    std::vector<TgaCase> cases;
    cases.push_back({"32-bit top-down", cat(tgaHeader(2, 2, 2, 32, 0x20), px32), Endian::eLittleEndian, 2, 2, top32,
                     true});
    // Without bit 0x20 the file's first row is the bottom one, so the expected rows are swapped.
    cases.push_back({"32-bit bottom-up", cat(tgaHeader(2, 2, 2, 32, 0x08), px32), Endian::eLittleEndian, 2, 2,
                     {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0x80060504}, true});
    cases.push_back({"32-bit opaque", cat(tgaHeader(2, 1, 1, 32, 0x20), {1, 2, 3, 0xFF}), Endian::eLittleEndian, 1,
                     1, {0xFF030201}, false});
    // The same bytes read as big-endian words put the first byte on top: 1, 2, 3, 0xFF become
    // 0x010203FF, with alpha 1.
    cases.push_back({"32-bit big-endian stream", cat(tgaHeader(2, 2, 2, 32, 0x20, true), px32), Endian::eBigEndian,
                     2, 2, {0x010203FF, 0x04050680, 0x070809FF, 0x0A0B0CFF}, true});
    // Odd height, bottom-up: the middle row stays.
    cases.push_back({"24-bit odd height", cat(tgaHeader(2, 1, 3, 24, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9}),
                     Endian::eLittleEndian, 1, 3, {0xFF090807, 0xFF060504, 0xFF030201}, false});
    // 0 is transparent; any other value is opaque, its top bit ignored.
    cases.push_back({"16-bit", cat(tgaHeader(2, 2, 2, 16, 0x20), {0, 0, 0x1F, 0, 0xE0, 0x83, 0x00, 0x7C}),
                     Endian::eLittleEndian, 2, 2, {0x00000000, 0xFF0000F8, 0xFF00F800, 0xFFF80000}, true});
    // 0x8000 is black with just the top bit set. It is not 0, so it counts as opaque.
    cases.push_back({"16-bit top bit only", cat(tgaHeader(2, 1, 1, 16, 0x20), {0x00, 0x80}), Endian::eLittleEndian,
                     1, 1, {0xFF000000}, false});
    // 0x7C00 is full red: its five bits move up by three places and the low three stay 0, giving
    // 0xF8.
    cases.push_back({"16-bit big-endian stream", cat(tgaHeader(2, 1, 1, 16, 0x20, true), {0x7C, 0x00}),
                     Endian::eBigEndian, 1, 1, {0xFFF80000}, false});
    // Run of 3, then a raw packet of 3 cut to the one pixel left: only that pixel is read.
    cases.push_back({"32-bit RLE", cat(tgaHeader(10, 2, 2, 32, 0x20), {0x82, 1, 2, 3, 0xFF, 0x02, 4, 5, 6, 0x10}),
                     Endian::eLittleEndian, 2, 2, {0xFF030201, 0xFF030201, 0xFF030201, 0x10060504}, true});
    // 0xFF announces a run of 128 pixels, but only 3 are left in the picture, so the run stops
    // there.
    cases.push_back({"32-bit RLE run cut at the end", cat(tgaHeader(10, 3, 1, 32, 0x20), {0xFF, 1, 2, 3, 0xFF}),
                     Endian::eLittleEndian, 3, 1, {0xFF030201, 0xFF030201, 0xFF030201}, false});
    // 0x81 is a run of 0x01 + 1 = 2 pixels and 0x00 a raw packet of one.
    cases.push_back({"24-bit RLE", cat(tgaHeader(10, 3, 1, 24, 0x20), {0x81, 1, 2, 3, 0x00, 4, 5, 6}),
                     Endian::eLittleEndian, 3, 1, {0xFF030201, 0xFF030201, 0xFF060504}, false});
    cases.push_back({"16-bit RLE", cat(tgaHeader(10, 3, 1, 16, 0x20), {0x81, 0, 0, 0x00, 0x1F, 0}),
                     Endian::eLittleEndian, 3, 1, {0, 0, 0xFF0000F8}, true});
    return cases;
}

TEST(PictureFileTGA, ReadsTrueColourFilesAtEveryDepthCompressedOrNot)
{
    for (const TgaCase& c : tgaCases()) {
        SCOPED_TRACE(c.name);
        for (bool detect : {false, true}) {
            Picture p;
            p.setAlphaChannel(true);
            ASSERT_TRUE(readWith(eReader::TGA, p, c.file, detect, c.order));
            EXPECT_EQ(p.getWidth(), c.width);
            EXPECT_EQ(p.getHeight(), c.height);
            EXPECT_EQ(pixelsOf(p), c.expected);
            // As with JPEG, the flag set beforehand survives when no detection is asked for.
            EXPECT_EQ(p.hasAlphaChannel(), detect ? c.alphaWithDetect : true);
        }
    }
}

TEST(PictureFileTGA, WritesTheBottomRowFirstAndReadsBackUnchanged)
{
    Picture p;
    ASSERT_TRUE(p.setSize(2, 2, true));
    p.getData()[0] = 0x11223344;
    p.getData()[1] = 0x55667788;
    p.getData()[2] = 0x99AABBCC;
    p.getData()[3] = 0xDDEEFF00;
    WriteStream out;
    EXPECT_EQ(p.writeTGA(out, PictureProperties::eOrientation(0)), 34);
    // The bottom row comes first, each pixel with its low byte first: 0x99AABBCC is written as CC,
    // BB, AA, 99.
    const Bytes expected = cat(tgaHeader(2, 2, 2, 32, 0), {0xCC, 0xBB, 0xAA, 0x99, 0x00, 0xFF, 0xEE, 0xDD, 0x44,
                                                           0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55});
    EXPECT_EQ(out.bytes(), expected);
    Picture back;
    ASSERT_TRUE(readWith(eReader::TGA, back, out.bytes(), true));
    EXPECT_EQ(pixelsOf(back), pixelsOf(p));

    WriteStream big(Endian::eBigEndian);
    EXPECT_EQ(p.writeTGA(big, PictureProperties::eOrientation(0)), 34);
    const Bytes bigBytes = big.bytes();
    ASSERT_EQ(bigBytes.size(), 34u);
    EXPECT_EQ(Bytes(bigBytes.begin(), bigBytes.begin() + 18), tgaHeader(2, 2, 2, 32, 0, true));
}

TEST(PictureFileTGA, RefusesOtherTypesAndDepths)
{
    for (const Bytes& header : {tgaHeader(1, 1, 1, 32, 0), tgaHeader(3, 1, 1, 32, 0), tgaHeader(11, 1, 1, 32, 0),
                                tgaHeader(2, 1, 1, 8, 0), tgaHeader(2, 1, 1, 15, 0), tgaHeader(10, 1, 1, 0, 0)}) {
        Picture p;
        // The 8 extra bytes are more than a 1 x 1 picture needs at these depths, so a refusal
        // cannot come from missing data.
        EXPECT_FALSE(readWith(eReader::TGA, p, cat(header, Bytes(8, 0xFF)), false));
        EXPECT_EQ(p.getAllocatedBytes(), 0u);
    }
}

// ---- Limits, detection, damage ----

TEST(PictureFiles, SizesOutsideTheLimitsAreRefusedBeforeAnythingIsAllocated)
{
    struct Case {
        int width, height;
        bool accepted;
    };
    // The cases pin a limit of 16384 per side and one on the area: 8192 x 8192 passes, and one
    // more row fails although both sides are well below 16384.
    const Case cases[] = {{0, 1, false},         {1, 0, false},        {16385, 1, false}, {1, 16385, false},
                          {8192, 8193, false},   {65535, 65535, false}, {16384, 1, true}, {8192, 8192, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Picture p;
        // The header alone: accepted sizes then fail for want of pixel data.
        EXPECT_FALSE(readWith(eReader::TGA, p, tgaHeader(2, uint16_t(c.width), uint16_t(c.height), 32, 0), false));
        // A reader that got as far as the pixel data has allocated the picture, so the allocation
        // tells an accepted size from a refused one even though each read fails.
        EXPECT_EQ(p.getAllocatedBytes() != 0, c.accepted);
    }
    PngSpec wide;
    wide.width = 16385;
    wide.height = 1;
    JpegSpec wideJpeg;
    wideJpeg.width = 16392;
    wideJpeg.height = 8;
    wideJpeg.samples = {1, 2, 3};
    for (auto [reader, file] : {std::pair{eReader::PNG, makePng(wide)}, std::pair{eReader::JPG, makeJpeg(wideJpeg)}}) {
        Picture p;
        EXPECT_FALSE(readWith(reader, p, file, false));
        EXPECT_EQ(p.getAllocatedBytes(), 0u);
    }
}

// Names start with P, J or T, and the detection test picks the direct reader by that letter.
std::vector<std::pair<std::string, Bytes>> validFixtures()
{
    std::vector<std::pair<std::string, Bytes>> files;
    for (const PngCase& c : pngCases())
        files.emplace_back(std::string("PNG ") + c.name, makePng(c.spec));
    for (const JpegCase& c : jpegCases()) {
        JpegSpec s = c.spec;
        s.width = 9;  // partial blocks
        s.height = 7;
        files.emplace_back(std::string("JPEG ") + c.name, makeJpeg(s));
    }
    JpegSpec managed;
    managed.stored = JCS_RGB;
    managed.width = managed.height = 8;
    managed.samples = {1, 2, 3};
    const Bytes linear = linearRgbProfile();
    managed.app2 = {iccChunk(linear, 0, 100, 1, 2), iccChunk(linear, 100, linear.size(), 2, 2)};
    files.emplace_back("JPEG with profile", makeJpeg(managed));
    // The fixtures are read later through streams of the default little-endian order, so the
    // big-endian files stay out.
    for (const TgaCase& c : tgaCases())
        if (c.order == Endian::eLittleEndian)
            files.emplace_back(std::string("TGA ") + c.name, c.file);
    return files;
}

TEST(PictureFiles, DetectionFindsEachFormatFromTheStreamsCurrentPosition)
{
    for (const auto& [name, file] : validFixtures()) {
        SCOPED_TRACE(name);
        Picture direct;
        const eReader reader = name[0] == 'P' ? eReader::PNG : name[0] == 'J' ? eReader::JPG : eReader::TGA;
        ASSERT_TRUE(readWith(reader, direct, file, true));
        // Five bytes ahead of the file: every attempt starts again where the first one began.
        ReadStream s(cat(Bytes{9, 9, 9, 9, 9}, file));
        // An attempt that went back to position 0 would meet the five 9s instead of the file.
        s.m_storage.seek64(5, GP::IStorage::eSeekStart);
        Picture detected;
        ASSERT_TRUE(detected.readDetect(s, PictureProperties::eOrientation(0), true));
        EXPECT_EQ(pixelsOf(detected), pixelsOf(direct));
        EXPECT_EQ(detected.hasAlphaChannel(), direct.hasAlphaChannel());
    }
}

TEST(PictureFiles, EveryValidFixtureCutAtEveryLengthFailsCleanly)
{
    for (const auto& [name, file] : validFixtures()) {
        SCOPED_TRACE(name);
        Picture p;
        // Starts with the empty file and stops one byte short of the whole. p is reused, so what
        // one failed read leaves behind must not help the next to succeed.
        for (size_t length = 0; length < file.size(); ++length) {
            const Bytes cut(file.begin(), file.begin() + long(length));
            ASSERT_FALSE(readWith(eReader::Detect, p, cut, true)) << "cut at " << length;
        }
    }
}

// Standard error of the process, redirected to a file while the object lives.
class StderrCapture {
public:
    // Flushing first sends text already buffered to the real standard error. The duplicate in
    // m_saved keeps that target reachable while descriptor 2 points at the temporary file, so
    // output from C libraries is caught as well.
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        std::fclose(m_file);
        ::close(m_saved);
    }
    std::string stop()
    {
        // Buffered text must reach the file before descriptor 2 is pointed back at its old target;
        // the order cannot be swapped.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        std::string out;
        std::rewind(m_file);
        // c is an int so that EOF differs from a byte of value 0xFF.
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            out.push_back(char(c));
        return out;
    }

private:
    int m_saved = -1;
    FILE* m_file = nullptr;
};

TEST(PictureFiles, DecodersPrintNothingForDamagedFiles)
{
    const Bytes png = makePng(pngCases()[2].spec);
    Bytes badCrc = png;
    badCrc[29] ^= 1;
    // An ancillary chunk with a bad checksum only draws a warning: the file still reads.
    const Bytes gamma = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F, 0, 0, 0, 0};  // CRC 0: wrong
    // 8 signature bytes plus 4 + 4 + 13 + 4 for IHDR make 33, so the extra chunk lands between
    // IHDR and what follows.
    Bytes badAncillary(png.begin(), png.begin() + 33);  // signature and IHDR
    badAncillary.insert(badAncillary.end(), gamma.begin(), gamma.end());
    badAncillary.insert(badAncillary.end(), png.begin() + 33, png.end());
    JpegSpec s;
    s.samples = {1, 2, 3};
    const Bytes jpeg = makeJpeg(s);
    Bytes extraneous = jpeg;
    extraneous.insert(extraneous.end() - 2, {0x12, 0x34, 0x56});  // garbage before EOI
    Bytes noScan(jpeg.begin(), jpeg.begin() + 200);
    StderrCapture capture;
    Picture p;
    // The results are kept and checked only after stop(), so no assertion runs while standard
    // error is redirected.
    const bool badCrcRead = readWith(eReader::PNG, p, badCrc, true);
    const bool ancillaryRead = readWith(eReader::PNG, p, badAncillary, true);
    const bool extraneousRead = readWith(eReader::JPG, p, extraneous, true);
    const bool noScanRead = readWith(eReader::JPG, p, noScan, true);
    const std::string printed = capture.stop();
    EXPECT_FALSE(badCrcRead);
    EXPECT_TRUE(ancillaryRead);
    EXPECT_TRUE(extraneousRead);
    EXPECT_FALSE(noScanRead);
    EXPECT_EQ(printed, "");
}

// ---- Hand-over to the window system ----

TEST(PictureFiles, ProviderViewsThePixelsAndTheImageCopiesThemInTheChosenLayout)
{
    Picture p;
    ASSERT_TRUE(p.setSize(3, 1, true));
    p.getData()[0] = 0x80FF4020;
    p.getData()[1] = 0x00FFFFFF;
    p.getData()[2] = 0xFF123456;
    using Provider = DETAIL::CGImageProvider;
    struct Case {
        bool alpha, premultiplied;
        Provider::eAlphaInfo info;
        Pixels image;
    };
    // Without alpha the image gets 0xFF in place of the stored alpha and the premultiply flag has
    // no effect. Premultiplied, 0x80FF4020 scales each colour by 128 / 255: 0xFF becomes 0x80,
    // 0x40 becomes 0x20 and 0x20 becomes 0x10.
    const Case cases[] = {
        {false, true, Provider::eAlphaNoneSkipFirst, {0xFFFF4020, 0xFFFFFFFF, 0xFF123456}},
        {true, false, Provider::eAlphaFirst, {0x80FF4020, 0x00FFFFFF, 0xFF123456}},
        {true, true, Provider::eAlphaPremultipliedFirst, {0x80802010, 0x00000000, 0xFF123456}},
    };
    for (const Case& c : cases) {
        p.setAlphaChannel(c.alpha);
        const Provider view(p, c.premultiplied);
        // The view points into the picture's own buffer, so the picture must outlive it and keep
        // its size meanwhile.
        EXPECT_EQ(view.getData(), reinterpret_cast<const uint8_t*>(p.getData()));
        EXPECT_EQ(view.getRowBytes(), 12u);
        EXPECT_EQ(view.getByteCount(), 12u);
        EXPECT_EQ(view.getAlphaInfo(), c.info);
        const WINSYS::Image image = DETAIL::createNSImageFromPicture(p, c.premultiplied);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.pixels, c.image);
        EXPECT_EQ(image.premultiplied, c.info == Provider::eAlphaPremultipliedFirst);
    }
}

}  // namespace
}  // namespace ZT::UIA::TEST
