#pragma once
// The pixels of a window while it is painted: what the device context draws into in place of
// a Quartz context. B, G, R, A bytes per pixel (a little-endian 0xAARRGGBB word), rows top to
// bottom, stride bytes apart. A painter touches only the clip, the area being painted, given
// in surface pixels with right and bottom exclusive.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZT::WINSYS {

struct SurfaceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const SurfaceRect&) const = default;
    // The smallest rectangle holding both; an empty one adds nothing.
    SurfaceRect united(const SurfaceRect& other) const;
};

struct WindowSurface {
    uint8_t* bytes = nullptr;  // not owned
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;  // bytes per row, at least width * 4
    SurfaceRect clip;

    // The clip cut to the surface: a painter never goes past it.
    SurfaceRect paintableArea() const;
    uint32_t pixel(int x, int y) const;  // 0 outside the surface
};

// An in-memory surface that owns its bytes: the headless framebuffer, and tests.
class SurfaceBuffer {
public:
    // Rows of width * 4 bytes unless a larger stride is given; all bytes start as fill.
    SurfaceBuffer(int width, int height, size_t stride = 0, uint8_t fill = 0);

    // A surface over these bytes whose clip is the whole buffer.
    WindowSurface surface();
    uint32_t pixel(int x, int y) const;
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    int width() const { return m_iWidth; }
    int height() const { return m_iHeight; }
    size_t stride() const { return m_iStride; }

private:
    int m_iWidth;
    int m_iHeight;
    size_t m_iStride;
    std::vector<uint8_t> m_bytes;
};

}  // namespace ZT::WINSYS
