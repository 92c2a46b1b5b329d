// Toolkit dialogs over the headless window system: create data from the forms, the modal run,
// and how the dialog frame passes window events to its forms.
#include <gtest/gtest.h>

#include "AboutDialog2_TGK.h"
#include "DeviceContext_UIA.h"
#include "Dialog_TGK.h"
#include "SplashDialog2_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Keys_UIA.h"
#include "QuestionDialog_TGK.h"
#include "LabelControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "SwitchControl_TGK.h"
#include "TgkTestSupport.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Drives dialogs through a headless window system and checks their size, event routing, drawing
// and answers. The fixture stacks two forms, a above b, in one dialog; both write to a shared
// event log and count their draws, so a test can tell which form was reached or redrawn. Some
// tests hand events straight to onEvent; others queue a script that runs inside doDialog, because
// that call returns only when the dialog has ended. The later tests build an about box from form
// records, hide a splash, and open question boxes over a modeless owner.
class DrawCountingForm : public ProbeForm {
public:
    using ProbeForm::ProbeForm;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override
    {
        ++draws;
        return ProbeForm::onDraw(picture, region);
    }
    int draws = 0;
};

class DialogTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        UIA::DETAIL::Keys::init();
        ToolkitTest::SetUp();
        dialog = std::make_unique<Dialog>(nullptr, nullptr, true);
        FormManager* manager = dialog->getFormManager();
        // The forms below are made with plain new and nothing in the fixture deletes them, so the
        // manager has to own them.
        manager->setOwnsForms(true);
        a = new DrawCountingForm("a", &log, GP::Point(120, 40));
        b = new DrawCountingForm("b", &log, GP::Point(80, 30));
        manager->addForm(a, true);
        manager->addForm(b, true);
    }
    void TearDown() override
    {
        // The dialog and its forms go first, while the toolkit and key tables set up before them
        // still exist.
        dialog.reset();
        ToolkitTest::TearDown();
        UIA::DETAIL::Keys::deInit();
    }
    // Declared before scope, which refers to it: members are destroyed in reverse, so the scope
    // ends while the window system is still there.
    WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem scope{ws};
    EventLog log;
    std::unique_ptr<Dialog> dialog;
    // Borrowed pointers: the dialog's manager owns both forms, so neither may be used once the
    // dialog is reset.
    DrawCountingForm* a = nullptr;
    DrawCountingForm* b = nullptr;
};

TEST_F(DialogTest, TwoFormsOpenAtTheirExtentNotResizable)
{
    UIA::Dialog::CreateData in;
    in.rect = GP::Rect(10, 20, 0, 0);
    const UIA::Dialog::CreateData out = dialog->completeCreateData(in);
    // The forms stack: the width is the larger of 120 and 80, the height is 40 + 30. From the
    // corner (10, 20) that gives right 10 + 120 = 130 and bottom 20 + 70 = 90.
    EXPECT_EQ(out.rect, GP::Rect(10, 20, 130, 90));
    EXPECT_EQ(out.flags & 0x5u, 0x5u);
    EXPECT_EQ(out.style & UIA::WindowBase::kStyleResizable, 0u);
    UIA::Dialog::CreateData given;
    // With this flag the caller's rectangle is kept, even though 10 x 10 is far smaller than the
    // forms.
    given.flags = UIA::WindowBase::kCreateSize;
    given.rect = GP::Rect(0, 0, 10, 10);
    EXPECT_EQ(dialog->completeCreateData(given).rect, GP::Rect(0, 0, 10, 10));
}

// The dialog ends a field's typing while it is still whole; nothing of its teardown reaches
// the half-destroyed frame.
TEST_F(DialogTest, ClosingWhileAFieldIsTypingCommitsTheField)
{
    // The listener is a local of the test, so it outlives the dialog and can still be told of the
    // edit's end while the dialog is being destroyed.
    struct Ends : ControlListener {
        bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData*) override
        {
            ends += eventId == kListenerEditEnd ? 1 : 0;
            return true;
        }
        int ends = 0;
    } listener;
    a->init();
    auto* field = new ValueEditControl();
    field->setPosition(GP::Rect(0, 0, 40, 12));
    a->addControl(field);
    field->addEventListener(&listener);
    ASSERT_TRUE(field->startEditMode(GP::Point(1, 1)));
    // Makes sure the field really holds the keyboard; otherwise the reset below would not be a
    // teardown in the middle of typing.
    ASSERT_EQ(dialog->getFormManager()->getKeyFocusElement(), field);
    // From here on a, b and field must not be touched; the test reads only its own listener. The
    // reset in TearDown then finds an empty pointer and does nothing.
    dialog.reset();
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(DialogTest, SingleResizableFormMakesAResizableDialog)
{
    // The first test shows that two forms give a dialog that is not resizable, so b has to leave
    // before a's own setting can count.
    dialog->getFormManager()->removeForm(b);
    a->setResizable(true, GP::Point(10, 10));
    EXPECT_NE(dialog->completeCreateData({}).style & UIA::WindowBase::kStyleResizable, 0u);
    UIA::Dialog::CreateData fixed;
    // A fixed size asked for by the caller wins over the form's wish to be resizable.
    fixed.style = UIA::WindowBase::kStyleFixedSize;
    EXPECT_EQ(dialog->completeCreateData(fixed).style & UIA::WindowBase::kStyleResizable, 0u);
}

