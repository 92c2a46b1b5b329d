// "ButtonMenu": the button pops its self-drawn menu up on the form manager's overlay, a press,
// drag and release chooses, the gesture is one edit, and its record.
#include <gtest/gtest.h>

#include "Assertion_GP.h"
#include "ButtonMenuControl_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "Keys_UIA.h"
#include "PopupMenuTestSupport.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Drives a "ButtonMenu" control through a real form and form manager. The fixture sends mouse
// events to the manager, not to the button, so routing between the form, its overlay and the menu
// takes part, and a listener keeps the ids and values in the order they arrive. The tests share
// one pattern: pressButton opens the menu, moves and frame ticks follow, and a release or Escape
// closes it. The record tests need no form: they compare written bytes with bytes assembled by
// hand and read older layouts back.
constexpr int kRow = 12;

struct ButtonListener : ControlListener {
    bool onControlEvent(uint32_t, uint32_t id, ControlEventData* data) override
    {
        // Each id is kept in arrival order, because the tests compare the whole sequence and not
        // just which notices came.
        ids.push_back(id);
        // The data is a SwitchValueEventData only for the value notice, so the cast has to stay
        // behind this check.
        if (id == kListenerValue)
            values.push_back(static_cast<SwitchValueEventData*>(data)->value);
        // False lets the walk over the listeners go on, so recording does not swallow a notice.
        return false;
    }
    std::vector<uint32_t> ids;
    std::vector<uint32_t> values;
};

class ButtonMenuTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        // The base class goes first: createObject finds no class by name until the toolkit has
        // been initialised.
        ToolkitTest::SetUp();
        resetMenuState();
        form.resize(GP::Point(200, 100));
        form.init();
        manager.addForm(&form, true);
        button = static_cast<ButtonMenuControl*>(Control::createObject("ButtonMenu"));
        ASSERT_NE(button, nullptr);
        // The menu turns up on the overlay form under this same id, so getControl(9) on the
        // overlay looks for the menu and on the form for the button.
        button->setID(9);
        button->setPosition(GP::Rect(20, 30, 80, 46));
        for (const char* text : {"Alpha", "Beta", "Gamma"})
            addTextEntry(button->getMenu(), text);
        // Only the third entry has a label that differs from its text, which lets a test tell
        // whether the button shows "G" or "Gamma".
        button->getMenu().getEntry(2)->label = "G";
        button->addEventListener(&listener);
        form.addControl(button);
    }
    void TearDown() override
    {
        // The listener comes off while the button is still in the form, since button is not used
        // after removeControl.
        button->removeEventListener(&listener);
        form.removeControl(9);
        EXPECT_FALSE(manager.getOverlayForm().isVisible());
        resetMenuState();
        EXPECT_EQ(PopupMenu::getMasterPopup(), nullptr);
        manager.removeForm(&form);
        ToolkitTest::TearDown();
    }
    bool send(uint32_t id, UIA::EventData* data) { return manager.sendEvent(id, data); }
    void pressButton()
    {
        // (25, 35) lies in the button's rectangle (20, 30)-(80, 46), five pixels in from its top
        // left corner.
        auto d = press(25, 35);
        send(UIA::kEventMouseButton, &d);
    }

    FormManager manager;
    Form form;
    ButtonMenuControl* button = nullptr;
    ButtonListener listener;
};

TEST_F(ButtonMenuTest, PopsUpAtTheButtonsTopLeftOrBelowIt)
{
    EXPECT_EQ(button->getClassName(), "ButtonMenu");
    struct Case {
        uint32_t location;
        GP::Point at;
    };
    // Locations 2 and 0 both put the menu's corner on the button's corner (20, 30). Location 1
    // puts it at the button's bottom edge, 46.
    for (const Case& c : {Case{2, {20, 30}}, Case{0, {20, 30}}, Case{1, {20, 46}}}) {
        button->setPopupLocation(c.location);
        pressButton();
        PopupMenu& menu = button->getMenu();
        ASSERT_TRUE(menu.isOpen()) << c.location;
        EXPECT_TRUE(menu.isShownOnOverlay());
        EXPECT_EQ(manager.getOverlayForm().getControl(9), &menu);
        EXPECT_EQ(GP::Point(menu.getPopupRect().left, menu.getPopupRect().top), c.at) << c.location;
        EXPECT_EQ(menu.getPopupTrigger(), 0u);
        UIA::KeyEventData escape;
        escape.key = UIA::kKeyEscape;
        // Escape goes straight to the button, which closes its open menu and answers true. No
        // entry was chosen, so the ids lack the 100001 that a choice adds.
        EXPECT_TRUE(button->onEvent(UIA::kEventKeyDown, &escape));
        EXPECT_FALSE(menu.isOpen());
        EXPECT_FALSE(manager.getOverlayForm().isVisible());
        EXPECT_EQ(listener.ids, (std::vector<uint32_t>{100101, 100004, 100005})) << c.location;
        // The listener lives as long as the fixture, so without clearing, the next location would
        // be compared with the ids of two rounds.
        listener.ids.clear();
        EXPECT_FALSE(button->onEvent(UIA::kEventKeyDown, &escape)) << "with the menu closed Escape is the switch's";
    }
}

