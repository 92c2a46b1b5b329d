/*
 * Converts between BGRA pixels in memory and PNG data through libpng's simplified interface, and
 * builds file and golden-image helpers on those conversions. Writing goes through encodePNG to a
 * temporary file and a rename; reading loads the whole file and hands it to decodePNG.
 * matchGoldenPNG uses both paths: in update mode it writes the golden, otherwise it reads it and
 * compares pixel by pixel. Both conversions clear their output first, so a failed call leaves it
 * empty.
 */
#include "PngFile_LINUX.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "FileStreams_LINUX.h"

namespace ZT::WINSYS {

namespace {

// Goldens and screenshots are window-sized; anything larger is a caller's mistake.
constexpr int kMaxSide = 16384;

// The upper limit on stride makes the cast to libpng's signed 32-bit row stride exact. A width of
// 100 needs a stride of at least 400.
bool validImage(const uint8_t* bgra, int width, int height, size_t stride)
{
    return bgra != nullptr && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           stride >= size_t(width) * 4 && stride <= size_t(std::numeric_limits<int32_t>::max());
}

}  // namespace

bool encodePNG(const uint8_t* bgra, int width, int height, size_t stride, bool keepAlpha, std::vector<uint8_t>& out)
{
    out.clear();
    if (!validImage(bgra, width, height, stride))
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    // The row stride of the simplified interface counts components, here one byte each.
    const void* rows = bgra;
    png_int_32 rowStride = png_int_32(stride);
    std::vector<uint8_t> bgr;
    // Dropping alpha needs a packed copy, as libpng is given no format that skips the fourth byte.
    // A row of 3 pixels then takes 9 bytes, whatever the source stride.
    if (keepAlpha) {
        image.format = PNG_FORMAT_BGRA;
    } else {
        image.format = PNG_FORMAT_BGR;
        bgr.resize(size_t(width) * 3 * size_t(height));
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = bgra + size_t(y) * stride;
            uint8_t* d = bgr.data() + size_t(y) * size_t(width) * 3;
            for (int x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
        rows = bgr.data();
        rowStride = png_int_32(width) * 3;
    }
    png_alloc_size_t size = 0;
    // Without an output buffer libpng only reports the size needed, so the image is encoded once
    // to measure and once more to store.
    if (!png_image_write_get_memory_size(image, size, 0, rows, rowStride, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    const bool ok = png_image_write_to_memory(&image, out.data(), &size, 0, rows, rowStride, nullptr) != 0;
    png_image_free(&image);
    if (!ok) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

bool writePNG(const std::string& path, const uint8_t* bgra, int width, int height, size_t stride, bool keepAlpha)
{
    std::vector<uint8_t> data;
    if (!encodePNG(bgra, width, height, stride, keepAlpha, data))
        return false;
    // Being in the same directory keeps the rename on one file system, so path shows either its
    // old content or the new file.
    const std::string temp = path + ".tmp";
    {
        MACOS::OutputFileStream f(temp);
        if (!f)
            return false;
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!f) {
            f.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool writePNG(const std::string& path, const WindowSurface& surface, bool keepAlpha)
{
    return writePNG(path, surface.bytes, surface.width, surface.height, surface.stride, keepAlpha);
}

bool decodePNG(const std::vector<uint8_t>& data, PngImage& result)
{
    result = PngImage();
    if (data.empty())
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return false;
    // Checked from the header before the pixel buffer is allocated; at the limit that buffer
    // already takes 16384 * 16384 * 4 bytes, 1 GiB.
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(kMaxSide) ||
        image.height > png_uint_32(kMaxSide)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height));
    // A row stride of 0 means tightly packed rows, which matches one uint32_t per pixel.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    result.width = int(image.width);
    result.height = int(image.height);
    result.pixels = std::move(pixels);
    png_image_free(&image);
    return true;
}

bool readPNGFile(const std::string& path, PngImage& image)
{
    MACOS::InputFileStream f(path);
    if (!f)
        return false;
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return decodePNG(data, image);
}

bool matchGoldenPNG(const std::string& path, const uint8_t* bgra, int width, int height, size_t stride,
                    std::string& message)
{
    message.clear();
    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    // Only the exact value 1 regenerates. Alpha is kept because the comparison below includes it.
    if (update && std::strcmp(update, "1") == 0) {
        if (writePNG(path, bgra, width, height, stride, true))
            return true;
        message = "cannot write golden " + path;
        return false;
    }
    PngImage golden;
    if (!readPNGFile(path, golden)) {
        message = "cannot read golden " + path + " (ZT_UPDATE_GOLDENS=1 writes it)";
        return false;
    }
    // Sizes must agree before the loops, which index the golden by the caller's width.
    if (golden.width != width || golden.height != height) {
        message = "golden " + path + " is " + std::to_string(golden.width) + "x" + std::to_string(golden.height) +
                  ", image " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            // memcpy because a row may start at an address not aligned for uint32_t. With width 4
            // and stride 20, pixel 2,1 is at byte 28 and golden index 6.
            std::memcpy(&v, bgra + size_t(y) * stride + size_t(x) * 4, 4);
            const uint32_t g = golden.pixels[size_t(y) * size_t(width) + size_t(x)];
            if (v != g) {
                char text[128];
                std::snprintf(text, sizeof text, "pixel %d,%d is %08X, golden %08X", x, y, unsigned(v), unsigned(g));
                message = text;
                return false;
            }
        }
    return true;
}

}  // namespace ZT::WINSYS
