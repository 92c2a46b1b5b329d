// The level monitor and the scope: frame choice, sample drawing and their records.
#include <gtest/gtest.h>

#include <memory>

#include "Assertion_GP.h"
#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "GenericControl_TGK.h"
#include "LevelMonitorControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "ScopeControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Checks the level monitor and the scope by feeding them hand-built records and reading pixels
// back from a picture. This helper joins the base control's bytes and a control's own fields, and
// serves both as input for read and as the bytes expected from write. The monitor tests that draw
// take a ten-frame picture from a resource manager reached through the form; the scope tests pass
// no form and fill the samples themselves. A control gets its position or record first, then
// onInit, which sizes it or its samples, and then onDraw.
Bytes withControlRecord(const GP::Rect& rect, const Bytes& rest)
{
    GenericControl c;
    c.setPosition(rect);
    WriteStream out;
    // The qualified call skips virtual dispatch, so just the base part is written and the fields
    // in rest can follow it directly.
    EXPECT_TRUE(c.Control::write(out));
    Bytes b = out.bytes();
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// The rows fit value * frames / range, rounded down and limited to frames - 1: 128 * 10 / 255
// gives 5, and 255 * 10 / 255 gives 10, limited to 9. In 32 bits 0x80000000 * 4 would wrap to 0
// instead of giving frame 2.
TEST(LevelMonitorTest, FrameIndicesUse64BitsAndARangeOf0GivesFrame0)
{
    struct Case {
        uint32_t value, frames, range, index;
    } cases[] = {
        {0, 10, 255, 0},
        {128, 10, 255, 5},
        {255, 10, 255, 9},           // limited to the last frame
        {0xFFFFFFFF, 10, 0xFFFFFFFF, 9},  // no wrap of the product
        {0x80000000, 4, 0xFFFFFFFF, 2},
        {5, 10, 0, 0},               // range 0
        {5, 0, 255, 0},              // no frames
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelMonitorControl::frameIndex(c.value, c.frames, c.range), c.index)
            << c.value << " " << c.frames << " " << c.range;
}

class LevelMonitorPictureTest : public ResourceTest {
protected:
    // Picture 9: 10 frames of 4 x 2, frame k filled with colour k + 1.
    void SetUp() override
    {
        ResourceTest::SetUp();
        Props props;
        // Splits the 4 x 20 image added below into ten frames of two rows each.
        props.frames = 10;
        add("PM  ", 1, tableRecord(3, {{9, propsRecord(props)}}));
        add("XTGA", 9, tgaFile(4, 20, [](int, int y) { return 0xFF000000u | uint32_t(y / 2 + 1); }));
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(rm.init(1, 1));
        // The monitors get no manager of their own; they are handed this form in onInit.
        form.setResourceManager(&rm);
    }
    void TearDown() override
    {
        rm.deInit();
        ResourceTest::TearDown();
    }
    ResourceManager rm;
    Form form;
};

TEST_F(LevelMonitorPictureTest, MorePeakFramesThanThePictureHoldsLeaveOnlyThePeakFrame)
{
    // A range of 0 must not disturb the drawing either, so the same checks run for both ranges.
    for (uint32_t range : {255u, 0u}) {
        LevelMonitorControl monitor;
        // The last field asks for 12 peak frames where the picture has 10. It is limited to 10,
        // which leaves 10 - 10 = 0 level frames.
        ReadStream in(withControlRecord(GP::Rect(3, 3, 50, 50), Le().u32(3).u32(1).u32(9).u32(range).u32(12).b));
        ASSERT_TRUE(monitor.read(in));
        monitor.onInit(&form);
        EXPECT_EQ(monitor.getPeakFrames(), 10u);
        EXPECT_EQ(monitor.getLevelFrames(), 0u);
        EXPECT_EQ(monitor.getPosition(), GP::Rect(3, 3, 7, 5));  // sized to one frame
        EXPECT_FALSE(monitor.isTransparent());
        UIA::Picture target;
        ASSERT_TRUE(target.setSize(10, 10, false));
        target.clear(0);
        monitor.onDraw(target);
        // The monitor starts at (3, 3), so (4, 4) is inside its single 4 x 2 frame and shows frame
        // 0, whose colour is 1.
        EXPECT_EQ(target.getPixelUC(4, 4), 0xFF000001u);
        WriteStream out;
        ASSERT_TRUE(monitor.write(out));
        // write gives the adjusted state, not the bytes read: the shrunken rectangle and 10 peak
        // frames instead of 12.
        EXPECT_EQ(out.bytes(), withControlRecord(GP::Rect(3, 3, 7, 5), Le().u32(3).u32(1).u32(9).u32(range).u32(10).b));
        monitor.onDestroy();
    }
    LevelMonitorControl split;  // 4 peak frames: 6 level frames, frame 0 then frame 6 drawn over it
    // A version 2 record is longer, nine words against the five of version 3.
    ReadStream in(withControlRecord(GP::Rect(0, 0, 4, 2), Le().u32(2).u32(0).u32(9).u32(0).u32(0).u32(0).u32(4).u32(255).u32(0).b));
    ASSERT_TRUE(split.read(in));
    split.onInit(&form);
    EXPECT_EQ(split.getLevelFrames(), 6u);
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(4, 2, false));
    split.onDraw(target);
    // Frame 6 is the first after the 6 level frames and is filled with colour 6 + 1 = 7; colour 1
    // here would mean that just frame 0 was drawn.
    EXPECT_EQ(target.getPixelUC(0, 0), 0xFF000007u);
    split.onDestroy();
}

