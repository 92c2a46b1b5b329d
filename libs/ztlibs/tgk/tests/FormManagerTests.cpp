// The form manager and the windowing frame over a window-less test frame.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "HeadlessPasteboard_LINUX.h"
#include "InputState_UIA.h"
#include "Picture_UIA.h"
#include "WindowingFrame_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// A frame with a pretend window: records what the manager asks of it.
class TestFrame : public WindowingFrame {
public:
    // The owns flag decides who deletes the manager. The fixture passes true and leaves the
    // deletion to the frame; a test that passes false deletes the manager itself.
    explicit TestFrame(FormManager* manager = nullptr, bool owns = true) : WindowingFrame(nullptr, manager, owns) {}
    const UIA::WindowBase* getWindowBase() const override { return nullptr; }
    UIA::WindowBase* getWindowBase() override { return nullptr; }
    // Whether the frame counts as missing is controlled by this flag and not by the null window
    // base above.
    bool isFrameNull() const override { return windowless; }
    void setFrameKeyFocus() override { ++keyFocusTaken; }
    bool releaseFrameKeyFocus() override { return true; }
    GP::Point getFrameSize() const override { return size; }
    // Stores the size without sending any size event back, so a test sees exactly what the manager
    // asked for.
    void setFrameSize(const GP::Point& s) override
    {
        size = s;
        ++sizeSets;
    }
    void frameToWindow(GP::Point&) const override {}
    // The fixed offset of (1000, 500) makes a translation to the screen recognisable in the
    // result; translation to the window leaves points unchanged.
    void frameToScreen(GP::Point& p) const override
    {
        p.x += 1000;
        p.y += 500;
    }
    void invalidateFrame() override { ++invalidations; }
    void invalidateFrameRect(const GP::Rect&) override {}
    void setFrameCursor(void*) override {}
    void resetFrameCursor() override {}
    // The area is both input and output: the manager's proposal stands unless a test has set a
    // rectangle of its own.
    void onShowOverlayControl(GP::Rect& area) override
    {
        if (overlayArea)
            area = *overlayArea;
    }
    void onHideOverlayControl() override {}

    bool windowless = false;
    GP::Point size;
    int sizeSets = 0;
    int invalidations = 0;
    int keyFocusTaken = 0;
    std::optional<GP::Rect> overlayArea;
};

// A manager that counts hint calls and can look at the update region while it lays out.
class HintManager : public FormManager {
public:
    // Records the call and does not pass it on to the base class, so tests can count hints and
    // read their text and position.
    void showHint(const GP::Point& at, const std::string& text, bool first) override
    {
        shown.push_back({at, text, first});
    }
    void hideHint() override { ++hides; }
    void onLayout(const Form* form) override
    {
        // The base layout runs first, and the probe then asks for the update region from inside
        // the running layout.
        FormManager::onLayout(form);
        if (probeRegionInLayout) {
            // The region starts with a known rectangle. If getUpdateRegion() wrote to it during a
            // layout, the box would no longer be (1, 2, 3, 4).
            GP::Region r(GP::Rect(1, 2, 3, 4));
            getUpdateRegion(r);
            regionUntouchedInLayout = r.getBoundingBox() == GP::Rect(1, 2, 3, 4);
        }
    }
    struct Shown {
        GP::Point at;
        std::string text;
        // True for the first appearance of a hint, false when one already showing is refreshed.
        bool first;
    };
    std::vector<Shown> shown;
    int hides = 0;
    bool probeRegionInLayout = false;
    // Starts out false, so a test on it also fails when the layout hook never ran.
    bool regionUntouchedInLayout = false;
};

