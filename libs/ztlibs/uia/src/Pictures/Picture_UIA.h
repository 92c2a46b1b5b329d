#pragma once
// The raster image every control draws into. Pixels are 32-bit words 0xAARRGGBB (bytes B, G,
// R, A in memory), not premultiplied, rows top to bottom with the width as the row stride.
//
// Drawing coordinates: (x, y) is the pixel at (x + origin.x, y + origin.y). The clip rectangle
// is in drawing coordinates, right and bottom exclusive. Operations whose name ends in UC
// ignore the clip; they, and the clipped ones while no clip is active, expect the caller to stay
// inside the picture, but never touch memory outside the buffer (what falls outside is dropped).
//
// Compositing: colours with alpha 255 replace the pixel; others blend by the legacy rule
// ((c * a + d * (256 - a)) >> 8, alpha byte 0) or the exact rule (unpremultiplied
// source-over, rounded), chosen by the target's legacy flag.
//
// Main thread only; no lock.
#include <cstddef>
#include <cstdint>

#include "PictureProperties_UIA.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::UIA {

template <class Functor>
class PictureCombiner;

class Picture : public PictureProperties {
public:
    Picture();
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Buffer for width x height pixels plus the data offset. Reallocates when the need differs
    // from the allocation and grows, or differs and shrink is set (a need of 0 gets 16 bytes).
    // Refuses (false, buffer unchanged) a negative size or a byte count that does not fit the
    // 32-bit allocation field. Otherwise true exactly when a buffer exists afterwards.
    // Allocation failure throws std::bad_alloc with the picture left empty.
    virtual bool reallocData(int width, int height, bool shrink);

    // reallocData, then on success: size stored, origin (0, 0), clip removed. Pixel content is
    // undefined afterwards.
    bool setSize(int width, int height, bool shrink);

    int getWidth() const { return m_iWidth; }
    int getHeight() const { return m_iHeight; }
    uint32_t* getData() { return m_pPixels; }
    const uint32_t* getData() const { return m_pPixels; }
    uint32_t getAllocatedBytes() const { return m_iAllocatedBytes; }
    uint32_t getDataOffset() const { return m_iDataOffset; }
    // Size of one animation frame.
    unsigned getAnimationWidth() const;
    unsigned getAnimationHeight() const;

    // Clip and origin. The clip never reaches outside the picture nor below drawing coordinate
    // 0; an empty result stays active and suppresses all clipped drawing.
    void setClipRect(const GP::Rect& clip);
    void resetClipRect();
    bool isClipActive() const { return m_bClipActive; }
    const GP::Rect& getClipRect() const { return m_clipRect; }
    // Keeps an active clip on the same pixels.
    void setOrigin(const GP::Point& origin);
    const GP::Point& getOrigin() const { return m_origin; }
    void setUseLegacyAlphaCompositing(bool legacy) { m_bLegacyCompositing = legacy; }
    bool getUseLegacyAlphaCompositing() const { return m_bLegacyCompositing; }

    // Every pixel becomes the colour word: no blending, no clip, no origin.
    void clear(unsigned colour);
    // The pixel at drawing coordinates, or 0 outside the buffer.
    uint32_t getPixelUC(int x, int y) const;
    // Composites with the exact or legacy rule, also for alpha 0.
    void setPixelUC(int x, int y, unsigned colour);

    // (x, y) .. (x, y + length - 1) and (x, y) .. (x + length - 1, y).
    void drawLineV(int x, int y, int length, unsigned colour);
    void drawLineVUC(int x, int y, int length, unsigned colour);
    void drawLineH(int x, int y, int length, unsigned colour);
    void drawLineHUC(int x, int y, int length, unsigned colour);
    // One-pixel line from (x0, y0) towards (x1, y1), the end point not drawn.
    void drawLine(int x0, int y0, int x1, int y1, unsigned colour);
    void drawLineUC(int x0, int y0, int x1, int y1, unsigned colour);
    // Anti-aliased line including both end points.
    void drawLineAA(int x0, int y0, int x1, int y1, unsigned colour);
    void drawRectangle(int x, int y, int width, int height, unsigned colour);
    void fillArea(int x, int y, int width, int height, unsigned colour);
    void fillAreaUC(int x, int y, int width, int height, unsigned colour);
    // XORs with 0x00FFFFFF: colour inverted, alpha kept.
    void invertArea(int x, int y, int width, int height);

    // Copies (sourceX, sourceY, width, height) of the source, in its drawing coordinates, to
    // (x, y). A source without the alpha flag is copied word for word; with it, pixels are
    // composited (legacy when either picture has the legacy flag).
    void copyArea(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY);
    void copyAreaUC(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY);
    // One animation frame of the source (or part, in frame coordinates) at (x, y), unscaled.
    // Frame indices past the last use the last frame.
    void putPicture(int x, int y, const Picture& source, unsigned frame = 0, const GP::Rect* part = nullptr);
    // One frame of the source into target by the nine-slice rule (borders copied, edges and
    // centre tiled), clipped to clip (or target) and the picture's clip. A source that is not
    // resizable is copied unscaled to the target's top-left corner.
    void putStretched(const GP::Rect& target, const Picture& source, unsigned frame = 0,
                      const GP::Rect* clip = nullptr);

    // Picture files. Each reader sizes the picture as setSize does, returns false for data it
    // does not understand (the picture is then to be discarded), and never lets a decoder error
    // escape. The orientation argument is not used; callers pass 0.
    bool readDetect(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    bool readPNG(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    bool readJPG(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    bool readTGA(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    // Uncompressed 32-bit TGA, bottom row first. Returns the bytes written: 18 + width * 4 * height.
    int writeTGA(GP::Stream& stream, eOrientation orientation) const;

protected:
    template <class Functor>
    friend class PictureCombiner;

    // Cuts (x, y, width, height) to the active clip; false when nothing is left. dx and dy
    // receive what was cut at the left and top.
    bool clipToClipRect(int& x, int& y, int& width, int& height, int* dx = nullptr, int* dy = nullptr) const;
    // Cuts a rectangle in pixel coordinates to the buffer; false when nothing is left.
    bool clampToBuffer(int& px, int& py, int& width, int& height, int* dx = nullptr, int* dy = nullptr) const;
    // Composites a colour (alpha neither 0 nor 255 handled too) onto n pixels of one row.
    void blendRun(uint32_t* pixels, size_t n, uint32_t colour) const;

    uint8_t* m_pBuffer = nullptr;    // owned, new[]
    uint32_t* m_pPixels = nullptr;   // m_pBuffer + m_iDataOffset
    int32_t m_iWidth = 0;            // also the row stride in pixels
    int32_t m_iHeight = 0;
    uint32_t m_iAllocatedBytes = 0;
    uint32_t m_iDataOffset = 0;      // bytes ahead of the first pixel, set by derived classes
    bool m_bLegacyCompositing = false;
    bool m_bClipActive = false;
    GP::Rect m_clipRect;
    GP::Point m_origin;
};

}  // namespace ZT::UIA