TEST(LevelMonitorTest, RecordVersionsBelow2FailAndAbove3Assert)
{
    LevelMonitorControl monitor;
    EXPECT_TRUE(monitor.isTransparent());
    for (uint32_t version : {0u, 1u}) {
        // The fields after the version are as many as version 3 has, so the failure comes from the
        // version and not from a short record.
        ReadStream in(withControlRecord(GP::Rect(0, 0, 4, 4), Le().u32(version).u32(1).u32(9).u32(255).u32(2).b));
        EXPECT_FALSE(monitor.read(in));
    }
    ReadStream newer(withControlRecord(GP::Rect(0, 0, 4, 4), Le().u32(4).b));
    EXPECT_THROW(monitor.read(newer), GP::Assertion::exception);
}

TEST(ScopeTest, AFlatLineInTheMiddleAndAGapOfOneColumn)
{
    ScopeControl scope;
    scope.setPosition(GP::Rect(0, 0, 100, 41));
    scope.onInit(nullptr);
    ASSERT_EQ(scope.getSamples().size(), 100u);
    // The middle of a height of 41 is 41 / 2 = 20; onInit fills the samples with it, one for each
    // column.
    EXPECT_EQ(scope.getSamples()[0], 20);
    // A negative sample marks a gap: its column stays empty and the line is broken there.
    scope.getSamples()[10] = -1;
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(100, 41, false));
    target.clear(0xFF000000);
    scope.onDraw(target);
    // Samples count up from the bottom, so sample 20 lands on row 41 - 1 - 20 = 20. The rows above
    // and below must stay black, as the line is one pixel thick.
    EXPECT_EQ(target.getPixelUC(50, 41 - 21), 0xFFFFFFFFu);
    EXPECT_EQ(target.getPixelUC(50, 19), 0xFF000000u);
    EXPECT_EQ(target.getPixelUC(50, 21), 0xFF000000u);
    EXPECT_EQ(target.getPixelUC(9, 20), 0xFFFFFFFFu);  // the single pixel before the gap
    for (int y = 0; y < 41; ++y)
        EXPECT_EQ(target.getPixelUC(10, y), 0xFF000000u) << y;
    EXPECT_EQ(target.getPixelUC(11, 20), 0xFFFFFFFFu);
    EXPECT_TRUE(scope.isTransparent());

    scope.setPosition(GP::Rect(0, 0, 200, 41));  // wider than the samples: no reads beyond them
    scope.setStyle(ScopeControl::eMiddleBarsAndLine);
    UIA::Picture wide;
    ASSERT_TRUE(wide.setSize(200, 41, false));
    wide.clear(0xFF000000);
    scope.onDraw(wide);
    EXPECT_EQ(wide.getPixelUC(150, 20), 0xFF000000u);
}

TEST(ScopeTest, AWidthFromAResourcePastAnyScreenGetsBoundedSamples)
{
    ScopeControl scope;
    // The width would be 4000000000, more than a 32-bit signed int can hold, so the sample count
    // must come from a calculation that neither overflows nor allocates that much.
    scope.setPosition(GP::Rect(-2000000000, -2000000000, 2000000000, 2000000000));
    scope.onInit(nullptr);
    EXPECT_EQ(scope.getSamples().size(), size_t(ScopeControl::kMaxColumns));
    for (uint32_t style : {0u, 1u, 2u, 3u}) {
        scope.setStyle(style);
        UIA::Picture target;
        ASSERT_TRUE(target.setSize(8, 8, false));
        // No pixel is checked: it is enough that each style finishes with a rectangle reaching far
        // outside the 8 x 8 picture.
        scope.onDraw(target);
    }
}

