// "ButtonMenuControl2": the button pops its list-based menu up below itself, press, drag and
// release chooses, a submenu choice selects the first root entry, Escape, and its record.
#include <gtest/gtest.h>

#include "Assertion_GP.h"
#include "ButtonMenuControl2_TGK.h"
#include "MenuControlTestSupport.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Drives a button and its popup menu with mouse, key and timer input, and checks the button's
// record byte by byte. The fixture puts the button on the form, while the opened menu lives in the
// manager's overlay form, so a gesture may start in one form and end in the other. A listener
// collects notices, which the tests compare as menu paths, that is, entry indexes from the root
// down. The entry and record tests need no form and work on buttons of their own.
class ButtonMenu2Test : public MenuControlTest {
protected:
    void SetUp() override
    {
        MenuControlTest::SetUp();
        // Creating the button by class name also checks that the name is registered. The
        // static_cast does not verify the type, so the name has to match it.
        button = static_cast<ButtonMenuControl2*>(Control::createObject("ButtonMenuControl2"));
        ASSERT_NE(button, nullptr);
        button->setID(9);
        button->setPosition(GP::Rect(20, 30, 80, 46));
        button->setShowSelectedText(true);
        EasyPopupMenuControl& m = button->getMenu();
        m.addEntry(Path(), "Alpha", "", 1);
        m.addEntry(Path(), "Beta", "", 2);
        const Path more = m.addSubMenu(Path(), "More", 3);
        m.addEntry(more, "Deep", "", 4);
        // These are the notices whose paths the tests read back through pathsOf.
        buttonListener.pathIds = {kListenerValue, ButtonMenuControl2::kEventLevelCreated,
                                  ButtonMenuControl2::kEventLevelDestroyed};
        button->addEventListener(&buttonListener);
        form.addControl(button);
    }
    void TearDown() override
    {
        // The listener comes off while the button is still on the form; the button is then removed
        // by the ID given in SetUp and not used again.
        button->removeEventListener(&buttonListener);
        form.removeControl(9);
        EXPECT_FALSE(manager.getOverlayForm().isVisible());
        MenuControlTest::TearDown();
    }
    EasyPopupMenuControl& bmenu() { return button->getMenu(); }
    // Adds up the menu's position, the level's position inside the menu and the cell's corner,
    // then steps 2 right and 1 down to land inside the cell. The level must already be open, since
    // its pointer is used unchecked.
    GP::Point bRowPoint(int levelId, int row)
    {
        Level* l = bmenu().getLevel(levelId);
        const GP::Point lt = l->getCellLeftTop(row, 0);
        return GP::Point(bmenu().getPosition().left + l->getPosition().left + lt.x + 2,
                         bmenu().getPosition().top + l->getPosition().top + lt.y + 1);
    }

    ButtonMenuControl2* button = nullptr;
    PathListener buttonListener;
};

TEST_F(ButtonMenu2Test, PopsUpAtTheButtonsBottomLeftByDefaultAndEscapeClosesIt)
{
    EXPECT_EQ(button->getClassName(), "ButtonMenuControl2");
    // The button spans (20, 30) to (80, 46). Locations 2 and 1 both put the menu's corner at the
    // bottom left, (20, 46), and 0 puts it at the top left, (20, 30).
    const struct {
        uint32_t location;
        GP::Point at;
    } cases[] = {{2, {20, 46}}, {1, {20, 46}}, {0, {20, 30}}};
    for (const auto& c : cases) {
        button->setPopupLocation(c.location);
        mouse(GP::Point(25, 35), UIA::kMouseDown);
        ASSERT_TRUE(bmenu().isOpen()) << c.location;
        EXPECT_EQ(manager.getOverlayForm().getControl(9), &bmenu());
        EXPECT_EQ(GP::Point(bmenu().getPosition().left, bmenu().getPosition().top), c.at) << c.location;
        EXPECT_EQ(button->getValue(), 1u);
        EXPECT_TRUE(key(UIA::kKeyEscape));
        EXPECT_FALSE(bmenu().isOpen());
        EXPECT_EQ(button->getValue(), 0u);
        // Ends the press that opened the menu, so that the next round starts with a fresh one.
        mouse(GP::Point(25, 35), UIA::kMouseUp);
    }
    ASSERT_FALSE(buttonListener.notices.empty());
    EXPECT_EQ(buttonListener.notices[0].first, ButtonMenuControl2::kEventPopup);
    // Each of the three rounds opens and closes just the root level, whose path is empty, hence
    // three empty paths.
    EXPECT_EQ(buttonListener.pathsOf(ButtonMenuControl2::kEventLevelCreated), std::vector<Path>(3, Path()));
    EXPECT_EQ(buttonListener.pathsOf(ButtonMenuControl2::kEventLevelDestroyed), std::vector<Path>(3, Path()));
}

