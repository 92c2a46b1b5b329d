// The label and the shade area: sizing to the picture, text borders, records and drawing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "GenericControl_TGK.h"
#include "LabelControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "ShadeAreaControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Builds the part that version 1 and version 2 label records share: draw mode, colour 0xFF336699
// and picture id, then font id, the text with its byte length in front and no terminator, and one
// border value written four times. The caller puts the label version before it, and a version 2
// record adds the background frame after it.
Bytes textPanelRecord(uint32_t drawMode, uint32_t pictureId, uint32_t fontId, const std::string& text,
                      int32_t border)
{
    return Le()
        .u32(2)
        .u32(1).u32(drawMode).u32(0xFF336699).u32(1).u32(pictureId)
        .u32(2).u32(1).u32(fontId).u32(0).u32(0).u32(uint32_t(text.size())).raw(Bytes(text.begin(), text.end()))
        .s32(border).s32(border).s32(border).s32(border)
        .b;
}

// Each test calls setUpResources itself before it reads a label. Labels that went through onInit
// get onDestroy before TearDown shuts the resource manager down.
class LabelTest : public ResourceTest {
protected:
    // Pictures 9 + r: 2 frames of 40 x 20 (frame k filled with colour k + 1) with the resizable
    // flags r; font 1: DejaVu Sans.
    void setUpResources()
    {
        std::vector<std::pair<uint32_t, Bytes>> entries;
        // The picture id carries the flags, so r from 0 to 3 gives ids 9 to 12 and a test picks
        // its picture as 9 + flags.
        for (uint32_t r = 0; r < 4; ++r) {
            Props props;
            props.frames = 2;
            props.resizable = r;
            entries.emplace_back(9 + r, propsRecord(props));
            // The two frames are stacked in one 40 x 40 image: rows 0 to 19 get 0xFF000001 and
            // rows 20 to 39 get 0xFF000002, so a single pixel tells which frame was drawn.
            add("XTGA", 9 + r, tgaFile(40, 40, [](int, int y) { return 0xFF000000u | uint32_t(y / 20 + 1); }));
        }
        add("PM  ", 1, tableRecord(3, entries));
        addDejaVu(1);
        add("FNT ", 1, FontRecord{}.bytes());
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(rm.init(1, 1));
        form.setResourceManager(&rm);
    }
    // Uses EXPECT because ASSERT needs a function that returns void. A failed read is therefore
    // reported, but the caller still gets the label.
    std::unique_ptr<LabelControl> readLabel(const Bytes& bytes)
    {
        auto label = std::make_unique<LabelControl>();
        ReadStream in(bytes);
        EXPECT_TRUE(label->read(in));
        return label;
    }
    // Runs even when an ASSERT ended the test early. The manager is shut down before the base
    // fixture tears down what it was initialised on.
    void TearDown() override
    {
        rm.deInit();
        ResourceTest::TearDown();
    }

    // Declared before the form, which is given its address, so the form is destroyed first.
    ResourceManager rm;
    Form form;
};

// The label starts as 100 x 100 at (5, 6) and a picture frame is 40 x 20. Taking both sizes from
// the picture gives right 5 + 40 = 45 and bottom 6 + 20 = 26. In mode 3 a resizable direction
// keeps the record's size, and mode 1 changes nothing.
TEST_F(LabelTest, PictureModesSizeTheLabelOnInit)
{
    struct Case {
        uint32_t mode, resizable;
        GP::Rect expected;
    } cases[] = {
        {2, 0, GP::Rect(5, 6, 45, 26)},
        {2, 3, GP::Rect(5, 6, 45, 26)},                                        // mode 2 ignores the flags
        {3, UIA::PictureProperties::kHorzResizable, GP::Rect(5, 6, 105, 26)},  // only the height
        {3, UIA::PictureProperties::kVertResizable, GP::Rect(5, 6, 45, 106)},  // only the width
        {1, 0, GP::Rect(5, 6, 105, 106)},
    };
    setUpResources();
    for (const Case& c : cases) {
        // Mode and flags share one number in the failure trace: 23 is mode 2 with flags 3.
        SCOPED_TRACE(c.mode * 10 + c.resizable);
        Bytes bytes = baseControlRecord(GP::Rect(5, 6, 105, 106));
        const Bytes rest = Le().u32(2).raw(textPanelRecord(c.mode, 9 + c.resizable, 0, "", 1)).u32(1).b;
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        auto label = readLabel(bytes);
        EXPECT_EQ(label->getPosition(), GP::Rect(5, 6, 105, 106));  // read stores ids only
        // The picture id turns into a size here, through the resource manager that the form was
        // given.
        label->onInit(&form);
        EXPECT_EQ(label->getPosition(), c.expected);
        // The record asks for frame 1, whose pixels are 0xFF000002. Target pixel (10, 10) is (5,
        // 4) within the label, well inside the frame.
        if (c.mode == 2) {
            EXPECT_EQ(label->getBackgroundFrame(), 1u);
            UIA::Picture target;
            ASSERT_TRUE(target.setSize(50, 30, false));
            label->onDraw(target);
            EXPECT_EQ(target.getPixelUC(10, 10), 0xFF000002u);
        }
        label->onDestroy();
    }
}

