// The display list, its queries and its rebuilds after display changes.
#include <gtest/gtest.h>

#include "AppModule_UIA.h"
#include "Application_UIA.h"
#include "DisplayManager_UIA.h"
#include "EventIds_UIA.h"
#include "UiaTestSupport.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using ZT::UIA::kEventDisplaysChanged;
using WINSYS::DisplayInfo;

namespace {

// The visible area is the frame with its top lowered by menu, so display(0, 0, 1440, 900, 23) has
// a visible area from 23 to 900, 877 high.
DisplayInfo display(int32_t l, int32_t t, int32_t r, int32_t b, int32_t menu = 0, float scale = 1.0f) {
    return DisplayInfo{{l, t, r, b}, {l, t + menu, r, b}, scale};
}

class CountingApplication : public Application {
public:
    bool onEvent(uint32_t id, EventData* data) override {
        // The comparison adds 1 for a display change and 0 for other ids; every event still goes
        // on to the base class.
        changes += id == kEventDisplaysChanged;
        return Application::onEvent(id, data);
    }
    int changes = 0;
};

class PlainModule : public AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

class DisplayTest : public HeadlessLoopTest {
protected:
    // DisplayManager is reached through static functions, so a list built by one test would still
    // be there for the next if it were not dropped here.
    void TearDown() override { DisplayManager::deInit(); }
};

}  // namespace

TEST_F(DisplayTest, SideBySideDisplaysAreSortedByLeft)
{
    // The primary frame is given first but starts further right, so the sort must swap the two.
    // Scale 2.0 is what makes a display retina. The bounds are the union of both frames: left
    // -1280 and bottom 1124 come from the second display, top 0 and right 1920 from the first.
    m_ws.setDisplays({display(0, 0, 1920, 1080, 23, 2.0f), display(-1280, 100, 0, 1124)});
    ASSERT_TRUE(DisplayManager::init());
    const auto& list = DisplayManager::getDisplays();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].frame.left, -1280);
    EXPECT_FALSE(list[0].retina);
    EXPECT_TRUE(list[1].retina);
    EXPECT_TRUE(list[1].valid);
    EXPECT_FALSE(DisplayManager::isVerticalLayout());
    EXPECT_EQ(DisplayManager::getDisplayBounds(), GP::Rect(-1280, 0, 1920, 1124));
}

TEST_F(DisplayTest, StackedDisplaysAreSortedByTop)
{
    // The second frame ends at y 0, where the first begins, so the pair counts as vertical
    // although the left edges differ by 200.
    m_ws.setDisplays({display(0, 0, 1920, 1080), display(200, -900, 1640, 0)});
    ASSERT_TRUE(DisplayManager::init());
    EXPECT_TRUE(DisplayManager::isVerticalLayout());
    EXPECT_EQ(DisplayManager::getDisplays()[0].frame.top, -900);
    // Points above or below the whole stack belong to no frame and fall to the closest one.
    EXPECT_EQ(DisplayManager::getNearestDisplayFromPoint(GP::Point(100, -2000)).frame.top, -900);
    EXPECT_EQ(DisplayManager::getNearestDisplayFromPoint(GP::Point(100, 5000)).frame.top, 0);
}

TEST_F(DisplayTest, NearestDisplay)
{
    m_ws.setDisplays({display(0, 0, 1920, 1080), display(1920, 0, 3840, 1080)});
    ASSERT_TRUE(DisplayManager::init());
    struct Case {
        int32_t x, y, expectedLeft;
    };
    // Right edges are exclusive: x 1920 belongs to the second display and 1919 to the first. The
    // other three points lie outside both frames and go to the nearest.
    for (const Case& c : {Case{1920, 10, 1920}, Case{1919, 10, 0}, Case{4000, 10, 1920}, Case{-10, 10, 0},
                          Case{500, 5000, 0}}) {
        EXPECT_EQ(DisplayManager::getNearestDisplayFromPoint(GP::Point(c.x, c.y)).frame.left, c.expectedLeft)
            << c.x << "," << c.y;
    }
}