// Escape belongs to the open menu: it closes it, forgets the selected entry and is consumed.
// With the menu closed the key goes to the switch, which does not use it, and nothing changes.
TEST_F(ButtonMenu2Test, EscapeIsConsumedOnlyWhileTheMenuIsOpen)
{
    const struct {
        const char* name;
        bool open;
        bool consumed;
        bool keepsSelection;
    } cases[] = {{"open", true, true, false}, {"closed", false, false, true}};
    for (const auto& c : cases) {
        if (c.open) {
            // A press and release on the same spot of the button leaves the menu open, unlike a
            // release on an entry.
            mouse(GP::Point(25, 35), UIA::kMouseDown);
            mouse(GP::Point(25, 35), UIA::kMouseUp);
            ASSERT_TRUE(bmenu().isOpen()) << c.name;
        }
        button->setSelectedEntry(1);
        ASSERT_EQ(bmenu().getSelectedEntry(), button->getEntry(1)) << c.name;
        // Drops the notices from opening and selecting, so that the check below sees only what
        // Escape causes.
        buttonListener.notices.clear();
        UIA::KeyDownEventData d;
        d.key = UIA::kKeyEscape;
        EXPECT_EQ(button->onEvent(UIA::kEventKeyDown, &d), c.consumed) << c.name;
        EXPECT_FALSE(bmenu().isOpen()) << c.name;
        EXPECT_EQ(bmenu().getSelectedEntry(), c.keepsSelection ? button->getEntry(1) : nullptr) << c.name;
        EXPECT_EQ(button->getValue(), 0u) << c.name;
        // The text outlives the selection: after Escape on the open menu no entry is selected, yet
        // the button still reads "Beta".
        EXPECT_EQ(button->getPanel().getText(), "Beta") << c.name;
        EXPECT_TRUE(buttonListener.pathsOf(kListenerValue).empty()) << c.name;
    }
}

TEST_F(ButtonMenu2Test, PressDragAndReleaseOnAnEntryChoosesIt)
{
    mouse(GP::Point(25, 35), UIA::kMouseDown);
    ASSERT_TRUE(bmenu().isOpen());
    // Over the button: the menu takes the gesture over.
    EXPECT_TRUE(moveMouse(GP::Point(70, 40)));
    EXPECT_EQ(manager.getOverlayForm().getCaptureControl(), &bmenu());
    EXPECT_EQ(form.getCaptureControl(), nullptr);
    const GP::Point beta = bRowPoint(0, 1);
    moveMouse(GP::Point(beta.x + 6, beta.y));
    moveMouse(beta);
    EXPECT_EQ(bmenu().getLevel(0)->getHighlightedRow(), 1);
    EXPECT_TRUE(mouse(beta, UIA::kMouseUp));
    EXPECT_FALSE(bmenu().isOpen());
    // Beta is the second root entry, so its path is the single index 1.
    EXPECT_EQ(buttonListener.pathsOf(kListenerValue), (std::vector<Path>{Path{1}}));
    EXPECT_EQ(button->getPanel().getText(), "Beta");
    EXPECT_EQ(button->getValue(), 0u);
    EXPECT_EQ(form.getCaptureControl(), nullptr);
}

TEST_F(ButtonMenu2Test, ASubmenuChoiceSelectsTheFirstRootEntry)
{
    mouse(GP::Point(25, 35), UIA::kMouseDown);
    mouse(GP::Point(25, 35), UIA::kMouseUp);
    ASSERT_TRUE(bmenu().isOpen());
    bmenu().getLevel(0)->chooseRow(2);
    // The submenu's level is expected only after a timer tick, so level 1 must not be used before
    // it.
    tick(1);
    ASSERT_EQ(bmenu().getOpenLevels(), 2);
    bmenu().getLevel(1)->chooseRow(0);
    EXPECT_FALSE(bmenu().isOpen());
    // Index 2 is "More" and index 0 below it is "Deep". The button's text falls back to "Alpha",
    // so the real choice can be read only from this path.
    EXPECT_EQ(button->getLastChosenPath(), (Path{2, 0}));
    EXPECT_EQ(button->getPanel().getText(), "Alpha");
}

TEST(ButtonMenu2Entries, CheckBoxesGoInAtAPositionOrAtTheEndAndSelectedTextSkipsSubmenus)
{
    ButtonMenuControl2 button;
    button.setShowSelectedText(true);
    button.getMenu().addEntry(Path(), "One", "", 1);
    button.getMenu().addSubMenu(Path(), "Sub", 2);
    // Position 0 pushes "One" to 1 and "Sub" to 2; position 99 is past the end, so "Last" is
    // appended as entry 3.
    button.addCheckboxEntry("x", true, 0, 7);
    button.addCheckboxEntry("Last", false, 99, 8);
    const auto text = [&](int i) { return static_cast<DETAIL::CommonMenuEntry*>(button.getEntry(i))->m_text; };
    ASSERT_EQ(button.getMenu().getNumEntries(Path()), 4);
    EXPECT_EQ(text(0), "x    ");
    EXPECT_TRUE(static_cast<DETAIL::CheckboxMenuEntry*>(button.getEntry(0))->m_bChecked);
    EXPECT_EQ(text(1), "One");
    EXPECT_EQ(text(3), "Last");
    EXPECT_EQ(button.getEntry(-1), nullptr);
    button.setSelectedEntry(1);
    EXPECT_EQ(button.getPanel().getText(), "One");
    button.setSelectedEntry(2);
    EXPECT_EQ(button.getMenu().getSelectedEntry(), button.getEntry(2));
    EXPECT_EQ(button.getPanel().getText(), "One") << "a submenu entry never becomes the button's text";
    // There are four entries, so index 9 matches none and clears the selection instead of keeping
    // the old one.
    button.setSelectedEntry(9);
    EXPECT_EQ(button.getMenu().getSelectedEntry(), nullptr);
}

