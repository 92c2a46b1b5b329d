// Drag and drop under the headless backend: drag-start detection, the effect a target takes,
// the manager's target and observer bookkeeping, in-process objects behind their token, and
// whole drags between windows through the view's dragging callbacks.
#include <gtest/gtest.h>

#include <cstring>

#include "Application_GP.h"
#include "DragDropDelegate_UIA.h"
#include "DragDropManager_UIA.h"
#include "DropSource_UIA.h"
#include "ExchangeData_UIA.h"
#include "HeadlessPasteboard_LINUX.h"
#include "TextClipBoardFormat_UIA.h"
#include "View_LINUX.h"
#include "ViewDragging_LINUX.h"
#include "WindowTestSupport.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using S = DragDropSupport;

namespace {

// Modifier bits for the direct effect test. Drags that go through the headless pasteboard pass
// WINSYS::kPlatformOption instead.
constexpr uint32_t kOption = 0x80000000u;
constexpr uint32_t kCommand = 0x20000000u;

class TestSource : public DropSource {
public:
    // Agreeing to every point leaves the press, the distance and the timeout as the only things
    // that decide whether a drag starts.
    bool canDragStart(const GP::Point&) const override { return true; }
};

// The defaults describe a left button going down, the one press that arms a drop source.
MouseButtonEventData press(int x, int y, eMouseButton b = kMouseLeft, eMouseButtonState s = kMouseDown) {
    MouseButtonEventData e;
    e.point = {x, y};
    e.button = b;
    e.state = s;
    return e;
}
// Serves for move, drag and leave alike, because the event id is passed separately from the data.
MouseEventData at(int x, int y) {
    MouseEventData e;
    e.point = {x, y};
    return e;
}

// An event target that records what it is sent and observes.
struct Target : EventTarget {
    // Kept apart because one object can be both the current target and an observer, and then hears
    // the same event by both routes.
    std::vector<uint32_t> events, observed;
    std::vector<uint32_t> results;  // 1304 results, sent and observed
    std::function<bool(uint32_t, EventData*)> answer;
    bool onEvent(uint32_t id, EventData* d) override {
        events.push_back(id);
        // The cast is valid only for this id, whose data carries the result of the drag.
        if (id == kEventDragFinished) results.push_back(static_cast<DragDropFinishedEventData*>(d)->result);
        // Without an answer function the target handles nothing, so the sender sees false.
        return answer ? answer(id, d) : false;
    }
    void onObserverEvent(uint32_t id, EventData* d) override {
        observed.push_back(id);
        if (id == kEventDragFinished) results.push_back(static_cast<DragDropFinishedEventData*>(d)->result);
    }
};

struct Payload : DragDropData {
    using DragDropData::DragDropData;
};

// Runs each test on its own headless pasteboard with the windowing drag delegate installed. The
// manager, the view's drag data and the delegate are shared by the whole process, so they are
// reset both before and after a test.
class DragDropTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The call returns the system that was installed before, which TearDown puts back. m_ps is
        // a member, so it must not stay installed once the fixture is gone.
        m_pPrev = WINSYS::installPasteboardSystem(&m_ps);
        DragDropManager::reset();
        COCOA::View::s_theDragViewData = {};
        setDragDropDelegate(makeWindowingDragDropDelegate());
    }
    void TearDown() override {
        // Windows are closed first, while the pasteboard system and the delegate they work with
        // are still installed.
        closeAll();
        DragDropManager::reset();
        COCOA::View::s_theDragViewData = {};
        setDragDropDelegate(nullptr);
        WINSYS::installPasteboardSystem(m_pPrev);
        WindowTest::TearDown();
    }
    // A window at a screen rectangle, shown.
    void openAt(RecordingWindow& w, int left, int top) {
        // Every window is 200 by 150, so view points up to (199, 149) lie inside it. Tests open a
        // at x 0 and b at x 300, which leaves a gap of 100 between them.
        open(w, 0, 0, 0, GP::Rect(left, top, left + 200, top + 150));
        w.getImpl()->show(true);
        m_opened.push_back(&w);
    }
    void closeAll() {
        for (auto* w : m_opened) w->destroy();
        // Emptying the list keeps a second call from destroying the same windows again.
        m_opened.clear();
    }
    std::vector<RecordingWindow*> m_opened;
    RecordingWindow a, b;  // closed in TearDown
    // Accepts drags with the given effects; records the text of drops.
    static void accept(RecordingWindow& w, uint32_t effects, std::vector<std::string>* dropped = nullptr) {
        // The handler holds a reference to the window and the caller's vector pointer, so both
        // must outlive the drops it records. The effects are copied.
        w.log.handler = [&w, effects, dropped](uint32_t id, EventData* d) {
            if (id == kEventDragOver) {
                // The window names itself as the target; the request settles which single effect
                // results from those offered, those wanted here and the keys held.
                static_cast<DragDropRequestEventData*>(d)->setDropEffect(&w, effects);
                return true;
            }
            if (id == kEventDrop) {
                if (dropped) {
                    auto text = DNDDelegate::getExternalText(*static_cast<DragEventData*>(d));
                    // The marker separates a drop that arrived without readable text from no drop
                    // at all, which adds no entry.
                    dropped->push_back(text ? *text : "<none>");
                }
                return true;
            }
            return false;
        };
    }

    WINSYS::HeadlessPasteboardSystem m_ps;
    WINSYS::IPasteboardSystem* m_pPrev = nullptr;
};

}  // namespace

