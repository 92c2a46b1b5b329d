#pragma once
// Picture files made in the test with the libraries themselves: PNG with libpng, JPEG with
// libjpeg, ICC profiles with Little CMS, TGA by hand.
#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ZT::UIA::TEST {

using Bytes = std::vector<uint8_t>;

// ---- PNG ----

struct PngSpec {
    uint32_t width = 2;
    uint32_t height = 2;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes samples;             // rows of packed samples as libpng takes them (big-endian 16-bit)
    std::vector<png_color> palette;
    Bytes paletteAlpha;        // tRNS for palette images
    bool hasTransparentColour = false;
    png_color_16 transparentColour{};  // tRNS for grey and RGB images
};

inline void pngWriteToVector(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
inline void pngFlush(png_structp) {}

inline Bytes makePng(const PngSpec& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWriteToVector, pngFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.paletteAlpha.empty())
        png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    if (s.hasTransparentColour)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.transparentColour));
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(s.height);
    Bytes samples = s.samples;
    samples.resize(rowBytes * s.height);
    for (uint32_t y = 0; y < s.height; ++y)
        rows[y] = samples.data() + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG ----

struct JpegSpec {
    int width = 16;
    int height = 16;
    J_COLOR_SPACE input = JCS_RGB;    // layout of samples
    J_COLOR_SPACE stored = JCS_YCbCr; // colour space in the file
    bool adobeMarker = false;         // forced on or off after choosing the colour space
    bool progressive = false;
    Bytes samples;                    // one pixel repeated over the image when shorter
    std::vector<Bytes> app2;          // APP2 payloads, in file order
};

inline Bytes makeJpeg(const JpegSpec& s)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(s.width);
    c.image_height = JDIMENSION(s.height);
    c.in_color_space = s.input;
    c.input_components = s.input == JCS_GRAYSCALE ? 1 : s.input == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, s.stored);
    jpeg_set_quality(&c, 100, TRUE);
    c.write_Adobe_marker = s.adobeMarker ? TRUE : FALSE;
    if (s.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    for (const Bytes& m : s.app2)
        jpeg_write_marker(&c, JPEG_APP0 + 2, m.data(), unsigned(m.size()));
    const size_t rowSamples = size_t(s.width) * size_t(c.input_components);
    Bytes row(rowSamples);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < rowSamples; ++i) {
            const size_t index = size_t(c.next_scanline) * rowSamples + i;
            row[i] = index < s.samples.size() ? s.samples[index] : s.samples[i % size_t(c.input_components)];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// An APP2 payload carrying bytes [from, to) of a profile as chunk sequence of count.
inline Bytes iccChunk(const Bytes& profile, size_t from, size_t to, uint8_t sequence, uint8_t count)
{
    static const char kMarker[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    Bytes out(14 + (to - from));
    std::memcpy(out.data(), kMarker, sizeof(kMarker));
    out[12] = sequence;
    out[13] = count;
    if (to > from) std::memcpy(out.data() + 14, profile.data() + from, to - from);
    return out;
}

inline Bytes saveProfile(cmsHPROFILE p)
{
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    Bytes out(n);
    cmsSaveProfileToMem(p, out.data(), &n);
    cmsCloseProfile(p);
    return out;
}

// sRGB primaries and white with a linear tone curve: mid grey 128 becomes about 188 in sRGB.
inline Bytes linearRgbProfile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return saveProfile(p);
}

inline Bytes greyProfile()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return saveProfile(p);
}

// A CMYK profile that maps every ink combination to Lab (50, 0, 0): about 0xFF777777 in sRGB.
inline Bytes flatGreyCmykProfile()
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* toLab = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number*, cmsUInt16Number out[], void*) -> cmsInt32Number {
            out[0] = 0x8000;  // L 50
            out[1] = 0x8080;  // a 0
            out[2] = 0x8080;  // b 0
            return TRUE;
        },
        nullptr, 0);
    // The stored form wants curves around the table: identity ones.
    cmsPipelineInsertStage(toLab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(toLab, cmsAT_END, clut);
    cmsPipelineInsertStage(toLab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, toLab);
    cmsPipelineFree(toLab);
    return saveProfile(p);
}

// ---- TGA ----

inline Bytes tgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                       bool bigEndian = false)
{
    auto u16 = [&](uint16_t v) {
        return bigEndian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
    };
    Bytes h{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint16_t v : {width, height})
        for (uint8_t b : u16(v))
            h.push_back(b);
    h.push_back(depth);
    h.push_back(descriptor);
    return h;
}

inline Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace ZT::UIA::TEST
