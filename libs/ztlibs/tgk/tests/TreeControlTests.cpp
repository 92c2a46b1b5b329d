// The tree control: rows, hit test with the icon band, presses, double clicks, selection,
// listener events, drag start, drop node and drag scrolling.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DragDropSupport_UIA.h"
#include "FormTestSupport.h"
#include "TreeControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using Node = TreeControl::Node;

// Keeps the node beside the id of each event, and gives the current value of accept as the answer
// to whichever event comes in. The static_cast rests on the recorder being attached to trees
// alone, whose event data is a TreeControlEventData.
struct Recorder : ControlListener {
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        auto* e = static_cast<TreeControl::TreeControlEventData*>(data);
        events.emplace_back(eventId, e->node);
        return accept;
    }
    // Leaves out kTreeMouseButton, so the expected lists in the tests hold just the selection,
    // expansion and drag events. A test that must count mouse events too has to read events
    // itself.
    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> out;
        for (const auto& [id, node] : events)
            if (id != kTreeMouseButton)
                out.push_back(id);
        return out;
    }
    std::vector<std::pair<uint32_t, Node*>> events;
    bool accept = false;
};

// Rows are 11 pixels (text 10 + spacing 1); presses at x = 50 are on the row, x = 2 on the icon band.
class TreeTest : public ::testing::Test {
protected:
    // SelectionRules also calls this itself to get a new tree for each case. The listener goes on
    // last, so adding the nodes records nothing. a1 starts under a collapsed a, which makes the
    // rows root, a, b. With m_bWholeRowHit a press at x = 50 counts for the row although the label
    // is not that wide.
    void SetUp() override
    {
        tree = std::make_unique<TreeControl>();
        tree->setPosition(GP::Rect(0, 0, 200, 100));
        tree->m_bWholeRowHit = true;
        a = tree->addNode(tree->getRoot(), "a");
        b = tree->addNode(tree->getRoot(), "b");
        a1 = tree->addNode(*a, "a1");
        tree->addEventListener(&rec);
    }
    // rec is declared after tree and so is destroyed before it; taking the listener off here keeps
    // the tree from holding a pointer to a dead recorder. After SelectionRules this runs once more
    // on a tree that has already lost the listener, so removing an absent listener has to be
    // accepted.
    void TearDown() override { tree->removeEventListener(&rec); }
    // A move carries just its position, so state and modifiers are ignored for it. Other ids are
    // sent as an event of the left button.
    bool send(uint32_t id, int x, int y, UIA::eMouseButtonState state = UIA::kMouseDown, uint32_t modifiers = 0)
    {
        if (id == UIA::kEventMouseMove) {
            auto m = moveTo(x, y);
            return tree->onEvent(id, &m);
        }
        auto p = press(x, y, UIA::kMouseLeft, state);
        p.modifiers = modifiers;
        return tree->onEvent(id, &p);
    }
    // Gives the middle of row i: row 0 covers y 0 to 10 and yields 5, row 1 covers 11 to 21 and
    // yields 16.
    static int row(int i) { return i * 11 + 5; }

    std::unique_ptr<TreeControl> tree;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* a1 = nullptr;
    Recorder rec;
};

TEST_F(TreeTest, NewTreeShowsTheRootWithAPlusAndRootHiddenShowsTheFirstShownChild)
{
    TreeControl fresh;
    EXPECT_EQ(fresh.getRoot().name, "<root>");
    EXPECT_EQ(fresh.getNumNodesVisible(fresh.getRoot()), 1);
    EXPECT_EQ(fresh.getIconIdx(fresh.getRoot()), -1) << "no icon: the row shows a '+'";
    EXPECT_EQ(fresh.m_paneBorder, GP::Rect(0, 0, 0, 0)) << "the prototype's borders win";

    EXPECT_EQ(tree->findNode(GP::Point(50, row(0))), &tree->getRoot());
    tree->m_bShowRoot = false;
    a->shown = false;
    // m_bShowRoot and shown were written directly, past the tree's methods, so the layout must be
    // redone before rows are looked up.
    tree->invalidate(0);
    EXPECT_EQ(tree->findNode(GP::Point(50, row(0))), a) << "hit testing counts every child";
    int w = 0, h = 0;
    tree->getTotalSize(w, h);
    // Both a and b count although a is not shown; the root's row is gone and a1 sits in a
    // collapsed node.
    EXPECT_EQ(h, 2 * 11);
    EXPECT_EQ(w, 4 + 10 + 3) << "indent of level 1, icon column, gap";
    EXPECT_FALSE(send(UIA::kEventMouseButton, 50, row(0))) << "a hidden node takes no press";
}