// A version 1 record ends after the borders, so the frame falls back to 0. Writing uses the
// current layout and appends that 0 as an explicit word.
TEST_F(LabelTest, Version1ShowsFrame0AndWritesBackAsVersion2)
{
    setUpResources();
    Bytes bytes = baseControlRecord(GP::Rect(0, 0, 10, 10));
    const Bytes v1 = Le().u32(1).raw(textPanelRecord(2, 9, 0, "", 1)).b;
    bytes.insert(bytes.end(), v1.begin(), v1.end());
    auto label = readLabel(bytes);
    EXPECT_EQ(label->getBackgroundFrame(), 0u);
    label->onInit(&form);
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(50, 30, false));
    label->onDraw(target);
    EXPECT_EQ(target.getPixelUC(10, 10), 0xFF000001u);
    WriteStream out;
    ASSERT_TRUE(label->write(out));
    // The rectangle read was 10 x 10. onInit sized it to the 40 x 20 frame, and write stores the
    // current position, not the one that was read.
    Bytes expected = baseControlRecord(GP::Rect(0, 0, 40, 20));
    const Bytes v2 = Le().u32(2).raw(textPanelRecord(2, 9, 0, "", 1)).u32(0).b;
    expected.insert(expected.end(), v2.begin(), v2.end());
    EXPECT_EQ(out.bytes(), expected);
    label->onDestroy();

    // The record stops after the version word 3, low byte first. A version above 2 raises the
    // assertion exception instead of making read return false.
    Bytes newer = baseControlRecord(GP::Rect(0, 0, 10, 10));
    newer.push_back(3), newer.push_back(0), newer.push_back(0), newer.push_back(0);
    LabelControl other;
    ReadStream in(newer);
    EXPECT_THROW(other.read(in), GP::Assertion::exception);
}

// A border of 1 leaves 38 x 18 for the text. A border of 30 on each side leaves 40 - 60 = -20
// across, so no text fits, yet the fill must still cover the label.
TEST_F(LabelTest, OversizedBordersSuppressOnlyTheText)
{
    setUpResources();
    for (int32_t border : {1, 30}) {
        Bytes bytes = baseControlRecord(GP::Rect(0, 0, 40, 20));
        const Bytes rest = Le().u32(2).raw(textPanelRecord(1, 0, 1, "II", border)).u32(0).b;
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        auto label = readLabel(bytes);
        label->onInit(&form);
        // Without a font the border of 30 would pass simply because there was no text to suppress.
        ASSERT_NE(label->getFont(), nullptr);
        UIA::Picture target;
        ASSERT_TRUE(target.setSize(40, 20, false));
        target.clear(0);
        label->onDraw(target);
        int background = 0, other = 0;
        // The target is exactly the label's size and was cleared to 0, so a pixel the fill missed
        // also counts as other. With a border of 30, all 800 pixels must have the fill colour.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                (target.getPixelUC(x, y) == 0xFF336699u ? background : other)++;
        EXPECT_GT(background, 0);
        EXPECT_EQ(other > 0, border == 1) << border;
        label->onDestroy();
    }
}

TEST(LabelControlTest, DefaultsAndSettersInvalidateOnlyOnChange)
{
    LabelControl label;
    EXPECT_EQ(label.getFormLayer(), 0u);
    EXPECT_EQ(label.getPanel().getDrawMode(), uint32_t(DETAIL::PanelItem::eColour));
    EXPECT_EQ(label.getTextBorderLeft(), 1);
    EXPECT_FALSE(label.isTransparent());
    EXPECT_STREQ(LabelControl::getClassID(), "Label");
    label.setText("x");
    EXPECT_NE(label.getInvalidAspects(), 0u);
    // Clears what the first setText marked. The next three calls pass values the label already
    // holds, left alignment and border 1 being defaults, so nothing may be marked again.
    label.resetInvalidAspects();
    label.setText(std::string("x"));
    label.setHorzAlignment(eAlignLeft);
    label.setTextBorderLeft(1);
    EXPECT_EQ(label.getInvalidAspects(), 0u);
    label.setTextBorderLeft(3);
    EXPECT_NE(label.getInvalidAspects(), 0u);
    // An alpha below 0xFF makes the label transparent.
    label.getPanel().setColour(0x80FFFFFF);
    EXPECT_TRUE(label.isTransparent());
    label.getPanel().setDrawMode(DETAIL::PanelItem::ePicture);  // no picture
    EXPECT_TRUE(label.isTransparent());
}

