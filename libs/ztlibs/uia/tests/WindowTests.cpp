// Windows and dialogs of the layer under the headless window system.
#include <gtest/gtest.h>

#include "ChildWindowImpl_LINUX.h"
#include "DeviceContext_UIA.h"
#include "DialogImpl_LINUX.h"
#include "DisplayManager_UIA.h"
#include "Picture_UIA.h"
#include "Region_GP.h"
#include "WindowTestSupport.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using WINSYS::HeadlessWindow;

namespace {

// A window-system implementation that only counts what reaches it.
class CountingImpl : public DETAIL::WindowImpl {
public:
    using DETAIL::WindowImpl::WindowImpl;
    // Counts calls rather than comparing rectangles, since a setRect with an unchanged rectangle
    // would leave no other trace.
    int setRectCalls = 0;
    // 100 wide and 50 high, the size the set-size test starts from. getRect ignores its flag, so
    // frame and content are the same rectangle here.
    GP::Rect rect{10, 20, 110, 70};
    // Answers true for any picture, so a false seen by a test must come from the window in front
    // of this object.
    bool updateOffscreenPicture(const Picture&) override { return true; }
    bool isVisible() override { return true; }
    void setTitle(const char*) override {}
    void setMenu(const HMenuBar&) override {}
    void setWindowIcon(AppModule*, int) override {}
    void setCursor(void*) override {}
    void resetCursor() override {}
    void show(bool) override {}
    void activate() override {}
    void destroy() override {}
    void invalidate() override {}
    void invalidateRect(const GP::Rect& r) override { invalidated.push_back(r); }
    void update() override {}
    void getRect(GP::Rect& r, bool) override { r = rect; }
    // Stores the rectangle as well as counting, so a later getRect or getSize sees the change. The
    // ideal-size test depends on that.
    void setRect(const GP::Rect& r, bool) override {
        ++setRectCalls;
        rect = r;
    }
    void getState(WindowState&) override {}
    void restoreState(const WindowState&) override {}
    void toScreen(GP::Point&) override {}
    void toScreen(GP::Rect&) override {}
    void fromScreen(GP::Point&) override {}
    void setKeyFocus() override {}
    bool releaseKeyFocus() override { return true; }
    void setModified(bool) override {}
    // Rectangles in the order they arrived. Nothing here empties the list, so a test clears it
    // between steps.
    std::vector<GP::Rect> invalidated;
};

}  // namespace

TEST_F(WindowTest, WindowWithoutImplementationAnswersNeutrally)
{
    RecordingWindow w;
    // Starts with non-zero values, so the comparison below shows that getRect overwrites the
    // rectangle instead of leaving it alone when there is no implementation.
    GP::Rect r(1, 2, 3, 4);
    w.getRect(r, false);
    EXPECT_EQ(r, GP::Rect());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.getSize(true), GP::Point());
    EXPECT_FALSE(w.releaseKeyFocus());
    EXPECT_EQ(w.getOSHandle(), nullptr);

    WindowBase::CreateData data;
    data.setTitle("");
    // Asserted, not expected, because title[0] is read next. The terminator is stored in the title
    // and counts towards its size.
    ASSERT_EQ(data.title.size(), 1u);
    EXPECT_EQ(data.title[0], '\0');
    // Compares the whole flag word, so setTitle has to set this bit and leave the others clear.
    EXPECT_EQ(data.flags, uint32_t(WindowBase::kCreateTitle));
}

TEST_F(WindowTest, SetSizeToTheCurrentSizeCallsNothing)
{
    RecordingWindow w;
    auto* impl = new CountingImpl(w);
    w.setImpl(impl);
    // The start rectangle is 110 - 10 = 100 by 70 - 20 = 50, so this asks for what is already
    // there and must stop before setRect.
    w.setSize(GP::Point(100, 50), true);
    EXPECT_EQ(impl->setRectCalls, 0);
    w.setSize(GP::Point(101, 50), true);
    EXPECT_EQ(impl->setRectCalls, 1);
    // The top-left corner stays put and the right edge moves: 10 + 101 = 111, while the bottom
    // remains 20 + 50 = 70.
    EXPECT_EQ(impl->rect, GP::Rect(10, 20, 111, 70));
    // Offscreen pictures pass only with the flag.
    Picture p;
    EXPECT_FALSE(w.updateOffscreenPicture(p));
    w.setUseOffscreenPictureInsteadOfPaintEvent(true);
    EXPECT_TRUE(w.updateOffscreenPicture(p));
}