// A string is stored as a 32-bit byte count and then its bytes, with no terminator: "Low" is 3,
// then three bytes.
Bytes stringBytes(const std::string& s)
{
    Le le;
    le.u32(uint32_t(s.size()));
    for (char c : s)
        le.u8(uint8_t(c));
    return le.b;
}

// The qualified call writes only the SwitchControl part of a default button. The expected records
// therefore fit only buttons whose switch settings are left at their defaults.
Bytes switchRecord()
{
    ButtonMenuControl2 b;
    WriteStream out;
    EXPECT_TRUE(b.SwitchControl::write(out));
    return out.bytes();
}

// Likewise only the menu's Control part, without its entries.
Bytes menuControlRecord()
{
    EasyPopupMenuControl m;
    WriteStream out;
    EXPECT_TRUE(m.Control::write(out));
    return out.bytes();
}

// List version, then "Low" = 4 and a separator.
Bytes entries(uint32_t listVersion = 1)
{
    // The 2 is the entry count. Each entry begins with a kind byte: 0 is followed by text and
    // value, 1 is a separator with nothing after it.
    return Le().u32(listVersion).u32(2).u8(0).raw(stringBytes("Low")).s32(4).u8(1).b;
}

TEST(ButtonMenu2Record, WritesVersionTwoAndReadsAnyVersionWithTheFlagFromTwo)
{
    ButtonMenuControl2 button;
    button.getMenu().addEntry(Path(), "Low", "", 4);
    button.getMenu().appendEntry(Path(), new DETAIL::SeparatorMenuEntry());
    button.setShowSelectedText(true);
    WriteStream out;
    ASSERT_TRUE(button.write(out));
    EXPECT_EQ(out.bytes(), Le().raw(switchRecord()).u32(2).u8(1).raw(menuControlRecord()).raw(entries()).b);

    // Versions 0 and 1 carry no flag byte and read as false. From 2 on the byte is present and any
    // nonzero value counts, as the 3 shows; 9 is read like 2.
    const struct {
        uint32_t version;
        Bytes flag;
        uint32_t listVersion;
        bool shows;
    } cases[] = {{0, {}, 0, false}, {1, {}, 1, false}, {2, {0}, 1, false}, {2, {3}, 0, true}, {9, {1}, 1, true}};
    for (const auto& c : cases) {
        ButtonMenuControl2 copy;
        // Reading must replace the existing entries: with "stale" kept, the count below would be
        // 3.
        copy.getMenu().addEntry(Path(), "stale", "", 0);
        ReadStream in(Le().raw(switchRecord()).u32(c.version).raw(c.flag).raw(menuControlRecord())
                          .raw(entries(c.listVersion)).b);
        ASSERT_TRUE(copy.read(in)) << c.version;
        EXPECT_EQ(copy.getShowSelectedText(), c.shows) << c.version;
        ASSERT_EQ(copy.getMenu().getNumEntries(Path()), 2);
        const auto* low = dynamic_cast<DETAIL::CommonMenuEntry*>(copy.getEntry(0));
        ASSERT_NE(low, nullptr);
        EXPECT_EQ(low->m_text, "Low");
        EXPECT_EQ(low->getIntValue(), 4);
        EXPECT_EQ(copy.getEntry(1)->getMenuEntryType(), DETAIL::MenuEntry::eSeparator);
        EXPECT_EQ(copy.getEntry(2), nullptr);
        EXPECT_EQ(copy.getMenu().getSelectedEntry(), copy.getEntry(0));
    }
}

TEST(ButtonMenu2Record, ShortRecordsKeepWhatArrivedAndListVersionTwoFails)
{
    ButtonMenuControl2 button;
    // Four billion entries announced, one there.
    ReadStream in(Le().raw(switchRecord()).u32(2).u8(0).raw(menuControlRecord()).u32(1).u32(0xFFFFFFFF).u8(0)
                      .raw(stringBytes("One")).s32(1).u8(0).b);
    // The data ends right after the kind byte of a second entry. The read fails, but the complete
    // "One" stays and the unfinished entry is not added.
    EXPECT_FALSE(button.read(in));
    EXPECT_EQ(button.getMenu().getNumEntries(Path()), 1);

    ButtonMenuControl2 other;
    ReadStream bad(Le().raw(switchRecord()).u32(2).u8(0).raw(menuControlRecord()).raw(entries(2)).b);
    try {
        // An unknown list version throws instead of returning false, so the next line is reached
        // only if the assertion is missing.
        other.read(bad);
        ADD_FAILURE() << "no assertion";
    } catch (const GP::Assertion::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid PopupMenu control resource version!"), std::string::npos);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
