/*
 * Manages a picture's pixel buffer and draws into it: fills, lines, outlines, inversion and
 * copies. Callers use drawing coordinates, and adding the origin gives the pixel position. Clipped
 * methods cut to the clip rectangle and pass on to the UC forms, which skip the clip but still
 * stay within the buffer. Fills and pixels blend by the picture's compositing flag, while copies
 * go through a short-lived combiner. setSize has to succeed before there is anything to draw on.
 */
#include "Picture_UIA.h"

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <limits>

#include "PictureCombiner_UIA.h"
#include "PixelBlend_UIA.h"

namespace ZT::UIA {

using Combiner = PictureCombiner<PictureCombinerFunctors::CopySource>;

namespace {

inline int saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Block store of one colour word: 16 words per step, then the tail.
inline void storeRun(uint32_t* d, size_t n, uint32_t colour)
{
    // With n 35, two blocks write 32 words and the tail writes 3.
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (size_t j = 0; j < 16; ++j)
            d[i + j] = colour;
    for (; i < n; ++i)
        d[i] = colour;
}

// Walks the one-pixel line from (x0, y0) towards (x1, y1) without its end point, stepping along
// the major axis (x when |dy| < |dx|) with the integer error of the classic line. plot returns
// false to stop the walk. The walk may begin at step firstStep (step 0 is the start pixel):
// after k steps the minor coordinate has moved floor((2k|dn| + |dm|) / (2|dm|)) times, which
// gives position and error there without walking up to it.
template <class Plot>
void walkLine(int x0, int y0, int x1, int y1, int64_t firstStep, Plot&& plot)
{
    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    // Equal distances count as y-major; drawLine has to decide ties the same way.
    const bool xMajor = (dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx);
    const int64_t dm = xMajor ? dx : dy;
    const int64_t dn = xMajor ? dy : dx;
    // The major distance is the larger one, so 0 means both ends coincide and nothing is plotted.
    if (dm == 0)
        return;
    const int sm = dm < 0 ? -1 : 1;
    const int sn = dn < 0 ? -1 : 1;
    const int64_t am = dm < 0 ? -dm : dm;
    const int64_t an = dn < 0 ? -dn : dn;
    const int64_t m0 = xMajor ? x0 : y0;
    const int64_t n0 = xMajor ? y0 : x0;
    const int64_t m1 = xMajor ? x1 : y1;
    auto put = [&](int64_t major, int64_t minor) {
        return xMajor ? plot(int(major), int(minor)) : plot(int(minor), int(major));
    };
    // Step 0 is plotted on its own because the error term below starts with step 1.
    int64_t k = std::max<int64_t>(firstStep, 0);
    if (k == 0) {
        if (!put(m0, n0))
            return;
        k = 1;
    }
    if (k >= am)
        return;
    using Wide = __int128;  // 2k|dn| needs up to 66 bits
    // The state is that after k - 1 steps, with the error ready for step k. For distances 10 and 3
    // and k 5, moved is (24 + 10) / 20 = 1 and e is 30 - 10 - 20 = 0, so the loop's first pass
    // moves the minor coordinate to 2, just as a walk from the start would.
    const int64_t moved = int64_t((Wide(2) * (k - 1) * an + am) / (Wide(2) * am));
    int64_t minor = n0 + sn * moved;
    int64_t e = int64_t(Wide(2) * k * an - am - Wide(2) * am * moved);
    for (int64_t major = m0 + sm * k; major != m1; major += sm) {
        if (e >= 0) {
            minor += sn;
            e -= 2 * am;
        }
        e += 2 * an;
        if (!put(major, minor))
            return;
    }
}

}  // namespace

Picture::Picture() = default;

Picture::~Picture()
{
    // m_pPixels points into this block and isn't freed separately.
    delete[] m_pBuffer;
}

// Makes room for the pixels but leaves setting the new size to setSize. Contents aren't carried
// over, and a new block isn't initialised. A negative or too large size is refused before anything
// changes.
bool Picture::reallocData(int width, int height, bool shrink)
{
    // 64-bit byte count: an int product overflows long before the 32-bit allocation field.
    if (width < 0 || height < 0)
        return false;
    const uint64_t needed64 = uint64_t(width) * uint64_t(height) * 4u + m_iDataOffset;
    if (needed64 > std::numeric_limits<uint32_t>::max())
        return false;
    const uint32_t needed = static_cast<uint32_t>(needed64);
    // A block that is large enough is kept unless shrink is set: going from 100 x 50 to 10 x 10
    // reallocates only with shrink.
    if (needed != m_iAllocatedBytes && (needed > m_iAllocatedBytes || shrink)) {
        // The fields are emptied before the allocation, so if new throws, the picture holds no
        // dangling pointer and no stale size.
        delete[] m_pBuffer;
        m_pBuffer = nullptr;
        m_pPixels = nullptr;
        m_iWidth = 0;
        m_iHeight = 0;
        m_iAllocatedBytes = 0;
        // An empty picture still gets a small block, so a null buffer can keep meaning failure.
        const uint32_t bytes = needed == 0 ? 16u : needed;
        m_pBuffer = new uint8_t[bytes];
        m_iAllocatedBytes = bytes;
    }
    // Reached without a buffer when the needed and recorded sizes are equal, for instance both 0,
    // and the allocation above was skipped.
    if (m_pBuffer == nullptr) {
        m_iAllocatedBytes = 0;
        return false;
    }
    m_pPixels = reinterpret_cast<uint32_t*>(m_pBuffer + m_iDataOffset);
    return true;
}

// Resizing also drops the origin and the clip. The size has to be set before resetClipRect, which
// builds its rectangle from it. Pixels aren't cleared.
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
    // A frame count of 0 means one frame, so the divisor is kept at 1 or more.
    return static_cast<unsigned>(m_iWidth) / std::max(m_iNumAnimations, 1u);
}