TEST_F(WindowTest, RegionInvalidationWalksRectanglesOrTheBox)
{
    // Regions are used between init and deInit. The inner block makes sure that the window and all
    // three regions are destroyed before deInit runs.
    ASSERT_TRUE(GP::Region::init());
    {
        RecordingWindow w;
        auto* impl = new CountingImpl(w);
        w.setImpl(impl);
        GP::Region two;
        // The gap from y = 10 to y = 20 matters: merged into their bounding box these would arrive
        // as one call with (0, 0, 10, 30), not as two.
        two.addFast(GP::Rect(0, 0, 10, 10));
        two.addFast(GP::Rect(0, 20, 10, 30));
        w.invalidateRegion(two);
        EXPECT_EQ(impl->invalidated.size(), 2u);
        impl->invalidated.clear();
        GP::Region box(GP::Rect(5, 5, 9, 9));
        w.invalidateRegion(box);
        ASSERT_EQ(impl->invalidated.size(), 1u);
        EXPECT_EQ(impl->invalidated[0], GP::Rect(5, 5, 9, 9));
        impl->invalidated.clear();
        // An empty region must produce no call at all, not a call with an empty rectangle.
        GP::Region empty;
        w.invalidateRegion(empty);
        EXPECT_TRUE(impl->invalidated.empty());
    }
    GP::Region::deInit();
}

TEST_F(WindowTest, DefaultPlacementIs400By300At100100)
{
    RecordingWindow w;
    // No create flags are passed, so neither size nor position is requested and the defaults
    // apply. The position belongs to the frame and the size to the content, which is why the
    // checks below read both rectangles.
    open(w);
    HeadlessWindow* hw = headless(w);
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(w.log.count(kEventWindowCreated), 1u);
    GP::Rect frame, content;
    w.getRect(frame, false);
    w.getRect(content, true);
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 100);
    EXPECT_EQ(w.getSize(true), GP::Point(400, 300));
    // The title bar sits between frame and content.
    EXPECT_EQ(content.top - frame.top, m_ws.titleBarInsets().top);
    EXPECT_FALSE(hw->isVisible());
    w.destroy();
    EXPECT_EQ(w.log.count(kEventWindowDestroyed), 1u);
    EXPECT_EQ(w.getImpl(), nullptr);
}

TEST_F(WindowTest, StyleBitsBecomeWindowAttributes)
{
    // One row per style word: the class and bits go in, the attributes of the native window are
    // expected out. Class 0 is a window, 1 a panel and 2 a dialog, and the same bits are read
    // differently by class: style 0 gives a panel a close button but a dialog none.
    struct Case {
        const char* name;
        uint32_t windowClass;
        uint32_t style;
        bool titled, closable, resizable;
        int32_t level;
        bool worksWhenModal, alpha;
    };
    const Case cases[] = {
        {"dialog 0x88 borderless", 2, 0x88, false, false, false, 0, false, false},
        {"dialog 0x12 titled closable resizable", 2, 0x12, true, true, true, 0, false, false},
        {"dialog without close button", 2, 0x00, true, false, false, 0, false, false},
        {"panel 0x800 modal level", 1, 0x800, true, true, true, 101, true, false},
        {"panel floats at 3", 1, 0x000, true, true, true, 3, false, false},
        {"floating window", 0, 0x100, true, true, true, 3, false, false},
        {"topmost window", 0, 0x2000, true, true, true, 1000, false, false},
        {"transparent window blends", 0, 0x1000, true, true, true, 0, false, true},
        {"borderless window", 0, 0x80, false, false, false, 0, false, false},
        {"fixed size window", 0, 0x01, true, true, false, 0, false, false},
        {"no close button", 0, 0x20, true, false, true, 0, false, false},
        {"no title bar", 0, 0x08, false, true, true, 0, false, false},
    };
    // A new window for each row, destroyed at the end of the pass, so no row sees the window of
    // the one before. The blending flag is read from the window object, the other attributes from
    // the backend's description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow w;
        open(w, c.windowClass, c.style);
        HeadlessWindow* hw = headless(w);
        ASSERT_NE(hw, nullptr);
        EXPECT_EQ(hw->desc().titled, c.titled);
        EXPECT_EQ(hw->desc().closable, c.closable);
        EXPECT_EQ(hw->desc().resizable, c.resizable);
        EXPECT_EQ(hw->desc().level, c.level);
        EXPECT_EQ(hw->desc().worksWhenModal, c.worksWhenModal);
        EXPECT_EQ(w.hasAlphaBlending(), c.alpha);
        w.destroy();
    }
}