TEST_F(ButtonMenuTest, PressDragAndReleaseOnAnEntryChoosesItInOneEdit)
{
    pressButton();
    PopupMenu& menu = button->getMenu();
    ASSERT_TRUE(menu.isOpen());
    // Off the menu, over the button: the menu takes the gesture over.
    auto over = moveTo(70, 40);
    EXPECT_TRUE(send(UIA::kEventMouseMove, &over));
    // The press began on the form, yet after this move the capture sits with the menu on the
    // overlay and the form holds none. Later moves and the release therefore reach the menu.
    EXPECT_EQ(manager.getOverlayForm().getCaptureControl(), &menu);
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    const GP::Point gamma = rowPoint(menu, 2, kRow);
    auto onGamma = moveTo(gamma.x, gamma.y);
    send(UIA::kEventMouseMove, &onGamma);
    EXPECT_EQ(menu.getHighlightedIndex(), 2);
    // Every release that is meant to count in these tests follows seven frame ticks. The opening
    // click's release, sent with no tick in between, leaves the menu open.
    for (int i = 0; i < 7; ++i)
        manager.onFrameTimer(nullptr);
    auto up = press(gamma.x, gamma.y, UIA::kMouseLeft, UIA::kMouseUp);
    EXPECT_TRUE(send(UIA::kEventMouseButton, &up));

    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(button->getValue(), 2u);
    // A single begin and end pair surrounds the choice, and the edit depth is back at 0 below, so
    // the whole gesture is one edit.
    EXPECT_EQ(listener.ids, (std::vector<uint32_t>{100101, 100004, 100001, 100005}));
    EXPECT_EQ(listener.values, (std::vector<uint32_t>{2}));
    EXPECT_EQ(button->getPanel().getText(), "G") << "the label stands for the text";
    EXPECT_EQ(button->getEditDepth(), 0u);
    EXPECT_EQ(manager.getOverlayForm().getControl(9), nullptr);
}

TEST_F(ButtonMenuTest, TheReleaseOfTheOpeningClickIsNoChoiceAndALaterOneOnAnEntryIs)
{
    pressButton();
    PopupMenu& menu = button->getMenu();
    auto up = press(25, 35, UIA::kMouseLeft, UIA::kMouseUp);
    EXPECT_TRUE(send(UIA::kEventMouseButton, &up)) << "the menu lies over the press and takes its release";
    EXPECT_TRUE(menu.isOpen());
    // The press outlives its own release: it stays active while the menu is open and ends only
    // with the choice further down.
    EXPECT_TRUE(button->isPressActive());
    const GP::Point beta = rowPoint(menu, 1, kRow);
    auto onBeta = moveTo(beta.x, beta.y);
    send(UIA::kEventMouseMove, &onBeta);
    for (int i = 0; i < 7; ++i)
        manager.onFrameTimer(nullptr);
    auto choose = press(beta.x, beta.y, UIA::kMouseLeft, UIA::kMouseUp);
    send(UIA::kEventMouseButton, &choose);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(button->getValue(), 1u);
    // This entry has no label of its own, so the button shows its text.
    EXPECT_EQ(button->getPanel().getText(), "Beta");
    EXPECT_FALSE(button->isPressActive());
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    EXPECT_EQ(listener.ids, (std::vector<uint32_t>{100101, 100004, 100001, 100005}));
}

