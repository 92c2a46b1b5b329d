// The control class registry and the control base: records, selection, highlight, hints,
// automation and listeners.
#include <gtest/gtest.h>

#include <memory>

#include "Assertion_GP.h"
#include "FormTestSupport.h"
#include "SubFormControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Tests the two layers that other controls build on: the registry, which creates controls by name,
// and the base class with its records and notices. Other stands in as a second class, so a
// dynamic_cast reveals which creation function the registry used. The record tests feed hand-built
// bytes of each version to a GenericControl, and the event tests attach listeners that count calls
// and give a fixed answer. Fixtures based on ToolkitTest rely on it for the toolkit's life, while
// the RegistryLifeTest cases call init and deInit themselves.
class Other : public GenericControl {
public:
    static Control* create() { return new Other(); }
};

using RegistryTest = ToolkitTest;

TEST_F(RegistryTest, AliasesKeepTheirNameAndLookupsAreCaseSensitive)
{
    // Both names lead to the same creation function, yet each object reports the name it was asked
    // for. A form can thus be written back under its original spelling.
    Control::addControlClass("generic.dll", &GenericControl::createControl);
    std::unique_ptr<Control> alias(Control::createObject("generic.dll"));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->getClassName(), "generic.dll");
    std::unique_ptr<Control> plain(Control::createObject("Generic"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getClassName(), "Generic");
    EXPECT_EQ(Control::createObject("generic"), nullptr);
    EXPECT_EQ(Control::createObject("GENERIC"), nullptr);
    // Names must match exactly; even a trailing space makes the lookup fail.
    EXPECT_EQ(Control::createObject("Generic "), nullptr);
    std::unique_ptr<Control> sub(Control::createObject("SubForm"));
    EXPECT_NE(dynamic_cast<SubFormControl*>(sub.get()), nullptr);
}

TEST_F(RegistryTest, NamesOfControlsNotBuiltAnswerNull)
{
    for (const char* name : {"ObjectBoxControl"})
        EXPECT_EQ(Control::createObject(name), nullptr) << name;
}

TEST_F(RegistryTest, FirstRegistrationWins)
{
    // "Generic" is already taken when the toolkit starts, so this call has no effect. Other
    // derives from GenericControl, which is why the check is that the object is not an Other.
    Control::addControlClass("Generic", &Other::create);
    std::unique_ptr<Control> c(Control::createObject("Generic"));
    EXPECT_EQ(dynamic_cast<Other*>(c.get()), nullptr);
}

TEST_F(RegistryTest, NameFunctionFormRegistersTheName)
{
    // This overload takes a function returning the name, and the lambda spells out its return type
    // to match.
    Control::addControlClass([]() -> const char* { return "OtherEFK"; }, &Other::create);
    std::unique_ptr<Control> c(Control::createObject("OtherEFK"));
    EXPECT_NE(dynamic_cast<Other*>(c.get()), nullptr);
}

TEST(RegistryLifeTest, EmptyAfterDeInitAndFilledAgainByInit)
{
    ASSERT_TRUE(Lib::init());
    Lib::deInit();
    EXPECT_EQ(Control::createObject("Generic"), nullptr);
    ASSERT_TRUE(Lib::init());
    std::unique_ptr<Control> c(Control::createObject("Generic"));
    EXPECT_NE(c, nullptr);
    // The control is destroyed before the toolkit that created it is shut down.
    c.reset();
    Lib::deInit();
}

TEST(RegistryLifeTest, SecondInitWithoutDeInitAsserts)
{
    ASSERT_TRUE(Lib::init());
    EXPECT_THROW(Lib::init(), GP::Assertion::exception);
    // One deInit is enough, because the second init threw and did not start anything more.
    Lib::deInit();
}

// Control records.

Bytes controlRecord(uint32_t version, uint32_t transparent, uint32_t anchors)
{
    Le le;
    // Up to version 5 the record has a string with a one-byte length and a word, but no rectangle.
    // Later fields depend on the version: 2 adds one word, 3 the transparency and another word, 4
    // the transparency alone, 5 the transparency and the anchors.
    le.u32(version).u8(2).u8('a').u8('b').u32(77);
    if (version == 2)
        le.u32(5);
    if (version >= 3)
        le.u32(transparent);
    if (version == 3)
        le.u32(9);
    if (version == 5)
        le.u32(anchors);
    return le.b;
}