TEST_F(WindowTest, StateFixupAgainstTheDisplayUnion)
{
    DisplayManager::init();
    struct Case {
        int32_t w, h;
        bool kept;
    };
    // 1440 by 900 is the largest size kept, limits included. One unit over on either axis, or a
    // negative value, resets both: 1441 by 300 becomes 0 by 0, not 1440 by 300.
    for (const Case& c : {Case{1440, 900, true}, Case{1441, 300, false}, Case{400, 901, false}, Case{-1, 10, false},
                          Case{0, 0, true}}) {
        WindowState s;
        s.size = GP::Point(c.w, c.h);
        const WindowState f = WindowBase::fixupWindowState(s);
        EXPECT_EQ(f.size, c.kept ? s.size : GP::Point(0, 0)) << c.w << "x" << c.h;
    }
    DisplayManager::deInit();
}

TEST_F(WindowTest, StateIsSavedAndRestored)
{
    DisplayManager::init();
    RecordingWindow w;
    open(w, 0, 0x100);
    // Shown before the state is read, because the expected state 1 is that of a window on screen.
    // The saved position is the frame's corner, and the saved size is the content's.
    w.getImpl()->show(true);
    WindowState s;
    w.getImpl()->getState(s);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.position, GP::Point(100, 100));
    EXPECT_EQ(s.size, GP::Point(400, 300));
    EXPECT_EQ(s.kind, 4);

    s.position = GP::Point(200, 150);
    s.size = GP::Point(500, 350);
    // State 2 comes back as minimized, yet the new size and position must be applied too and be
    // readable while the window is minimized.
    s.state = 2;
    w.getImpl()->restoreState(s);
    EXPECT_EQ(w.getSize(true), GP::Point(500, 350));
    EXPECT_EQ(w.getImpl()->getPosition(false), GP::Point(200, 150));
    EXPECT_TRUE(w.getImpl()->isMinimized());
    EXPECT_FALSE(w.getImpl()->isNormalSize());
    w.destroy();
    DisplayManager::deInit();
}

TEST_F(WindowTest, InteractiveResizeKeepsTheAnsweredLimits)
{
    struct Case {
        int32_t w, h, expectW, expectH;
    };
    // The axes are clamped separately: 150 by 300 is widened to 200 and keeps its height, 250 by
    // 120 lies within the limits and is untouched, and 900 by 50 is cut to 800 and raised to 100.
    for (const Case& c : {Case{150, 300, 200, 300}, Case{250, 120, 250, 120}, Case{900, 50, 800, 100}}) {
        RecordingWindow w;
        // Installed before the window opens, so the limits are answered from the first question
        // on. Returning true ends the event here, and Window::onEvent is not asked as well.
        w.log.handler = [](uint32_t id, EventData* d) {
            if (id != kEventSizeLimits) return false;
            auto* l = static_cast<SizeLimitsEventData*>(d);
            l->flags = 3;
            l->minimum = {200, 100};
            l->maximum = {800, 600};
            return true;
        };
        open(w);
        m_ws.proposeResize(*headless(w), c.w, c.h);
        EXPECT_EQ(w.getSize(true), GP::Point(c.expectW, c.expectH)) << c.w << "x" << c.h;
        w.destroy();
    }
}

