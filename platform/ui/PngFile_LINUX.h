#pragma once
// PNG files of window surfaces and pictures, for screenshots and for the golden images of
// rendering tests. Pixels are B, G, R, A bytes (a little-endian 0xAARRGGBB word), rows top to
// bottom, stride bytes apart; files are 8-bit RGBA, or RGB when alpha is dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WindowSurface_LINUX.h"

namespace ZT::WINSYS {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, width * height, rows top to bottom
};

// False for an empty image, a stride below width * 4, or an encoder failure; nothing printed.
bool encodePNG(const uint8_t* bgra, int width, int height, size_t stride, bool keepAlpha, std::vector<uint8_t>& out);
// Written to a temporary file beside path and renamed over it.
bool writePNG(const std::string& path, const uint8_t* bgra, int width, int height, size_t stride, bool keepAlpha);
bool writePNG(const std::string& path, const WindowSurface& surface, bool keepAlpha);

// Any PNG, converted to 0xAARRGGBB (alpha 0xFF where the file has none); false for data that
// is not a readable PNG. For comparing against goldens.
bool decodePNG(const std::vector<uint8_t>& data, PngImage& image);
bool readPNGFile(const std::string& path, PngImage& image);

// Golden images of rendering tests. Compares the pixels (alpha included) with the PNG at path;
// message names the first difference. With the environment variable ZT_UPDATE_GOLDENS set to
// 1, the golden is written from the pixels instead (regenerating on purpose) and true returned.
bool matchGoldenPNG(const std::string& path, const uint8_t* bgra, int width, int height, size_t stride,
                    std::string& message);

}  // namespace ZT::WINSYS
