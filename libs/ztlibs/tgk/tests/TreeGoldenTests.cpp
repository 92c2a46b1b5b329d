// A tree drawn headless with both scroll bars, icons, a selected row and a drop row, kept as a
// golden image. The text is DejaVu Sans (package fonts-dejavu-core) at 10 pixels, rendered by
// Debian's FreeType: after checking a change there (or a deliberate change of the tree's looks),
// regenerate with ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='TreeGolden*' and review the PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "DragDropSupport_UIA.h"
#include "ContainedFormTest.h"
#include "FormTestSupport.h"
#include "GoldenPicture.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"
#include "TreeControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;
using Node = TreeControl::Node;

// Answering true to the drag event is what lets the row under the pointer become the drop node.
struct AcceptAll : ControlListener {
    bool onControlEvent(uint32_t, uint32_t, ControlEventData*) override { return true; }
};

class TreeGolden : public ContainedFormTest {
protected:
    // The resources have to be in place before installAndOpenForm, since the form and its pictures
    // are opened from them. This calls ResourceTest::SetUp directly instead of the immediate
    // base's.
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(Lib::init());
        addDejaVuTextFont(0xFF1A2B4C);
        // Icons 10 x 10 stacked: closed folder, open folder, document; soft edges test the
        // compositing.
        Props icons;
        // Three frames in a picture 10 wide and 30 high make icons of 10 x 10. The id 31 ties
        // these properties to the XTGA data below and to m_iIconsPictureID in the test.
        icons.alpha = true;
        icons.frames = 3;
        add("PM  ", 1, tableRecord(3, {{31, propsRecord(icons)}}));
        add("XTGA", 31, tgaFile(10, 30, [](int x, int y) -> uint32_t {
                // y is split into the frame and the row inside it: y = 23 is row 3 of frame 2, the
                // document.
                const int frame = y / 10, fy = y % 10;
                const bool edge = x == 0 || x == 9 || fy == 1 || fy == 9;
                // The top row stays clear apart from a tab 5 pixels wide on the two folder frames.
                if (fy == 0)
                    return frame < 2 && x < 5 ? 0xFFC08020u : 0x00000000u;
                // The document gets a grey border and two text lines, in rows 3 and 6 from x = 2
                // to 7. Row 9 also divides by 3 but has already been taken by the border.
                if (frame == 2)
                    return edge ? 0xFF505050u : (fy % 3 == 0 && x > 1 && x < 8 ? 0xFF8090A0u : 0xFFF8F8F8u);
                const uint32_t body = frame == 0 ? 0xFFE0A030u : 0xFFF0C860u;
                // An alpha of 0x80 on the folder's border makes the result depend on the row
                // colour beneath it.
                return edge ? 0x80603000u : body;
            }));
        installAndOpenForm(1, 1);
    }

};

TEST_F(TreeGolden, TreeWithBarsIconsSelectionAndDropNode)
{
    auto* tree = new TreeControl();
    tree->setID(3);
    tree->setPosition(GP::Rect(10, 6, 130, 86));
    tree->m_iRowFontID = 1;
    tree->m_iIconsPictureID = 31;
    tree->m_iTextHeight = 0;
    tree->m_iIndent = 8;
    tree->m_background.setDrawMode(PanelItem::eColour);
    tree->m_background.setColour(0xFFFFFFFF);
    tree->m_iSelectionColour = 0x603870D0;
    tree->m_iHighlightColour = 0x60D07030;
    tree->m_bAcceptDrops = true;
    AcceptAll accept;
    tree->addEventListener(&accept);

    Node& root = tree->getRoot();
    root.expanded = true;
    Node* projects = tree->addNode(root, "Projects");
    // Frame 0 is for the closed state and 1 for the open one. Documents below get frame 2 for
    // both, as they look the same either way.
    tree->setNodeIcons(*projects, 0, 1);
    projects->expanded = true;
    // This label is wider than the 120 pixel control and brings up the horizontal bar. The nine
    // rows from the root to "Backups" bring up the vertical one.
    tree->setNodeIcons(*tree->addNode(*projects, "Session with a rather long name"), 2, 2);
    Node* drums = tree->addNode(*projects, "Drums");
    tree->setNodeIcons(*drums, 2, 2);
    Node* library = tree->addNode(root, "Library");
    tree->setNodeIcons(*library, 0, 1);
    // Library stays collapsed, so this child takes no row but gives its parent something to
    // expand.
    tree->addNode(*library, "hidden child");
    for (const char* name : {"Notes", "Vocals", "Presets", "Backups"})
        tree->setNodeIcons(*tree->addNode(root, name), 2, 2);
    drums->selected = true;
    // Joining the form supplies m_pRowFont. Without it the labels could not be measured, so the
    // layout and the checks on the bars have to follow.
    form.addControl(tree);
    tree->invalidate(0);
    ASSERT_NE(tree->m_pRowFont, nullptr) << "the row font came from the form";
    ASSERT_TRUE(tree->isVertShown());
    ASSERT_TRUE(tree->isHorzShown());

    // Drag over the "Library" row, away from the scrolling bands.
    int libraryY = -1;
    // The row is searched for rather than computed, because its position depends on the line
    // height that the font gives.
    for (int y = 22; y < 74 && libraryY < 0; ++y)
        if (tree->findNode(GP::Point(50, y)) == library)
            libraryY = y;
    ASSERT_GE(libraryY, 0);
    UIA::DragDropRequestEventData over;
    over.point = {50, libraryY};
    over.offeredEffects = 1;
    tree->onEvent(UIA::kEventDragOver, &over);
    ASSERT_EQ(tree->getDropNode(), library);
    // A speed of 0 confirms that the point lies outside both bands; otherwise a timer event could
    // shift the rows.
    EXPECT_EQ(tree->getDragScrollSpeed(), 0);

    UIA::Picture picture;
    // The picture leaves a margin of 10 pixels at the sides and 6 above and below the tree, so
    // drawing beyond the control's rectangle would change the golden image.
    ASSERT_TRUE(picture.setSize(140, 92, false));
    picture.clear(0xFFD8D4CC);
    tree->onDraw(picture);
    expectGolden(picture, "tree_dejavu10.png");
    // accept is a local variable and must be off the tree before it goes out of scope.
    tree->removeEventListener(&accept);
    form.removeControl(3);
}