TEST_F(WindowTest, PaintGoesThroughTheDeviceContextIntoTheFramebuffer)
{
    RecordingWindow w;
    Picture picture;
    // Matches the default content size of 400 by 300, so picture and framebuffer coordinates
    // coincide without scaling or offset.
    ASSERT_TRUE(picture.setSize(400, 300, false));
    picture.clear(0xFF204060);
    picture.fillArea(10, 10, 50, 20, 0xFFFF0000);
    int paints = 0;
    // Holds the picture by reference, so the second paint shows what was drawn into it after the
    // first.
    w.log.handler = [&](uint32_t id, EventData* d) {
        if (id != kEventPaint) return false;
        ++paints;
        static_cast<PaintEventData*>(d)->context->updateFromPicture(picture, false);
        return true;
    };
    open(w);
    // Showing the window does not paint by itself. The paint event comes from the pump, and the
    // count of 1 is reached there.
    w.getImpl()->show(true);
    m_ws.pump();
    EXPECT_EQ(paints, 1);
    HeadlessWindow* hw = headless(w);
    EXPECT_EQ(hw->framebuffer().pixel(0, 0), 0xFF204060u);
    EXPECT_EQ(hw->framebuffer().pixel(15, 15), 0xFFFF0000u);
    m_ws.pump();
    EXPECT_EQ(paints, 1);  // nothing dirty

    picture.fillArea(300, 200, 10, 10, 0xFF00FF00);
    // Changing the picture tells the window nothing; this call marks the area dirty. The last two
    // arguments of fillArea are width and height, so 10 by 10 at (300, 200) is the rectangle (300,
    // 200, 310, 210).
    w.invalidateRect(GP::Rect(300, 200, 310, 210));
    EXPECT_EQ(hw->dirty(), (WINSYS::SurfaceRect{300, 200, 310, 210}));
    m_ws.pump();
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(hw->framebuffer().pixel(305, 205), 0xFF00FF00u);
    w.destroy();
}

TEST_F(WindowTest, FocusEventsComeInTheirOrders)
{
    // With a content view the view reports (1000009 then 1000007); without, the delegate
    // object does (1000007 then 1000009).
    for (bool withView : {true, false}) {
        SCOPED_TRACE(withView ? "view" : "delegate");
        RecordingWindow a, b;
        for (RecordingWindow* w : {&a, &b}) {
            auto* impl = new COCOA::WindowImpl(*w);
            w->setImpl(impl);
            // Calls createWindow directly instead of the fixture's open(), because the test has to
            // choose whether there is a content view.
            impl->createWindow(WindowBase::CreateData{}, COCOA::WindowImplBase::kWindow, withView);
        }
        // Drops the creation events, so the exact comparison below sees the focus change alone.
        // The log is cleared again before the focus moves to b, whose gain is a's loss.
        a.log.ids.clear();
        a.setKeyFocus();
        EXPECT_EQ(a.log.ids, (std::vector<uint32_t>{kEventBecameMain, kEventBecameKey}));
        a.log.ids.clear();
        b.setKeyFocus();
        const std::vector<uint32_t> expected =
            withView ? std::vector<uint32_t>{kEventKeyFocusReleased, kEventResignedKey, kEventResignedMain}
                     : std::vector<uint32_t>{kEventResignedKey, kEventKeyFocusReleased, kEventResignedMain};
        EXPECT_EQ(a.log.ids, expected);
        a.destroy();
        b.destroy();
    }
}

TEST_F(WindowTest, ClosingAWindowDestroysItsImplementationOnce)
{
    for (bool withView : {true, false}) {
        SCOPED_TRACE(withView ? "view" : "delegate");
        // On the heap because the window is told to delete its own object when it closes. The
        // counter is a local for the same reason: the log inside the window is gone by the time it
        // is checked, and w must not be used after the close request.
        auto* w = new RecordingWindow;
        int destroyed = 0;
        w->log.handler = [&](uint32_t id, EventData*) {
            destroyed += id == kEventWindowDestroyed;
            return false;
        };
        w->setDeleteWindowObject(true);
        auto* impl = new COCOA::WindowImpl(*w);
        w->setImpl(impl);
        impl->createWindow(WindowBase::CreateData{}, COCOA::WindowImplBase::kWindow, withView);
        HeadlessWindow* hw = headless(*w);
        ASSERT_NE(hw, nullptr);
        m_ws.requestClose(*hw);  // deletes the window object too
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(m_ws.windows().empty());
    }
}

