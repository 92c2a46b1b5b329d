#pragma once
// Stand-in for an owned bitmap image (the kind cursors and drag images are made from): its own
// copy of 32-bit pixels, bytes B, G, R, A in memory, rows top to bottom without gaps.
#include <cstdint>
#include <vector>

namespace ZT::WINSYS {

struct Image {
    int width = 0;
    int height = 0;
    bool premultiplied = false;  // colour channels already multiplied by alpha
    std::vector<uint32_t> pixels;  // 0xAARRGGBB words, width * height of them

    size_t getRowBytes() const { return size_t(width) * 4; }
};

}  // namespace ZT::WINSYS