// Widths of labels are measured once and kept: a layout after an edit, made through the tree
// or to a node's fields directly, and after a change of the row font gives what measuring every
// visible row afresh gives.
TEST_F(TreeGolden, LayoutAfterEditsAndFontChangesMatchesAFreshMeasure)
{
    auto* tree = new TreeControl();
    tree->setID(4);
    tree->setPosition(GP::Rect(0, 0, 100, 60));
    tree->m_iRowFontID = 1;
    tree->m_iIndent = 8;
    form.addControl(tree);
    ASSERT_NE(tree->m_pRowFont, nullptr);
    // Works out the expected size without any kept widths. Each visited node measures its text
    // plus its indent by level; the widest one gets the 10 pixel icon column and the gap added,
    // and the rows are multiplied by the line height.
    auto fresh = [tree](int& width, int& height) {
        int widest = 0, rows = 0;
        std::function<void(const Node&)> walk = [&](const Node& n) {
            const std::string& t = n.text();
            widest = std::max(widest, tree->m_pRowFont->getStringWidth(t.c_str(), int(t.size())) +
                                          tree->m_iIndent * n.level);
            // Adds 1 for a visited node, or 0 for the root when it is not shown. The root's text
            // still counts towards the width in that case.
            rows += &n != &tree->getRoot() || tree->m_bShowRoot;
            // Children of a collapsed node add neither width nor rows, however long their names
            // are.
            if (n.expanded)
                for (const Node* c : n.children)
                    walk(*c);
        };
        walk(tree->getRoot());
        width = widest + 10 + tree->m_iIconGap;
        height = rows * tree->getLineHeight();
    };
    // Checks the stored content size as well as getTotalSize. Steps that go through addNode or
    // renameNode call this without invalidate, so those methods must bring the layout up to date
    // themselves; direct writes to fields need the invalidate first.
    auto expectFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        int w = 0, h = 0;
        fresh(w, h);
        EXPECT_EQ(tree->getContentWidth(), w);
        EXPECT_EQ(tree->getContentHeight(), h);
        int tw = 0, th = 0;
        tree->getTotalSize(tw, th);
        EXPECT_EQ(tw, w);
        EXPECT_EQ(th, h);
    };

    Node& root = tree->getRoot();
    Node* folder = tree->addNode(root, "Folder");
    expectFresh("a child of the expanded root");
    Node* inner = tree->addNode(*folder, "A hidden child with a long name");
    expectFresh("a child of a collapsed folder adds nothing");
    folder->expanded = true;
    tree->invalidate(0);
    expectFresh("the folder expanded directly, then laid out");
    // folder is expanded but inner is not, so expansion has to be followed along the whole chain
    // of parents, not just at the top.
    tree->addNode(*inner, "Deeper still, and hidden");
    expectFresh("a child of a collapsed node below an expanded one");
    tree->m_bShowRoot = false;
    tree->invalidate(0);
    tree->addNode(root, "Another top row");
    expectFresh("root hidden");

    inner->name = "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii";  // as long as before, far narrower
    // The equal lengths matter: a kept width that was checked against the length of the text alone
    // would pass for current and leave the row too wide.
    ASSERT_EQ(inner->name.size(), std::string("A hidden child with a long name").size());
    tree->invalidate(0);
    expectFresh("a name assigned directly");
    inner->label = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    tree->invalidate(0);
    expectFresh("a label assigned directly");
    tree->renameNode(*inner, "Short");
    expectFresh("renamed");

    // The tree is about to point at a font on this function's stack, so the attached one is
    // remembered and put back before that font goes away.
    Font* attached = tree->m_pRowFont;
    Font larger;
    larger.setMode(Font::eTrueType);
    larger.setFontResourceID(1, 0);
    larger.setFontHeight(20);
    ASSERT_TRUE(larger.init(rm.getPictureManager(), rm.getFontManager()));
    tree->m_pRowFont = &larger;
    // No text has changed here, just the font. Kept widths therefore have to belong to the font
    // they were measured with.
    tree->invalidate(0);
    expectFresh("another font");
    tree->m_pRowFont = attached;
    tree->invalidate(0);
    expectFresh("the attached font again");
    // Comes after the tree is back on its own font, so nothing measures with larger once its
    // resources are released.
    larger.resetResources();
    form.removeControl(4);
}

}  // namespace
}  // namespace ZT::TGK::TEST