TEST_F(DisplayTest, CentringUsesTheVisibleAreaOrTheFrame)
{
    m_ws.setDisplays({display(0, 0, 1440, 900, 23)});
    ASSERT_TRUE(DisplayManager::init());
    GP::Rect r(0, 0, 400, 300);
    DisplayManager::centerRectOnNearestDisplay(r, true);
    // Horizontally (1440 - 400) / 2 = 520. Vertically the visible area leaves 877 - 300 = 577,
    // whose half is cut to 288, and 23 + 288 = 311.
    EXPECT_EQ(r, GP::Rect(520, 311, 920, 611));
    GP::Rect f(0, 0, 400, 300);
    DisplayManager::centerRectOnNearestDisplay(f, false);
    // The full frame ignores the menu strip: (900 - 300) / 2 = 300.
    EXPECT_EQ(f, GP::Rect(520, 300, 920, 600));
}

TEST_F(DisplayTest, EachQualifyingChangeRebuildsOnceASecondLater)
{
    PlainModule module;
    auto* app = new CountingApplication;
    ASSERT_TRUE(module.attachApplication(app));  // its init builds the list
    ASSERT_EQ(DisplayManager::getDisplays().size(), 1u);

    m_ws.changeDisplays({display(0, 0, 1440, 900), display(1440, 0, 2880, 900)}, {WINSYS::kDisplaySetMode});
    EXPECT_EQ(DisplayManager::getDisplays().size(), 1u);  // not yet
    // Stops one millisecond short of the delay, so the next step pins the rebuild to exactly 1000
    // ms.
    m_ws.advance(999);
    EXPECT_EQ(app->changes, 0);
    m_ws.advance(1);
    EXPECT_EQ(app->changes, 1);
    EXPECT_EQ(DisplayManager::getDisplays().size(), 2u);

    // Two touched displays: two rebuilds. Beginning a configuration or a bare removal: none.
    m_ws.changeDisplays({display(0, 0, 1440, 900)}, {WINSYS::kDisplayMoved, WINSYS::kDisplayMoved,
                                                      WINSYS::kDisplayBeginConfiguration, WINSYS::kDisplayRemoved});
    // Each of the two moved flags queues its own rebuild, which takes the change count from 1 to 3
    // below.
    EXPECT_EQ(DisplayManager::pendingRebuilds(), 2u);
    m_ws.advance(1000);
    EXPECT_EQ(app->changes, 3);
    EXPECT_EQ(DisplayManager::pendingRebuilds(), 0u);

    // Shut-down drops pending rebuilds.
    m_ws.changeDisplays({display(0, 0, 1440, 900)}, {WINSYS::kDisplayAdded});
    module.destroyApplication();
    EXPECT_EQ(DisplayManager::pendingRebuilds(), 0u);
    // Runs well past the moment the dropped rebuild was due; a late one would show as an
    // initialized manager.
    m_ws.advance(2000);
    EXPECT_FALSE(DisplayManager::isInitialized());
}

TEST_F(DisplayTest, NoDisplayLeavesAnEmptyListAndUnitBounds)
{
    // Without displays init fails, the bounds fall back to a 1 by 1 rectangle, and a
    // nearest-display query still returns an entry, marked as not valid.
    m_ws.setDisplays({});
    EXPECT_FALSE(DisplayManager::init());
    EXPECT_TRUE(DisplayManager::getDisplays().empty());
    EXPECT_EQ(DisplayManager::getDisplayBounds(), GP::Rect(0, 0, 1, 1));
    EXPECT_FALSE(DisplayManager::getNearestDisplayFromPoint(GP::Point(5, 5)).valid);
    EXPECT_TRUE(DisplayManager::init() == false);  // a second init builds nothing new
}