// The frame owns the manager, and the manager owns the forms made by addForm(). The raw manager
// pointer is valid until the frame is reset.
class FormManagerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        manager = new HintManager();
        frame = std::make_unique<TestFrame>(manager, true);
    }
    void TearDown() override
    {
        // Destroys the frame and with it the manager, ahead of the base class. The log is a member
        // and so outlives the forms that write to it.
        frame.reset();
        ToolkitTest::TearDown();
    }
    // Ownership passes to the manager, so the returned pointer is for use in the test and must not
    // be deleted there.
    ProbeForm* addForm(const std::string& name, GP::Point size, bool visible = true)
    {
        auto* form = new ProbeForm(name, &log, size);
        form->init();
        manager->setOwnsForms(true);
        manager->addForm(form, visible);
        return form;
    }
    EventLog log;
    HintManager* manager = nullptr;
    std::unique_ptr<TestFrame> frame;
};

TEST_F(FormManagerTest, NoVisibleFormGivesAnEmptyExtentAndAnEmptyFirstUpdate)
{
    addForm("hidden", GP::Point(40, 30), false);
    EXPECT_EQ(manager->getSize(), GP::Point(0, 0));
    // The region starts non-empty, so the update has to replace its contents and not add to them.
    GP::Region region(GP::Rect(0, 0, 5, 5));
    manager->getUpdateRegion(region);
    EXPECT_TRUE(region.isEmpty());
    // Any size other than zero will do here, so that the layout is seen to shrink the frame to the
    // empty extent.
    frame->size = GP::Point(7, 7);
    manager->doLayout(nullptr);
    EXPECT_EQ(frame->size, GP::Point(0, 0));
}

TEST_F(FormManagerTest, FirstUpdateCoversTheExtentThenOnlyWhatIsInvalid)
{
    ProbeForm* a = addForm("a", GP::Point(100, 40));
    addForm("b", GP::Point(60, 20));
    GP::Region region;
    manager->getUpdateRegion(region);
    // The extent is the widest form by the sum of the heights: 100 wide and 40 + 20 high.
    EXPECT_EQ(region.getBoundingBox(), GP::Rect(0, 0, 100, 60));
    GP::Region next;
    manager->getUpdateRegion(next);
    EXPECT_TRUE(next.isEmpty());
    a->invalidateRect(GP::Rect(90, 30, 200, 200));  // cut to the slot
    // The first update has already consumed the full extent, so just the newly invalidated corner
    // is left.
    manager->getUpdateRegion(next);
    EXPECT_EQ(next.getBoundingBox(), GP::Rect(90, 30, 100, 40));
}

TEST_F(FormManagerTest, VisibleFormsStackAndHiddenOnesTakeNoRoom)
{
    ProbeForm* a = addForm("a", GP::Point(80, 100));
    ProbeForm* b = addForm("b", GP::Point(80, 50));
    ProbeForm* c = addForm("c", GP::Point(80, 30));
    manager->setVisible(*b, false);
    manager->doLayout(nullptr);
    EXPECT_EQ(manager->getFormRect(*a)->top, 0);
    // With b visible the third form would start at 150; hiding b brings it up to 100 and the total
    // height to 130.
    EXPECT_EQ(manager->getFormRect(*c)->top, 100);
    EXPECT_EQ(manager->getSize(), GP::Point(80, 130));
    EXPECT_EQ(frame->size, GP::Point(80, 130));  // size sync
}

TEST_F(FormManagerTest, KeyFocusElementGetsKeysFirstAndUnhandledOnesReachTheForms)
{
    addForm("a", GP::Point(50, 50));
    ProbeControl probe("p", &log);
    manager->onControlKeyFocusChanged(probe, true);
    EXPECT_EQ(manager->getKeyFocusElement(), &probe);
    UIA::KeyDownEventData key;
    manager->sendEvent(UIA::kEventKeyDown, &key);
    // The focused control sees the key first. It does not answer, so the key goes on to the form.
    EXPECT_EQ(log.namesFor(UIA::kEventKeyDown), (std::vector<std::string>{"p", "a"}));
    EXPECT_TRUE(UIA::InputState::getModalKeyInput());
    // The modal key state is read through a static function and is not part of this manager.
    // Giving the focus back clears it and also drops the manager's pointer to the local control.
    manager->onControlKeyFocusChanged(probe, false);
    EXPECT_FALSE(UIA::InputState::getModalKeyInput());
}

