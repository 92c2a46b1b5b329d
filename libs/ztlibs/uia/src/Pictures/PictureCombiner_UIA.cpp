/*
 * Copies pixel rectangles between pictures: plain, by animation frame, as a nine-slice or tiled.
 * The frame and stretch methods break their work down into combine and combineAndRepeatSource,
 * which cut the target to an active clip. Both end in combineUC, which adds the origins, cuts to
 * the two buffers and hands single rows to the functor. combineStretched replaces the target
 * picture's clip while it draws and puts it back afterwards. Positions are added in 64 bits and
 * then saturated, so far-out coordinates don't wrap round.
 */
#include "PictureCombiner_UIA.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "PixelBlend_UIA.h"

namespace ZT::UIA {

namespace PictureCombinerFunctors {

void CopySource::combineRow(uint32_t* target, const uint32_t* source, int n, const Picture& targetPicture,
                            const Picture& sourcePicture)
{
    // Without source alpha the words are taken over as they are, top byte included. Otherwise a
    // legacy flag on either picture is enough to select the legacy blend.
    if (!sourcePicture.hasAlphaChannel()) {
        std::memmove(target, source, size_t(n) * 4);
    } else if (targetPicture.getUseLegacyAlphaCompositing() || sourcePicture.getUseLegacyAlphaCompositing()) {
        for (int i = 0; i < n; ++i)
            target[i] = DETAIL::blendLegacyCopy(source[i], target[i]);
    } else {
        DETAIL::blendExactRow(target, source, size_t(n));
    }
}

}  // namespace PictureCombinerFunctors

namespace {

// A saturated position lies at the end of the int range, where the later buffer cut rejects it; a
// wrapped one could land inside the buffer.
int saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rectangles that don't overlap give a result whose right or bottom isn't greater than its left or
// top; nothing is normalised here.
GP::Rect intersect(const GP::Rect& a, const GP::Rect& b)
{
    return GP::Rect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
}

// Source of one frame: position and size in the source's drawing coordinates.
struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Also lowers the caller's frame number to the last frame, or to 0 for a picture of one frame. The
// division drops a remainder: a horizontal strip 103 wide with 4 frames has frames of 25, frame 2
// starts at 50 and the last 3 columns belong to no frame.
FrameRect frameOf(const Picture& source, unsigned& frame)
{
    FrameRect f{0, 0, source.getWidth(), source.getHeight()};
    const unsigned n = source.getNumAnimations();
    if (n <= 1) {
        frame = 0;
        return f;
    }
    frame = std::min(frame, n - 1);
    if (source.isHorizontalAnimation()) {
        f.width = source.getWidth() / int(n);
        f.x = f.width * int(frame);
    } else {
        f.height = source.getHeight() / int(n);
        f.y = int(frame) * f.height;
    }
    return f;
}

}  // namespace

// Ignores the clip, but still cuts to both buffers. With zero origins, x -5, sourceX -2 and width
// 10, the source cut removes 2 columns and moves the target to -3; the target cut then removes 3
// more and moves the source to 3, leaving 5 columns.
template <class Functor>
void PictureCombiner<Functor>::combineUC(int x, int y, int width, int height, const Picture& source, int sourceX,
                                         int sourceY)
{
    if (width <= 0 || height <= 0 || source.m_pPixels == nullptr)
        return;
    // To pixel coordinates, then cut to both buffers, moving the other side along.
    int tx = saturate(int64_t(x) + m_target.m_origin.x);
    int ty = saturate(int64_t(y) + m_target.m_origin.y);
    int sx = saturate(int64_t(sourceX) + source.m_origin.x);
    int sy = saturate(int64_t(sourceY) + source.m_origin.y);
    int dx = 0, dy = 0;
    if (!source.clampToBuffer(sx, sy, width, height, &dx, &dy))
        return;
    tx = saturate(int64_t(tx) + dx);
    ty = saturate(int64_t(ty) + dy);
    if (!m_target.clampToBuffer(tx, ty, width, height, &dx, &dy))
        return;
    // No saturation is needed: the cut is smaller than the width that already fitted the source
    // buffer, so the start stays inside it.
    sx += dx;
    sy += dy;

    const size_t sStride = size_t(source.m_iWidth);
    const size_t tStride = size_t(m_target.m_iWidth);
    const uint32_t* src = source.m_pPixels + size_t(sy) * sStride + size_t(sx);
    uint32_t* dst = m_target.m_pPixels + size_t(ty) * tStride + size_t(tx);
    // The picture's address decides, not an overlap test, so any copy within one picture pays for
    // the temporary buffer. That buffer holds just the cut rectangle, with rows packed at width
    // instead of the stride.
    if (&source == &m_target) {
        // A copy within one picture may overlap: read the source rectangle first.
        std::vector<uint32_t> copy(size_t(width) * size_t(height));
        for (int r = 0; r < height; ++r)
            std::memcpy(copy.data() + size_t(r) * size_t(width), src + size_t(r) * sStride, size_t(width) * 4);
        for (int r = 0; r < height; ++r)
            Functor::combineRow(dst + size_t(r) * tStride, copy.data() + size_t(r) * size_t(width), width,
                                m_target, source);
        return;
    }
    for (int r = 0; r < height; ++r, src += sStride, dst += tStride)
        Functor::combineRow(dst, src, width, m_target, source);
}

template <class Functor>
void PictureCombiner<Functor>::combine(int x, int y, int width, int height, const Picture& source, int sourceX,
                                       int sourceY)
{
    if (width <= 0 || height <= 0)
        return;
    // The clip is in drawing coordinates, so this cut has to come before combineUC adds the
    // origin.
    if (m_target.m_bClipActive) {
        int dx = 0, dy = 0;
        if (!m_target.clipToClipRect(x, y, width, height, &dx, &dy))
            return;
        sourceX = saturate(int64_t(sourceX) + dx);
        sourceY = saturate(int64_t(sourceY) + dy);
    }
    combineUC(x, y, width, height, source, sourceX, sourceY);
}

template <class Functor>
void PictureCombiner<Functor>::combineFrame(int x, int y, const Picture& source, unsigned frame, const GP::Rect* part)
{
    // A part is given relative to its frame, so the frame's offset is added to it below. Without a
    // part the size becomes that of one frame.
    int sx = 0, sy = 0, w = source.getWidth(), h = source.getHeight();
    if (part) {
        sx = part->left;
        sy = part->top;
        w = saturate(int64_t(part->right) - part->left);
        h = saturate(int64_t(part->bottom) - part->top);
    }
    const unsigned n = source.getNumAnimations();
    if (n > 1) {
        // frameOf changes its argument, so it gets a copy.
        unsigned f = frame;
        const FrameRect fr = frameOf(source, f);
        sx = saturate(int64_t(sx) + fr.x);
        sy = saturate(int64_t(sy) + fr.y);
        if (!part) {
            w = fr.width;
            h = fr.height;
        }
        if (sx >= source.getWidth() || sy >= source.getHeight())
            return;
    }
    combine(x, y, w, h, source, sx, sy);
}

template <class Functor>
void PictureCombiner<Functor>::combineStretched(const GP::Rect& target, const Picture& source, unsigned frame,
                                                const GP::Rect* clip)
{
    // The clip is the target picture's own state, so it is saved here for restore, which writes
    // the fields straight back and doesn't go through setClipRect and its refitting.
    Picture& t = m_target;
    const bool savedActive = t.m_bClipActive;
    const GP::Rect savedClip = t.m_clipRect;
    const GP::Point savedOrigin = t.m_origin;
    auto restore = [&] {
        t.m_origin = savedOrigin;
        t.m_bClipActive = savedActive;
        t.m_clipRect = savedClip;
    };

    const uint32_t flags = source.getResizableFlags();
    // A picture with no resizable flag isn't stretched: the frame is drawn at its own size from
    // the target's top-left corner, and the target's right and bottom go unused.
    if (flags == 0) {
        if (!clip) {
            combineFrame(target.left, target.top, source, frame, nullptr);
            return;
        }
        t.setClipRect(savedActive ? intersect(*clip, savedClip) : *clip);
        combineFrame(target.left, target.top, source, frame, nullptr);
        restore();
        return;
    }

    const FrameRect fr = frameOf(source, frame);
    // Borders count only on a flagged axis. On the other axis they are 0, so the full frame extent
    // acts as the repeating centre.
    const int64_t L = (flags & PictureProperties::kHorzResizable) ? source.getFixedLeft() : 0;
    const int64_t R = (flags & PictureProperties::kHorzResizable) ? source.getFixedRight() : 0;
    const int64_t T = (flags & PictureProperties::kVertResizable) ? source.getFixedTop() : 0;
    const int64_t B = (flags & PictureProperties::kVertResizable) ? source.getFixedBottom() : 0;
    const int64_t cw = fr.width - L - R;
    const int64_t ch = fr.height - T - B;
    // Nothing is left to repeat between the borders. This return has to stay ahead of setClipRect,
    // because it doesn't call restore.
    if (cw <= 0 || ch <= 0)
        return;

    // With no clip given, the target itself becomes the clip and trims corners that don't fit a
    // target smaller than its borders.
    const GP::Rect area = clip ? *clip : target;
    t.setClipRect(savedActive ? intersect(area, savedClip) : area);

    const int64_t X0 = target.left, Y0 = target.top;
    const int64_t xr = int64_t(target.right) - R;
    const int64_t yb = int64_t(target.bottom) - B;
    const int64_t fx = fr.x, fy = fr.y;
    auto copy = [&](int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy) {
        combine(saturate(x), saturate(y), saturate(w), saturate(h), source, saturate(sx), saturate(sy));
    };
    auto tile = [&](int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy, int64_t tw, int64_t th) {
        combineAndRepeatSource(saturate(x), saturate(y), saturate(w), saturate(h), source, saturate(sx),
                               saturate(sy), saturate(tw), saturate(th));
    };

    // The centre and edges are repeated, not scaled. For a frame 30 wide with borders of 10 and a
    // target from 0 to 100, the middle runs from 10 to 90 and takes 8 tiles of 10. A target
    // narrower than its borders gives a negative middle width, which the tiling rejects.
    if (T > 0) {
        if (L > 0)
            copy(X0, Y0, L, T, fx, fy);
        tile(X0 + L, Y0, xr - (X0 + L), T, fx + L, fy, cw, T);
        if (R > 0)
            copy(xr, Y0, R, T, fx + L + cw, fy);
    }
    const int64_t my = Y0 + T;
    const int64_t mh = yb - my;
    if (L > 0)
        tile(X0, my, L, mh, fx, fy + T, L, ch);
    tile(X0 + L, my, xr - (X0 + L), mh, fx + L, fy + T, cw, ch);
    if (R > 0)
        tile(xr, my, R, mh, fx + L + cw, fy + T, R, ch);
    if (B > 0) {
        if (L > 0)
            copy(X0, yb, L, B, fx, fy + T + ch);
        tile(X0 + L, yb, xr - (X0 + L), B, fx + L, fy + T + ch, cw, B);
        if (R > 0)
            copy(xr, yb, R, B, fx + L + cw, fy + T + ch);
    }
    restore();
}

template <class Functor>
void PictureCombiner<Functor>::combineAndRepeatSource(int x, int y, int width, int height, const Picture& source,
                                                      int sourceX, int sourceY, int tileWidth, int tileHeight)
{
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return;
    // The visible part is kept apart from x and y, which remain the anchor for the tile phase.
    int vx = x, vy = y, vw = width, vh = height;
    if (m_target.m_bClipActive && !m_target.clipToClipRect(vx, vy, vw, vh))
        return;
    // Tiles that fall outside the buffer would be dropped one by one: skip them at once.
    int px = saturate(int64_t(vx) + m_target.m_origin.x), py = saturate(int64_t(vy) + m_target.m_origin.y);
    if (!m_target.clampToBuffer(px, py, vw, vh))
        return;
    // Back to drawing coordinates, since the phase is measured from x and y and combineUC adds the
    // origin again.
    vx = saturate(int64_t(px) - m_target.m_origin.x);
    vy = saturate(int64_t(py) - m_target.m_origin.y);
    // The clip keeps the phase: the first visible column starts inside its tile.
    const int64_t startX = (int64_t(vx) - x) % tileWidth;
    // Cuts move the start only right or down, so the remainder isn't negative. With x 0, tiles of
    // 10 and a first visible column of 23, the phase is 3: the first piece is 7 wide and whole
    // tiles follow from 30.
    int64_t offY = (int64_t(vy) - y) % tileHeight;
    const int64_t endX = int64_t(vx) + vw;
    const int64_t endY = int64_t(vy) + vh;
    for (int64_t row = vy; row < endY;) {
        const int64_t rows = std::min<int64_t>(tileHeight - offY, endY - row);
        int64_t offX = startX;
        for (int64_t col = vx; col < endX;) {
            const int64_t cols = std::min<int64_t>(tileWidth - offX, endX - col);
            // The area is already cut to the clip, so the form without clipping is enough.
            combineUC(int(col), int(row), int(cols), int(rows), source, saturate(sourceX + offX),
                      saturate(sourceY + offY));
            col += cols;
            offX = 0;
        }
        row += rows;
        offY = 0;
    }
}

// The templates are defined in this source file and the header declares this instance extern, so
// another functor needs its own instantiation here.
template class PictureCombiner<PictureCombinerFunctors::CopySource>;

}  // namespace ZT::UIA