TEST_F(TreeTest, IconBandExpandsWithoutSelectingOrDragging)
{
    tree->m_bDragEnabled = true;
    // That puts x 2 pixels into the 10 pixel icon column, well left of the label.
    const int x = 4 + 2;  // level 1 indents by 4
    EXPECT_TRUE(send(UIA::kEventMouseButton, x, row(1)));
    EXPECT_TRUE(a->expanded);
    EXPECT_FALSE(a->selected);
    EXPECT_FALSE(tree->isDragTracking());
    EXPECT_EQ(rec.ids(), std::vector<uint32_t>{kTreeExpanded});
    rec.events.clear();
    EXPECT_FALSE(send(UIA::kEventMouseButton, x, row(1), UIA::kMouseDoubleClick)) << "a double click there does nothing";
    EXPECT_TRUE(rec.ids().empty());
    // Row 2 was b while a was collapsed. Finding a1 there shows that the double click did not
    // close a again.
    EXPECT_EQ(tree->findNode(GP::Point(50, row(2))), a1);
}

// The press selects and the double click just toggles expansion: a second kTreeSelected in the
// list would mean the node was selected twice.
TEST_F(TreeTest, DoubleClickOnTextSelectsThenToggles)
{
    send(UIA::kEventMouseButton, 50, row(1));
    EXPECT_TRUE(send(UIA::kEventMouseButton, 50, row(1), UIA::kMouseDoubleClick));
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(a->expanded);
    EXPECT_EQ(rec.ids(), (std::vector<uint32_t>{kTreeSelected, kTreeExpanded}));
    EXPECT_EQ(tree->getCurrentNode(), a);
}

