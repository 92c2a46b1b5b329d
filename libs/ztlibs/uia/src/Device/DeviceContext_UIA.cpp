/*
 * Copies finished pictures into a borrowed window surface. A paint attaches the surface, draws
 * with updateFromPicture and detaches, which puts back the clip saved at attach. Without an
 * attached surface a draw does nothing.
 */
#include "DeviceContext_UIA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Picture_UIA.h"
#include "PixelBlend_UIA.h"

namespace ZT::UIA {

namespace DETAIL {
QuartzStatics _gQuartzStatics;
}

DeviceContext::DeviceContext(int width, int height)
    : m_iWidth(width), m_iHeight(height), m_pColourSpace(&DETAIL::_gQuartzStatics.colourSpace)
{
}

DeviceContext::~DeviceContext() = default;

void DeviceContext::attachOSHandle(WINSYS::WindowSurface* surface)
{
    // The earlier surface must get its own clip back before m_savedClip is overwritten.
    if (m_pSurface)
        detachOSHandle();
    m_pSurface = surface;
    if (m_pSurface)
        m_savedClip = m_pSurface->clip;
}

void DeviceContext::detachOSHandle()
{
    if (m_pSurface)
        m_pSurface->clip = m_savedClip;
    m_pSurface = nullptr;
}

// A scale of zero or less counts as 1. Halves round away from zero: 101 pixels at scale 2 give
// 50.5, so 51.
void DeviceContext::targetSize(int width, int height, float scale, int& targetWidth, int& targetHeight)
{
    const float inverse = scale > 0.0f ? 1.0f / scale : 1.0f;
    targetWidth = int(std::lroundf(float(width) * inverse));
    targetHeight = int(std::lroundf(float(height) * inverse));
}

void DeviceContext::updateFromPicture(const Picture& picture, bool alpha)
{
    if (m_pSurface == nullptr || picture.getData() == nullptr || picture.getWidth() <= 0 || picture.getHeight() <= 0)
        return;
    const int w = picture.getWidth();
    const int h = picture.getHeight();
    int tw = 0, th = 0;
    targetSize(w, h, m_fScale, tw, th);
    WINSYS::SurfaceRect area = m_pSurface->paintableArea();
    area.right = std::min(area.right, tw);
    area.bottom = std::min(area.bottom, th);
    if (area.left >= area.right || area.top >= area.bottom)
        return;

    const bool unscaled = tw == w && th == h;
    const uint32_t* pixels = picture.getData();
    for (int y = area.top; y < area.bottom; ++y) {
        // Without interpolation each surface pixel takes the picture pixel under its centre.
        const int sy = unscaled ? y : int((int64_t(2 * y + 1) * h) / (int64_t(2) * th));
        // For scaled pictures the centre rule keeps the index below the picture's size: 4 rows
        // shown in 2 take rows 1 and 3. The products are 64-bit so large sizes do not overflow.
        const uint32_t* src = pixels + size_t(sy) * size_t(w);
        uint8_t* dstRow = m_pSurface->bytes + size_t(y) * m_pSurface->stride;
        for (int x = area.left; x < area.right; ++x) {
            const int sx = unscaled ? x : int((int64_t(2 * x + 1) * w) / (int64_t(2) * tw));
            uint32_t d;
            // memcpy reads the pixel without needing the row to be aligned for uint32_t.
            std::memcpy(&d, dstRow + size_t(x) * 4, 4);
            d = alpha ? DETAIL::blendExact(src[sx], d) : (src[sx] | 0xFF000000u);
            std::memcpy(dstRow + size_t(x) * 4, &d, 4);
        }
    }
}

}  // namespace ZT::UIA
