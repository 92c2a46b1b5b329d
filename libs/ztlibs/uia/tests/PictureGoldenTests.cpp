// One scene of every drawing operation under both rules, kept as golden images so that a
// change of any rendered pixel shows. After a deliberate change of the rendering, regenerate
// with ZT_UPDATE_GOLDENS=1 zt_uia_tests --gtest_filter='PictureGolden*' and review the PNGs.
#include <gtest/gtest.h>

#include <string>

#include "PictureTestSupport.h"
#include "PngFile_LINUX.h"

using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using ZT::GP::Point;
using ZT::GP::Rect;

namespace {

// Draws one fixed scene into p, which the caller hands in fresh. The legacy flag only selects the
// compositing rule, so both goldens share the same geometry. The background alpha runs from 0xC0
// to 0xFF, so translucent colours also meet a target that isn't opaque.
void drawScene(Picture& p, bool legacy)
{
    ASSERT_TRUE(p.setSize(96, 64, false));
    p.setUseLegacyAlphaCompositing(legacy);
    fillPixels(p, [](int x, int y) { return uint32_t(0xC0 + (x + y) % 64) << 24 | uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x40; });

    Picture art;
    ASSERT_TRUE(art.setSize(12, 24, false));
    // Two 12x12 frames, one above the other, each with an opaque 3-pixel border around a
    // half-transparent 6x6 middle. Green rises with y across both frames, so taking the wrong
    // frame changes pixels.
    fillPixels(art, [](int x, int y) {
        const bool border = x < 3 || x >= 9 || y % 12 < 3 || y % 12 >= 9;
        return (border ? 0xFF000000u : 0x80000000u) | uint32_t(x * 20) << 16 | uint32_t(y * 10) << 8 | 0xA0;
    });
    art.setAlphaChannel(true);
    art.setNumAnimations(2);
    art.setVertResizable(true);
    art.setHorzResizable(true);
    art.setFixedLeft(3);
    art.setFixedRight(3);
    art.setFixedTop(3);
    art.setFixedBottom(3);

    p.fillArea(2, 2, 30, 20, 0xFF203040);
    p.fillArea(10, 8, 40, 30, 0x90FF8000);
    p.drawRectangle(1, 1, 50, 40, 0xFFFFFFFF);
    p.drawLine(0, 63, 95, 0, 0xC000FF00);
    p.drawLineAA(5, 60, 90, 20, 0xFFFF00FF);
    p.drawLineAA(50, 2, 60, 62, 0x80FFFFFF);
    p.setOrigin(Point(40, 10));
    p.setClipRect(Rect(0, 0, 50, 45));
    p.putStretched(Rect(2, 2, 40, 30), art, 1);
    p.putPicture(-10, 30, art, 0);
    p.invertArea(30, 20, 10, 10);
    p.resetClipRect();
    p.setOrigin(Point());
    // The origin and clip must be reset first: the copy lands at x 0 to 39, y 44 to 63, outside
    // the clip set above.
    p.copyArea(0, 44, 40, 20, p, 40, 10);
}

// Rows are passed as tightly packed, four bytes to a pixel.
void expectGolden(bool legacy)
{
    Picture p;
    drawScene(p, legacy);
    const std::string path = std::string(ZT_TEST_DATA_DIR) + (legacy ? "/scene_legacy.png" : "/scene_exact.png");
    std::string message;
    EXPECT_TRUE(ZT::WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(p.getData()), p.getWidth(),
                                           p.getHeight(), size_t(p.getWidth()) * 4, message))
        << message;
}

}  // namespace

TEST(PictureGolden, SceneWithTheExactRule) { expectGolden(false); }
TEST(PictureGolden, SceneWithTheLegacyRule) { expectGolden(true); }