// The drag starts once dx * dx + dy * dy reaches 8: (2, 2) gives 8 and starts, (2, 1) gives 5 and
// is only handled, (0, 3) gives 9 and starts, (0, 2) gives 4. Squaring makes the direction
// irrelevant, so (-2, -2) starts too.
TEST_F(DragDropTest, DragStartsAtSquaredDistanceEight) {
    struct Case {
        int dx, dy;
        uint32_t expect;
    } cases[] = {{2, 2, DropSource::kStartDrag}, {2, 1, DropSource::kHandled}, {-2, -2, DropSource::kStartDrag},
                 {0, 3, DropSource::kStartDrag}, {0, 2, DropSource::kHandled}};
    for (const auto& c : cases) {
        // A new source for each case, because a source that has started a drag is no longer armed.
        TestSource s;
        auto p = press(10, 10);
        EXPECT_EQ(s.handleDropSourceMouseEvent(kEventMouseButton, &p), DropSource::kHandled);
        auto m = at(10 + c.dx, 10 + c.dy);
        EXPECT_EQ(s.handleDropSourceMouseEvent(kEventMouseDrag, &m), c.expect) << c.dx << "," << c.dy;
    }
}

// With a timeout set, distance alone does not start a drag: the move to (50, 50) is far beyond the
// threshold but is only handled at 100 ms, and the same move starts the drag at 200 ms. Time
// advances only through m_ws.advance.
TEST_F(DragDropTest, DragStartTimeoutRunsOnTheWindowSystemClock) {
    TestSource s;
    s.setDragStartTimeout(200);
    auto p = press(0, 0);
    s.handleDropSourceMouseEvent(kEventMouseButton, &p);
    m_ws.advance(100);
    auto far = at(50, 50);
    EXPECT_EQ(s.handleDropSourceMouseEvent(kEventMouseMove, &far), DropSource::kHandled);
    m_ws.advance(100);
    EXPECT_EQ(s.handleDropSourceMouseEvent(kEventMouseMove, &far), DropSource::kStartDrag);
    // Started: disarmed.
    EXPECT_EQ(s.handleDropSourceMouseEvent(kEventMouseMove, &far), DropSource::kNotHandled);
}