using ControlRecordTest = ToolkitTest;

TEST_F(ControlRecordTest, OldVersionsSetAnchorsAndTransparencyByVersion)
{
    // Versions before 3 store no transparency and come out transparent; from 3 on the stored 0
    // makes the control opaque. Only version 5 stores anchors, so the others must reset the 0x33
    // set beforehand to 0.
    struct Case {
        uint32_t version;
        bool transparent;
        uint32_t anchors;
    } cases[] = {{0, true, 0}, {1, true, 0}, {2, true, 0}, {3, false, 0}, {4, false, 0}, {5, false, 0x21}};
    for (const Case& c : cases) {
        GenericControl control;
        control.setPosition(GP::Rect(1, 2, 3, 4));
        control.setLayoutAnchors(0x33);
        ReadStream in(controlRecord(c.version, 0, 0x21));
        EXPECT_TRUE(control.read(in)) << c.version;
        EXPECT_EQ(control.isTransparent(), c.transparent) << c.version;
        EXPECT_EQ(control.getLayoutAnchors(), c.anchors) << c.version;
        // These versions hold no rectangle, so the position set before the read has to survive it.
        EXPECT_EQ(control.getPosition(), GP::Rect(1, 2, 3, 4)) << c.version;
        EXPECT_EQ(control.getFormLayer(), 3u);
    }
}

TEST_F(ControlRecordTest, Version6KeepsLayerAboveSeven)
{
    GenericControl control;
    // Version 6 starts with the rectangle and ends at the layer, without a hint.
    ReadStream in(Le().u32(6).s32(-5).s32(2).s32(30).s32(40).u8(0).u32(0x12).u32(9).b);
    EXPECT_TRUE(control.read(in));
    EXPECT_EQ(control.getPosition(), GP::Rect(-5, 2, 30, 40));
    EXPECT_FALSE(control.isTransparent());
    EXPECT_EQ(control.getLayoutAnchors(), 0x12u);
    EXPECT_EQ(control.getFormLayer(), 9u);
    // Reading keeps a stored layer of 9, but the setter does not: 9 becomes 6, while 7 is accepted
    // as it is.
    control.setFormLayer(9);
    EXPECT_EQ(control.getFormLayer(), 6u);
    control.setFormLayer(7);
    EXPECT_EQ(control.getFormLayer(), 7u);
}

TEST_F(ControlRecordTest, WritesVersion7ExactlyAndReadsItBack)
{
    GenericControl control;
    // The four coordinates all differ, so swapped fields would show in the bytes.
    control.setPosition(GP::Rect(1, 2, 3, 4));
    control.setTransparent(false);
    control.setLayoutAnchors(0x31);
    control.setFormLayer(5);
    control.setHintText("Hi");
    WriteStream out;
    ASSERT_TRUE(control.write(out));
    // The hint comes last, as a 32-bit length of 2 and the two characters.
    const Bytes expected = Le().u32(7).s32(1).s32(2).s32(3).s32(4).u8(0).u32(0x31).u32(5).u32(2).u8('H').u8('i').b;
    EXPECT_EQ(out.bytes(), expected);
    GenericControl back;
    ReadStream in(out.bytes());
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getPosition(), GP::Rect(1, 2, 3, 4));
    EXPECT_FALSE(back.isTransparent());
    EXPECT_EQ(back.getLayoutAnchors(), 0x31u);
    EXPECT_EQ(back.getFormLayer(), 5u);
    EXPECT_EQ(back.getHintText(), "Hi");
}

TEST_F(ControlRecordTest, TruncatedRecordFailsAndVersionAboveSevenAsserts)
{
    GenericControl control;
    // The data stops after the first coordinate. Running out of bytes is an ordinary failure
    // answered with false, while an unknown version raises an assertion.
    ReadStream shortIn(Le().u32(6).s32(1).b);
    EXPECT_FALSE(control.read(shortIn));
    ReadStream newer(Le().u32(8).b);
    EXPECT_THROW(control.read(newer), GP::Assertion::exception);
}

// Events.