unsigned Picture::getAnimationHeight() const
{
    if (m_eOrientation != eVertical)
        return static_cast<unsigned>(m_iHeight);
    return static_cast<unsigned>(m_iHeight) / std::max(m_iNumAnimations, 1u);
}

// Cuts the requested clip to the drawable area, which is the buffer moved back by the origin. With
// origin -10 and width 100, that area runs from 10 to 110. If nothing remains, the clip stays
// active with a default rectangle.
void Picture::setClipRect(const GP::Rect& clip)
{
    m_bClipActive = true;
    // Origins may lie anywhere in the 32-bit range: the drawable area is worked out in 64 bits.
    auto fit = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int64_t ox = m_origin.x, oy = m_origin.y;
    const GP::Rect area(fit(std::max<int64_t>(-ox, 0)), fit(std::max<int64_t>(-oy, 0)), fit(m_iWidth - ox),
                        fit(m_iHeight - oy));
    const GP::Rect r(std::max(clip.left, area.left), std::max(clip.top, area.top), std::min(clip.right, area.right),
                     std::min(clip.bottom, area.bottom));
    m_clipRect = (area.isEmpty() || r.isEmpty()) ? GP::Rect() : r;
}

// The rectangle is filled in even though the clip is off, because drawLineAA tests its fields in
// both cases.
void Picture::resetClipRect()
{
    m_bClipActive = false;
    m_clipRect = GP::Rect(0, 0, m_iWidth, m_iHeight);
}

// An active clip goes on covering the same pixels: when the origin moves from 0 to 10, a clip edge
// at 30 becomes 20, which is still pixel 30.
void Picture::setOrigin(const GP::Point& origin)
{
    if (!m_bClipActive) {
        m_origin = origin;
        return;
    }
    auto fit = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int64_t dx = int64_t(m_origin.x) - origin.x;
    const int64_t dy = int64_t(m_origin.y) - origin.y;
    const GP::Rect shifted(fit(m_clipRect.left + dx), fit(m_clipRect.top + dy), fit(m_clipRect.right + dx),
                           fit(m_clipRect.bottom + dy));
    // Must come before setClipRect, which works out the drawable area from m_origin.
    m_origin = origin;
    setClipRect(shifted);
}