TEST_F(FormManagerTest, UnhandledPressTakesTheKeyboardAwayButAReleaseDoesNot)
{
    addForm("a", GP::Point(50, 50));
    struct Case {
        UIA::eMouseButtonState state;
        // The release is tried first and must leave the focus alone; the press must take it away.
        bool focusKept;
    } cases[] = {{UIA::kMouseUp, true}, {UIA::kMouseDown, false}};
    for (const Case& c : cases) {
        log.events.clear();
        ProbeControl probe("p", &log);
        manager->onControlKeyFocusChanged(probe, true);
        auto data = press(10, 10, UIA::kMouseLeft, c.state);
        manager->sendEvent(UIA::kEventMouseButton, &data);
        EXPECT_EQ(manager->getKeyFocusElement() == &probe, c.focusKept) << c.state;
        // A control that loses the focus is told exactly once, and one that keeps it is told
        // nothing.
        EXPECT_EQ(log.namesFor(kEventKeyFocusLost).size(), c.focusKept ? 0u : 1u);
        // In the release case the probe still has the focus here. It is destroyed at the end of
        // this round, so the manager must not keep it.
        manager->onControlKeyFocusChanged(probe, false);
    }
}

TEST_F(FormManagerTest, HintShowsAfterTwelveTicksAndRefreshesEveryThirteen)
{
    ProbeForm* a = addForm("a", GP::Point(100, 100));
    auto* control = new ProbeControl("c", &log, GP::Rect(10, 10, 60, 60));
    control->setHintText("Gain");
    a->addControl(control);
    manager->setHintsEnabled(true);
    UIA::TimerEventData tick;
    auto move = moveTo(20, 30);
    // Moving over a control with a hint text starts the countdown.
    manager->sendEvent(UIA::kEventMouseMove, &move);
    // Eleven ticks must show nothing; the twelfth, sent after the check, brings up the hint.
    for (int i = 0; i < 11; ++i)
        manager->sendEvent(2, &tick);
    EXPECT_TRUE(manager->shown.empty());
    manager->sendEvent(2, &tick);
    ASSERT_EQ(manager->shown.size(), 1u);
    EXPECT_TRUE(manager->shown[0].first);
    EXPECT_EQ(manager->shown[0].text, "Gain");
    // The hint is not placed on the pointer itself, which is at (20, 30).
    EXPECT_EQ(manager->shown[0].at, GP::Point(30, 20));
    // In each round twelve ticks leave the count as it was and the thirteenth adds one: from 1 to
    // 2, then from 2 to 3. These later calls count as refreshes.
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 12; ++i)
            manager->sendEvent(2, &tick);
        EXPECT_EQ(manager->shown.size(), size_t(round));
        manager->sendEvent(2, &tick);
        ASSERT_EQ(manager->shown.size(), size_t(round + 1));
        EXPECT_FALSE(manager->shown.back().first);
    }
    struct Case {
        uint32_t id;
    } hiders[] = {{UIA::kEventMouseButton}, {UIA::kEventMouseLeave}};
    for (const Case& c : hiders) {
        // Another move starts the countdown again, so the -1 values below result from the event
        // under test.
        manager->sendEvent(UIA::kEventMouseMove, &move);
        // Taken after the move, so that the difference of 1 counts just the hide caused by the
        // following event.
        const int before = manager->hides;
        auto data = press(20, 30);
        manager->sendEvent(c.id, &data);
        EXPECT_EQ(manager->hides, before + 1) << c.id;
        // -1 stands for a countdown that is not running.
        EXPECT_EQ(manager->getHintShowCountdown(), -1);
        EXPECT_EQ(manager->getHintUpdateCountdown(), -1);
    }
}