TEST(ScopeTest, BarsFromTheBottomEndOnTheBottomRow)
{
    ScopeControl scope;
    scope.setPosition(GP::Rect(0, 0, 3, 10));
    scope.onInit(nullptr);
    // Replaces the samples made by onInit with three of known height, one per column. A bar of
    // sample 3 fills rows 6 to 9, four pixels, while sample 0 draws nothing.
    scope.getSamples() = {0, 3, 50};
    scope.setStyle(ScopeControl::eBars);
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(3, 10, false));
    target.clear(0xFF000000);
    scope.onDraw(target);
    auto column = [&](int x) {
        int lit = 0;
        for (int y = 0; y < 10; ++y)
            lit += target.getPixelUC(x, y) == 0xFFFFFFFFu;
        return lit;
    };
    EXPECT_EQ(column(0), 0);
    EXPECT_EQ(column(1), 4);
    EXPECT_EQ(target.getPixelUC(1, 9), 0xFFFFFFFFu);
    EXPECT_EQ(column(2), 10);  // limited to the height
}

TEST(ScopeTest, RecordVersions)
{
    // The background part that versions 3 and 4 carry after the style; its second word is the draw
    // mode and its third the colour.
    const Bytes panel = Le().u32(1).u32(1).u32(0xFF102030).u32(1).u32(0).b;
    struct Case {
        uint32_t version;
        Bytes fields;
        uint32_t colour1, colour2, style, drawMode;
    } cases[] = {
        {1, {}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {2, Le().u32(0xFF00FF00).b, 0xFF00FF00, 0xFF00FF00, 0, 0},
        {3, Le().u32(0xFF00FF00).u8(1).raw(panel).b, 0xFF00FF00, 0xFFFFFFFF, 1, 1},
        {4, Le().u32(0xFF00FF00).u32(0xFF0000FF).u32(3).raw(panel).b, 0xFF00FF00, 0xFF0000FF, 3, 1},
    };
    for (const Case& c : cases) {
        ScopeControl scope;
        // Starts from a mode other than 0, so the rows for versions 1 and 2 show that read resets
        // the background when the record has none.
        scope.getBackground().setDrawMode(DETAIL::PanelItem::eColour);
        ReadStream in(withControlRecord(GP::Rect(0, 0, 4, 4), Le().u32(c.version).raw(c.fields).b));
        ASSERT_TRUE(scope.read(in)) << c.version;
        EXPECT_EQ(scope.getColour1(), c.colour1);
        EXPECT_EQ(scope.getColour2(), c.colour2);
        EXPECT_EQ(scope.getStyle(), c.style);
        EXPECT_EQ(scope.getBackground().getDrawMode(), c.drawMode);
        WriteStream out;
        ASSERT_TRUE(scope.write(out));
        // Whatever version was read, write produces version 4. A scope whose record had no
        // background writes the colour 0xFFB0B0B0 instead of the panel's.
        const Bytes expected = withControlRecord(
            GP::Rect(0, 0, 4, 4),
            Le().u32(4).u32(c.colour1).u32(c.colour2).u32(c.style)
                .u32(1).u32(c.drawMode).u32(c.drawMode == 1 ? 0xFF102030 : 0xFFB0B0B0).u32(1).u32(0).b);
        EXPECT_EQ(out.bytes(), expected);
    }
    ScopeControl scope;
    ReadStream v0(withControlRecord(GP::Rect(0, 0, 4, 4), Le().u32(0).b));
    EXPECT_FALSE(scope.read(v0));
    ReadStream v5(withControlRecord(GP::Rect(0, 0, 4, 4), Le().u32(5).b));
    EXPECT_THROW(scope.read(v5), GP::Assertion::exception);
}

using DisplayRegistryTest = ToolkitTest;

TEST_F(DisplayRegistryTest, RegistryNamesMakeMonitorsAndScopes)
{
    for (const char* name : {"LevelMonitor", "levelMonitor.dll"}) {
        std::unique_ptr<Control> c(Control::createObject(name));
        // dynamic_cast turns a null pointer into null, so an unknown name fails this check just as
        // a control of the wrong type does.
        EXPECT_NE(dynamic_cast<LevelMonitorControl*>(c.get()), nullptr) << name;
    }
    for (const char* name : {"Scope", "scope.dll"}) {
        std::unique_ptr<Control> c(Control::createObject(name));
        EXPECT_NE(dynamic_cast<ScopeControl*>(c.get()), nullptr) << name;
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