// Overwrites the whole buffer without blending and regardless of clip and origin.
void Picture::clear(unsigned colour)
{
    if (m_pPixels == nullptr)
        return;
    std::fill_n(m_pPixels, size_t(m_iWidth) * size_t(m_iHeight), uint32_t(colour));
}

// Returns 0 outside the buffer, which a caller can't tell from a stored 0.
uint32_t Picture::getPixelUC(int x, int y) const
{
    const int64_t px = int64_t(x) + m_origin.x;
    const int64_t py = int64_t(y) + m_origin.y;
    if (px < 0 || py < 0 || px >= m_iWidth || py >= m_iHeight || m_pPixels == nullptr)
        return 0;
    return m_pPixels[size_t(py) * size_t(m_iWidth) + size_t(px)];
}

// The colour is blended onto the pixel, not stored. Positions outside the buffer are ignored,
// which the line walks rely on.
void Picture::setPixelUC(int x, int y, unsigned colour)
{
    const int64_t px = int64_t(x) + m_origin.x;
    const int64_t py = int64_t(y) + m_origin.y;
    if (px < 0 || py < 0 || px >= m_iWidth || py >= m_iHeight || m_pPixels == nullptr)
        return;
    uint32_t& d = m_pPixels[size_t(py) * size_t(m_iWidth) + size_t(px)];
    d = m_bLegacyCompositing ? DETAIL::blendLegacyColour(colour, d) : DETAIL::blendExact(colour, d);
}

// Works on the clip fields without asking whether the clip is active, so callers check that first.
// For x 5, width 20 and a clip from 10 to 18, x becomes 10, width 8 and dx 5. When nothing is
// left, it returns false and the arguments keep their values.
bool Picture::clipToClipRect(int& x, int& y, int& width, int& height, int* dx, int* dy) const
{
    const int64_t l = std::max<int64_t>(x, m_clipRect.left);
    const int64_t t = std::max<int64_t>(y, m_clipRect.top);
    const int64_t r = std::min<int64_t>(int64_t(x) + width, m_clipRect.right);
    const int64_t b = std::min<int64_t>(int64_t(y) + height, m_clipRect.bottom);
    if (l >= r || t >= b)
        return false;
    if (dx)
        *dx = int(l - x);
    if (dy)
        *dy = int(t - y);
    x = int(l);
    y = int(t);
    width = int(r - l);
    height = int(b - t);
    return true;
}

// The same cut against the buffer, in pixel coordinates with the origin already added. A picture
// without pixels counts as having no overlap.
bool Picture::clampToBuffer(int& px, int& py, int& width, int& height, int* dx, int* dy) const
{
    const int64_t l = std::max<int64_t>(px, 0);
    const int64_t t = std::max<int64_t>(py, 0);
    const int64_t r = std::min<int64_t>(int64_t(px) + width, m_iWidth);
    const int64_t b = std::min<int64_t>(int64_t(py) + height, m_iHeight);
    if (l >= r || t >= b || m_pPixels == nullptr)
        return false;
    if (dx)
        *dx = int(l - px);
    if (dy)
        *dy = int(t - py);
    px = int(l);
    py = int(t);
    width = int(r - l);
    height = int(b - t);
    return true;
}

void Picture::blendRun(uint32_t* pixels, size_t n, uint32_t colour) const
{
    // The mode is chosen once per run, outside the loops.
    if (m_bLegacyCompositing) {
        for (size_t i = 0; i < n; ++i)
            pixels[i] = DETAIL::blendLegacyColour(colour, pixels[i]);
    } else {
        for (size_t i = 0; i < n; ++i)
            pixels[i] = DETAIL::blendExact(colour, pixels[i]);
    }
}

