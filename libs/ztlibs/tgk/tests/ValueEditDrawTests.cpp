// Drawing the value field with real resources: the panel and the value's text while idle, the
// disabled frame, and the typed text with its selection, scrolling and blinking cursor.
#include <gtest/gtest.h>

#include "Form_TGK.h"
#include "Keys_UIA.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// The colour must differ from black ink, from the white selection and from the zero that
// drawInto() clears to, since the pixel tests below tell these apart by exact comparison.
constexpr uint32_t kPanelColour = 0xFF336699;

class ValueEditDrawTest : public ResourceTest {
protected:
    // Picture 9: 2 frames of 40 x 20, frame k filled with colour k + 1; font 1: DejaVu Sans,
    // 10 pixels, black text on a white selection.
    void SetUp() override
    {
        ResourceTest::SetUp();
        Props props;
        props.frames = 2;
        add("PM  ", 1, tableRecord(3, {{9, propsRecord(props)}}));
        // Rows 0 to 19 get 0xFF000001 and rows 20 to 39 get 0xFF000002, so one pixel is enough to
        // tell which frame was drawn.
        add("XTGA", 9, tgaFile(40, 40, [](int, int y) { return 0xFF000000u | uint32_t(y / 20 + 1); }));
        addDejaVu(1);
        add("FNT ", 1, FontRecord{}.bytes());
        add("FM  ", 1, tableRecord(3, {}));
        install();
        // A failure here skips the test body, but googletest still runs TearDown().
        ASSERT_TRUE(rm.init(1, 1));
        form.setResourceManager(&rm);
        field.setPosition(GP::Rect(0, 0, 40, 14));
        field.setEnable(true);
        field.getPanel().setDrawMode(DETAIL::PanelItem::eColour);
        field.getPanel().setColour(kPanelColour);
        field.getPanel().getFontRef().assignID(1);
        // High enough that the 123456789 set by the scrolling test is not clamped.
        field.setMaximum(Value(1e9f));
    }
    void TearDown() override
    {
        // The field lets go before the resource manager that supplies its font and picture is shut
        // down.
        field.onDestroy();
        rm.deInit();
        ResourceTest::TearDown();
    }
    // Draws the field into the test's picture and returns it.
    const UIA::Picture& draw() { return drawInto(m_target); }
    // The picture is as large as the field's initial rectangle and starts at zero, so a pixel left
    // unpainted counts neither as white nor as ink. The result refers to the target itself: a
    // later draw() overwrites what an earlier one returned.
    const UIA::Picture& drawInto(UIA::Picture& target)
    {
        EXPECT_TRUE(target.setSize(40, 14, false));
        target.clear(0);
        field.onDraw(target);
        return target;
    }
    static int count(const UIA::Picture& p, bool (*match)(uint32_t))
    {
        int n = 0;
        for (int y = 0; y < p.getHeight(); ++y)
            for (int x = 0; x < p.getWidth(); ++x)
                n += match(p.getPixelUC(x, y)) ? 1 : 0;
        return n;
    }
    static bool isWhite(uint32_t c) { return c == 0xFFFFFFFFu; }
    // Anything other than panel, pure white or unpainted counts, so a blended edge of a glyph is
    // ink too.
    static bool isInk(uint32_t c) { return c != kPanelColour && c != 0xFFFFFFFFu && c != 0; }
    bool key(uint32_t code)
    {
        UIA::KeyDownEventData d;
        d.key = code;
        return field.onEvent(UIA::kEventKeyDown, &d);
    }

    ResourceManager rm;
    Form form;
    ValueEditControl field;
    UIA::Picture m_target;
};

TEST_F(ValueEditDrawTest, IdleFieldShowsThePanelAndTheValueInsideTheBorders)
{
    // Initialisation is left to each test because the panel must be configured first; the font
    // assigned by id in SetUp() is available as a pointer after this call.
    field.onInit(&form);
    ASSERT_NE(field.getPanel().getFont(), nullptr);
    field.setValue(Value(0.5f), false, 0, nullptr, true);
    const UIA::Picture& p = draw();
    // Opposite corners keep the panel colour, which shows that the text stays off the edges; the
    // absence of white further down shows that an idle field draws no selection.
    EXPECT_EQ(p.getPixelUC(0, 0), kPanelColour);
    EXPECT_EQ(p.getPixelUC(39, 13), kPanelColour);
    EXPECT_GT(count(p, isInk), 0);
    EXPECT_EQ(count(p, isWhite), 0);
    EXPECT_FALSE(field.isTransparent());
    field.setValue(Value(0.0f), false, 0, nullptr, true);
    field.setHideZero(true);
    // Zero is set again after the flag changes, so the check does not rely on setHideZero()
    // refreshing the text by itself.
    field.setValue(Value(0.0f), false, 0, nullptr, true);
    EXPECT_EQ(count(draw(), isInk), 0);
}