TEST_F(WindowTest, DeletingAWindowObjectClosesItsWindowWithoutEvents)
{
    int events = 0;
    {
        RecordingWindow w;
        open(w);
        // Installed after open(), so creation events are not counted. The counter is declared
        // outside the block because it must outlive the window.
        w.log.handler = [&](uint32_t, EventData*) {
            ++events;
            return false;
        };
        ASSERT_EQ(m_ws.windows().size(), 1u);
    }
    EXPECT_TRUE(m_ws.windows().empty());
    EXPECT_EQ(events, 0);
}

TEST_F(WindowTest, ChildViewLivesInTheHostWindowAtItsOffset)
{
    // The host covers 800 by 600 at (300, 200). The child of 640 by 480 starts at that corner, so
    // its screen rectangle ends at 300 + 640 = 940 and 200 + 480 = 680.
    const uint64_t host = m_ws.createHostView({300, 200, 1100, 800});
    RecordingWindow w;
    auto* impl = new COCOA::ChildWindowImpl(w);
    w.setImpl(impl);
    ASSERT_TRUE(impl->createAsChildOfView(COCOA::NSObjectRef{host}, GP::Point(640, 480)));
    EXPECT_EQ(w.log.count(kEventWindowCreated), 1u);
    EXPECT_TRUE(w.isVisible());
    GP::Rect r;
    w.getRect(r, true);
    EXPECT_EQ(r, GP::Rect(300, 200, 940, 680));
    GP::Point p(5, 6);
    // Adds the host's corner: (5, 6) becomes (305, 206). fromScreen below takes it off again, so
    // the two must stay exact inverses.
    w.toScreen(p);
    EXPECT_EQ(p, GP::Point(305, 206));
    GP::Point back(305, 206);
    impl->fromScreen(back);
    EXPECT_EQ(back, GP::Point(5, 6));

    w.setSize(GP::Point(700, 500), true);
    EXPECT_EQ(w.getSize(true), GP::Point(700, 500));
    // The host's window goes: the view is deallocated and the window hears it once.
    m_ws.destroyHostView(host);
    EXPECT_EQ(w.log.count(kEventWindowDestroyed), 1u);
    EXPECT_EQ(w.getImpl(), nullptr);

    RecordingWindow orphan;
    auto* impl2 = new COCOA::ChildWindowImpl(orphan);
    orphan.setImpl(impl2);
    // No host view was created under this id, so creation must report failure.
    EXPECT_FALSE(impl2->createAsChildOfView(COCOA::NSObjectRef{9999}, GP::Point(10, 10)));
}

TEST_F(WindowTest, IdealSizeAsksTheOwner)
{
    RecordingWindow w;
    auto* impl = new CountingImpl(w);
    w.setImpl(impl);
    // With no answer there is no ideal size to miss, so any size counts as ideal.
    EXPECT_TRUE(impl->isIdealSize());  // nobody answers
    w.log.handler = [](uint32_t id, EventData* d) {
        if (id != kEventIdealSize) return false;
        static_cast<IdealSizeEventData*>(d)->size = {300, 200};
        return true;
    };
    EXPECT_FALSE(impl->isIdealSize());
    // Applies the answer through setRect, which CountingImpl stores. The size goes from 100 by 50
    // to 300 by 200, and the same question then gets a yes.
    impl->idealSize();
    EXPECT_EQ(w.getSize(true), GP::Point(300, 200));
    EXPECT_TRUE(impl->isIdealSize());
}

// --- Dialogs ---

class DialogTest : public WindowTest {
protected:
    // Sets the size flag but no position flag, so the zero corner of the rectangle is not a
    // requested position and the dialog chooses its own place.
    Dialog::CreateData sized(int32_t w, int32_t h) {
        Dialog::CreateData d;
        d.flags = WindowBase::kCreateSize;
        d.rect = GP::Rect(0, 0, w, h);
        return d;
    }
};

