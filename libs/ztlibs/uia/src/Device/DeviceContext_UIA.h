#pragma once
// The bridge from pictures to the screen: during a paint it wraps the window surface being
// painted, and the window copies its finished picture into it with updateFromPicture.
// Main thread only, inside a paint.
#include "WindowSurface_LINUX.h"

namespace ZT::UIA {

class Picture;

namespace DETAIL {

// The colour space of the layer. Pictures and window surfaces share one (the display's), so
// pixels pass unconverted.
struct ColourSpace {
    bool identity = true;
};

struct QuartzStatics {
    ColourSpace colourSpace;
};
extern QuartzStatics _gQuartzStatics;

}  // namespace DETAIL

class DeviceContext {
public:
    // The size is kept for the window; the drawing path takes its size from the picture.
    DeviceContext(int width, int height);
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Makes the surface current (not owned; valid until detach) and saves its state; detach
    // restores that state and forgets the surface.
    void attachOSHandle(WINSYS::WindowSurface* surface);
    void detachOSHandle();
    WINSYS::WindowSurface* getOSHandle() const { return m_pSurface; }

    // Draws the whole picture at the surface's top-left corner, both top row first, inside the
    // surface's clip, at lroundf(size / scale) (nearest pixel when scaled). alpha false: the
    // picture is opaque whatever its alpha bytes; true: composited over the surface by the
    // exact rule.
    void updateFromPicture(const Picture& picture, bool alpha);

    // The backing scale of the paint (1.0 throughout this system).
    void setScale(float scale) { m_fScale = scale; }
    float getScale() const { return m_fScale; }
    int getWidth() const { return m_iWidth; }
    int getHeight() const { return m_iHeight; }
    const DETAIL::ColourSpace* getColourSpace() const { return m_pColourSpace; }

    // Size in surface pixels that a picture of width x height covers at the scale.
    static void targetSize(int width, int height, float scale, int& targetWidth, int& targetHeight);

private:
    WINSYS::WindowSurface* m_pSurface = nullptr;
    int m_iWidth;
    int m_iHeight;
    const DETAIL::ColourSpace* m_pColourSpace;
    WINSYS::SurfaceRect m_savedClip;  // the surface's state at attach
    float m_fScale = 1.0f;
};

}  // namespace ZT::UIA