void Picture::fillAreaUC(int x, int y, int width, int height, unsigned colour)
{
    // Alpha 0 leaves the target alone and 255 replaces it, so only the values between need to read
    // the old pixels.
    if (width <= 0 || height <= 0 || (colour >> 24) == 0)
        return;
    int px = saturate(int64_t(x) + m_origin.x);
    int py = saturate(int64_t(y) + m_origin.y);
    if (!clampToBuffer(px, py, width, height))
        return;
    const size_t stride = size_t(m_iWidth);
    uint32_t* row = m_pPixels + size_t(py) * stride + size_t(px);
    const bool opaque = (colour >> 24) == 255;
    // Full-width rectangles and single rows are one run.
    if (width == m_iWidth || height == 1) {
        const size_t n = size_t(width) * size_t(height);
        if (opaque)
            storeRun(row, n, colour);
        else
            blendRun(row, n, colour);
        return;
    }
    for (int r = 0; r < height; ++r, row += stride) {
        if (opaque)
            storeRun(row, size_t(width), colour);
        else
            blendRun(row, size_t(width), colour);
    }
}

void Picture::fillArea(int x, int y, int width, int height, unsigned colour)
{
    if (width <= 0 || height <= 0)
        return;
    // One colour fills the area, so the cut-off amounts aren't needed.
    if (m_bClipActive && !clipToClipRect(x, y, width, height))
        return;
    fillAreaUC(x, y, width, height, colour);
}

// Straight lines are fills one pixel thick, running right or down from the start; a length of 0 or
// less draws nothing.
void Picture::drawLineVUC(int x, int y, int length, unsigned colour)
{
    fillAreaUC(x, y, 1, length, colour);
}

void Picture::drawLineV(int x, int y, int length, unsigned colour)
{
    fillArea(x, y, 1, length, colour);
}

void Picture::drawLineHUC(int x, int y, int length, unsigned colour)
{
    fillAreaUC(x, y, length, 1, colour);
}

void Picture::drawLineH(int x, int y, int length, unsigned colour)
{
    fillArea(x, y, length, 1, colour);
}

// The end point isn't drawn, so joined segments don't blend their shared pixel twice.
void Picture::drawLineUC(int x0, int y0, int x1, int y1, unsigned colour)
{
    if ((colour >> 24) == 0)
        return;
    walkLine(x0, y0, x1, y1, 0, [&](int x, int y) {
        setPixelUC(x, y, colour);
        return true;
    });
}

void Picture::drawLine(int x0, int y0, int x1, int y1, unsigned colour)
{
    if ((colour >> 24) == 0)
        return;
    const GP::Rect area = m_bClipActive ? m_clipRect
                                        : GP::Rect(std::max(-m_origin.x, 0), std::max(-m_origin.y, 0),
                                                   m_iWidth - m_origin.x, m_iHeight - m_origin.y);
    if (area.isEmpty())
        return;
    // Rejects lines whose bounding box misses the area; a line that passes may still miss it.
    if (std::max(x0, x1) < area.left || std::min(x0, x1) >= area.right || std::max(y0, y1) < area.top ||
        std::min(y0, y1) >= area.bottom)
        return;
    auto inside = [&](int x, int y) { return x >= area.left && x < area.right && y >= area.top && y < area.bottom; };
    // With both ends inside a rectangle, the pixels between are inside too and need no test.
    if (inside(x0, y0) && inside(x1, y1)) {
        drawLineUC(x0, y0, x1, y1, colour);
        return;
    }
    // The line is monotone in both axes, so once it has left the (convex) area it stays out, and
    // the steps before the major coordinate reaches the area are skipped.
    const bool xMajor = std::abs(int64_t(y1) - y0) < std::abs(int64_t(x1) - x0);
    const int64_t m0 = xMajor ? x0 : y0;
    const int64_t m1 = xMajor ? x1 : y1;
    const int64_t lo = xMajor ? area.left : area.top;
    // The right and bottom edges are exclusive, so the last usable position is one less.
    const int64_t hi = (xMajor ? area.right : area.bottom) - 1;
    const bool forward = m1 >= m0;
    int64_t first = 0;
    // A horizontal line from x -1000 with the area starting at 0 begins at step 1000.
    if (forward && m0 < lo)
        first = lo - m0;
    else if (!forward && m0 > hi)
        first = m0 - hi;
    bool entered = false;
    walkLine(x0, y0, x1, y1, first, [&](int x, int y) {
        const int64_t major = xMajor ? x : y;
        if (forward ? major > hi : major < lo)
            return false;
        // Before the line has entered the area the walk goes on; after that, the first pixel
        // outside ends it.
        if (!inside(x, y))
            return !entered;
        entered = true;
        setPixelUC(x, y, colour);
        return true;
    });
}