TEST_F(DialogTest, EscapeEndsOnlyADialogThatAllowsIt)
{
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t modifiers;
        bool ends;
    };
    // Flags 3 and 1 differ in the bit of value 2, which lets escape end the dialog. Shift must not
    // get in the way of that.
    for (const Case& c : {Case{"escape bit set", 3, 0, true}, Case{"shift+escape", 3, WINSYS::kPlatformShift, true},
                          Case{"escape bit clear", 1, 0, false}}) {
        SCOPED_TRACE(c.name);
        RecordingDialog d;
        d.setDialogFlags(c.flags);
        bool stillRunning = false;
        // Pushed before doDialog, which does not return until the modal run ends. The script runs
        // inside that run and is the test's one chance to act on the open dialog.
        m_ws.pushModalScript([&](WINSYS::NativeWindow& nw) {
            m_ws.keyTap(*m_ws.findWindow(nw.nativeId()), 9, c.modifiers);
            stillRunning = m_ws.modalDepth() == 1 && static_cast<COCOA::DialogImpl*>(d.getImpl())->isModalRunning();
            // When escape was refused the script has to end the dialog itself, or doDialog would
            // not return.
            if (stillRunning) d.endDialog();
        });
        EXPECT_TRUE(d.doDialog(sized(300, 200)));
        EXPECT_EQ(stillRunning, !c.ends);
        EXPECT_EQ(d.getImpl(), nullptr);
        EXPECT_TRUE(m_ws.windows().empty());
        // The question is sent once in all three cases, even when the bit is clear. The flag
        // decides the answer, not whether the dialog is asked.
        EXPECT_EQ(d.log.count(kEventMayEscapeCancel), 1u);
    }
}

TEST_F(DialogTest, CloseButtonEndsTheLoopAndAbortGivesFalse)
{
    RecordingDialog d;
    m_ws.pushModalScript([&](WINSYS::NativeWindow& nw) {
        m_ws.requestClose(*m_ws.findWindow(nw.nativeId()));
        // The window stays until the dialog destroys it.
        EXPECT_EQ(m_ws.windows().size(), 1u);
    });
    EXPECT_TRUE(d.doDialog(sized(300, 200)));
    EXPECT_EQ(d.log.count(kEventMayClose), 1u);
    EXPECT_EQ(d.log.count(kEventWindowDestroyed), 1u);
    EXPECT_TRUE(m_ws.windows().empty());

    RecordingDialog aborted;
    // Aborting ends the run from the loop's side instead of through the dialog, and doDialog
    // reports that as false.
    m_ws.pushModalScript([&](WINSYS::NativeWindow&) { m_ws.abortModal(); });
    EXPECT_FALSE(aborted.doDialog(sized(300, 200)));

    // A dialog that may not close stays open on its close button.
    RecordingDialog stubborn;
    // The bit of value 1, which permits closing, is left clear.
    stubborn.setDialogFlags(2);
    // Hides the fixture's open() for the rest of this test.
    bool open = false;
    m_ws.pushModalScript([&](WINSYS::NativeWindow& nw) {
        m_ws.requestClose(*m_ws.findWindow(nw.nativeId()));
        open = static_cast<COCOA::DialogImpl*>(stubborn.getImpl())->isModalRunning();
        stubborn.endDialog();
    });
    EXPECT_TRUE(stubborn.doDialog(sized(300, 200)));
    EXPECT_TRUE(open);
}

TEST_F(DialogTest, OnlyTheDialogAndModalPanelsGetInputWhileItRuns)
{
    RecordingWindow plain, panel;
    open(plain);
    // Class 1 with style 0x800 is the panel that works while a modal dialog runs, as in the style
    // table.
    open(panel, 1, 0x800);
    RecordingDialog d;
    m_ws.pushModalScript([&](WINSYS::NativeWindow& nw) {
        m_ws.click(*headless(plain), 5, 5);
        m_ws.click(*headless(panel), 5, 5);
        m_ws.click(*m_ws.findWindow(nw.nativeId()), 5, 5);
        d.endDialog();
    });
    d.doDialog(sized(300, 200));
    EXPECT_TRUE(plain.log.buttons.empty());
    // A click is a press and a release, hence two button events.
    EXPECT_EQ(panel.log.buttons.size(), 2u);
    EXPECT_EQ(d.log.buttons.size(), 2u);
    m_ws.click(*headless(plain), 5, 5);
    // Two, not four: the click made during the modal run was dropped, not held back until the
    // dialog ended.
    EXPECT_EQ(plain.log.buttons.size(), 2u);
    plain.destroy();
    panel.destroy();
}

