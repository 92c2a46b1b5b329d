#include "Picture_UIA.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "PictureCombiner_UIA.h"
#include "PixelBlend_UIA.h"

namespace ZT::UIA {

Picture::Picture() = default;

Picture::~Picture()
{
    delete[] m_pBuffer;
}

bool Picture::reallocData(int width, int height, bool shrink)
{
    // 64-bit byte count: an int product overflows long before the 32-bit allocation field.
    if (width < 0 || height < 0)
        return false;
    const uint64_t needed64 = uint64_t(width) * uint64_t(height) * 4u + m_iDataOffset;
    if (needed64 > std::numeric_limits<uint32_t>::max())
        return false;
    const uint32_t needed = static_cast<uint32_t>(needed64);
    if (needed != m_iAllocatedBytes && (needed > m_iAllocatedBytes || shrink)) {
        delete[] m_pBuffer;
        m_pBuffer = nullptr;
        m_pPixels = nullptr;
        m_iWidth = 0;
        m_iHeight = 0;
        m_iAllocatedBytes = 0;
        const uint32_t bytes = needed == 0 ? 16u : needed;
        m_pBuffer = new uint8_t[bytes];
        m_iAllocatedBytes = bytes;
    }
    if (m_pBuffer == nullptr) {
        m_iAllocatedBytes = 0;
        return false;
    }
    m_pPixels = reinterpret_cast<uint32_t*>(m_pBuffer + m_iDataOffset);
    return true;
}

bool Picture::setSize(int width, int height, bool shrink)
{
    if (!reallocData(width, height, shrink))
        return false;
    m_iWidth = width;
    m_iHeight = height;
    m_origin = GP::Point();
    resetClipRect();
    return true;
}

unsigned Picture::getAnimationWidth() const
{
    if (m_eOrientation == eVertical)
        return static_cast<unsigned>(m_iWidth);
    return static_cast<unsigned>(m_iWidth) / std::max(m_iNumAnimations, 1u);
}

unsigned Picture::getAnimationHeight() const
{
    if (m_eOrientation != eVertical)
        return static_cast<unsigned>(m_iHeight);
    return static_cast<unsigned>(m_iHeight) / std::max(m_iNumAnimations, 1u);
}

void Picture::setClipRect(const GP::Rect& clip)
{
    m_bClipActive = true;
    const GP::Rect area(std::max(-m_origin.x, 0), std::max(-m_origin.y, 0), m_iWidth - m_origin.x,
                        m_iHeight - m_origin.y);
    const GP::Rect r(std::max(clip.left, area.left), std::max(clip.top, area.top), std::min(clip.right, area.right),
                     std::min(clip.bottom, area.bottom));
    m_clipRect = (area.isEmpty() || r.isEmpty()) ? GP::Rect() : r;
}

void Picture::resetClipRect()
{
    m_bClipActive = false;
    m_clipRect = GP::Rect(0, 0, m_iWidth, m_iHeight);
}

void Picture::setOrigin(const GP::Point& origin)
{
    if (!m_bClipActive) {
        m_origin = origin;
        return;
    }
    const int dx = m_origin.x - origin.x;
    const int dy = m_origin.y - origin.y;
    const GP::Rect shifted(m_clipRect.left + dx, m_clipRect.top + dy, m_clipRect.right + dx, m_clipRect.bottom + dy);
    m_origin = origin;
    setClipRect(shifted);
}

void Picture::clear(unsigned colour)
{
    if (m_pPixels == nullptr)
        return;
    std::fill_n(m_pPixels, size_t(m_iWidth) * size_t(m_iHeight), uint32_t(colour));
}

uint32_t Picture::getPixelUC(int x, int y) const
{
    const int px = x + m_origin.x;
    const int py = y + m_origin.y;
    if (px < 0 || py < 0 || px >= m_iWidth || py >= m_iHeight)
        return 0;
    return m_pPixels[size_t(py) * size_t(m_iWidth) + size_t(px)];
}

void Picture::setPixelUC(int x, int y, unsigned colour)
{
    const int px = x + m_origin.x;
    const int py = y + m_origin.y;
    if (px < 0 || py < 0 || px >= m_iWidth || py >= m_iHeight)
        return;
    uint32_t& d = m_pPixels[size_t(py) * size_t(m_iWidth) + size_t(px)];
    d = m_bLegacyCompositing ? DETAIL::blendLegacyColour(colour, d) : DETAIL::blendExact(colour, d);
}

}  // namespace ZT::UIA