// Spreads the colour's alpha over two neighbouring pixels at each inner major position. Unlike
// drawLine, it draws both end points.
void Picture::drawLineAA(int x0, int y0, int x1, int y1, unsigned colour)
{
    if (m_bClipActive && (std::max(x0, x1) < m_clipRect.left || std::min(x0, x1) >= m_clipRect.right ||
                          std::max(y0, y1) < m_clipRect.top || std::min(y0, y1) >= m_clipRect.bottom))
        return;
    const int64_t adx = std::abs(int64_t(x1) - x0);
    const int64_t ady = std::abs(int64_t(y1) - y0);
    const bool yMajor = adx < ady;
    // Major and minor coordinates of the ordered end points.
    int64_t ma0 = yMajor ? y0 : x0, mi0 = yMajor ? x0 : y0;
    int64_t ma1 = yMajor ? y1 : x1, mi1 = yMajor ? x1 : y1;
    // The ends are ordered so that the loop runs upwards; the minor coordinates are swapped along
    // with them.
    if (ma1 < ma0) {
        std::swap(ma0, ma1);
        std::swap(mi0, mi1);
    }
    const int64_t m = ma1 - ma0;
    if (m <= 0)
        return;
    const int64_t h = mi1 - mi0;
    const int64_t alpha = colour >> 24;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    auto plot = [&](int64_t major, int64_t minor, int64_t a) {
        const int64_t x = yMajor ? minor : major;
        const int64_t y = yMajor ? major : minor;
        // The clip fields are tested here even when no clip is active.
        if (x < m_clipRect.left || x >= m_clipRect.right || y < m_clipRect.top || y >= m_clipRect.bottom)
            return;
        setPixelUC(int(x), int(y), uint32_t(a << 24) | rgb);
    };
    // End points get about half the alpha: 5/10 for a length of 10, 3/5 for 5, and the full value
    // for a length of 1.
    const int64_t endAlpha = alpha * (m - m / 2) / m;
    plot(ma0, mi0, endAlpha);
    // Only major positions inside the clip fields can set a pixel.
    const int64_t lo = std::max<int64_t>(ma0 + 1, yMajor ? m_clipRect.top : m_clipRect.left);
    const int64_t hi = std::min<int64_t>(ma1, yMajor ? m_clipRect.bottom : m_clipRect.right);
    for (int64_t i = lo; i < hi; ++i) {
        // The minor position scaled by m, which keeps the fraction in integers. From (0, 0) to
        // (10, 3) at i 5, w is 15, p is 1 and f is 5, so pixels 1 and 2 get half the alpha each.
        const int64_t w = m * mi0 + h * (i - ma0);
        const int64_t p = w / m;  // toward zero
        int64_t f = w % m;
        if (f < 0)
            f += m;
        plot(i, p, alpha * (m - f) / m);
        plot(i, p + 1, alpha * f / m);
    }
    plot(ma1, mi1, endAlpha);
}

