// PNG files through libpng. Decoder errors jump back here (setjmp) and end the read with false;
// nothing is printed. The functions that hold a jump buffer keep no objects with destructors,
// so the jump skips no clean-up.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "IStorage_GP.h"
#include "PictureFileLimits_UIA.h"
#include "Picture_UIA.h"
#include "Stream_GP.h"

namespace ZT::UIA {

namespace {

void onPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Data that does not all arrive is an error of the decoder, never a partly filled buffer.
void onPngRead(png_structp png, png_bytep data, size_t length)
{
    auto* storage = static_cast<GP::IStorage*>(png_get_io_ptr(png));
    if (storage->read(data, length) != length)
        png_error(png, "short read");
}

struct PngInfo {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = -1;
};

// Header and conversions to 32-bit B, G, R, A (A = 0xFF where the file has no alpha).
bool readPngHeader(png_structp png, png_infop info, PngInfo& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &out.width, &out.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (!DETAIL::isAcceptablePictureFileSize(out.width, out.height))
        return false;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_palette_to_rgb(png);
        png_set_bgr(png);
        break;
    default:
        return false;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Every row must now be exactly four bytes a pixel: the rows go straight into the picture.
    if (png_get_rowbytes(png, info) != size_t(out.width) * 4)
        return false;
    out.colourType = colourType;
    return true;
}

bool readPngRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Frees the decoder's structures on every way out, exceptions included.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

bool Picture::readPNG(GP::Stream& stream, eOrientation, bool detectAlpha)
{
    GP::IStorage* storage = stream.getStorage();
    if (storage == nullptr)
        return false;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (reader.png == nullptr)
        return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr)
        return false;
    png_set_read_fn(reader.png, storage, onPngRead);

    PngInfo header;
    if (!readPngHeader(reader.png, reader.info, header))
        return false;
    if (!setSize(int(header.width), int(header.height), true))
        return false;
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(m_pPixels + size_t(y) * header.width);
    if (!readPngRows(reader.png, reader.info, rows.data()))
        return false;

    bool hasAlpha = false;
    if (detectAlpha &&
        (header.colourType == PNG_COLOR_TYPE_PALETTE || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
         header.colourType == PNG_COLOR_TYPE_RGB_ALPHA)) {
        const size_t count = size_t(header.width) * header.height;
        hasAlpha = std::any_of(m_pPixels, m_pPixels + count, [](uint32_t p) { return (p >> 24) != 0xFF; });
    }
    setAlphaChannel(hasAlpha);
    return true;
}

}  // namespace ZT::UIA
