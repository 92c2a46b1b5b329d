// Pictures reaching a window surface through the device context.
#include <gtest/gtest.h>

#include <cstring>

#include "DeviceContext_UIA.h"
#include "PictureTestSupport.h"
#include "WindowSurface_LINUX.h"

using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using ZT::WINSYS::SurfaceBuffer;
using ZT::WINSYS::SurfaceRect;
using ZT::WINSYS::WindowSurface;

namespace {

constexpr uint32_t kUnder = 0xFF102030;  // what the window shows before the paint

// Red and green carry the position, so a shifted or flipped copy shows up as wrong pixels. At (1,
// 1) the alpha is 37 + 11 = 48, which gives 0x3001015A.
uint32_t patterned(int x, int y)
{
    // Alpha varies, including 0 and 255, so both flag values matter.
    const uint32_t a = uint32_t((x * 37 + y * 11) % 256);
    return a << 24 | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 0x5A;
}

// Returns nothing because ASSERT_TRUE can only be used in a function returning void.
void makePicture(Picture& p, int w, int h)
{
    ASSERT_TRUE(p.setSize(w, h, false));
    fillPixels(p, patterned);
}

// Fills the visible pixels only, stepping by the surface's own stride, so any padding after a row
// keeps its initial bytes.
SurfaceBuffer makeSurface(int w, int h, size_t stride = 0)
{
    SurfaceBuffer b(w, h, stride);
    WindowSurface s = b.surface();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(s.bytes + size_t(y) * s.stride + size_t(x) * 4, &kUnder, 4);
    return b;
}

}  // namespace

TEST(DeviceContext, PictureCoversItsSizeTopRowFirst)
{
    struct Case {
        const char* name;
        bool alpha;
    };
    for (const Case& c : {Case{"alpha ignored: opaque copy", false}, Case{"alpha composited over the surface", true}}) {
        SCOPED_TRACE(c.name);
        Picture p;
        makePicture(p, 200, 100);
        // Rows are 1040 bytes of pixels plus 8 of padding, and the surface is larger than the
        // picture on both axes. Code that took the width for the stride, or drew too far, would be
        // caught.
        SurfaceBuffer b = makeSurface(260, 130, 260 * 4 + 8);
        WindowSurface s = b.surface();
        DeviceContext dc(200, 100);
        dc.attachOSHandle(&s);
        dc.updateFromPicture(p, c.alpha);
        dc.detachOSHandle();
        int wrong = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 260; ++x) {
                uint32_t expected = kUnder;
                // Without the flag the colour is copied as it is and only the alpha is forced to
                // 255; with it the pixel is blended over what the surface shows.
                if (x < 200 && y < 100)
                    expected = c.alpha ? refExact(patterned(x, y), kUnder) : (patterned(x, y) | 0xFF000000u);
                // Counts each wrong pixel but reports only the first three, to keep a failure
                // readable.
                if (b.pixel(x, y) != expected && ++wrong < 4)
                    ADD_FAILURE() << x << "," << y << std::hex << " " << b.pixel(x, y) << " != " << expected;
            }
        EXPECT_EQ(wrong, 0);
        // Row padding stays as it was.
        EXPECT_EQ(b.bytes()[260 * 4 + 3], 0);
    }
}

// The smallest case of the flag: a fully transparent and a half transparent pixel. Without the
// flag both come out opaque in their stored colour.
TEST(DeviceContext, TransparentPixelsShowTheSurfaceOnlyWithTheAlphaFlag)
{
    Picture p;
    ASSERT_TRUE(p.setSize(2, 1, false));
    p.getData()[0] = 0x00ABCDEF;
    p.getData()[1] = 0x80ABCDEF;
    for (bool alpha : {false, true}) {
        SurfaceBuffer b = makeSurface(2, 1);
        WindowSurface s = b.surface();
        DeviceContext dc(2, 1);
        dc.attachOSHandle(&s);
        dc.updateFromPicture(p, alpha);
        EXPECT_EQ(b.pixel(0, 0), alpha ? kUnder : 0xFFABCDEFu);
        EXPECT_EQ(b.pixel(1, 0), alpha ? refExact(0x80ABCDEF, kUnder) : 0xFFABCDEFu);
    }
}