TEST_F(DialogTest, EscapeEndsTheModalRunWithTheWindowAtTheFormsExtent)
{
    GP::Point contentSize;
    int drawsAtOpen = 0;
    // Queued before doDialog, which blocks until the dialog ends. The script stores what it sees
    // in locals, since the frame is already null when the checks run.
    ws.pushModalScript([&](WINSYS::NativeWindow& nw) {
        contentSize = dialog->getFrameSize();
        drawsAtOpen = a->draws;
        // Key code 9 is Escape here, as in the eEscape act of the question box test. Nothing else
        // in the script ends the run.
        ws.keyTap(*ws.findWindow(nw.nativeId()), 9);
    });
    EXPECT_TRUE(dialog->doDialog(UIA::Dialog::CreateData{}));
    EXPECT_EQ(contentSize, GP::Point(120, 70));
    EXPECT_GE(drawsAtOpen, 1);  // drawn into the picture when the window was created
    EXPECT_TRUE(dialog->isFrameNull());
    EXPECT_EQ(log.namesFor(UIA::kEventWindowCreated), (std::vector<std::string>{}));  // two forms: none
}

TEST_F(DialogTest, DragArrivesAsAMoveAndAPaintOnlyCopiesThePicture)
{
    // The point (5, 5) lies in a, which covers the top 40 rows, so b must not see the move.
    auto drag = moveTo(5, 5);
    // Drops what the setup may have logged, so the lists below hold just the effects of the drag.
    log.events.clear();
    dialog->onEvent(UIA::kEventMouseDrag, &drag);
    EXPECT_EQ(log.namesFor(UIA::kEventMouseMove), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(log.namesFor(UIA::kEventMouseDrag).empty());
    // The draws of both forms are summed, so a redraw of either one during the paint would show
    // up.
    const int before = a->draws + b->draws;
    UIA::DeviceContext context(120, 70);
    UIA::PaintEventData paint;
    paint.context = &context;
    EXPECT_TRUE(dialog->onEvent(UIA::kEventPaint, &paint));
    EXPECT_EQ(a->draws + b->draws, before);
}

TEST_F(DialogTest, TickRedrawsOnlyInvalidFormsIntoThePicture)
{
    a->getBackground().setColour(0xFF00FF00);
    b->getBackground().setColour(0xFF0000FF);
    int aDraws = 0;
    int bDraws = 0;
    uint32_t pixel = 0;
    ws.pushModalScript([&](WINSYS::NativeWindow&) {
        UIA::TimerEventData timer;
        dialog->onEvent(2, &timer);  // the creation drew everything; nothing is due
        // Only a is marked as due; the counts are taken as differences because creating the window
        // has already drawn both forms.
        a->invalidate(0);
        const int aBefore = a->draws;
        const int bBefore = b->draws;
        dialog->onEvent(2, &timer);
        aDraws = a->draws - aBefore;
        bDraws = b->draws - bBefore;
        // Row 50 is below a's 40 rows and so falls in b. Its blue must still be in the picture
        // although b was not redrawn by this tick. The mask drops the alpha byte.
        pixel = dialog->getPicture().getPixelUC(10, 50) & 0xFFFFFF;
        dialog->endDialog();
    });
    EXPECT_TRUE(dialog->doDialog(UIA::Dialog::CreateData{}));
    EXPECT_EQ(aDraws, 1);
    EXPECT_EQ(bDraws, 0);
    EXPECT_EQ(pixel, 0x0000FFu);
}

TEST(AboutDialogTextTest, ProcessorModeListsTheOfferedInstructionSets)
{
    // Each flag adds its own name: SSE3 is listed without SSE2 in the third row, and with no flag
    // set the brackets go too.
    struct Case {
        bool sse, sse2, sse3;
        const char* text;
    } cases[] = {{false, false, false, "x64"},
                 {true, true, true, "x64 (SSE, SSE2, SSE3)"},
                 {true, false, true, "x64 (SSE, SSE3)"},
                 {false, true, false, "x64 (SSE2)"}};
    for (const Case& c : cases)
        EXPECT_EQ(AboutDialog2::makeProcessorModeText(c.sse, c.sse2, c.sse3), c.text);
    // The list depends on the machine running the test, so just the start is checked: rfind with
    // position 0 can match nowhere but at the front.
    EXPECT_EQ(AboutDialog2::getProcessorModeText().rfind("x64", 0), 0u);
}

// Supplies the ids an about box looks its parts up by. They must agree with the record id and
// control ids that addAboutForm writes. enabledFor keeps the form handed to enableControls so a
// test can see that init made the call.
class TestAbout : public AboutDialog2 {
public:
    uint32_t getMainFormID() override { return 1; }
    uint32_t getVersionLabelControlID() override { return 2; }
    uint32_t getProcessorModeLabelControlID() override { return 3; }
    uint32_t getCloseSwitchControlID() override { return 4; }
    void enableControls(Form* form) override { enabledFor = form; }
    Form* enabledFor = nullptr;
};

TEST_F(DialogTest, AboutBoxWithoutItsControlsStillOpensAndOnlyItsCloseSwitchEndsIt)
{
    TestAbout about;
    about.init(nullptr);  // no resources: the form has no controls
    EXPECT_EQ(about.enabledFor, &about.getAboutForm());
    EXPECT_EQ(about.getFormManager()->getFormCount(), 1u);
    // Both the control and the event must fit: a highlight from the close switch is refused, and
    // so is a value from label 2. The value event of switch 4 is accepted.
    EXPECT_FALSE(about.onControlEvent(4, kListenerHighlight, nullptr));
    EXPECT_FALSE(about.onControlEvent(2, kListenerValue, nullptr));
    EXPECT_TRUE(about.onControlEvent(4, kListenerValue, nullptr));
}

// The about box over a form resource holding its two labels and its close switch.
class AboutResourceTest : public ToolkitResourceTest {
protected:
    void TearDown() override
    {
        rm.deInit();
        ToolkitResourceTest::TearDown();
    }
    // Writes a form to bytes and installs it as record 1, so the about box loads it the way it
    // would load a real resource. The picture and font tables are added empty. An ASSERT here
    // leaves just this helper, not the calling test.
    void addAboutForm(const char* switchName)
    {
        Form form;
        auto place = [&form](const char* name, uint32_t id, const GP::Rect& rect) {
            Control* c = Control::createObject(name);
            EXPECT_NE(c, nullptr) << name;
            c->setID(id);
            c->setPosition(rect);
            c->setEnable(true);
            c->setVisible(true);
            form.addControl(c);
        };
        place("Label", 2, GP::Rect(0, 0, 200, 16));
        place("Label", 3, GP::Rect(0, 20, 200, 36));
        // The press at (20, 50) in the test below relies on this rectangle.
        place(switchName, 4, GP::Rect(10, 40, 60, 60));
        WriteStream out;
        ASSERT_TRUE(form.write(out));
        add("FRM ", 1, out.bytes());
        add("PM  ", 1, tableRecord(3, {}));
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(rm.init(1, 1));
    }
    WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem scope{ws};
    ResourceManager rm;
};

TEST_F(AboutResourceTest, ShowsTheVersionAndProcessorTextsAndClosesOnItsSwitch)
{
    // Both registry names must give a switch that the about box can listen to.
    for (const char* switchName : {"Switch", "switch.dll"}) {
        SCOPED_TRACE(switchName);
        addAboutForm(switchName);
        TestAbout about;
        about.init(&rm);
        Form& form = about.getAboutForm();
        auto* version = dynamic_cast<LabelControl*>(form.getControl(2));
        auto* processor = dynamic_cast<LabelControl*>(form.getControl(3));
        ASSERT_NE(version, nullptr);
        ASSERT_NE(processor, nullptr);
        EXPECT_FALSE(about.getVersionText().empty());
        EXPECT_EQ(version->getText(), about.getVersionText());
        EXPECT_EQ(processor->getText(), AboutDialog2::getProcessorModeText());
        // Exactly one listener: init has hooked the close switch once, not twice.
        EXPECT_EQ(form.getControl(4)->getListenerCount(), 1u);
        bool pressed = false;
        // The script presses and releases on the switch and does not call endDialog, so the run
        // has to end through the switch's own value event.
        ws.pushModalScript([&](WINSYS::NativeWindow&) {
            UIA::MouseButtonEventData down = press(20, 50);
            pressed = about.onEvent(UIA::kEventMouseButton, &down);
            UIA::MouseButtonEventData up = press(20, 50, UIA::kMouseLeft, UIA::kMouseUp);
            about.onEvent(UIA::kEventMouseButton, &up);
        });
        EXPECT_TRUE(about.doDialog(UIA::Dialog::CreateData{}));
        EXPECT_TRUE(pressed);
        // Clears the manager and the resources so that addAboutForm can install the same ids again
        // for the next name. Just the ResourceTest level is redone; the rest of the fixture stays
        // up.
        rm.deInit();
        ResourceTest::TearDown();
        ResourceTest::SetUp();
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST

namespace ZT::TGK::TEST {
namespace {

TEST_F(DialogTest, HidingASplashTakesDownItsFormOnce)
{
    SplashDialog2 splash;
    auto* form = new ProbeForm("splash", &log, GP::Point(50, 20));
    form->init();
    splash.getFormManager()->addForm(form, true);
    // The form is known twice, to the manager and to the splash, and hide has to clear both.
    splash.setForm(form);
    splash.hide();
    EXPECT_EQ(splash.getForm(), nullptr);
    EXPECT_EQ(splash.getFormManager()->getFormCount(), 0u);
    splash.hide();  // a second hide finds nothing left
}

// A question box over a window, served by the loop that runs its windows: a press and a
// release on one button answer with its tag; Return answers the default (a notice's lone
// button); Escape, the window's close button and a press slid off a button answer nothing, and
// the box then stands for its cancel button.
TEST_F(DialogTest, QuestionBoxAnswersOnlyWhatItsUserChose)
{
    const std::vector<QuestionDialog::Button> okCancel{{"OK", 0}, {"Cancel", 1}};
    enum eAct { eClickFirst, eClickSecond, eSlideOff, eReturn, eEscape, eClose };
    // An unanswered box reports 1, the cancel tag it is built with, and a click on Cancel reports
    // 1 as well; only the answered column tells the two apart. A default of -1 matches no button
    // tag, so Return leaves the two-button box open.
    const struct {
        std::vector<QuestionDialog::Button> buttons;
        int defaultTag;
        eAct act;
        bool open;
        bool answered;
        int answer;
    } cases[] = {
        {okCancel, -1, eClickFirst, false, true, 0},  {okCancel, -1, eClickSecond, false, true, 1},
        {okCancel, -1, eSlideOff, true, false, 1},    {okCancel, 0, eReturn, false, true, 0},
        {okCancel, -1, eReturn, true, false, 1},      {okCancel, 0, eEscape, false, false, 1},
        {okCancel, 0, eClose, false, false, 1},       {{{"OK", 0}}, -1, eReturn, false, true, 0},
    };
    UIA::Dialog::CreateData ownerData;
    ownerData.flags = UIA::WindowBase::kCreateSize;
    ownerData.rect = GP::Rect(0, 0, 400, 300);
    ASSERT_TRUE(dialog->openModeless(ownerData));
    for (const auto& c : cases) {
        SCOPED_TRACE("act " + std::to_string(c.act) + ", default " + std::to_string(c.defaultTag));
        QuestionDialog box({"Delete Preset", "Delete lead from disk", c.buttons, c.defaultTag, 1}, nullptr, 0);
        ASSERT_TRUE(box.open(dialog.get(), "Delete Preset"));
        ASSERT_TRUE(box.isOpen());
        // The box is the newest window.
        ASSERT_FALSE(ws.windows().empty());
        // Used just to deliver the act, which may close this window; the checks afterwards ask the
        // box instead.
        WINSYS::HeadlessWindow* w = ws.windows().back();
        const auto centreOf = [&](size_t i) {
            const GP::Rect r = box.getButtonRect(i);
            return GP::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        switch (c.act) {
        case eClickFirst:
        case eClickSecond: {
            const GP::Point p = centreOf(c.act == eClickFirst ? 0 : 1);
            ws.click(*w, p.x, p.y);
            break;
        }
        case eSlideOff: {
            // Press and release land on different buttons, so neither counts as clicked.
            const GP::Point from = centreOf(0), to = centreOf(1);
            ws.pressButton(*w, from.x, from.y, 0);
            ws.moveMouse(*w, to.x, to.y);
            ws.releaseButton(*w, to.x, to.y, 0);
            break;
        }
        case eReturn: ws.keyTap(*w, 36); break;
        case eEscape: ws.keyTap(*w, 9); break;
        case eClose: ws.requestClose(*w); break;
        }
        EXPECT_EQ(box.isOpen(), c.open);
        EXPECT_EQ(box.isAnswered(), c.answered);
        EXPECT_EQ(box.getAnswer(), c.answer);
        // Both buttons lie inside the box, the first left of the second.
        const GP::Point size = box.getSize();
        // The layout is read after the act, so it must stay available even when the box has
        // closed.
        const GP::Rect last = box.getButtonRect(c.buttons.size() - 1);
        EXPECT_LE(last.right, size.x);
        EXPECT_LE(last.bottom, size.y);
        if (c.buttons.size() == 2) {
            EXPECT_LT(box.getButtonRect(0).right, last.left);
        }
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