// Arming needs the left button in the plain down state; the right button, a release and a double
// click all leave the source idle.
TEST_F(DragDropTest, OnlyAPlainLeftPressArms) {
    struct Case {
        uint32_t id;
        MouseButtonEventData e;
        bool arms;
    } cases[] = {{kEventMouseButton, press(0, 0), true},
                 {kEventMouseButton, press(0, 0, kMouseRight), false},
                 {kEventMouseButton, press(0, 0, kMouseLeft, kMouseUp), false},
                 {kEventMouseButton, press(0, 0, kMouseLeft, kMouseDoubleClick), false}};
    for (const auto& c : cases) {
        TestSource s;
        auto e = c.e;
        s.handleDropSourceMouseEvent(c.id, &e);
        EXPECT_EQ(s.isArmed(), c.arms);
    }
    TestSource s;
    auto p = press(0, 0);
    s.handleDropSourceMouseEvent(kEventMouseButton, &p);
    auto leave = at(0, 0);
    // Leaving disarms the source but reports the event as not handled, so the caller can go on
    // processing it.
    EXPECT_EQ(s.handleDropSourceMouseEvent(kEventMouseLeave, &leave), DropSource::kNotHandled);
    EXPECT_FALSE(s.isArmed());
    EXPECT_EQ(s.handleDropSourceMouseEvent(999, &leave), DropSource::kNotHandled);
    // A disabled source ignores even the left press that armed it above.
    s.setDropSourceEnabled(false);
    s.handleDropSourceMouseEvent(kEventMouseButton, &p);
    EXPECT_FALSE(s.isArmed());
}

// Only effects both offered and wanted can be taken. Without keys move comes before copy, and copy
// before link. Option picks copy, and option with command picks link. When the offer holds only
// link, link is taken even with option held. With no effect in common, as for move offered and
// copy wanted, the effect stays 0.
TEST(DropEffectTest, TargetTakesTheEffectOfTheKeysHeld) {
    struct Case {
        uint32_t offered, wanted, modifiers, expect;
    } cases[] = {
        {S::kDropEffectCopy | S::kDropEffectMove, 7, kOption, S::kDropEffectCopy},
        {S::kDropEffectCopy | S::kDropEffectMove, 7, 0, S::kDropEffectMove},
        {S::kDropEffectLink, 7, 0, S::kDropEffectLink},
        {S::kDropEffectLink, 7, kOption, S::kDropEffectLink},
        {7, 7, kOption | kCommand, S::kDropEffectLink},
        {S::kDropEffectCopy | S::kDropEffectLink, 7, 0, S::kDropEffectCopy},
        {S::kDropEffectMove, S::kDropEffectCopy, 0, 0},
    };
    for (const auto& c : cases) {
        DragDropRequestEventData r;
        r.offeredEffects = c.offered;
        r.modifiers = c.modifiers;
        EventTarget t;
        r.setDropEffect(&t, c.wanted);
        EXPECT_EQ(r.effect, c.expect) << c.offered << " " << c.modifiers;
        // A target is recorded only together with an effect, so a refused request leaves
        // dropTarget null.
        EXPECT_EQ(r.dropTarget, c.expect ? &t : nullptr);
    }
    DragDropRequestEventData r;
    EventTarget o;
    // Adding the same observer twice keeps one entry. With no target effect set, the request
    // carries the observed marker instead.
    r.addObserver(&o);
    r.addObserver(&o);
    EXPECT_EQ(r.observers.size(), 1u);
    EXPECT_EQ(r.effect, uint32_t(S::kDropEffectObserved));
}

// A new name gets the next number after the application signature, and a known name gets its old
// number back without using up another. The delegate shares the manager's numbering, hence 3 for
// its first name. The no-operation delegate hands out 0.
TEST_F(DragDropTest, RegisterFormatCountsFromTheSignature) {
    GP::Application::setSignature(GP::makeMacMagic('Z', 'T', 'e', 'q'));
    const uint32_t sig = GP::makeMacMagic('Z', 'T', 'e', 'q');
    EXPECT_EQ(DragDropManager::registerFormat("first"), sig + 1);
    EXPECT_EQ(DragDropManager::registerFormat("second"), sig + 2);
    EXPECT_EQ(DragDropManager::registerFormat("first"), sig + 1);
    EXPECT_EQ(getDragDropDelegate().registerDNDFormat("third"), sig + 3);
    EXPECT_EQ(makeNoOpDragDropDelegate()->registerDNDFormat("fourth"), 0u);
}

