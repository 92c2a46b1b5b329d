// The object box: words, matching and ranking over a provider, and the field with its
// drop-down on a form manager's overlay (keys, Escape and Return, mouse releases, placing
// above the field, widening a cut list by its scroll bar).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuControlTestSupport.h"
#include "ObjectBoxControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Checks ObjectBoxControl at two levels. The plain tests build a box on the stack, give it a
// provider or list, then call updateSelectionIndex() themselves before they read the matches and
// the selection. The ObjectBoxTest fixture puts a box on a form instead, sends it text, keys and
// mouse events, and compares the box, its drop-down and the ids its listener recorded. Two kinds
// of index must be kept apart: getSelection() is a position within getMatches(), while
// getSelectedItem() is an index into the provider.
struct PrioProvider : ObjectProvider {
    const std::string& getStringItemAt(unsigned int i) const override { return items.at(i); }
    unsigned int getStringItemCount() const override { return unsigned(items.size()); }
    bool areStringItemsSorted() const override { return false; }
    int getItemGroupPrioAt(unsigned int i) const override { return prios.at(i); }
    std::vector<std::string> items;
    std::vector<int> prios;
};

// A negative selected item becomes "-", so the case tables can expect "nothing selected" in the
// same column as an item's text.
std::string selectedText(const ObjectBoxControl& box, const ObjectProvider& p)
{
    return box.getSelectedItem() < 0 ? "-" : p.getStringItemAt(unsigned(box.getSelectedItem()));
}

// Keeps the order of getMatches(), so comparing the result checks the ranking as well as which
// items matched.
std::vector<std::string> matchTexts(const ObjectBoxControl& box, const ObjectProvider& p)
{
    std::vector<std::string> out;
    for (unsigned i : box.getMatches())
        out.push_back(p.getStringItemAt(i));
    return out;
}