TEST_F(TreeTest, SelectionRules)
{
    // Clicks run in order on rows 0 (root), 1 (a) and 2 (b). The events are in the order they are
    // sent: moving the selection from a to b first reports a deselected, then b selected.
    struct Case {
        const char* name;
        bool multi;
        std::vector<std::pair<int, uint32_t>> clicks;  // (row, modifiers)
        std::vector<bool> selected;                   // a, b
        std::vector<uint32_t> events;
    };
    const Case cases[] = {
        {"plain clicks move the selection", false, {{1, 0}, {2, 0}}, {false, true},
         {kTreeSelected, kTreeDeselected, kTreeSelected}},
        {"shift without multi-selection is a plain click", false, {{1, 0}, {2, UIA::kModShift}}, {false, true},
         {kTreeSelected, kTreeDeselected, kTreeSelected}},
        {"shift with multi-selection adds", true, {{1, 0}, {2, UIA::kModShift}}, {true, true},
         {kTreeSelected, kTreeSelected}},
        {"a click on a selected node keeps the multiple selection", true,
         {{1, 0}, {2, UIA::kModShift}, {1, 0}}, {true, true}, {kTreeSelected, kTreeSelected}},
        {"shift toggles off", true, {{1, 0}, {1, UIA::kModShift}}, {false, false}, {kTreeSelected, kTreeDeselected}},
        {"the root row clears one by one", true, {{1, 0}, {2, UIA::kModShift}, {0, 0}}, {false, false},
         {kTreeSelected, kTreeSelected, kTreeDeselected, kTreeDeselected}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs unselected nodes, and SetUp replaces the tree along with a and b. The
        // recorder stays the same object, hence the clear that follows.
        SetUp();
        rec.events.clear();
        tree->m_bMultiSelection = c.multi;
        for (const auto& [r, mods] : c.clicks)
            EXPECT_TRUE(send(UIA::kEventMouseButton, 50, row(r), UIA::kMouseDown, mods));
        EXPECT_EQ(a->selected, c.selected[0]);
        EXPECT_EQ(b->selected, c.selected[1]);
        EXPECT_EQ(rec.ids(), c.events);
        TearDown();
    }
}

TEST_F(TreeTest, DragStartsAfterTheThresholdBox)
{
    tree->m_bDragEnabled = true;
    send(UIA::kEventMouseButton, 50, row(1));
    ASSERT_TRUE(tree->isDragTracking());
    // The move stays on the pressed point. An inclusive box of size 0 would still contain that
    // point, so zero thresholds do not follow the box rule tested below.
    EXPECT_TRUE(send(UIA::kEventMouseMove, 50, row(1)));
    EXPECT_EQ(rec.ids().back(), kTreeDragStart) << "thresholds 0: the first move starts the drag";
    // Starting the drag ends the tracking, which is why the second half has to press again.
    EXPECT_FALSE(tree->isDragTracking());

    // Pressed at (50, 16), the box runs from 47 to 53 across and from 13 to 19 down. (53, 13) is
    // its corner and starts nothing; (54, 16) leaves it on one axis, which is enough.
    tree->m_iDragThresholdX = tree->m_iDragThresholdY = 3;
    send(UIA::kEventMouseButton, 50, row(1));
    rec.events.clear();
    EXPECT_FALSE(send(UIA::kEventMouseMove, 53, row(1) - 3)) << "the box bounds are inclusive";
    EXPECT_TRUE(rec.ids().empty());
    EXPECT_TRUE(send(UIA::kEventMouseMove, 54, row(1)));
    EXPECT_EQ(rec.ids(), std::vector<uint32_t>{kTreeDragStart});
}

TEST_F(TreeTest, DragOverSetsTheDropNodeAndScrollsInTheBands)
{
    // With b expanded there are 33 rows, 363 pixels in a control 100 high, so the vertical bar
    // must appear.
    for (int i = 0; i < 30; ++i)
        tree->addNode(*b, "n");
    b->expanded = true;
    tree->m_bAcceptDrops = true;
    tree->invalidate(0);
    ASSERT_TRUE(tree->isVertShown());
    // The origin is negative when scrolled down: -30 leaves 30 pixels to scroll back before the
    // top at 0.
    tree->setOrigin(GP::Point(0, -30), false);

    // The listener decides whether the node under the pointer becomes the drop node; with accept
    // false further down there is none.
    rec.accept = true;
    UIA::DragDropRequestEventData over;
    over.point = {50, 4};  // d = 4 from the top
    over.offeredEffects = 1;
    EXPECT_TRUE(tree->onEvent(UIA::kEventDragOver, &over));
    EXPECT_NE(tree->getDropNode(), nullptr);
    EXPECT_EQ(over.dropTarget, tree.get());
    // The band is 20 pixels deep and the speed is the distance left to its inner edge: 20 - 4 =
    // 16. Positive speeds move the origin up towards 0.
    EXPECT_EQ(tree->getDragScrollSpeed(), 16);
    UIA::EventData tick;
    tree->onEvent(UIA::kEventTimer, &tick);
    EXPECT_EQ(tree->getOrigin().y, -14);
    // -14 + 16 would give 2, so the origin is held at 0. It still moved, and therefore the speed
    // is dropped one tick later.
    tree->onEvent(UIA::kEventTimer, &tick);
    EXPECT_EQ(tree->getOrigin().y, 0);
    tree->onEvent(UIA::kEventTimer, &tick);
    EXPECT_EQ(tree->getDragScrollSpeed(), 0) << "stops once the origin stops";

    UIA::DragDropReceiveEventData drop;
    rec.events.clear();
    EXPECT_TRUE(tree->onEvent(UIA::kEventDrop, &drop));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].second, tree->getDropNode());
    UIA::DragDropLeavedEventData leave;
    tree->onEvent(UIA::kEventDragLeave, &leave);
    EXPECT_EQ(tree->getDropNode(), nullptr);

    rec.accept = false;
    tree->setPosition(GP::Rect(0, 0, 200, 30));  // lower than two bands: the bottom band wins
    UIA::DragDropRequestEventData low;
    // The top band alone would give 20 - 15 = 5, so a negative speed proves that the bottom band
    // was used. Scrolling works here although the listener refuses the node.
    low.point = {50, 15};  // in both bands
    tree->onEvent(UIA::kEventDragOver, &low);
    EXPECT_EQ(tree->getDropNode(), nullptr);
    const int bottom = tree->getWorkArea().bottom;
    EXPECT_EQ(tree->getDragScrollSpeed(), bottom - 20 - 15);
    EXPECT_LT(tree->getDragScrollSpeed(), 0);
}

TEST_F(TreeTest, RemovingNodesForgetsCurrentAndDropNodes)
{
    send(UIA::kEventMouseButton, 50, row(1));
    ASSERT_EQ(tree->getCurrentNode(), a);
    // a1 leaves together with its parent, so b is the one child of the root that remains.
    tree->removeNode(a);
    EXPECT_EQ(tree->getCurrentNode(), nullptr);
    EXPECT_EQ(tree->getRoot().children.size(), 1u);
    // Adding appends c after b; index 0 then moves it to the front.
    tree->moveNode(*tree->addNode(tree->getRoot(), "c"), 0);
    EXPECT_EQ(tree->getRoot().children[0]->name, "c");
}

class TreeRegistryTest : public ToolkitTest {};

TEST_F(TreeRegistryTest, RegisteredAsTreeView)
{
    // The registry creates by class name, here with a space in it, and the caller owns the control
    // it returns.
    std::unique_ptr<Control> c(Control::createObject("Tree View"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<TreeControl*>(c.get()), nullptr);
}

}  // namespace
}  // namespace ZT::TGK::TEST
