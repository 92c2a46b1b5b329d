// The standard menu level's marks without pictures: pixels inverted in all 32 bits on a known
// background, clipped to the picture's clip rectangle.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Picture_UIA.h"
#include "StandardMenuControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

constexpr uint32_t kBack = 0xFF336699;

using Pixels = std::set<std::pair<int, int>>;

Pixels changedPixels(const UIA::Picture& picture)
{
    Pixels out;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x) {
            const uint32_t p = picture.getPixelUC(x, y);
            if (p != kBack) {
                EXPECT_EQ(p, ~kBack) << x << "," << y;
                out.insert({x, y});
            }
        }
    return out;
}

void background(UIA::Picture& picture, int w, int h)
{
    picture.setSize(w, h, false);
    picture.clear(kBack);
}

TEST(StandardMenuDrawTest, CheckBoxOutlineKeepsItsCornersAndACheckFillsTheInside)
{
    // A 30 x 20 row with a 20 pixel left margin: a 16 pixel box from (2, 2), centred on (10, 10).
    for (bool checked : {false, true}) {
        UIA::Picture picture;
        background(picture, 30, 20);
        DETAIL::StandardMenuControl::drawInvertedCheckBox(picture, GP::Rect(0, 0, 30, 20), 20, checked);
        Pixels expected;
        for (int i = 3; i <= 16; ++i) {
            expected.insert({i, 2});
            expected.insert({i, 17});
            expected.insert({2, i});
            expected.insert({17, i});
        }
        if (checked)
            for (int y = 4; y < 16; ++y)
                for (int x = 4; x < 16; ++x)
                    expected.insert({x, y});
        EXPECT_EQ(changedPixels(picture), expected) << checked;
    }
}

TEST(StandardMenuDrawTest, ArrowIsARightPointingTriangleOfOddHeight)
{
    // A 40 x 20 row, right margin 20: n = 15 (16 made odd), centred on (30, 10) -> from (23, 3).
    UIA::Picture picture;
    background(picture, 40, 20);
    DETAIL::StandardMenuControl::drawInvertedArrow(picture, GP::Rect(0, 0, 40, 20), 20);
    Pixels expected;
    for (int i = 0; 15 - 2 * i > 0; ++i)
        for (int y = 3 + i; y < 3 + i + 15 - 2 * i; ++y)
            expected.insert({23 + i, y});
    EXPECT_EQ(expected.size(), 64u);
    EXPECT_EQ(changedPixels(picture), expected);
    EXPECT_TRUE(expected.count({30, 10}) == 1 && expected.count({31, 10}) == 0);

    // Clipped: only the part inside the clip changes; a margin too small draws nothing.
    UIA::Picture clipped;
    background(clipped, 40, 20);
    clipped.setClipRect(GP::Rect(0, 0, 26, 20));
    DETAIL::StandardMenuControl::drawInvertedArrow(clipped, GP::Rect(0, 0, 40, 20), 20);
    Pixels left;
    for (const auto& p : expected)
        if (p.first < 26)
            left.insert(p);
    EXPECT_EQ(changedPixels(clipped), left);
    UIA::Picture tiny;
    background(tiny, 40, 20);
    DETAIL::StandardMenuControl::drawInvertedArrow(tiny, GP::Rect(0, 0, 40, 20), 3);
    EXPECT_TRUE(changedPixels(tiny).empty());
}

}  // namespace
}  // namespace ZT::TGK::TEST
