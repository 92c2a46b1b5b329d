// JPEG files through libjpeg, with embedded ICC profiles applied by Little CMS. Decoder errors
// jump back here (setjmp) and end the read with false; nothing is printed. The functions that
// hold a jump buffer keep no objects with destructors, so the jump skips no clean-up.
#include <cstdio>  // libjpeg's header needs FILE

#include <jpeglib.h>
#include <lcms2.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "IStorage_GP.h"
#include "PictureFileLimits_UIA.h"
#include "Picture_UIA.h"
#include "PixelBlend_UIA.h"
#include "Stream_GP.h"

namespace ZT::UIA {

namespace {

constexpr size_t kSourceBufferBytes = 512;
constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr size_t kIccHeaderBytes = 14;  // "ICC_PROFILE", NUL, sequence number, chunk count

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void onErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void onOutputMessage(j_common_ptr) {}

// Reads the stream's storage in 512-byte steps. When no byte arrives the decoder suspends,
// which ends the read with failure: it never sees bytes that are not there.
struct SourceManager {
    jpeg_source_mgr pub;
    GP::IStorage* storage;
    JOCTET buffer[kSourceBufferBytes];
};

SourceManager* sourceOf(j_decompress_ptr cinfo)
{
    return reinterpret_cast<SourceManager*>(cinfo->src);
}

void onInitSource(j_decompress_ptr cinfo)
{
    SourceManager* src = sourceOf(cinfo);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 0;
}

boolean onFillInputBuffer(j_decompress_ptr cinfo)
{
    SourceManager* src = sourceOf(cinfo);
    const size_t n = src->storage->read(src->buffer, kSourceBufferBytes);
    if (n == 0)
        return FALSE;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void onSkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    SourceManager* src = sourceOf(cinfo);
    const size_t n = static_cast<size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    const size_t rest = n - src->pub.bytes_in_buffer;
    src->pub.next_input_byte += src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
    src->storage->seek64(static_cast<int64_t>(rest), GP::IStorage::eSeekCurrent);
}

void onTermSource(j_decompress_ptr) {}

// The decompressor and what it reads from; destroyed on every way out.
struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    SourceManager src;
    bool created = false;

    explicit Decoder(GP::IStorage* storage)
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&err, 0, sizeof err);
        std::memset(&src, 0, sizeof src);
        src.storage = storage;
    }
    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

struct ColourTransform {
    cmsHPROFILE input = nullptr;
    cmsHPROFILE output = nullptr;
    cmsHTRANSFORM transform = nullptr;
    ~ColourTransform()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (input)
            cmsCloseProfile(input);
        if (output)
            cmsCloseProfile(output);
    }
};

bool readHeader(Decoder& d)
{
    if (setjmp(d.err.jump))
        return false;
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = onErrorExit;
    d.err.pub.output_message = onOutputMessage;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.src.pub.init_source = onInitSource;
    d.src.pub.fill_input_buffer = onFillInputBuffer;
    d.src.pub.skip_input_data = onSkipInputData;
    d.src.pub.resync_to_restart = jpeg_resync_to_restart;
    d.src.pub.term_source = onTermSource;
    d.cinfo.src = &d.src.pub;
    jpeg_save_markers(&d.cinfo, kIccMarker, 0xFFFF);
    return jpeg_read_header(&d.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool startDecompress(Decoder& d)
{
    if (setjmp(d.err.jump))
        return false;
    return jpeg_start_decompress(&d.cinfo) != FALSE;
}

// Converts CMYK without a profile: each channel (255 - ink) * (255 - black) / 255. Inverted
// files (those with the Adobe marker) store 255 - ink.
void convertCmykRow(const JSAMPLE* in, uint32_t* out, unsigned width, bool inverted)
{
    for (unsigned x = 0; x < width; ++x, in += 4) {
        const uint32_t k = inverted ? in[3] : 255u - in[3];
        uint32_t rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = DETAIL::div255Round((inverted ? in[c] : 255u - in[c]) * k);
        out[x] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
}

bool readRows(Decoder& d, uint32_t* pixels, cmsHTRANSFORM transform, bool invertedCmyk, JSAMPLE* row)
{
    if (setjmp(d.err.jump))
        return false;
    const unsigned width = d.cinfo.output_width;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        uint32_t* target = pixels + size_t(d.cinfo.output_scanline) * width;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&d.cinfo, rows, 1) != 1)
            return false;
        if (transform)
            cmsDoTransform(transform, row, target, width);
        else
            convertCmykRow(row, target, width, invertedCmyk);
    }
    return jpeg_finish_decompress(&d.cinfo) != FALSE;
}