struct Listener : ControlListener {
    explicit Listener(bool a) : answer(a) {}
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) override
    {
        ++calls;
        lastControl = controlId;
        lastEvent = eventId;
        // Only the highlight notice carries this data type, so the cast depends on the event id.
        if (eventId == kListenerHighlight)
            lastHighlighted = static_cast<HighlightControlEventData*>(data)->highlighted;
        // The hook runs after the call is recorded, which lets a test change the listener list in
        // the middle of a walk.
        if (onCall)
            onCall();
        return answer;
    }
    bool answer;
    int calls = 0;
    uint32_t lastControl = 0;
    uint32_t lastEvent = 0;
    bool lastHighlighted = false;
    std::function<void()> onCall;
};

using ControlEventTest = ToolkitTest;

TEST_F(ControlEventTest, LeftPressOrDoubleClickSelectsReleaseOrRightPressDoesNot)
{
    struct Case {
        UIA::eMouseButton button;
        UIA::eMouseButtonState state;
        bool selects;
    } cases[] = {{UIA::kMouseLeft, UIA::kMouseDown, true},
                 {UIA::kMouseLeft, UIA::kMouseDoubleClick, true},
                 {UIA::kMouseLeft, UIA::kMouseUp, false},
                 {UIA::kMouseRight, UIA::kMouseDown, false}};
    for (const Case& c : cases) {
        // A new container for each case keeps its list of selections free of earlier ones.
        TestContainer container;
        Form form;
        container.addForm(&form, true);
        auto* control = new GenericControl();
        control->setPosition(GP::Rect(0, 0, 50, 50));
        control->setHighlightable(true);
        form.addControl(control);
        form.init();
        auto event = press(5, 5, c.button, c.state);
        // The answer is false even when the press selects: the request goes to the container, and
        // the event itself counts as unhandled.
        EXPECT_FALSE(control->sendEvent(UIA::kEventMouseButton, &event));
        ASSERT_EQ(container.selections.size(), c.selects ? 1u : 0u);
        if (c.selects) {
            EXPECT_EQ(container.selections[0].first, control);
            EXPECT_TRUE(container.selections[0].second);
        }
        // The form leaves the container while both still exist.
        container.removeForm(&form);
    }
}

TEST_F(ControlEventTest, HighlightSendsListenerNoticeOnChangeOnly)
{
    GenericControl control;
    control.setHighlightable(true);
    Listener listener(false);
    control.addEventListener(&listener);
    HighlightEventData select;
    select.control = &control;
    // The event names the control to be highlighted, and each receiver compares it with itself: a
    // match turns the highlight on, anything else turns it off.
    EXPECT_TRUE(control.sendEvent(kEventHighlight, &select));
    EXPECT_TRUE(control.isHighlighted());
    EXPECT_EQ(listener.lastEvent, kListenerHighlight);
    EXPECT_TRUE(listener.lastHighlighted);
    EXPECT_NE(control.getInvalidAspects(), 0u);
    EXPECT_TRUE(control.sendEvent(kEventHighlight, &select));
    // The second identical event is answered true but sends no notice, as the state did not
    // change.
    EXPECT_EQ(listener.calls, 1);
    HighlightEventData other;
    EXPECT_TRUE(control.sendEvent(kEventHighlight, &other));
    EXPECT_FALSE(control.isHighlighted());
    EXPECT_FALSE(listener.lastHighlighted);
    EXPECT_EQ(listener.calls, 2);

    GenericControl plain;  // not highlightable: answered, nothing changes
    Listener quiet(false);
    plain.addEventListener(&quiet);
    select.control = &plain;
    EXPECT_TRUE(plain.sendEvent(kEventHighlight, &select));
    EXPECT_FALSE(plain.isHighlighted());
    EXPECT_EQ(quiet.calls, 0);
}

TEST_F(ControlEventTest, HintAnswersOnlyWithText)
{
    GenericControl control;
    HintRequestEventData hint;
    // Without a hint text the request is refused and its data left untouched, so the caller can
    // tell that nothing was supplied.
    EXPECT_FALSE(control.sendEvent(kEventHintRequest, &hint));
    EXPECT_FALSE(hint.lookup);
    EXPECT_TRUE(hint.text.empty());
    control.setHintText("Gain");
    EXPECT_TRUE(control.sendEvent(kEventHintRequest, &hint));
    EXPECT_TRUE(hint.lookup);
    EXPECT_EQ(hint.text, "Gain");
}