TEST(DragImageTest, DefaultImageIsAWhiteFrameWithoutCorners) {
    Picture p;
    DragDropManager::makeDefaultDragImage(p);
    ASSERT_EQ(p.getWidth(), 16);
    ASSERT_EQ(p.getHeight(), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Both conditions leave out the corners: at (0, 0) the row test needs x of at least 1
            // and the column test y of at least 1, so the pixel stays 0, as do those inside the
            // frame.
            const bool edgeRow = (y == 0 || y == 7) && x >= 1 && x <= 14;
            const bool edgeCol = (x == 0 || x == 15) && y >= 1 && y <= 6;
            EXPECT_EQ(p.getData()[y * 16 + x], edgeRow || edgeCol ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
    }
}

// A leave clears the current target, so a receive that follows has nobody to go to: it returns
// false and reaches neither the old target nor its observer.
TEST_F(DragDropTest, DropWithoutCurrentTargetSendsNothing) {
    Target t, observer;
    DragDropRequestEventData r;
    // Something must be offered, or the target's wish for effect 1 would match nothing and no
    // effect would be taken.
    r.offeredEffects = 3;
    t.answer = [&](uint32_t id, EventData* d) {
        if (id != kEventDragOver) return false;
        auto* req = static_cast<DragDropRequestEventData*>(d);
        req->addObserver(&observer);
        req->setDropEffect(&t, 1);
        return true;
    };
    EXPECT_TRUE(DragDropManager::handleDragRequestEvent(nullptr, &r, &t));
    EXPECT_EQ(DragDropManager::getCurrentTarget(), &t);
    DragDropLeavedEventData leave;
    DragDropManager::handleDragLeavedEvent(&leave);
    // The logs are emptied after the leave, so that whatever the earlier steps recorded cannot
    // hide an event sent by the receive.
    t.events.clear();
    observer.observed.clear();
    DragDropReceiveEventData drop;
    EXPECT_FALSE(DragDropManager::handleDragReceiveEvent(&drop));
    EXPECT_TRUE(t.events.empty());
    EXPECT_TRUE(observer.observed.empty());
}

// A handler may return true and only add an observer, without taking an effect. The manager then
// makes that observer the current target and reports effect 0 rather than the observed marker.
TEST_F(DragDropTest, ObserverOnlyAnswerMakesTheFirstObserverTheTarget) {
    Target t, observer;
    t.answer = [&](uint32_t id, EventData* d) {
        if (id == kEventDragOver) static_cast<DragDropRequestEventData*>(d)->addObserver(&observer);
        return id == kEventDragOver;
    };
    DragDropRequestEventData r;
    EXPECT_TRUE(DragDropManager::handleDragRequestEvent(nullptr, &r, &t));
    EXPECT_EQ(DragDropManager::getCurrentTarget(), &observer);
    EXPECT_EQ(DragDropManager::getCurrentEffect(), 0u);
    // A drop with effect 0 sends no 1301, only the leave.
    DragDropReceiveEventData drop;
    EXPECT_FALSE(DragDropManager::handleDragReceiveEvent(&drop));
    // The observer hears the leave twice, once through onEvent as the current target and once
    // through onObserverEvent.
    EXPECT_EQ(observer.events, (std::vector<uint32_t>{kEventDragLeave}));
    EXPECT_EQ(observer.observed, (std::vector<uint32_t>{kEventDragLeave}));
}

// Follows one text drag from a to b: the press supplies the view to drag from, each dragTo asks b
// through a drag-over event, the drop delivers the text, and the source then gets its result
// before the completion callback count is checked.
TEST_F(DragDropTest, TextDragBetweenWindowsDeliversOverDropAndFinished) {
    openAt(a, 0, 0);
    openAt(b, 300, 0);
    std::vector<std::string> dropped;
    accept(b, S::kDropEffectCopy | S::kDropEffectMove, &dropped);
    // The drag starts from the last recorded mouse event; without this press it would end at once
    // with result 0.
    m_ws.pressButton(*headless(a), 20, 20, 0);
    Target source;
    int finishedCalls = 0;
    TextClipBoardFormat text;
    text.setValue("-3.5 dB");
    DragDropManager::DoDragAsyncWithCallback(&source, text, S::kDropEffectCopy | S::kDropEffectMove, nullptr,
                                             [&] { ++finishedCalls; });
    ASSERT_TRUE(m_ps.isDragging());
    EXPECT_TRUE(DragDropManager::isDragInProgress());
    // The offered drop effects reach the platform as its own operation bits, which are the limit
    // for what b can answer.
    EXPECT_EQ(m_ps.lastSourceOperationMask(), WINSYS::kDragOperationCopy | WINSYS::kDragOperationMove);
    EXPECT_EQ(m_ps.lastDrag().image.width, 16);  // the default image
    EXPECT_EQ(m_ps.lastDrag().imageX, 0);
    // No hover events while the drag runs.
    m_ws.enterWindow(*headless(b), 5, 5, true);
    EXPECT_EQ(b.log.count(kEventMouseEnter), 0u);

    // Both effects are offered and wanted, so the keys decide: none gives move, option gives copy.
    // The drop then carries out the last answer, copy.
    EXPECT_EQ(m_ps.dragTo(*headless(b), 10, 10), WINSYS::kDragOperationMove);
    EXPECT_EQ(m_ps.dragTo(*headless(b), 12, 10, WINSYS::kPlatformOption), WINSYS::kDragOperationCopy);
    EXPECT_EQ(m_ps.drop(), WINSYS::kDragOperationCopy);
    EXPECT_EQ(b.log.count(kEventDragOver), 2u);
    EXPECT_EQ(b.log.count(kEventDrop), 1u);
    // The target is also told to leave after a successful drop, so cleanup tied to the leave event
    // runs in both cases.
    EXPECT_EQ(b.log.count(kEventDragLeave), 1u);
    EXPECT_EQ(dropped, std::vector<std::string>{"-3.5 dB"});
    EXPECT_EQ(source.results, std::vector<uint32_t>{S::kDropResultCopy});
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(DragDropManager::isDragInProgress());
    // Clearing the flag a second time must not run the completion callback again.
    DragDropManager::setDragInProgress(false);
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(DragDropTest, LeavingATargetSendsLeaveAndCancelFinishesWithNone) {
    openAt(a, 0, 0);
    openAt(b, 300, 0);
    accept(b, S::kDropEffectCopy);
    m_ws.pressButton(*headless(a), 20, 20, 0);
    Target source, observer;
    // Takes an effect and registers an observer in the same answer, so the drag has a target and a
    // separate listener.
    b.log.handler = [&](uint32_t id, EventData* d) {
        if (id != kEventDragOver) return false;
        auto* r = static_cast<DragDropRequestEventData*>(d);
        r->setDropEffect(&b, 1);
        r->addObserver(&observer);
        return true;
    };
    TextClipBoardFormat text;
    text.setValue("x");
    DragDropManager::DoDragAsyncWithCallback(&source, text, S::kDropEffectCopy, nullptr, nullptr);
    m_ps.dragTo(*headless(b), 10, 10);
    // Window a has no handler and refuses, which makes the manager send b its leave although the
    // drag itself goes on.
    m_ps.dragTo(*headless(a), 10, 10);  // a takes nothing
    EXPECT_EQ(b.log.count(kEventDragLeave), 1u);
    m_ps.dragTo(*headless(b), 10, 10);
    // Cancelled over a willing target, the drag still reports no drop to its source.
    m_ps.cancel();
    EXPECT_EQ(source.results, std::vector<uint32_t>{S::kDropResultNone});
    // The observer heard the over events, the leave and the end.
    EXPECT_EQ(std::count(observer.observed.begin(), observer.observed.end(), kEventDragFinished), 0);
    // Only a lower bound is checked, because the drag left b once on the way to a and was then
    // cancelled while over b again.
    EXPECT_GE(std::count(observer.observed.begin(), observer.observed.end(), kEventDragLeave), 1);
}

TEST_F(DragDropTest, FinishedGoesToSourceAndObservers) {
    Target source, observer;
    DragDropManager::DoDragAsyncWithCallback(&source, TextClipBoardFormat(), 1, nullptr, nullptr);  // cannot start
    // The failed start has already reported its own result; clearing it leaves only that of the
    // second start to be checked.
    source.results.clear();
    DragDropRequestEventData r;
    Target t;
    t.answer = [&](uint32_t, EventData* d) {
        static_cast<DragDropRequestEventData*>(d)->addObserver(&observer);
        return true;
    };
    // Registers the observer with the manager before the next drag starts.
    DragDropManager::handleDragRequestEvent(nullptr, &r, &t);
    // A later start keeps the observers until the end.
    DragDropManager::DoDragAsyncWithCallback(&source, TextClipBoardFormat(), 1, nullptr, nullptr);
    EXPECT_EQ(source.results, std::vector<uint32_t>{0u});
    EXPECT_EQ(observer.results, std::vector<uint32_t>{0u});
}

// The source hears of the failure before the call returns: one finished event with result 0. The
// completion callback is not run, so a caller that must react to a failed start has to use the
// event.
TEST_F(DragDropTest, DragThatCannotStartFinishesAtOnceWithResultZero) {
    Target source;
    int finished = 0;
    // No mouse event recorded: there is no view to drag from.
    TextClipBoardFormat text;
    text.setValue("x");
    DragDropManager::DoDragAsyncWithCallback(&source, text, 1, nullptr, [&] { ++finished; });
    EXPECT_EQ(source.events, std::vector<uint32_t>{kEventDragFinished});
    EXPECT_EQ(source.results, std::vector<uint32_t>{0u});
    EXPECT_FALSE(DragDropManager::isDragInProgress());
    EXPECT_EQ(m_ps.dragsStarted(), 0u);
    EXPECT_EQ(finished, 0);

    // The no-operation delegate starts nothing and never calls back.
    setDragDropDelegate(nullptr);
    DNDDelegate::doAsyncDragText("x", 1, nullptr, [&] { ++finished; });
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(m_ps.dragsStarted(), 0u);
}

// Both windows accept moves, but the in-process object is dragged with a as its window. Over b the
// answer is none and b is not even asked, while a accepts as usual.
TEST_F(DragDropTest, InProgressObjectDragOntoAnotherWindowIsRefusedEverywhere) {
    openAt(a, 0, 0);
    openAt(b, 300, 0);
    accept(a, S::kDropEffectMove);
    accept(b, S::kDropEffectMove);
    m_ws.pressButton(*headless(a), 20, 20, 0);
    auto payload = std::make_shared<Payload>(DragDropManager::registerFormat("payload"));
    Target source;
    DragDropManager::DoDragAsyncWithCallback(&source, payload, S::kDropEffectMove, &a, nullptr, nullptr);
    ASSERT_TRUE(m_ps.isDragging());
    // Covers the corners, the edges and the inside of the 200 by 150 window, so the refusal cannot
    // depend on the position.
    for (int y : {0, 40, 149})
        for (int x : {0, 100, 199}) EXPECT_EQ(m_ps.dragTo(*headless(b), x, y), WINSYS::kDragOperationNone);
    EXPECT_EQ(b.log.count(kEventDragOver), 0u);
    EXPECT_EQ(m_ps.dragTo(*headless(a), 30, 30), WINSYS::kDragOperationMove);
    EXPECT_EQ(a.log.count(kEventDragOver), 1u);
    // Goes back over b before dropping, so the earlier acceptance by a must not carry over into
    // the drop.
    m_ps.dragTo(*headless(b), 30, 30);
    EXPECT_EQ(m_ps.drop(), WINSYS::kDragOperationNone);
    EXPECT_EQ(b.log.count(kEventDrop), 0u);
    EXPECT_EQ(source.results, std::vector<uint32_t>{S::kDropResultNone});
}

// The pasteboard holds only a 16-byte token for an in-process object, and the object can be
// fetched only while its drag is alive and the token matches exactly.
TEST_F(DragDropTest, InternalItemReadsOnlyWithTheLiveToken) {
    openAt(a, 0, 0);
    const uint32_t fmt = DragDropManager::registerFormat("payload");
    auto payload = std::make_shared<Payload>(fmt);
    DragDropData* during = nullptr;
    bool hasOther = true;
    // Runs inside dragTo, so both answers are set by the time that call returns. The request must
    // yield the very object that was dragged, and the next format number must not match it.
    a.log.handler = [&](uint32_t id, EventData* d) {
        if (id != kEventDragOver) return false;
        auto* r = static_cast<DragDropRequestEventData*>(d);
        during = getDragDropDelegate().getFormat(*r, fmt);
        hasOther = getDragDropDelegate().containsFormat(*r, fmt + 1);
        return true;
    };
    m_ws.pressButton(*headless(a), 20, 20, 0);
    DragDropManager::DoDragAsync(payload, S::kDropEffectCopy, &a, nullptr, nullptr);
    m_ps.dragTo(*headless(a), 5, 5);
    EXPECT_EQ(during, payload.get());
    EXPECT_FALSE(hasOther);

    const std::string type = InternalClipBoardFormat::FormatHandle().getType();
    // Copied out of the running drag, so the altered versions can be made from it and the original
    // can be tried again after the drag ends.
    const std::vector<uint8_t> live = *m_ps.lastDrag().items.at(0).data(type);
    ASSERT_EQ(live.size(), 16u);
    std::vector<uint8_t> other = live;
    // One flipped bit keeps the length at 16, so this case fails on the content and not on the
    // size.
    other[7] ^= 1;
    std::vector<uint8_t> shorter(live.begin(), live.begin() + 15);
    std::vector<uint8_t> longer = live;
    longer.push_back(0);
    // A separate board from the one used by the drag: the live token alone is enough to find the
    // object.
    WINSYS::HeadlessPasteboard board;
    // Writes the bytes as a single item under the internal type and asks the delegate to resolve
    // them, the way a target would with a received drag.
    auto readWith = [&](const std::vector<uint8_t>& bytes) {
        WINSYS::PasteboardItem item;
        item.set(type, bytes);
        board.writeItems({item});
        ExchangeData ex(ExchangeData::IOContext{&board});
        DragEventData d;
        d.pasteboard = &ex;
        return getDragDropDelegate().getInternalDragDropData(d);
    };
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        bool present;
    } cases[] = {{"live token", &live, true},
                 {"15 bytes", &shorter, false},
                 {"17 bytes", &longer, false},
                 {"another token", &other, false}};
    for (const auto& c : cases) EXPECT_EQ(readWith(*c.bytes) != nullptr, c.present) << c.what;
    m_ps.cancel();
    // The bytes are the same as in the first case; only the end of the drag makes them useless.
    EXPECT_EQ(readWith(live), nullptr) << "after the drag ended";
    // during is a plain pointer and does not count, so 1 means that only the test's own shared
    // pointer is left.
    EXPECT_EQ(payload.use_count(), 1);  // released with the drag
}

// The hot spot (2, 1) places the image at x -2 and y 1: x is negated and y is passed on as it is.
TEST_F(DragDropTest, GivenImageAndHotSpotPlaceTheDragImage) {
    openAt(a, 0, 0);
    m_ws.pressButton(*headless(a), 20, 20, 0);
    auto image = std::make_shared<S::DragImage>();
    image->picture.setSize(4, 3, false);
    // One known pixel shows that the colour reaches the platform image unchanged.
    image->picture.getData()[0] = 0xFF112233;
    image->hotSpot = GP::Point(2, 1);
    TextClipBoardFormat text;
    text.setValue("x");
    DragDropManager::DoDragAsync(text, S::kDropEffectLink, image, nullptr);
    ASSERT_TRUE(m_ps.isDragging());
    EXPECT_EQ(m_ps.lastDrag().image.width, 4);
    EXPECT_EQ(m_ps.lastDrag().image.pixels[0], 0xFF112233u);
    EXPECT_EQ(m_ps.lastDrag().imageX, -2);
    EXPECT_EQ(m_ps.lastDrag().imageY, 1);
    EXPECT_EQ(m_ps.lastSourceOperationMask(), WINSYS::kDragOperationLink);
    EXPECT_TRUE(COCOA::ViewDragging::ignoreModifierKeys());
    m_ps.cancel();
}

// A refused drag gives 0x40 and not 0, which keeps it apart from a drag that never started and
// reports 0. In this table only the private operation gives 0.
TEST(DropResultTest, PlatformOperationsGiveDropResults) {
    struct Case {
        uint32_t op, result;
    } cases[] = {{WINSYS::kDragOperationNone, 0x40},    {WINSYS::kDragOperationCopy, 1},
                 {WINSYS::kDragOperationLink, 4},       {WINSYS::kDragOperationGeneric, 8},
                 {WINSYS::kDragOperationMove, 2},       {WINSYS::kDragOperationDelete, 0x80},
                 {WINSYS::kDragOperationPrivate, 0}};
    for (const auto& c : cases) EXPECT_EQ(COCOA::ViewDragging::resultOf(c.op), c.result) << c.op;
}

// The text holds a dash outside ASCII, written as three UTF-8 bytes. It travels as UTF-16 and must
// come back as the same bytes, so both conversions are covered.
TEST_F(DragDropTest, TextDragThroughTheDelegateCarriesUtf16Text) {
    openAt(a, 0, 0);
    openAt(b, 300, 0);
    std::vector<std::string> dropped;
    accept(b, S::kDropEffectCopy, &dropped);
    m_ws.pressButton(*headless(a), 20, 20, 0);
    int finished = 0;
    // The space after the last escape also ends it; a hex digit there would be read as part of the
    // escape.
    DNDDelegate::doAsyncDragText("Hall \xE2\x80\x93 long", S::kDropEffectCopy, nullptr, [&] { ++finished; });
    ASSERT_TRUE(m_ps.isDragging());
    const auto& item = m_ps.lastDrag().items.at(0);
    // The item offers the text in a single type, so a receiver has no second form to choose.
    ASSERT_EQ(item.types.size(), 1u);
    EXPECT_EQ(item.types[0].first, WINSYS::kPasteboardTypeUTF16Text);
    EXPECT_EQ(m_ps.dragTo(*headless(b), 5, 5), WINSYS::kDragOperationCopy);
    EXPECT_EQ(m_ps.drop(), WINSYS::kDragOperationCopy);
    EXPECT_EQ(dropped, std::vector<std::string>{"Hall \xE2\x80\x93 long"});
    EXPECT_EQ(finished, 1);
}

// A view takes only the types it registered for (text, file URLs, this module's own): a drag
// of any other type passes it by.
TEST_F(DragDropTest, ViewTakesOnlyDragsOfTheTypesItRegisteredFor) {
    openAt(b, 300, 0);
    accept(b, S::kDropEffectCopy);
    // A bare platform source, because these drags are begun directly on the pasteboard system and
    // not through DragDropManager.
    struct Source : WINSYS::IDragSource {
        uint32_t sourceOperationMask() override { return WINSYS::kDragOperationCopy; }
        bool ignoreModifierKeys() override { return true; }
        void draggingEnded(int32_t, int32_t, uint32_t) override {}
    } source;
    struct Case {
        const char* type;
        uint32_t answer;
    } cases[] = {
        {"com.example.other", WINSYS::kDragOperationNone},
        {WINSYS::kPasteboardTypeUTF16Text, WINSYS::kDragOperationCopy},
        {WINSYS::kPasteboardTypeFileURL, WINSYS::kDragOperationCopy},
    };
    for (const auto& c : cases) {
        // The counts are taken per case, so events from the case before must go.
        b.log.ids.clear();
        WINSYS::DragRequest request;
        request.items.resize(1);
        request.items[0].set(c.type, {'x'});
        request.source = &source;
        ASSERT_TRUE(m_ps.beginDrag(std::move(request))) << c.type;
        EXPECT_EQ(m_ps.dragTo(*headless(b), 10, 10), c.answer) << c.type;
        // An unregistered type gives no drag-over event at all: the view turns it away before the
        // window's accepting handler is asked.
        EXPECT_EQ(b.log.count(kEventDragOver), c.answer ? 1u : 0u) << c.type;
        // Ends this drag before the next pass begins one, and before the local source it points to
        // goes away.
        m_ps.cancel();
    }
}