TEST(ObjectBoxWordsTest, QuotesMakeOneWordAndAnUnclosedQuoteIsDropped)
{
    using W = std::vector<std::string>;
    // A quote also separates words: in "x'a b'y" the opening quote ends x and the closing one lets
    // y start anew, which gives three words. An empty pair of quotes adds no empty word, and in
    // "alpha 'be" the text after the lone quote is lost.
    const struct {
        const char* text;
        W words;
    } cases[] = {
        {"alpha beta", W{"alpha", "beta"}},   {"  alpha   ", W{"alpha"}},
        {"'alpha beta'", W{"alpha beta"}},    {"\"a b\"", W{"a b"}},
        {"alpha 'be", W{"alpha"}},            {"x'a b'y", W{"x", "a b", "y"}},
        {"''", W{}},                          {"", W{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectBoxControl::splitWords(c.text), c.words) << c.text;
}

TEST(ObjectBoxMatchTest, PrefixSubstringAndMultiWordMatching)
{
    const std::vector<std::string> items{"Alpha", "alpha beta", "Beta"};
    ObjectProviderWithList<std::vector<std::string>> provider(&items);
    using T = std::vector<std::string>;
    // With substring matching on, a single letter still matches only at the start: "b" finds Beta
    // but not "alpha beta", and "e" finds nothing, while "et" is found inside both. Several words
    // match in either order, so "beta alpha" finds "alpha beta". The unclosed quote in "alpha 'be"
    // leaves only the word alpha, hence two matches.
    const struct {
        const char* text;
        bool substring;
        const char* selected;
        T matches;
    } cases[] = {
        {"al", false, "Alpha", T{"Alpha", "alpha beta"}},
        {"alpha", false, "Alpha", T{"Alpha", "alpha beta"}},
        {"ALPHA B", false, "alpha beta", T{"alpha beta"}},
        {"et", false, "-", T{}},
        {"et", true, "alpha beta", T{"alpha beta", "Beta"}},
        {"e", true, "-", T{}},
        {"b", true, "Beta", T{"Beta"}},
        {"beta alpha", false, "alpha beta", T{"alpha beta"}},
        {"'alpha beta'", false, "alpha beta", T{"alpha beta"}},
        {"alpha 'be", false, "Alpha", T{"Alpha", "alpha beta"}},
        {"", false, "-", T{}},
    };
    // Each row gets a new box, so no matches or selection carry over from the row before.
    for (const auto& c : cases) {
        ObjectBoxControl box;
        box.setProvider(&provider);
        box.setSubstringMatching(c.substring);
        box.setText(c.text);
        box.updateSelectionIndex();
        EXPECT_EQ(selectedText(box, provider), c.selected) << c.text << " substring " << c.substring;
        EXPECT_EQ(matchTexts(box, provider), c.matches) << c.text << " substring " << c.substring;
    }
}

TEST(ObjectBoxMatchTest, NonAsciiTextsMatchByCodePointsAndSortCaseInsensitively)
{
    // The literals are split after the accented letter because a hex escape takes in every hex
    // digit that follows it, and the c of "clair" is one. No split is needed before the t of the
    // last item.
    const std::vector<std::string> items{"\xC3\x89" "clair", "zeta", "\xC3\xA9" "clat", "Eclipse", "b\xC3\xA9ta"};
    ObjectProviderWithList<std::vector<std::string>> provider(&items);
    using T = std::vector<std::string>;
    // The first row types the small accented letter and finds the capital one too. "ECL" finds
    // only Eclipse, so an accented letter does not count as its plain form. The last row is three
    // bytes but two letters, and is found inside an item.
    const struct {
        const char* text;
        T matches;
    } cases[] = {
        {"\xC3\xA9" "cl", T{"\xC3\x89" "clair", "\xC3\xA9" "clat"}},
        {"ECL", T{"Eclipse"}},
        {"\xC3\x89T", T{"b\xC3\xA9ta"}},
    };
    for (const auto& c : cases) {
        ObjectBoxControl box;
        box.setProvider(&provider);
        box.setSubstringMatching(true);
        box.setText(c.text);
        box.updateSelectionIndex();
        EXPECT_EQ(matchTexts(box, provider), c.matches) << c.text;
    }
}

TEST(ObjectBoxMatchTest, GroupPrioritiesRankPrefixMatchesBeforeTheAlphabet)
{
    // The smaller priority wins, so {2, 1} selects Bz against the alphabet. Equal priorities fall
    // back to the alphabet, and so does a pair with a negative one: if -1 were compared as a
    // number, {2, -1} would select Bz.
    const struct {
        int first, second;
        const char* selected;
    } cases[] = {{2, 1, "Bz"}, {1, 2, "Ba"}, {-1, 1, "Ba"}, {2, -1, "Ba"}, {3, 3, "Ba"}};
    for (const auto& c : cases) {
        PrioProvider provider;
        provider.items = {"Ba", "Bz", "Other"};
        // "Other" has the smallest priority that is not negative, but it does not match "b", so
        // its priority must not bring it into the selection.
        provider.prios = {c.first, c.second, 0};
        ObjectBoxControl box;
        box.setProvider(&provider);
        box.setText("b");
        box.updateSelectionIndex();
        EXPECT_EQ(selectedText(box, provider), c.selected) << c.first << "," << c.second;
    }
}

TEST(ObjectBoxMatchTest, ForcedListIsShownOnceWithTheFirstSelected)
{
    const std::vector<std::string> items{"Alpha", "alpha beta", "Beta"};
    ObjectBoxControl box;
    box.setList(&items, true);
    // Index 7 lies past the three items and is dropped. The remaining 2 and 0 keep the given order
    // instead of being sorted.
    box.setForcedList({2, 0, 7});
    box.updateSelectionIndex();
    EXPECT_TRUE(box.isForcedListShown());
    EXPECT_EQ(box.getMatches(), (std::vector<unsigned>{2, 0}));
    EXPECT_EQ(box.getSelection(), 0);
    // The first update used up the forced list. This one matches by text again, and the text is
    // empty, so nothing is left.
    box.updateSelectionIndex();
    EXPECT_FALSE(box.isForcedListShown());
    EXPECT_TRUE(box.getMatches().empty());
    // Without a provider nothing matches.
    ObjectBoxControl bare;
    bare.setText("a");
    bare.updateSelectionIndex();
    EXPECT_EQ(bare.getSelection(), -1);
}

class ObjectBoxTest : public MenuControlTest {
protected:
    void SetUp() override
    {
        MenuControlTest::SetUp();
        box = static_cast<ObjectBoxControl*>(Control::createObject("ObjectBoxControl"));
        ASSERT_NE(box, nullptr);
        // TearDown takes the box off the form by this ID, so the two numbers must stay equal.
        box->setID(12);
        box->setPosition(GP::Rect(10, 20, 110, 36));
        box->setList(&items, false);
        box->addEventListener(&boxListener);
        form.addControl(box);
    }
    void TearDown() override
    {
        // The listener is detached while the box pointer is still valid; after removeControl() the
        // pointer is not used again.
        box->removeEventListener(&boxListener);
        form.removeControl(12);
        // Some tests end with the drop-down still open, so this also checks that removing the box
        // takes its list off the overlay.
        EXPECT_FALSE(manager.getOverlayForm().isVisible());
        MenuControlTest::TearDown();
    }
    // Starts an edit only when the box is idle, so later calls add to the same text: "al", then
    // "p", then "i" gives "alpi". The start point lies 2 pixels inside the field's right and top
    // edges.
    void type(const std::string& text)
    {
        if (box->getEditState() == TextEditControl::eIdle)
            box->startEditMode(GP::Point(box->getPosition().right - 2, box->getPosition().top + 2));
        UIA::TextEventData d;
        d.text = text;
        box->onEvent(UIA::kEventText, &d);
    }
    // Goes through the form manager, unlike type(), which hands its text straight to the box. The
    // key therefore takes the manager's own route while the drop-down is open on the overlay.
    bool boxKey(uint32_t code)
    {
        UIA::KeyDownEventData d;
        d.key = code;
        return manager.sendEvent(UIA::kEventKeyDown, &d);
    }
    // Counts the value notices since ids was last cleared; each comparison adds 0 or 1. Tests that
    // loop over cases clear ids first, so that earlier rows do not count.
    size_t valueNotices() const
    {
        size_t n = 0;
        for (uint32_t id : boxListener.ids)
            n += id == kListenerValue;
        return n;
    }
    struct IdListener : ControlListener {
        bool onControlEvent(uint32_t, uint32_t id, ControlEventData*) override
        {
            ids.push_back(id);
            return false;
        }
        std::vector<uint32_t> ids;
    };

    // "alpine" is stored last but ranks third for "al", so row 2 of the drop-down is item 4 here.
    // A mix-up of row and item index would therefore show.
    std::vector<std::string> items{"Alpha", "alpha beta", "Beta", "Gamma", "alpine"};
    ObjectBoxControl* box = nullptr;
    IdListener boxListener;
};

TEST_F(ObjectBoxTest, TypingOpensTheDropDownBelowAndUpDownStopAtTheEnds)
{
    type("al");
    ObjectBoxControl::tDropDown& drop = box->getDropDown();
    ASSERT_TRUE(drop.isOpen());
    // Left and top are the field's left edge and its bottom, 10 and 36, so the list hangs directly
    // under the field.
    EXPECT_EQ(drop.getPosition().left, 10);
    EXPECT_EQ(drop.getPosition().top, 36);
    EXPECT_EQ(drop.getNumEntries({}), 3);  // Alpha, alpha beta, alpine
    EXPECT_EQ(box->getSelection(), 0);
    EXPECT_EQ(drop.getLevel(0)->getHighlightedRow(), 0);
    // Up on row 0 and Down on row 2 change nothing: the selection does not wrap round. The
    // highlighted row has to follow the selection at every step.
    const struct {
        uint32_t key;
        int selection;
    } steps[] = {{UIA::kKeyUp, 0}, {UIA::kKeyDown, 1}, {UIA::kKeyDown, 2}, {UIA::kKeyDown, 2}, {UIA::kKeyUp, 1}};
    for (const auto& s : steps) {
        EXPECT_TRUE(boxKey(s.key));
        EXPECT_EQ(box->getSelection(), s.selection);
        EXPECT_EQ(drop.getLevel(0)->getHighlightedRow(), s.selection);
    }
    EXPECT_EQ(items[size_t(box->getSelectedItem())], "alpha beta");
    // More typing narrows the list.
    type("p");
    // All three items also start with "alp"; only the next letter leaves "alpine" alone.
    EXPECT_EQ(drop.getNumEntries({}), 3);
    type("i");
    EXPECT_EQ(drop.getNumEntries({}), 1);
    EXPECT_EQ(box->getText(), "alpi");
}

TEST_F(ObjectBoxTest, EscapeKeepsTheTextSilentlyAndReturnSendsIt)
{
    type("be");
    ASSERT_TRUE(box->getDropDown().isOpen());
    EXPECT_TRUE(boxKey(UIA::kKeyEscape));
    EXPECT_EQ(box->getText(), "be");
    EXPECT_EQ(box->getEditState(), TextEditControl::eIdle);
    EXPECT_FALSE(box->getDropDown().isOpen());
    // Leaving with Escape keeps the typed text but sends no value notice, which is what sets it
    // apart from Return below.
    EXPECT_EQ(valueNotices(), 0u);

    // A new edit starts with the whole text selected: typing replaces it.
    type("bet");
    EXPECT_EQ(box->getText(), "bet");
    ASSERT_TRUE(box->getDropDown().isOpen());
    EXPECT_TRUE(boxKey(UIA::kKeyReturn));
    // Return does not complete the text: "bet" stays as typed, although the selected item is
    // "Beta".
    EXPECT_EQ(box->getText(), "bet");
    EXPECT_FALSE(box->getDropDown().isOpen());
    EXPECT_EQ(valueNotices(), 1u);
    EXPECT_EQ(items[size_t(box->getSelectedItem())], "Beta");
}

TEST_F(ObjectBoxTest, ChoosingAnEntryTakesItsItemAndEndsTheEdit)
{
    type("a");
    ObjectBoxControl::tDropDown& drop = box->getDropDown();
    ASSERT_TRUE(drop.isOpen());
    drop.getLevel(0)->chooseRow(2);
    EXPECT_FALSE(drop.isOpen());
    // Choosing a row also empties the drop-down's entries, not only hides them.
    EXPECT_EQ(drop.getNumEntries({}), 0);
    EXPECT_EQ(items[size_t(box->getSelectedItem())], "alpine");
    EXPECT_EQ(valueNotices(), 1u);
}

TEST_F(ObjectBoxTest, FocusLossWaitsWhileTheDropDownIsOpenAndOtherwiseKeepsTheText)
{
    type("ga");
    ASSERT_TRUE(box->getDropDown().isOpen());
    // The same call is made twice. With the drop-down open the edit must survive it, as the list
    // would otherwise vanish when it takes the focus; once the list is closed, the call ends the
    // edit and sends no notice.
    box->onReleaseKeyFocus();
    EXPECT_NE(box->getEditState(), TextEditControl::eIdle) << "the focus went to the drop-down";
    box->getDropDown().close();
    box->onReleaseKeyFocus();
    EXPECT_EQ(box->getEditState(), TextEditControl::eIdle);
    EXPECT_EQ(box->getText(), "ga");
    EXPECT_EQ(valueNotices(), 0u);
}

TEST_F(ObjectBoxTest, TheDropDownOpensAboveWhenThereIsMoreRoomThere)
{
    // The field now leaves 14 pixels below it in the 200-pixel window and 170 above it.
    box->setPosition(GP::Rect(10, 170, 110, 186));
    type("a");
    ObjectBoxControl::tDropDown& drop = box->getDropDown();
    ASSERT_TRUE(drop.isOpen());
    const int h = drop.getLevel(0)->getPosition().bottom - drop.getLevel(0)->getPosition().top;
    // Guards the setup: a list of 14 pixels or less would fit under the field, and the test would
    // prove nothing about opening above.
    ASSERT_GT(h, 200 - 186);
    EXPECT_EQ(drop.getPosition().bottom, 170);
    EXPECT_EQ(drop.getPosition().top, 170 - h);
    boxKey(UIA::kKeyEscape);
}

// Releasing the mouse in the drop-down takes the highlighted match (the selection until the
// pointer hovers another row) and ends the edit with 100001; elsewhere it takes nothing.
TEST_F(ObjectBoxTest, AReleaseInTheDropDownTakesTheHighlightedMatch)
{
    // The highlighted row decides, not the row under the release. In the first case the release is
    // over row 2 but row 0 is still highlighted, so Alpha is taken; in the third, row 1 is taken
    // although the button comes up over row 2.
    const struct {
        const char* name;
        int hoverRow;      // -1: the pointer rests where the release happens
        int releaseRow;    // -1: below the drop-down, on the form
        const char* taken; // "-": nothing taken, the drop-down stays open
    } cases[] = {
        {"resting pointer: the selection", -1, 2, "Alpha"},
        {"hovered row", 2, 2, "alpine"},
        {"hovered row, released over another", 1, 2, "alpha beta"},
        {"released outside", -1, -1, "-"},
    };
    for (const auto& c : cases) {
        box->setText("");
        type("al");
        ObjectBoxControl::tDropDown& drop = box->getDropDown();
        ASSERT_TRUE(drop.isOpen()) << c.name;
        // Cell positions are relative to the level, and the level's to the drop-down, so both
        // offsets are added to reach a window point. The extra 2 and 1 pixels put it inside the
        // cell instead of on its corner.
        const auto rowPoint = [&drop](int row) {
            Level* l = drop.getLevel(0);
            const GP::Point lt = l->getCellLeftTop(row, 0);
            return GP::Point(drop.getPosition().left + l->getPosition().left + lt.x + 2,
                             drop.getPosition().top + l->getPosition().top + lt.y + 1);
        };
        if (c.hoverRow >= 0) {
            const GP::Point p = rowPoint(c.hoverRow);
            // Two moves to different points make sure the last one is a real movement, even if the
            // pointer already rested at p.
            moveMouse(GP::Point(p.x + 6, p.y));
            moveMouse(p);
            EXPECT_EQ(drop.getLevel(0)->getHighlightedRow(), c.hoverRow) << c.name;
        }
        const GP::Point at = c.releaseRow >= 0 ? rowPoint(c.releaseRow) : GP::Point(150, 190);
        // Cleared after typing, so the counts below belong to the release alone.
        boxListener.ids.clear();
        const bool used = mouse(at, UIA::kMouseUp);
        // The conversion to std::string compares the characters; == on two char pointers would
        // compare addresses.
        if (std::string(c.taken) == "-") {
            EXPECT_TRUE(drop.isOpen()) << c.name;
            EXPECT_NE(box->getEditState(), TextEditControl::eIdle) << c.name;
            EXPECT_EQ(valueNotices(), 0u) << c.name;
            // Nothing was taken, so the edit is still running; Escape ends it and closes the list.
            boxKey(UIA::kKeyEscape);
        } else {
            EXPECT_TRUE(used) << c.name;
            EXPECT_FALSE(drop.isOpen()) << c.name;
            EXPECT_EQ(valueNotices(), 1u) << c.name;
            EXPECT_EQ(box->getEditState(), TextEditControl::eIdle) << c.name;
            // Must hold before the index is used: -1 cast to size_t would be far past the end of
            // items.
            ASSERT_GE(box->getSelectedItem(), 0) << c.name;
            EXPECT_EQ(items[size_t(box->getSelectedItem())], c.taken) << c.name;
            EXPECT_EQ(box->getText(), "al") << c.name << ": the typed text stays";
        }
    }
}

// The field's own releases: each drops a pending forced list; a release the field uses, or one
// inside the box, refreshes the drop-down while editing; any other one leaves the edit silently.
TEST_F(ObjectBoxTest, AReleaseOnTheFieldRefreshesTheListOrLeavesKeepingTheText)
{
    // The two right-button rows show that use and refresh are separate: neither release is used,
    // but the one inside the box still opens the list again.
    const struct {
        const char* name;
        UIA::eMouseButton button;
        GP::Point at;
        bool used;
        bool editing;  // and the drop-down open again
    } cases[] = {
        {"left inside", UIA::kMouseLeft, {50, 28}, true, true},
        {"left outside: the field takes it", UIA::kMouseLeft, {200, 100}, true, true},
        {"right inside", UIA::kMouseRight, {50, 28}, false, true},
        {"right outside", UIA::kMouseRight, {200, 100}, false, false},
    };
    for (const auto& c : cases) {
        box->setText("");
        type("al");
        // Closed beforehand, so that an open drop-down after the release can only come from the
        // release itself.
        box->getDropDown().close();
        // Item 3 is "Gamma", which "al" does not match, so a forced list that survived would show
        // up in the later count of matches.
        box->setForcedList({3});
        boxListener.ids.clear();
        auto d = press(c.at.x, c.at.y, c.button, UIA::kMouseUp);
        // Sent straight to the box, so releases outside its rectangle reach it as well.
        EXPECT_EQ(box->onEvent(UIA::kEventMouseButton, &d), c.used) << c.name;
        EXPECT_EQ(box->getEditState() != TextEditControl::eIdle, c.editing) << c.name;
        EXPECT_EQ(box->getDropDown().isOpen(), c.editing) << c.name;
        EXPECT_FALSE(box->isForcedListShown()) << c.name;
        EXPECT_EQ(box->getText(), "al") << c.name;
        EXPECT_EQ(valueNotices(), 0u) << c.name;
        // With the forced list dropped, "al" matches by text again: Alpha, alpha beta and alpine.
        box->updateSelectionIndex();
        EXPECT_EQ(box->getMatches().size(), 3u) << c.name << ": the forced list is gone";
        boxKey(UIA::kKeyEscape);
    }
}

// A list cut by the window's edge shows its vertical bar; the drop-down grows by the bar so the
// texts keep their width, once, and is placed again inside the window.
TEST_F(ObjectBoxTest, ACutListWidensTheDropDownByItsScrollBar)
{
    // Numbering from 100 keeps three digits for up to 900 items, so a longer list does not get
    // wider texts just from an extra digit.
    const auto numbered = [](int n) {
        std::vector<std::string> list;
        for (int i = 0; i < n; ++i)
            list.push_back("Item " + std::to_string(100 + i));
        return list;
    };
    ObjectBoxControl::tDropDown& drop = box->getDropDown();
    // The width of a list that fits, and the bar's width.
    const std::vector<std::string> few = numbered(3);
    box->setList(&few, true);
    type("item");
    ASSERT_TRUE(drop.isOpen());
    // These widths come from a list that needs no bar and serve as the reference for all the cases
    // below.
    const int fitWidth = drop.getPosition().right - drop.getPosition().left;
    const int workWidth = drop.getLevel(0)->getWorkArea().right - drop.getLevel(0)->getWorkArea().left;
    const GP::Rect& track = drop.getLevel(0)->itemRect(DETAIL::ScrollablePane::kVertTrack);
    const int bar = track.right - track.left;
    ASSERT_GT(bar, 0);
    // Confirms that fitWidth was measured without the bar; otherwise the bar would be counted
    // twice in the expected widths.
    EXPECT_FALSE(drop.getLevel(0)->isVertShown());
    // Enough rows to fit the 200-pixel window but not the room below or above the field.
    const int rowHeight = drop.getLevel(0)->getRowHeight(0);
    ASSERT_GT(rowHeight, 0);
    boxKey(UIA::kKeyEscape);

    // With a row height of 12, for example, many has 15 rows or 180 pixels: less than the window's
    // 200, but more than the 164 free below a field ending at 36 or above one starting at 164. The
    // other list then has 33 rows and is taller than the window itself.
    const std::vector<std::string> many = numbered(180 / rowHeight), all = numbered(400 / rowHeight);
    const struct {
        const char* name;
        const std::vector<std::string>* list;
        GP::Rect field;
        GP::Rect dropDown;  // width -1: fitWidth, -2: fitWidth + bar
        bool bar;
    } cases[] = {
        {"fits below", &few, {10, 20, 110, 36}, {10, 36, -1, -1}, false},
        {"cut at the bottom", &many, {10, 20, 110, 36}, {10, 36, -2, 200}, true},
        {"cut above", &many, {10, 164, 110, 180}, {10, 0, -2, 164}, true},
        {"taller than the window: one bar only", &all, {10, 20, 110, 36}, {10, 36, -2, 200}, true},
        {"moved in from the right edge", &many, {300 - fitWidth - 4, 20, 300, 36}, {0, 36, 300, 200}, true},
    };
    for (const auto& c : cases) {
        box->setList(c.list, true);
        box->setPosition(c.field);
        box->setText("");
        type("item");
        ASSERT_TRUE(drop.isOpen()) << c.name;
        Level* level = drop.getLevel(0);
        const GP::Rect& r = drop.getPosition();
        // In the table, right is a code for the width and not a coordinate, so it is turned into
        // pixels here.
        const int width = c.dropDown.right == -1 ? fitWidth : fitWidth + bar;
        // A left of 0 marks the row whose list is moved in from the right edge. Its field leaves 4
        // pixels beyond fitWidth, so a wider bar would cross the edge at 300; the right edge and
        // the width are checked in place of the left.
        if (c.dropDown.left == 0) {
            EXPECT_EQ(r.right, 300) << c.name;
            EXPECT_EQ(r.right - r.left, width) << c.name;
        } else {
            EXPECT_EQ(r.left, c.dropDown.left) << c.name;
            EXPECT_EQ(r.right, c.dropDown.left + width) << c.name;
        }
        EXPECT_EQ(r.top, c.dropDown.top) << c.name;
        // A bottom of -1 stands for "not checked", since the height of a list that fits depends on
        // the row height.
        if (c.dropDown.bottom >= 0) {
            EXPECT_EQ(r.bottom, c.dropDown.bottom) << c.name;
        }
        EXPECT_EQ(level->isVertShown(), c.bar) << c.name;
        EXPECT_EQ(level->getPosition(), GP::Rect(0, 0, r.right - r.left, r.bottom - r.top)) << c.name;
        // The work area must stay as wide as in the list without a bar: the added pixels go to the
        // bar and none are taken from the texts.
        EXPECT_EQ(level->getWorkArea().right - level->getWorkArea().left, workWidth) << c.name;
        // Ends the edit, so the next row opens the drop-down afresh and an earlier widening cannot
        // carry over.
        boxKey(UIA::kKeyEscape);
        EXPECT_FALSE(drop.isOpen()) << c.name;
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