// The profile spread over APP2 chunks numbered 1..count; empty when the chunks are
// inconsistent or incomplete.
std::vector<uint8_t> collectIccProfile(const jpeg_decompress_struct& cinfo)
{
    const jpeg_saved_marker_ptr none = nullptr;
    std::vector<jpeg_saved_marker_ptr> chunks(256, none);
    unsigned count = 0;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != kIccMarker || m->data_length <= 13 || std::memcmp(m->data, "ICC_PROFILE", 12) != 0)
            continue;
        const unsigned sequence = m->data[12];
        const unsigned chunkCount = m->data[13];
        if (count == 0)
            count = chunkCount;
        if (chunkCount != count || sequence == 0 || sequence > count || chunks[sequence] != nullptr)
            return {};
        chunks[sequence] = m;
    }
    std::vector<uint8_t> profile;
    for (unsigned i = 1; i <= count; ++i) {
        if (chunks[i] == nullptr)
            return {};
        profile.insert(profile.end(), chunks[i]->data + kIccHeaderBytes, chunks[i]->data + chunks[i]->data_length);
    }
    return profile;
}

}  // namespace

bool Picture::readJPG(GP::Stream& stream, eOrientation, bool detectAlpha)
{
    GP::IStorage* storage = stream.getStorage();
    if (storage == nullptr)
        return false;
    Decoder d(storage);
    if (!readHeader(d))
        return false;
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (!DETAIL::isAcceptablePictureFileSize(cinfo.image_width, cinfo.image_height))
        return false;

    bool useProfile = false;
    cmsUInt32Number format = CHANNELS_SH(cmsUInt32Number(cinfo.num_components)) | BYTES_SH(1);
    cmsColorSpaceSignature colourSpace;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        format |= COLORSPACE_SH(PT_GRAY);
        colourSpace = cmsSigGrayData;
        break;
    case JCS_RGB:
        cinfo.out_color_space = JCS_RGB;
        useProfile = true;
        format |= COLORSPACE_SH(PT_RGB);
        colourSpace = cmsSigRgbData;
        break;
    case JCS_YCbCr:
        cinfo.out_color_space = JCS_RGB;
        format |= COLORSPACE_SH(PT_RGB);
        colourSpace = cmsSigRgbData;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        useProfile = true;
        format |= COLORSPACE_SH(PT_CMYK) | (cinfo.saw_Adobe_marker ? FLAVOR_SH(1) : 0);
        colourSpace = cmsSigCmykData;
        break;
    default:
        return false;
    }
    const bool cmyk = colourSpace == cmsSigCmykData;

    ColourTransform colour;
    const std::vector<uint8_t> profile = useProfile ? collectIccProfile(cinfo) : std::vector<uint8_t>();
    if (!profile.empty()) {
        colour.input = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
        if (colour.input == nullptr || cmsGetColorSpace(colour.input) != colourSpace)
            return false;
        colour.output = cmsCreate_sRGBProfile();
        if (colour.output == nullptr)
            return false;
        colour.transform = cmsCreateTransform(colour.input, format, colour.output, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        if (colour.transform == nullptr)
            return false;
    } else if (!cmyk) {
        // Grey and RGB without a profile: a pure format conversion.
        colour.transform = cmsCreateTransform(nullptr, format, nullptr, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                              cmsFLAGS_NULLTRANSFORM);
        if (colour.transform == nullptr)
            return false;
    }
    // CMYK without a profile is converted by convertCmykRow: a format conversion would take the
    // ink amounts for red, green and blue.

    if (!startDecompress(d))
        return false;
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != cinfo.num_components)
        return false;
    if (!setSize(int(cinfo.output_width), int(cinfo.output_height), true))
        return false;
    // The conversions write colour only; alpha stays opaque.
    clear(0xFFFFFFFFu);
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    if (!readRows(d, m_pPixels, colour.transform, cinfo.saw_Adobe_marker != FALSE, row.data()))
        return false;
    if (detectAlpha)
        setAlphaChannel(false);
    return true;
}

}  // namespace ZT::UIA
