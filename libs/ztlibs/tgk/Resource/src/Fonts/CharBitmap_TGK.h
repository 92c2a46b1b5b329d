#pragma once
// One rendered glyph: its advance (26.6 fixed point), placement against the pen position and
// its coverage bytes (0..255 per pixel, rows * pitch bytes; null when it has no pixels).
#include <cstdint>
#include <memory>

namespace ZT::TGK::DETAIL {

struct CharBitmap {
    int32_t advance = 0;
    int32_t top = 0;    // rows above the baseline
    int32_t left = 0;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;  // bytes per row, never below width
    std::unique_ptr<uint8_t[]> coverage;
};

}  // namespace ZT::TGK::DETAIL