TEST_F(FormManagerTest, OverlayGetsTheWheelFirstAndAnswersHintsAlone)
{
    ProbeForm* a = addForm("a", GP::Point(100, 100));
    a->answers = true;
    auto* under = new ProbeControl("under", &log, GP::Rect(0, 0, 100, 100));
    under->setHintText("under");
    a->addControl(under);
    ProbeControl popup("popup", &log, GP::Rect(0, 0, 20, 20));
    popup.setID(7);
    ASSERT_TRUE(manager->showOverlayControl(popup));
    UIA::MouseWheelEventData wheel;
    // The point lies outside the 20 by 20 popup, which nevertheless must be offered the wheel
    // first.
    wheel.point = UIA::Point32{50, 50};
    // Drops whatever showing the overlay has logged.
    log.events.clear();
    popup.answers = true;
    EXPECT_TRUE(manager->sendEvent(UIA::kEventMouseWheel, &wheel));
    EXPECT_EQ(log.namesFor(UIA::kEventMouseWheel), (std::vector<std::string>{"popup"}));
    popup.answers = false;
    log.events.clear();
    manager->sendEvent(UIA::kEventMouseWheel, &wheel);
    // When the popup declines, the wheel goes on to the form and the control underneath.
    EXPECT_EQ(log.namesFor(UIA::kEventMouseWheel), (std::vector<std::string>{"popup", "a", "under"}));
    HintRequestEventData hint;
    hint.point = GP::Point(50, 50);
    // The control below has a hint text at this point, but while an overlay is up the forms are
    // not asked, so the request stays unanswered and empty.
    EXPECT_FALSE(manager->sendEvent(kEventHintRequest, &hint));
    EXPECT_TRUE(hint.text.empty());

    ProbeControl second("second", &log);
    second.setID(8);
    manager->showOverlayControl(second);
    // Showing a second overlay control replaces the first, which is no longer found under its id.
    EXPECT_EQ(manager->getOverlayForm().getControl(7), nullptr);
    EXPECT_EQ(manager->getOverlayForm().getControl(8), &second);
    // The overlay controls are locals of the test, so the last one is taken out of the overlay
    // form before it is destroyed.
    manager->hideOverlayControl();
    EXPECT_EQ(manager->getOverlayForm().getControl(8), nullptr);
}

TEST_F(FormManagerTest, OverlayRectanglesCarryTheOverlayOffsetAsItsPointsDo)
{
    addForm("a", GP::Point(100, 100));
    // The origin (20, 30) becomes the offset of the overlay form.
    frame->overlayArea = GP::Rect(20, 30, 80, 90);
    ProbeControl popup("popup", &log);
    popup.setID(3);
    manager->showOverlayControl(popup);
    GP::Point p(1, 2);
    manager->translatePointFormToScreen(manager->getOverlayForm(), p);
    GP::Rect r(1, 2, 5, 6);
    manager->translateRectFormToScreen(manager->getOverlayForm(), r);
    // Both offsets add up: 1 + 20 + 1000 is 1021 and 2 + 30 + 500 is 532.
    EXPECT_EQ(p, GP::Point(1021, 532));
    // The far corner must move by the same amount: 5 becomes 1025 and 6 becomes 536, so the size
    // is kept.
    EXPECT_EQ(r, GP::Rect(1021, 532, 1025, 536));
    manager->hideOverlayControl();
}

TEST_F(FormManagerTest, UpdateRegionIsLeftAloneWhileALayoutRuns)
{
    addForm("a", GP::Point(40, 40));
    // Switched on after the form was added, so the probe is made during the explicit layout below.
    manager->probeRegionInLayout = true;
    manager->doLayout(nullptr);
    EXPECT_TRUE(manager->regionUntouchedInLayout);
}