TEST_F(DialogTest, ModalRunsNest)
{
    RecordingDialog outer, inner;
    std::vector<size_t> depths;
    // Scripts are used in the order they were pushed, one per modal run: this one for outer, the
    // next for inner. This script is suspended inside inner.doDialog while the second runs, which
    // gives the depths 1, 2 and 1 again.
    m_ws.pushModalScript([&](WINSYS::NativeWindow&) {
        depths.push_back(m_ws.modalDepth());
        EXPECT_TRUE(inner.doDialog(sized(200, 100)));
        depths.push_back(m_ws.modalDepth());
        outer.endDialog();
    });
    m_ws.pushModalScript([&](WINSYS::NativeWindow&) {
        depths.push_back(m_ws.modalDepth());
        inner.endDialog();
    });
    EXPECT_TRUE(outer.doDialog(sized(300, 200)));
    EXPECT_EQ(depths, (std::vector<size_t>{1, 2, 1}));
}

TEST_F(DialogTest, SizedDialogIsCentredOnTheWorkspaceOrOverItsParentOnItsDisplay)
{
    // Must come before DisplayManager::init so that it starts with both displays. The visible
    // areas differ from the full ones: the first loses 23 at the top, the second 40 at the bottom.
    m_ws.setDisplays({{{0, 0, 1440, 900}, {0, 23, 1440, 900}, 1.0f}, {{1440, 0, 3360, 1080}, {1440, 0, 3360, 1040}, 1.0f}});
    DisplayManager::init();
    GP::Rect placed, content;
    // Arms one dialog and must be called before its doDialog. The rectangles are read during the
    // run, because afterwards the dialog has no implementation and would report an empty one.
    auto capture = [&](Dialog& d) {
        m_ws.pushModalScript([&](WINSYS::NativeWindow&) {
            d.getRect(placed, false);
            d.getRect(content, true);
            d.endDialog();
        });
    };
    RecordingDialog alone;
    capture(alone);
    alone.doDialog(sized(400, 300));
    // (1440 - 400) / 2 = 520. Vertically the visible area is 877 high, so the top is 23 + (877 -
    // 300) / 2 = 23 + 288 = 311, rounded down.
    EXPECT_EQ(placed.left, 520);
    EXPECT_EQ(placed.top, 311);

    // Over a parent on the second display; near that display's corner it moves only as far as
    // it takes to stay on the visible area.
    const GP::Rect parents[] = {GP::Rect(2000, 100, 2400, 400), GP::Rect(3300, 950, 3350, 1000)};
    for (const GP::Rect& at : parents) {
        RecordingWindow parent;
        open(parent, 0, 0, WindowBase::kCreateSize | WindowBase::kCreatePosition, at);
        GP::Rect client;
        parent.getRect(client, true);
        RecordingDialog child;
        Dialog::CreateData data = sized(400, 300);
        data.flags |= WindowBase::kCreateParent;
        data.parent = &parent;
        capture(child);
        child.doDialog(data);
        const GP::Point centre((client.left + client.right) / 2, (client.top + client.bottom) / 2);
        // The dialog's top-left corner is placed; the frame's title bar is not counted.
        if (at.left == 2000) {
            EXPECT_EQ(GP::Point(placed.left, placed.top), GP::Point(centre.x - 200, centre.y - 150));
        } else {
            // Centred on the second parent, the dialog would reach past x = 3360 and y = 1040, so
            // it is moved back to (2960, 740). The lower limit is the visible 1040, not the
            // display's full 1080.
            EXPECT_EQ(GP::Point(placed.left, placed.top), GP::Point(3360 - 400, 1040 - 300));
        }
        // The dialog is moved to fit, not shrunk.
        EXPECT_EQ(content.right - content.left, 400);
        parent.destroy();
    }
    DisplayManager::deInit();
}
