// Picture buffers: allocation, reallocation and the size checks.
#include <gtest/gtest.h>

#include <cstdint>

#include "Picture_UIA.h"

using ZT::GP::Point;
using ZT::GP::Rect;
using ZT::UIA::Picture;

namespace {

// Exposes the data offset that derived pictures reserve.
class OffsetPicture : public Picture {
public:
    // Sets the offset before any setSize call, so the first allocation already has to make room
    // for it.
    explicit OffsetPicture(uint32_t offset) { m_iDataOffset = offset; }
};

}  // namespace

TEST(PictureSize, NewPictureIsEmptyWithExactCompositingAndNoClip)
{
    const Picture p;
    EXPECT_EQ(p.getWidth(), 0);
    EXPECT_EQ(p.getHeight(), 0);
    EXPECT_EQ(p.getData(), nullptr);
    EXPECT_EQ(p.getAllocatedBytes(), 0u);
    EXPECT_FALSE(p.getUseLegacyAlphaCompositing());
    EXPECT_FALSE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), Rect());
    EXPECT_EQ(p.getOrigin(), Point());
}

// The expected result also says whether a buffer must exist afterwards: setSize(0, 0) reports
// false just when there is still no data to point to.
TEST(PictureSize, ZeroByZeroCases)
{
    struct Case {
        const char* name;
        bool hadBuffer;
        bool shrink;
        bool result;
        uint32_t allocated;
    };
    const Case cases[] = {
        {"new picture, no shrink: nothing needed, nothing there", false, false, false, 0},
        {"new picture, shrink: need equals allocation, still nothing", false, true, false, 0},
        {"with a buffer, shrink: replaced by 16 bytes", true, true, true, 16},
        {"with a buffer, no shrink: kept", true, false, true, 40 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        if (c.hadBuffer) {
            // Gives the picture 5 * 8 * 4 = 160 bytes, the amount that must survive when shrink is
            // not asked for.
            ASSERT_TRUE(p.setSize(5, 8, false));
        }
        EXPECT_EQ(p.setSize(0, 0, c.shrink), c.result);
        EXPECT_EQ(p.getAllocatedBytes(), c.allocated);
        EXPECT_EQ(p.getData() != nullptr, c.result);
        if (c.result) {
            EXPECT_EQ(p.getWidth(), 0);
            EXPECT_EQ(p.getHeight(), 0);
        }
    }
}

// At four bytes a pixel, 4x4 takes 64 bytes and 8x4 takes 128. Going down to 2x2 needs 16, which
// the larger buffer already covers, so pointer and size stay until shrink is passed.
TEST(PictureSize, GrowingReallocatesShrinkingKeepsUnlessAsked)
{
    Picture p;
    ASSERT_TRUE(p.setSize(4, 4, false));
    EXPECT_EQ(p.getAllocatedBytes(), 64u);
    ASSERT_TRUE(p.setSize(8, 4, false));
    EXPECT_EQ(p.getAllocatedBytes(), 128u);

    const uint32_t* before = p.getData();
    ASSERT_TRUE(p.setSize(2, 2, false));
    EXPECT_EQ(p.getData(), before);
    EXPECT_EQ(p.getAllocatedBytes(), 128u);
    EXPECT_EQ(p.getWidth(), 2);

    ASSERT_TRUE(p.setSize(2, 2, true));
    EXPECT_EQ(p.getAllocatedBytes(), 16u);
    // Same need: no reallocation even with shrink.
    const uint32_t* same = p.getData();
    // 1x4 and 2x2 both come to 16 bytes; what counts is the byte need, not the shape.
    ASSERT_TRUE(p.setSize(1, 4, true));
    EXPECT_EQ(p.getData(), same);
}

TEST(PictureSize, SetSizeResetsOriginAndClip)
{
    Picture p;
    ASSERT_TRUE(p.setSize(10, 6, false));
    p.setOrigin(Point(3, 2));
    p.setClipRect(Rect(0, 0, 4, 4));
    ASSERT_TRUE(p.setSize(12, 7, false));
    EXPECT_EQ(p.getOrigin(), Point());
    EXPECT_FALSE(p.isClipActive());
    // With no clip active, getClipRect reports the whole picture at its new size, not the
    // rectangle set before.
    EXPECT_EQ(p.getClipRect(), Rect(0, 0, 12, 7));
}

TEST(PictureSize, RefusesSizesThatDoNotFitAndKeepsTheBuffer)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // -4 * -4 is 16, so a check of the product alone would let two negative sides through. 32768 *
    // 32768 and 1 * 0x40000000 are both 2^30 pixels, thus 2^32 bytes, which would wrap to 0 in 32
    // bits.
    const Case cases[] = {
        {"negative width", -1, 10},
        {"negative height", 10, -1},
        {"both negative (product positive)", -4, -4},
        {"int product overflows", 65535, 65535},
        {"just over 4 GiB", 32768, 32768},
        {"bytes one past the u32 field", 1, 0x40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        ASSERT_TRUE(p.setSize(3, 3, false));
        // The fill marks the old pixels, so the last check can tell a kept buffer from one that
        // was freed or overwritten.
        p.clear(0x11223344);
        const uint32_t* before = p.getData();
        EXPECT_FALSE(p.setSize(c.width, c.height, true));
        EXPECT_FALSE(p.reallocData(c.width, c.height, false));
        EXPECT_EQ(p.getData(), before);
        EXPECT_EQ(p.getAllocatedBytes(), 36u);
        EXPECT_EQ(p.getWidth(), 3);
        EXPECT_EQ(p.getHeight(), 3);
        // Index 8 is the last of the nine pixels in the 36 bytes.
        EXPECT_EQ(p.getData()[8], 0x11223344u);
    }
}

TEST(PictureSize, DataOffsetCountsInTheAllocationAndTheLimit)
{
    OffsetPicture p(8);
    // Two pixels take 8 bytes and the offset another 8, hence 16 allocated.
    ASSERT_TRUE(p.setSize(2, 1, false));
    EXPECT_EQ(p.getAllocatedBytes(), 16u);
    p.getData()[0] = 1;
    p.getData()[1] = 2;  // last word of the buffer
    // 0x3FFFFFFE pixels would fit alone (0xFFFFFFF8 bytes); the offset takes them past the field.
    EXPECT_FALSE(p.reallocData(0x3FFFFFFE, 1, false));
    EXPECT_EQ(p.getAllocatedBytes(), 16u);
    EXPECT_EQ(p.getData()[1], 2u);
}

// The animation count divides one side of the picture, the height unless the horizontal flag is
// set. The division drops the remainder: 90 / 3 is 30, but 40 / 3 gives 13 and leaves one column
// over.
TEST(PictureSize, AnimationFrameSize)
{
    Picture p;
    ASSERT_TRUE(p.setSize(40, 90, false));
    EXPECT_EQ(p.getAnimationWidth(), 40u);
    EXPECT_EQ(p.getAnimationHeight(), 90u);
    p.setNumAnimations(3);
    EXPECT_EQ(p.getAnimationHeight(), 30u);
    EXPECT_EQ(p.getAnimationWidth(), 40u);
    p.setHorizontalAnimation(true);
    EXPECT_EQ(p.getAnimationWidth(), 13u);
    EXPECT_EQ(p.getAnimationHeight(), 90u);
}
