// The selectable text panel item: state colours by the picture's frame count, state fonts,
// init with and without managers, and its record.
#include <gtest/gtest.h>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"
#include "SelectableTextPanelItem_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;
using DETAIL::SelectableTextPanelItem;

// Draws a selectable item on a 4 x 4 picture and reads one pixel to see which layer won:
// background, state colour or panel picture. The fixture supplies pictures and fonts through a
// ResourceManager, whose managers the item needs in init and again in deInit. Drawing is a
// bracket: startDraw sets the state, the owner draws the panel, and endDraw paints what belongs on
// top and resets the state. The record test needs no resources, since it only stores IDs. The
// three colours differ so that one pixel identifies the layer.
constexpr uint32_t kBackground = 0xFF000000, kSelection = 0xFF00FF00, kHighlight = 0xFFFF0000;

// Pictures 9 (1 frame) and 10 (2 frames) of 4 x 4 in colour 0xFF0000FF; fonts 1 and 2.
class SelectableItemTest : public ResourceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the resources are added and installed, and only then
        // can rm.init find them. TearDown goes the opposite way, so the manager lets go of its
        // resources before the base removes them.
        ResourceTest::SetUp();
        Props one, two;
        one.frames = 1;
        two.frames = 2;
        add("PM  ", 1, tableRecord(3, {{9, propsRecord(one)}, {10, propsRecord(two)}}));
        add("XTGA", 9, tgaFile(4, 4, [](int, int) { return 0xFF0000FFu; }));
        // Two frames of 4 x 4 are stacked in one image, hence the height of 8.
        add("XTGA", 10, tgaFile(4, 8, [](int, int) { return 0xFF0000FFu; }));
        addDejaVu(1);
        add("FNT ", 1, FontRecord{}.bytes());
        add("FNT ", 2, FontRecord{}.bytes());
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(rm.init(1, 1));
    }
    void TearDown() override
    {
        rm.deInit();
        ResourceTest::TearDown();
    }
    ResourceManager rm;
};