TEST_F(FormManagerTest, DrawPaintsFormsInTheirSlotsAndRestoresThePicture)
{
    ProbeForm* a = addForm("a", GP::Point(10, 10));
    ProbeForm* b = addForm("b", GP::Point(10, 10));
    a->getBackground().setColour(0xFFFF0000);
    b->getBackground().setColour(0xFF0000FF);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(10, 20, false));
    GP::Region region;
    // The first update region covers the whole 10 by 20 extent, so both forms are painted.
    manager->getUpdateRegion(region);
    manager->onDraw(picture, region, FormManager::eDrawAll);
    // The mask ignores alpha. Row 5 lies in the first slot, and row 15 in the second, which starts
    // at 10.
    EXPECT_EQ(picture.getPixelUC(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.getPixelUC(5, 15) & 0xFFFFFF, 0x0000FFu);
    // Painting a form in its slot needs a shifted origin and a clip; both must be undone before
    // the picture goes back to the caller.
    EXPECT_EQ(picture.getOrigin(), GP::Point(0, 0));
    EXPECT_FALSE(picture.isClipActive());
}

// ---- frames

class FrameTest : public FormManagerTest {};

TEST_F(FrameTest, WindowEventsAreTranslatedOnlyForTheTwoKeyLosses)
{
    struct Case {
        uint32_t id;
        // Empty means that the window event has no toolkit counterpart.
        std::optional<uint32_t> tgk;
    } cases[] = {{1000007, kEventCaptureLost}, {1000009, kEventKeyFocusLost}, {1000000, std::nullopt},
                 {1000008, std::nullopt}, {1002, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(frame->translateWindowEventToTGKEvent(c.id), c.tgk) << c.id;
}

TEST_F(FrameTest, SizeLimitsWithTwoFormsAreHandledFalseAndUntouched)
{
    addForm("a", GP::Point(10, 10));
    // The second form matters: with a single resizable form the same event is answered, as the
    // next test shows.
    addForm("b", GP::Point(10, 10));
    UIA::SizeLimitsEventData limits;
    // These are arbitrary marker values that reveal any write to the structure.
    limits.flags = 0x80;
    limits.minimum = {3, 4};
    EXPECT_FALSE(manager->sendEvent(1000010, &limits));
    const auto handled = frame->handleWindowEvent(1000010, &limits);
    // The two results differ: the frame counts the event as handled although the manager's answer
    // was false.
    EXPECT_TRUE(handled.handled);
    EXPECT_FALSE(handled.result);
    EXPECT_EQ(limits.flags, 0x80u);
    EXPECT_EQ(limits.minimum.width, 3);
    log.events.clear();
    UIA::EventData created;
    EXPECT_FALSE(manager->sendEvent(1000000, &created));
    // The creation event must not reach the forms.
    EXPECT_TRUE(log.events.empty());
    // An unknown event is reported as not handled, even without data.
    EXPECT_FALSE(frame->handleWindowEvent(1500, nullptr).handled);
}

TEST_F(FrameTest, SingleResizableFormFollowsTheWindowAndGetsTheSizeEvent)
{
    ProbeForm* a = addForm("a", GP::Point(100, 80));
    a->setResizable(true, GP::Point(50, 40));
    a->setOptimalSize(GP::Point(120, 90));
    UIA::SizeLimitsEventData limits;
    EXPECT_TRUE(manager->sendEvent(1000010, &limits));
    // The lowest flag bit marks the minimum size as filled in.
    EXPECT_EQ(limits.flags & 1u, 1u);
    EXPECT_EQ(limits.minimum.width, 50);
    EXPECT_EQ(limits.minimum.height, 40);
    UIA::IdealSizeEventData ideal;
    EXPECT_TRUE(manager->sendEvent(1000011, &ideal));
    EXPECT_EQ(ideal.size.width, 120);
    log.events.clear();
    // The frame is resized first and the event data stays at its defaults, so the form's new size
    // has to come from the frame.
    frame->size = GP::Point(300, 200);
    UIA::SizeEventData size;
    // The event returns false although the form has been resized and notified, so the result does
    // not tell whether anything changed.
    EXPECT_FALSE(manager->sendEvent(1000003, &size));
    EXPECT_EQ(a->getVisibleSize(), GP::Point(300, 200));
    EXPECT_EQ(log.namesFor(1000003), (std::vector<std::string>{"a"}));
    // Resizing the form must not push a different size back to the frame.
    EXPECT_EQ(frame->size, GP::Point(300, 200));
}

TEST_F(FrameTest, ClipboardTextRoundTrips)
{
    WINSYS::HeadlessPasteboardSystem pasteboards;
    // The replacement is a local, so the previous system is kept and put back at the end before
    // the local is destroyed.
    WINSYS::IPasteboardSystem* previous = WINSYS::installPasteboardSystem(&pasteboards);
    // An empty pasteboard gives no value, as opposed to an empty string.
    EXPECT_FALSE(frame->getTextFromClipboard().has_value());
    frame->copyToClipboard("Mix \xC3\xA9\r\nend");
    // The two UTF-8 bytes of the accented letter survive, while the CR LF pair comes back as a
    // single CR.
    EXPECT_EQ(frame->getTextFromClipboard(), std::optional<std::string>("Mix \xC3\xA9\rend"));
    WINSYS::installPasteboardSystem(previous);
}

// A control whose drawing and event handling throw.
TEST_F(FrameTest, AManagerThatGoesFirstLeavesItsFrameWithNone)
{
    auto* shared = new FormManager();
    // This frame does not own the manager, so the test may delete it while the frame lives on.
    TestFrame other(shared, false);
    ASSERT_EQ(shared->getFrame(), &other);
    delete shared;
    // Deleting the manager must clear the frame's pointer. Without that, routing the press below
    // would go through a dangling one; with it, the event is simply not handled.
    EXPECT_EQ(other.getFormManager(), nullptr);
    UIA::MouseButtonEventData d = press(1, 1);
    EXPECT_FALSE(other.routeEvent(UIA::kEventMouseButton, &d));
}

// Fails in both places where the frame calls into a control: when handling a press and when
// drawing.
class ThrowingControl : public ProbeControl {
public:
    using ProbeControl::ProbeControl;
    bool onEvent(uint32_t id, UIA::EventData* data) override
    {
        // Ticks and other events take the normal path, so just the press fails.
        if (id == UIA::kEventMouseButton)
            throw std::runtime_error("bad press");
        return ProbeControl::onEvent(id, data);
    }
    void onDraw(UIA::Picture& picture) override
    {
        // The base class draws and counts first, so the count rises even though this call ends in
        // an exception.
        ProbeControl::onDraw(picture);
        throw std::runtime_error("bad draw");
    }
};

TEST_F(FrameTest, AThrowingControlIsTracedOnceAndTheNextTickDrawsAgain)
{
    ProbeForm* a = addForm("a", GP::Point(50, 50));
    auto* bad = new ThrowingControl("bad", &log, GP::Rect(0, 0, 20, 20));
    a->addControl(bad);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(50, 50, false));
    // Each round sends a tick, draws and presses, so the control throws twice per round and six
    // times in all.
    for (int tick = 1; tick <= 3; ++tick) {
        UIA::TimerEventData timer;
        frame->routeEvent(2, &timer);
        // Marks the form for drawing again, since collecting the region in the previous round used
        // it up.
        a->invalidate(0);
        GP::Region region;
        frame->collectUpdateRegion(region);
        ASSERT_FALSE(region.isEmpty());
        frame->drawRegion(picture, region);
        // One drawing per round: an earlier exception must not keep the control from being drawn
        // after the next tick.
        EXPECT_EQ(bad->drawCount, tick);
        // The exception leaves the drawing code midway, yet origin and clip must be restored as
        // after a normal drawing.
        EXPECT_EQ(picture.getOrigin(), GP::Point(0, 0));
        EXPECT_FALSE(picture.isClipActive());
        auto data = press(5, 5);
        // The exception ends inside routeEvent(), which reports the press as not handled.
        EXPECT_FALSE(frame->routeEvent(UIA::kEventMouseButton, &data));
    }
    EXPECT_EQ(frame->getTracedErrorKinds().size(), 1u);  // both throws are runtime errors
}

}  // namespace
}  // namespace ZT::TGK::TEST