void Picture::drawRectangle(int x, int y, int width, int height, unsigned colour)
{
    if (width <= 0 || height <= 0)
        return;
    if (!m_bClipActive) {
        const int bottom = saturate(int64_t(y) + height - 1);
        const int right = saturate(int64_t(x) + width - 1);
        drawLineHUC(x, y, width, colour);
        if (height >= 2)
            drawLineHUC(x, bottom, width, colour);
        // The vertical edges leave out the corner rows, which the horizontal edges have painted,
        // so a translucent colour isn't blended twice at the corners.
        if (height > 2) {
            drawLineVUC(x, saturate(int64_t(y) + 1), height - 2, colour);
            drawLineVUC(right, saturate(int64_t(y) + 1), height - 2, colour);
        }
        return;
    }
    int cx = x, cy = y, cw = width, ch = height;
    if (!clipToClipRect(cx, cy, cw, ch))
        return;
    // Edges the clip cuts off are not drawn, so no outline appears along the clip border.
    const int64_t bottomY = int64_t(y) + height - 1;
    const int64_t rightX = int64_t(x) + width - 1;
    // One comparison per edge is enough: the cut above succeeded, so the rectangle reaches into
    // the clip and an edge can only lie beyond its own side.
    const bool top = y >= m_clipRect.top;
    const bool bottom = height >= 2 && bottomY < m_clipRect.bottom;
    if (top)
        fillAreaUC(cx, y, cw, 1, colour);
    if (bottom)
        fillAreaUC(cx, int(bottomY), cw, 1, colour);
    if (height > 2) {
        // For y 10, height 20 and a clip from 15 to 40, the sides cover rows 15 to 28 and the
        // bottom edge takes row 29.
        const int64_t from = std::max<int64_t>(int64_t(y) + 1, cy);
        const int64_t to = std::min<int64_t>(bottomY, int64_t(cy) + ch);
        if (from < to) {
            if (x >= m_clipRect.left)
                fillAreaUC(x, int(from), 1, int(to - from), colour);
            if (rightX < m_clipRect.right)
                fillAreaUC(int(rightX), int(from), 1, int(to - from), colour);
        }
    }
}

void Picture::invertArea(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (m_bClipActive && !clipToClipRect(x, y, width, height))
        return;
    int px = saturate(int64_t(x) + m_origin.x);
    int py = saturate(int64_t(y) + m_origin.y);
    if (!clampToBuffer(px, py, width, height))
        return;
    uint32_t* row = m_pPixels + size_t(py) * size_t(m_iWidth) + size_t(px);
    for (int r = 0; r < height; ++r, row += m_iWidth)
        for (int i = 0; i < width; ++i)
            row[i] ^= 0x00FFFFFFu;
}

void Picture::copyArea(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY)
{
    // The combiner lives for this one call. The source may be this very picture, since combineUC
    // then reads the rectangle before it writes.
    Combiner(*this).combine(x, y, width, height, source, sourceX, sourceY);
}

// Skips the clip rectangle; the cut to both buffers still applies.
void Picture::copyAreaUC(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY)
{
    Combiner(*this).combineUC(x, y, width, height, source, sourceX, sourceY);
}

// A frame number past the end draws the last frame, and a null part means the whole frame.
void Picture::putPicture(int x, int y, const Picture& source, unsigned frame, const GP::Rect* part)
{
    Combiner(*this).combineFrame(x, y, source, frame, part);
}

// The clip passed in is combined with one that is already active, and the picture's own clip is
// back in place on return.
void Picture::putStretched(const GP::Rect& target, const Picture& source, unsigned frame, const GP::Rect* clip)
{
    Combiner(*this).combineStretched(target, source, frame, clip);
}

}  // namespace ZT::UIA