TEST(ShadeAreaTest, RecordsAndTranslucentDrawing)
{
    ShadeAreaControl shade;
    EXPECT_EQ(shade.getFormLayer(), 4u);
    EXPECT_EQ(shade.getColour(), 0xFF800000u);
    EXPECT_FALSE(shade.isTransparent());
    // A pixel of 0 means that no fixed value is expected, and the loop then skips that check.
    struct Case {
        uint32_t colour;
        uint32_t pixel;  // at (1, 1) over 0xFF0000FF, legacy compositing
        bool transparent;
    } cases[] = {
        {0xFF800000, 0xFF800000, false},
        {0x00FFFFFF, 0xFF0000FF, true},  // alpha 0 draws nothing
        {0x80FF0000, 0, true},           // blended: checked below against fillArea itself
    };
    for (const Case& c : cases) {
        Bytes bytes = baseControlRecord(GP::Rect(0, 0, 4, 4));
        const Bytes rest = Le().u32(1).u32(c.colour).b;
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        ShadeAreaControl area;
        ReadStream in(bytes);
        ASSERT_TRUE(area.read(in));
        EXPECT_EQ(area.isTransparent(), c.transparent);
        // Both pictures start the same. One is drawn by the control and the other by fillArea
        // directly, so comparing all 36 pixels holds the control to the picture's own blending
        // without repeating its formula here.
        UIA::Picture target, reference;
        ASSERT_TRUE(target.setSize(6, 6, false));
        ASSERT_TRUE(reference.setSize(6, 6, false));
        target.clear(0xFF0000FF);
        reference.clear(0xFF0000FF);
        area.onDraw(target);
        reference.fillArea(0, 0, 4, 4, c.colour);
        EXPECT_EQ(pixelsOf(target), pixelsOf(reference));
        if (c.pixel != 0) {
            EXPECT_EQ(target.getPixelUC(1, 1), c.pixel);
        }
        // Outside the 4 x 4 area, so the background must be untouched.
        EXPECT_EQ(target.getPixelUC(5, 5), 0xFF0000FFu);
        WriteStream out;
        ASSERT_TRUE(area.write(out));
        EXPECT_EQ(out.bytes(), bytes);
    }
    // The loop only shows that control and fillArea agree. This shows that fillArea really mixes
    // at alpha 0x80, giving neither the background nor the source colour.
    const auto blended = [] {
        UIA::Picture p;
        p.setSize(1, 1, false);
        p.clear(0xFF0000FF);
        p.fillArea(0, 0, 1, 1, 0x80FF0000);
        return p.getPixelUC(0, 0);
    }();
    EXPECT_NE(blended, 0xFF0000FFu);
    EXPECT_NE(blended, 0x80FF0000u);
    // Version 0 makes read return false and version 2 throws. Either way the colour word that
    // follows must not reach the control, which keeps its default.
    for (uint32_t version : {0u, 2u}) {
        Bytes bytes = baseControlRecord(GP::Rect(0, 0, 4, 4));
        const Bytes rest = Le().u32(version).u32(0x12345678).b;
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        ShadeAreaControl area;
        ReadStream in(bytes);
        if (version == 0) {
            EXPECT_FALSE(area.read(in));
        } else {
            EXPECT_THROW(area.read(in), GP::Assertion::exception);
        }
        EXPECT_EQ(area.getColour(), 0xFF800000u);
    }
}

using LabelRegistryTest = ToolkitTest;

// Two registry names lead to the same shade area class, and getClassName gives back the name used
// for creation. The caller owns what createObject returns, hence the unique_ptr.
TEST_F(LabelRegistryTest, RegistryNamesMakeLabelsAndShadeAreas)
{
    for (const char* name : {"Label", "ShadeArea", "Shade Area"}) {
        std::unique_ptr<Control> c(Control::createObject(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->getClassName(), name);
    }
    std::unique_ptr<Control> label(Control::createObject("Label"));
    EXPECT_NE(dynamic_cast<LabelControl*>(label.get()), nullptr);
    std::unique_ptr<Control> shade(Control::createObject("Shade Area"));
    EXPECT_NE(dynamic_cast<ShadeAreaControl*>(shade.get()), nullptr);
}

}  // namespace
}  // namespace ZT::TGK::TEST
