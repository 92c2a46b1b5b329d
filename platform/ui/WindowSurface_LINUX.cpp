/*
 * Does the rectangle arithmetic and bounds-checked pixel reads for surfaces, and allocates the
 * memory of the owning variant. A view from surface() points into its buffer, so it is valid only
 * while that buffer lives.
 */
#include "WindowSurface_LINUX.h"

#include <algorithm>
#include <cstring>

namespace ZT::WINSYS {

SurfaceRect SurfaceRect::united(const SurfaceRect& other) const
{
    // Empty operands are sorted out first, or a default 0,0,0,0 rectangle would stretch the result
    // to the origin.
    if (left >= right || top >= bottom) return other;
    if (other.left >= other.right || other.top >= other.bottom) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

SurfaceRect WindowSurface::paintableArea() const
{
    // A clip from -5 to 20 on a width of 10 becomes 0 to 10.
    SurfaceRect r{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, width),
                  std::min(clip.bottom, height)};
    if (bytes == nullptr || r.left >= r.right || r.top >= r.bottom || stride < size_t(width) * 4)
        return SurfaceRect{};
    return r;
}

uint32_t WindowSurface::pixel(int x, int y) const
{
    if (bytes == nullptr || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    uint32_t v;
    std::memcpy(&v, bytes + size_t(y) * stride + size_t(x) * 4, 4);
    return v;
}

// Relies on the members' declaration order: the stride needs the width, the bytes need stride and
// height. Width 3 with stride 10 gets 12.
SurfaceBuffer::SurfaceBuffer(int width, int height, size_t stride, uint8_t fill)
    : m_iWidth(std::max(width, 0)),
      m_iHeight(std::max(height, 0)),
      m_iStride(std::max(stride, size_t(m_iWidth) * 4)),
      m_bytes(m_iStride * size_t(m_iHeight), fill)
{
}

WindowSurface SurfaceBuffer::surface()
{
    return WindowSurface{m_bytes.data(), m_iWidth, m_iHeight, m_iStride, SurfaceRect{0, 0, m_iWidth, m_iHeight}};
}

uint32_t SurfaceBuffer::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return 0;
    uint32_t v;
    std::memcpy(&v, m_bytes.data() + size_t(y) * m_iStride + size_t(x) * 4, 4);
    return v;
}

}  // namespace ZT::WINSYS