TEST_F(SelectableItemTest, StateColoursFollowTheFrameCount)
{
    struct Case {
        const char* name;
        uint32_t picture;  // 0: none
        bool selected, highlighted, overContent;
        // With a picture, before tells whether startDraw painted the state colour, and after
        // whether the panel's picture or the colour ended on top. One frame cannot show a
        // highlight, so the colour stands in for it; with two frames the picture does, and no
        // colour is drawn. Over content, the colour waits for endDraw.
        uint32_t before, after;  // pixel after startDraw, after endDraw (over the panel draw)
    } cases[] = {
        {"no picture, selected", 0, true, false, false, kSelection, kSelection},
        {"no picture, highlighted wins", 0, true, true, false, kHighlight, kHighlight},
        {"1 frame, selected: panel frame only", 9, true, false, false, kBackground, 0xFF0000FF},
        {"1 frame, highlighted", 9, false, true, false, kHighlight, kHighlight},
        {"1 frame, highlight over content", 9, false, true, true, kBackground, kHighlight},
        {"2 frames, highlighted: panel frame only", 10, false, true, false, kBackground, 0xFF0000FF},
        {"no picture, selection over content", 0, true, false, true, kBackground, kSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectableTextPanelItem item;
        item.setDrawMode(c.picture != 0 ? PanelItem::ePicture : PanelItem::eNone);
        item.getPictureRef().assignID(c.picture);
        item.setSelectionColour(kSelection);
        item.setHighlightColour(kHighlight);
        item.setSelectionOverContent(c.overContent);
        item.setHighlightOverContent(c.overContent);
        ASSERT_TRUE(item.init(rm.getPictureManager(), rm.getFontManager(), false));
        UIA::Picture target;
        ASSERT_TRUE(target.setSize(4, 4, false));
        target.clear(kBackground);
        const GP::Rect rect(0, 0, 4, 4);
        item.startDraw(target, rect, rect, c.selected, c.highlighted);
        EXPECT_EQ(item.getState(), c.highlighted ? 2 : c.selected ? 1 : 0);
        EXPECT_EQ(target.getPixelUC(1, 1), c.before);
        // Stands for the owner's own drawing between the two calls. In the highlighted case with
        // one frame this draw must not cover the colour, so startDraw has to suspend the picture
        // mode; the draw mode check below makes sure that endDraw brings it back.
        item.PanelItem::draw(target, rect, 0, rect);
        item.endDraw(target, rect, rect);
        EXPECT_EQ(target.getPixelUC(1, 1), c.after);
        EXPECT_EQ(item.getDrawMode(), uint32_t(c.picture != 0 ? PanelItem::ePicture : PanelItem::eNone));
        EXPECT_EQ(item.getState(), 0);
        item.deInit(rm.getPictureManager(), rm.getFontManager());
    }
}

TEST_F(SelectableItemTest, StateFontsWhileDrawingAndInitWithoutManagers)
{
    SelectableTextPanelItem item;
    item.TextItem::getFontRef().assignID(1);
    item.getSelectedFontRef().assignID(2);
    // The item can be initialised again after this failure, without a deInit in between.
    EXPECT_FALSE(item.init(rm.getPictureManager(), nullptr, false));  // a font needs its manager
    ASSERT_TRUE(item.init(rm.getPictureManager(), rm.getFontManager(), false));
    Font* text = item.getFont();
    Font* selected = item.getSelectedFontRef().get();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(selected, nullptr);
    // Both font records have the same content, so only the separate IDs make these two objects.
    EXPECT_NE(text, selected);
    UIA::Picture target;
    ASSERT_TRUE(target.setSize(4, 4, false));
    const GP::Rect rect(0, 0, 4, 4);
    item.startDraw(target, rect, rect, true, false);
    EXPECT_EQ(item.getFont(), selected);
    item.endDraw(target, rect, rect);
    // The call order matters: the font of the previous state must be gone after endDraw, or the
    // selected font would still be returned here.
    item.startDraw(target, rect, rect, false, true);  // no highlighted font: the text font
    EXPECT_EQ(item.getFont(), text);
    item.endDraw(target, rect, rect);
    EXPECT_EQ(item.getFont(), text);
    item.deInit(rm.getPictureManager(), rm.getFontManager());

    SelectableTextPanelItem pictured;
    pictured.getPictureRef().assignID(9);
    pictured.TextItem::getFontRef().assignID(1);
    EXPECT_FALSE(pictured.init(nullptr, rm.getFontManager(), false));
    EXPECT_NE(pictured.getFont(), nullptr);  // the font is still acquired
    // A failed init may still hold a font, so deInit is needed after it as well, with the same
    // managers.
    pictured.deInit(nullptr, rm.getFontManager());
}

TEST(SelectableItemRecordTest, WritesBackByteForByteAndRefusesNewerVersions)
{
    SelectableTextPanelItem item;
    item.setDrawMode(PanelItem::eColour);
    item.setText("Row");
    item.getSelectedFontRef().assignID(3);
    item.getHighlightedFontRef().assignID(4);
    item.setSelectionColour(0x11223344);
    item.setHighlightColour(0x55667788);
    item.setHighlightOverContent(true);
    WriteStream out;
    ASSERT_TRUE(item.write(out));
    const Bytes bytes = out.bytes();
    // The part this class adds after its base records: version 1, the two font references as a 1
    // and an ID each, both colours and one byte per over-content flag, 30 bytes in all.
    const Bytes tail = Le().u32(1).u32(1).u32(3).u32(1).u32(4).u32(0x11223344).u32(0x55667788).u8(0).u8(1).b;
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - tail.size(), bytes.end()), tail);
    SelectableTextPanelItem back;
    ReadStream in(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getSelectedFontRef().getID(), 3u);
    WriteStream again;
    ASSERT_TRUE(back.write(again));
    EXPECT_EQ(again.bytes(), bytes);

    // Keeps the base part and replaces the 30 bytes with a bare version 2. The refusal is an
    // exception here, not a false result.
    Bytes newer(bytes.begin(), bytes.end() - tail.size());
    const Bytes v2 = Le().u32(2).b;
    newer.insert(newer.end(), v2.begin(), v2.end());
    SelectableTextPanelItem refused;
    ReadStream inNewer(newer);
    EXPECT_THROW(refused.read(inNewer), GP::Assertion::exception);

    // Version 0 has no fields after its number, so the read succeeds at the end of the data and
    // the font IDs stay 0.
    Bytes v0(bytes.begin(), bytes.end() - tail.size());
    const Bytes zero = Le().u32(0).b;
    v0.insert(v0.end(), zero.begin(), zero.end());
    SelectableTextPanelItem old;
    ReadStream inOld(v0);
    EXPECT_TRUE(old.read(inOld));
    EXPECT_EQ(old.getSelectedFontRef().getID(), 0u);
}

}  // namespace
}  // namespace ZT::TGK::TEST