TEST_F(ControlEventTest, ClearingTheAutomationIDResetsAStateAndInvalidates)
{
    GenericControl control;
    control.setAutomationID(3);
    control.setAutomationState(-1, Control::eAutoState4);
    // The earlier setters have marked the control invalid, so the marks are cleared to see only
    // what clearing the id adds.
    control.resetInvalidAspects();
    control.setAutomationID(-1);
    EXPECT_EQ(control.getAutomationState(-1), Control::eAutoNone);
    EXPECT_EQ(control.getInvalidAspects(), Control::s_uDefaultInvalidAspects);

    GenericControl idle;
    // Setting -1 on a control that has no automation id changes nothing and must not cause a
    // redraw.
    idle.setAutomationID(-1);
    EXPECT_EQ(idle.getInvalidAspects(), 0u);
}

TEST_F(ControlEventTest, AutomationOverlayDrawsStateColourOutline)
{
    GenericControl control;
    control.setPosition(GP::Rect(1, 1, 5, 4));
    control.setAutomationID(0);
    control.setAutomationState(-1, Control::eAutoState4);
    UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(8, 8, false));
    picture.clear(0xFF000000);
    // The switch is static and would reach other controls, so it is turned off again right after
    // the drawing.
    Control::useDefaultAutomationDrawCallback(true);
    GP::Region region(GP::Rect(0, 0, 8, 8));
    control.onDraw(picture, region);
    Control::useDefaultAutomationDrawCallback(false);
    // The rectangle covers x 1 to 4 and y 1 to 3. Pixel (1, 1) is on its outline, (2, 2) inside
    // and (0, 0) outside, so only the first may change.
    EXPECT_NE(picture.getPixelUC(1, 1), 0xFF000000u);
    EXPECT_EQ(picture.getPixelUC(2, 2), 0xFF000000u);
    EXPECT_EQ(picture.getPixelUC(0, 0), 0xFF000000u);
}

TEST_F(ControlEventTest, NotifyListenersStopsAtFirstTrueAnswer)
{
    GenericControl control;
    control.setID(42);
    Listener a(false), b(true), c(true);
    control.addEventListener(&a);
    control.addEventListener(&b);
    control.addEventListener(&c);
    ControlEventData data;
    // With true as the last argument the walk ends at b, the first to answer true, and c is not
    // called. With false it reaches all three and still returns true. A control without listeners
    // returns false.
    EXPECT_TRUE(control.notifyListeners(kListenerValue, &data, true));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(b.lastControl, 42u);
    EXPECT_TRUE(control.notifyListeners(kListenerValue, &data, false));
    EXPECT_EQ(c.calls, 1);
    GenericControl lonely;
    EXPECT_FALSE(lonely.notifyListeners(kListenerValue, &data, false));
}

TEST_F(ControlEventTest, ListenerRemovingOthersShortensTheWalk)
{
    GenericControl control;
    Listener a(false), b(false), c(false);
    a.onCall = [&] {
        // Listeners may be removed while the walk is under way, so the walk must look at the
        // current list at each step; an end fixed beforehand would run past the shortened list.
        control.removeEventListener(&b);
        control.removeEventListener(&c);
    };
    control.addEventListener(&a);
    control.addEventListener(&b);
    control.addEventListener(&c);
    UIA::EventData event;
    EXPECT_FALSE(control.reflectEvent(1200, &event));
    EXPECT_EQ(a.calls, 1);
    // The reflected event arrives under the one id kListenerReflected, not under its own 1200.
    EXPECT_EQ(a.lastEvent, kListenerReflected);
    EXPECT_EQ(b.calls + c.calls, 0);
}

TEST_F(ControlEventTest, StartEditNotifiesOnceUntilTheGestureEnds)
{
    GenericControl control;
    Listener l(false);
    control.addEventListener(&l);
    control.startEdit(1000, nullptr);
    // The repeated start is absorbed: two starts and two ends give just one begin and one end
    // notice, two calls in all.
    control.startEdit(1000, nullptr);
    EXPECT_EQ(l.calls, 1);
    EXPECT_EQ(l.lastEvent, kListenerEditBegin);
    control.endEdit(1000, nullptr);
    control.endEdit(1000, nullptr);
    EXPECT_EQ(l.calls, 2);
    EXPECT_EQ(l.lastEvent, kListenerEditEnd);
}

}  // namespace
}  // namespace ZT::TGK::TEST