TEST_F(ValueEditDrawTest, DisabledFieldWithDisabledFrameShowsTheLastFrame)
{
    field.getPanel().setDrawMode(DETAIL::PanelItem::ePicture);
    field.getPanel().getPictureRef().assignID(9);
    field.setDisabledFrame(true);
    field.onInit(&form);
    // The size comes from one frame, not from the whole 40 x 40 picture: the height grows from 14
    // to 20.
    field.adjustSize();
    EXPECT_EQ(field.getPosition(), GP::Rect(0, 0, 40, 20));
    EXPECT_EQ(draw().getPixelUC(1, 1), 0xFF000001u);
    // Cleared first, so that the bits found after setEnable(false) must come from that call.
    field.resetInvalidAspects();
    field.setEnable(false);
    EXPECT_NE(field.getInvalidAspects(), 0u);
    EXPECT_EQ(draw().getPixelUC(1, 1), 0xFF000002u);
    // The field is still disabled here; without the flag it falls back to the first frame.
    field.setDisabledFrame(false);
    EXPECT_EQ(draw().getPixelUC(1, 1), 0xFF000001u);
}

TEST_F(ValueEditDrawTest, TypingDrawsTheSelectionAndKeepsTheCursorInView)
{
    field.onInit(&form);
    field.setValue(Value(0.5f), false, 0, nullptr, true);
    ASSERT_TRUE(field.startEditMode(GP::Point(1, 1)));
    EXPECT_GT(count(draw(), isWhite), 0);  // the whole text selected
    // End drops the selection, so the white background has to vanish with it.
    key(UIA::kKeyEnd);
    EXPECT_EQ(count(draw(), isWhite), 0);

    UIA::TextEventData typed;
    typed.text = "123456789012345";
    field.onEvent(UIA::kEventText, &typed);
    // Each reading of the scroll position follows a draw; keep that order when adding checks.
    draw();
    EXPECT_GT(field.getFirstVisible(), 0);
    key(UIA::kKeyHome);
    draw();
    EXPECT_EQ(field.getFirstVisible(), 0);

    // The blink shows and hides the cursor; nothing else changes.
    UIA::TimerEventData tick;
    field.onEvent(UIA::kEventTimer, &tick);
    // Makes sure the first picture really has the cursor, as otherwise the comparison could pass
    // with the two roles swapped.
    ASSERT_TRUE(field.isCursorShown());
    // Two separate pictures are needed because draw() would reuse m_target and leave nothing to
    // compare.
    UIA::Picture shown;
    drawInto(shown);
    field.onEvent(UIA::kEventTimer, &tick);
    UIA::Picture hidden;
    drawInto(hidden);
    int differing = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 40; ++x)
            differing += shown.getPixelUC(x, y) != hidden.getPixelUC(x, y) ? 1 : 0;
    EXPECT_GT(differing, 0);
    // A cursor one pixel wide over the full height of 14 rows changes at most 14 pixels.
    EXPECT_LE(differing, 14);  // one column at most
}

TEST_F(ValueEditDrawTest, ClickLeftOfAScrolledFieldStepsBackOneCharacter)
{
    field.onInit(&form);
    field.setClickToEdit(true);
    // With dragging off, a press places the cursor instead of starting a drag.
    field.setSliderMode(ValueEditControl::eNoDrag);
    field.setValue(Value(123456789.0f), false, 0, nullptr, true);
    ASSERT_TRUE(field.startEditMode(GP::Point(1, 1)));
    UIA::TextEventData typed;
    typed.text = "123456789012345";
    field.onEvent(UIA::kEventText, &typed);
    draw();
    const int32_t first = field.getFirstVisible();
    ASSERT_GT(first, 0);
    UIA::MouseButtonEventData click;
    // The event goes straight to the field, so a point left of its rectangle arrives unfiltered.
    // It puts the cursor one character before the first visible one, which is how a user can
    // select back into the hidden part.
    click.point = UIA::Point32{-5, 5};
    click.state = UIA::kMouseDown;
    field.onEvent(UIA::kEventMouseButton, &click);
    EXPECT_EQ(field.getCursor(), first - 1);
    // The release ends the selecting that the press began, and Escape then cancels the entry, so
    // teardown meets an idle field.
    click.state = UIA::kMouseUp;
    field.onEvent(UIA::kEventMouseButton, &click);
    key(UIA::kKeyEscape);
}

}  // namespace
}  // namespace ZT::TGK::TEST