TEST_F(ButtonMenuTest, AReleaseOutsideTheMenuClosesItAndEndsTheEdit)
{
    pressButton();
    auto away = moveTo(150, 90);
    send(UIA::kEventMouseMove, &away);
    for (int i = 0; i < 7; ++i)
        manager.onFrameTimer(nullptr);
    auto up = press(150, 90, UIA::kMouseLeft, UIA::kMouseUp);
    send(UIA::kEventMouseButton, &up);
    EXPECT_FALSE(button->getMenu().isOpen());
    // Without a choice the opening and closing notices still come in pairs, only 100001 is absent,
    // and the value stays at 0.
    EXPECT_EQ(listener.ids, (std::vector<uint32_t>{100101, 100004, 100005}));
    EXPECT_EQ(button->getValue(), 0u);
}

Bytes switchRecord()
{
    ButtonMenuControl b;
    WriteStream out;
    // The qualified call bypasses the button's own write, which gives just the leading switch part
    // of the record. A default button will do, as the tests change only what is stored after that
    // part.
    EXPECT_TRUE(b.SwitchControl::write(out));
    return out.bytes();
}

Bytes stringBytes(const std::string& s)
{
    // A string is a 32-bit length followed by its bytes, with no terminator: "Low" becomes 3, 'L',
    // 'o', 'w'.
    Le le;
    le.u32(uint32_t(s.size()));
    for (char c : s)
        le.u8(uint8_t(c));
    return le.b;
}

// The menu's record: an empty control rectangle on layer 7, then two entries.
Bytes menuRecord()
{
    // The first 7 is the control record's version and the second its layer; the 0 after the layer
    // is the length of an empty hint. A text entry starts with byte 0 and goes on with its text
    // and value 4, while a separator is the lone byte 1.
    return Le()
        .u32(7)
        .s32(0)
        .s32(0)
        .s32(0)
        .s32(0)
        .u8(1)
        .u32(0)
        .u32(7)
        .u32(0)
        .u32(1)
        .u32(2)
        .u8(0)
        .raw(stringBytes("Low"))
        .s32(4)
        .u8(1)
        .b;
}

TEST(ButtonMenuRecord, WritesVersionTwoWithTheFlagAndReadsOlderVersionsWithoutIt)
{
    ButtonMenuControl button;
    addTextEntry(button.getMenu(), "Low", 4);
    button.getMenu().getEntry(button.getMenu().addEntry())->separator = true;
    button.setShowSelectedText(false);
    WriteStream out;
    ASSERT_TRUE(button.write(out));
    EXPECT_EQ(out.bytes(), Le().raw(switchRecord()).u32(2).u8(0).raw(menuRecord()).b);

    struct Case {
        uint32_t version;
        Bytes flag;
        bool shows;
    };
    // Versions 0 and 1 have no flag byte and read as showing the text. In version 2 the byte
    // decides, and any nonzero value such as 7 counts as true.
    for (const Case& c : {Case{0, {}, true}, Case{1, {}, true}, Case{2, {0}, false}, Case{2, {7}, true}}) {
        ButtonMenuControl copy;
        ReadStream in(Le().raw(switchRecord()).u32(c.version).raw(c.flag).raw(menuRecord()).b);
        ASSERT_TRUE(copy.read(in)) << c.version;
        EXPECT_EQ(copy.getShowSelectedText(), c.shows) << c.version;
        ASSERT_EQ(copy.getMenu().getEntryCount(), 2u);
        EXPECT_EQ(copy.getMenu().getEntry(0)->text, "Low");
        EXPECT_EQ(copy.getMenu().getEntry(0)->value, 4);
        EXPECT_TRUE(copy.getMenu().getEntry(1)->separator);
        EXPECT_FALSE(copy.getToggle()) << "a press never flips the chosen index";
    }
}

TEST(ButtonMenuRecord, VersionThreeFailsTheAssertion)
{
    ButtonMenuControl button;
    // Everything after the version word follows the version 2 layout, so only the number 3 can
    // cause the failure.
    ReadStream in(Le().raw(switchRecord()).u32(3).u8(1).raw(menuRecord()).b);
    // The exception is caught by hand because its message is checked too, which EXPECT_THROW would
    // not allow.
    try {
        button.read(in);
        ADD_FAILURE() << "no assertion";
    } catch (const GP::Assertion::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid ButtonMenu control resource version!"), std::string::npos);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