TEST(DeviceContext, NothingOutsideTheClipChanges)
{
    Picture p;
    makePicture(p, 64, 48);
    SurfaceBuffer b = makeSurface(64, 48);
    WindowSurface s = b.surface();
    // Left, top, right and bottom, with right and bottom exclusive: columns 10 to 32 and rows 7 to
    // 39 may change.
    const SurfaceRect clip{10, 7, 33, 40};
    s.clip = clip;
    DeviceContext dc(64, 48);
    dc.attachOSHandle(&s);
    dc.updateFromPicture(p, false);
    dc.detachOSHandle();
    // Drawing may narrow the clip while attached, so it must be back to its old value after the
    // detach.
    EXPECT_EQ(s.clip, clip);  // the surface's state as before the attach
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 33 && y >= 7 && y < 40;
            ASSERT_EQ(b.pixel(x, y), inside ? (patterned(x, y) | 0xFF000000u) : kUnder) << x << "," << y;
        }
}

TEST(DeviceContext, TargetSizeIsTheSizeOverTheScaleRoundedHalfAway)
{
    struct Case {
        int w, h;
        float scale;
        int tw, th;
    };
    // Halves round up: 201 / 2 = 100.5 gives 101, and 5 / 2 = 2.5 gives 3, where rounding to even
    // would give 2. A scale below 1 enlarges, so 10 / 0.5 is 20.
    const Case cases[] = {{200, 100, 1.0f, 200, 100}, {201, 100, 2.0f, 101, 50}, {3, 5, 2.0f, 2, 3}, {10, 10, 0.5f, 20, 20}};
    for (const Case& c : cases) {
        int tw = 0, th = 0;
        DeviceContext::targetSize(c.w, c.h, c.scale, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << " at " << c.scale;
        EXPECT_EQ(th, c.th) << c.h << " at " << c.scale;
    }
    // At scale 2 a 4 x 2 picture covers 2 x 1 pixels, each the picture pixel under its centre.
    Picture p;
    makePicture(p, 4, 2);
    SurfaceBuffer b = makeSurface(4, 2);
    WindowSurface s = b.surface();
    DeviceContext dc(4, 2);
    dc.setScale(2.0f);
    dc.attachOSHandle(&s);
    dc.updateFromPicture(p, false);
    // The centre of target pixel 0 is at 0.5, which times 2 is 1.0 and falls in picture pixel 1.
    // For target pixel 1 it is 1.5 * 2 = 3.0, so picture pixel 3.
    EXPECT_EQ(b.pixel(0, 0), patterned(1, 1) | 0xFF000000u);
    EXPECT_EQ(b.pixel(1, 0), patterned(3, 1) | 0xFF000000u);
    // Column 2 and row 1 lie just outside the 2 x 1 target and keep the background.
    EXPECT_EQ(b.pixel(2, 0), kUnder);
    EXPECT_EQ(b.pixel(0, 1), kUnder);
}

// Tries each state in which a paint must have no effect: before any attach, after a detach, and
// attached but with an empty picture. The surface is checked once at the end, so a stray write
// from any of them would show.
TEST(DeviceContext, DetachedOrEmptyDrawsNothing)
{
    Picture p;
    makePicture(p, 4, 4);
    SurfaceBuffer b = makeSurface(4, 4);
    WindowSurface s = b.surface();
    DeviceContext dc(4, 4);
    // The colour space is one shared object and is available without a surface.
    EXPECT_EQ(dc.getColourSpace(), &DETAIL::_gQuartzStatics.colourSpace);
    dc.updateFromPicture(p, false);
    dc.attachOSHandle(&s);
    EXPECT_EQ(dc.getOSHandle(), &s);
    dc.detachOSHandle();
    EXPECT_EQ(dc.getOSHandle(), nullptr);
    dc.updateFromPicture(p, false);
    dc.attachOSHandle(&s);
    dc.updateFromPicture(Picture(), true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.pixel(x, y), kUnder);
}
